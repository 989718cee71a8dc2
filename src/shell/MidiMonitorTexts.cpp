/*
 * Turns one recorded MIDI message into the monitor's text: a name for its kind, a detail drawn
 * from its note, controller, value or status, and one line that sets time, port, channel, name,
 * detail and velocity in padded columns. Names are kept as untranslated literals marked with
 * QT_TRANSLATE_NOOP and are translated only when a line is built, so the helpers that pick a name
 * return plain C strings. midiMonitorText calls midiMessageName and midiMessageDetail, which draw
 * on midiNoteName and the controller and system tables.
 */
#include "shell/MidiMonitorTexts.h"

#include <QCoreApplication>

#include <array>
#include <cstddef>

namespace shell {

namespace {

// This must match the context written in every QT_TRANSLATE_NOOP below, or translate finds no
// entry and the English text is shown.
constexpr const char* Context = "shell::MidiMonitorTexts";

QString translated(const char* text) { return QCoreApplication::translate(Context, text); }

// Any controller number without a case falls back to the generic word; the detail line still shows
// the number beside it.
const char* controllerName(int controller)
{
    switch (controller) {
    case 0:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Bank select");
    case 1:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Modulation");
    case 7:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Volume");
    case 10:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Pan");
    case 11:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Expression");
    case 64:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Sustain pedal");
    case 66:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Sostenuto pedal");
    case 67:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Soft pedal");
    case 120:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "All sound off");
    case 121:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Reset all controllers");
    case 123:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "All notes off");
    default:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Controller");
    }
}

// Any status without a case is named as undefined rather than left blank.
const char* systemMessageName(std::uint8_t status)
{
    switch (status) {
    case 0xF0:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "System exclusive");
    case 0xF1:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Time code");
    case 0xF2:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Song position");
    case 0xF3:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Song select");
    case 0xF6:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Tune request");
    case 0xF8:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Clock");
    case 0xFA:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Start");
    case 0xFB:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Continue");
    case 0xFC:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Stop");
    case 0xFE:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Active sensing");
    case 0xFF:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Reset");
    default:
        return QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Undefined system message");
    }
}

// Columns line up in a fixed-width font while the names are short.
QString padded(QString text, qsizetype width)
{
    // Text already as wide as the column or wider is kept whole, so a long port name pushes the
    // later columns right instead of being cut.
    if (text.size() < width)
        text = text.leftJustified(width, QLatin1Char(' '));
    return text;
}

} // namespace

QString midiNoteName(int note)
{
    static constexpr std::array<const char*, 12> Names{"C",  "C#", "D",  "D#", "E",  "F",
                                                       "F#", "G",  "G#", "A",  "A#", "B"};
    // Out-of-range numbers give "?" rather than an index taken from a negative remainder.
    if (note < 0 || note > 127)
        return QStringLiteral("?");
    // The octave is note / 12 - 1: 60 gives "C" and 4, so "C4"; 42 gives index 6 and octave 2, so
    // "F#2"; 0 is "C-1" and 127 is "G9".
    return QString::fromLatin1(Names[static_cast<std::size_t>(note % 12)]) +
           QString::number(note / 12 - 1);
}

QString midiMessageName(const app::MidiMonitorLine& line)
{
    using Kind = app::MidiMessageKind;
    // Each kind returns inside the switch except DataWithoutStatus, which falls through to the
    // return below, as does any value outside the enum.
    switch (line.kind) {
    case Kind::NoteOff:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Note off"));
    case Kind::NoteOn:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Note on"));
    case Kind::KeyPressure:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Key pressure"));
    case Kind::ControlChange:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Control change"));
    case Kind::ProgramChange:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Program change"));
    case Kind::ChannelPressure:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Channel pressure"));
    case Kind::PitchBend:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Pitch bend"));
    case Kind::System:
        return translated(systemMessageName(line.status));
    case Kind::DataWithoutStatus:
        break;
    }
    return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "Data without status"));
}

QString midiMessageDetail(const app::MidiMonitorLine& line)
{
    using Kind = app::MidiMessageKind;
    switch (line.kind) {
    case Kind::NoteOff:
    case Kind::NoteOn:
        // Note on and note off show only the note; their velocity is added by midiMonitorText.
        return midiNoteName(line.note);
    case Kind::KeyPressure:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "%1 = %2"))
            .arg(midiNoteName(line.note))
            .arg(line.value);
    case Kind::ControlChange:
        return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "%1 (%2) = %3"))
            .arg(translated(controllerName(line.controller)))
            .arg(line.controller)
            .arg(line.value);
    case Kind::ProgramChange:
    case Kind::ChannelPressure:
    case Kind::PitchBend:
        return QString::number(line.value);
    case Kind::System:
        // For system exclusive the value holds a byte count, so 6 shows as "6 bytes"; song
        // position and song select show their value bare, and every other system message has no
        // detail.
        if (line.status == 0xF0)
            return translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "%1 bytes"))
                .arg(line.value);
        if (line.status == 0xF2 || line.status == 0xF3)
            return QString::number(line.value);
        return {};
    case Kind::DataWithoutStatus:
        break;
    }
    return {};
}

QString midiMonitorText(const app::MidiMonitorLine& line)
{
    const QString message = midiMessageName(line);
    const QString detail = midiMessageDetail(line);
    // Seconds are right-aligned in four places and milliseconds zero-filled to three: 12345 ms
    // gives "  12.345", 5 ms gives "   0.005". The widths are minimums, so 10000 seconds or more
    // widens the column.
    QString text = QStringLiteral("%1.%2")
                       .arg(line.timeMs / 1000, 4, 10, QLatin1Char(' '))
                       .arg(line.timeMs % 1000, 3, 10, QLatin1Char('0'));
    text +=
        QStringLiteral("  ") + padded(QString::fromStdString(line.port), 16) + QStringLiteral("  ");
    // A channel above zero prints as "ch N"; zero marks a message without a channel and prints
    // "system".
    text += padded(
        line.channel > 0
            ? translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "ch %1")).arg(line.channel)
            : translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "system")),
        6);
    // A negative velocity means the message has none; the name is padded only when something
    // follows it, so no line ends in trailing spaces.
    text += QStringLiteral("  ") +
            (detail.isEmpty() && line.velocity < 0 ? message : padded(message, 16));
    if (!detail.isEmpty())
        text += QStringLiteral("  ") + (line.velocity < 0 ? detail : padded(detail, 4));
    if (line.velocity >= 0)
        text += QStringLiteral("  ") +
                translated(QT_TRANSLATE_NOOP("shell::MidiMonitorTexts", "velocity %1"))
                    .arg(line.velocity);
    return text;
}

} // namespace shell
