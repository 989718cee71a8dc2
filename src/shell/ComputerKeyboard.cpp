/*
 * Turns computer-keyboard strokes into answers. keyStrokeOf captures a stroke's key code,
 * modifiers and, on Linux and the BSDs, its position. computerKeyPitch maps that position (or the
 * printed key) to a pitch through the two row tables. namedByKey combines a letter key with a
 * pending sign or a modifier to name a note. pressPianoLetter and releasePianoLetter pass piano
 * pitches into a PracticeRun; a release goes through only for a pitch the run's keyboard state
 * records as held by the computer keyboard.
 */
#include "shell/ComputerKeyboard.h"

#include <QKeyEvent>

#include <array>

namespace shell {

namespace {

// The two rows, C first, by the key code a US keyboard gives each key and
// by where the key lies (its X11 key code: the evdev code plus 8).
struct PianoKey {
    int qtKey;
    std::uint32_t scanCode;
};
// Entry i plays 60 + i, so the twelve entries cover the semitones of one octave; the Key_X entry
// at index 2 plays 62.
constexpr std::array<PianoKey, 12> LowerRow{{{Qt::Key_Z, 52},
                                             {Qt::Key_S, 39},
                                             {Qt::Key_X, 53},
                                             {Qt::Key_D, 40},
                                             {Qt::Key_C, 54},
                                             {Qt::Key_V, 55},
                                             {Qt::Key_G, 42},
                                             {Qt::Key_B, 56},
                                             {Qt::Key_H, 43},
                                             {Qt::Key_N, 57},
                                             {Qt::Key_J, 44},
                                             {Qt::Key_M, 58}}};
// Entry i plays 72 + i; the thirteenth entry (index 12) plays 84, the C that closes the octave.
constexpr std::array<PianoKey, 13> UpperRow{{{Qt::Key_Q, 24},
                                             {Qt::Key_2, 11},
                                             {Qt::Key_W, 25},
                                             {Qt::Key_3, 12},
                                             {Qt::Key_E, 26},
                                             {Qt::Key_R, 27},
                                             {Qt::Key_5, 14},
                                             {Qt::Key_T, 28},
                                             {Qt::Key_6, 15},
                                             {Qt::Key_Y, 29},
                                             {Qt::Key_7, 16},
                                             {Qt::Key_U, 30},
                                             {Qt::Key_I, 31}}};

// X11 key codes begin at 8.
constexpr std::uint32_t LowestScanCode = 8;

// With a nonzero scan code only the position is compared and qtKey is ignored; with 0 only the key
// code is compared. The result is `first` plus the entry's index, so scan code 40 (index 3 of
// LowerRow) gives 63; -1 when no entry matches.
template <std::size_t N>
int pitchIn(const std::array<PianoKey, N>& row, int first, int qtKey, std::uint32_t scanCode)
{
    for (std::size_t i = 0; i < row.size(); ++i)
        if (scanCode != 0 ? row[i].scanCode == scanCode : row[i].qtKey == qtKey)
            return first + static_cast<int>(i);
    return -1;
}

} // namespace

KeyStroke keyStrokeOf(const QKeyEvent& event)
{
    // The scan code starts at 0, so on other systems, or when the native code is below 8, pitchIn
    // falls back to matching the key code.
    KeyStroke key{event.key(), 0, event.modifiers()};
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // On Linux and the BSDs the scan code is the X11 key code, under X11
    // and Wayland alike; other systems number their keys otherwise, and
    // their keys are read by the key code.
    if (event.nativeScanCode() >= LowestScanCode)
        key.scanCode = event.nativeScanCode();
#endif
    return key;
}

int computerKeyPitch(int qtKey, std::uint32_t scanCode)
{
    const int lower = pitchIn(LowerRow, 60, qtKey, scanCode);
    // No key code or scan code appears in both rows, so trying the lower row first changes no
    // result.
    return lower >= 0 ? lower : pitchIn(UpperRow, 72, qtKey, scanCode);
}

int computerKeyPitch(const KeyStroke& key) { return computerKeyPitch(key.qtKey, key.scanCode); }

// Key_N is also a lower-row piano key; which meaning applies is left to the caller.
NameSign signKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_NumberSign:
    case Qt::Key_Plus:
        return NameSign::Sharp;
    case Qt::Key_Minus:
        return NameSign::Flat;
    case Qt::Key_N:
        return NameSign::Natural;
    default:
        return NameSign::None;
    }
}

std::optional<music::NamedNote> namedByKey(const KeyStroke& key, NameSign pending,
                                           music::NamingStyle style)
{
    // This is checked before the German B rule, so even German B held with Alt or Meta names
    // nothing.
    if ((key.modifiers & (Qt::AltModifier | Qt::MetaModifier)) != 0)
        return std::nullopt;
    const bool german = style == music::NamingStyle::German;
    // German B is B flat whatever else is pressed with it.
    if (german && key.qtKey == Qt::Key_B)
        return music::NamedNote{music::Letter::B, -1};
    std::optional<music::Letter> letter;
    // Key_A to Key_G are consecutive codes, so a key's offset from Key_A is compared with each
    // name's offset from 'A'. The Letter value is the name's index in LetterNames, which need not
    // follow the order A to G.
    if (key.qtKey >= Qt::Key_A && key.qtKey <= Qt::Key_G)
        for (std::size_t l = 0; l < music::LetterNames.size(); ++l)
            if (music::LetterNames[l] - 'A' == key.qtKey - Qt::Key_A)
                letter = static_cast<music::Letter>(l);
    // Outside German naming, H lies outside A to G and so names nothing.
    if (german && key.qtKey == Qt::Key_H)
        letter = music::Letter::B;
    if (!letter)
        return std::nullopt;
    NameSign sign = pending;
    // Shift is tested first, so Shift and Ctrl together name a sharp.
    if ((key.modifiers & Qt::ShiftModifier) != 0)
        sign = NameSign::Sharp;
    else if ((key.modifiers & Qt::ControlModifier) != 0)
        sign = NameSign::Flat;
    return namedByLetter(*letter, sign, style);
}

void pressPianoLetter(const KeyStroke& key, engine::PracticeRun& session)
{
    const int pitch = computerKeyPitch(key);
    if (pitch < 0 || !session.questionAsked())
        return; // a pause, or no question yet: the key plays nothing
    session.pressComputerKey(static_cast<std::uint8_t>(pitch));
}

bool releasePianoLetter(const KeyStroke& key, engine::PracticeRun* session)
{
    const int pitch = computerKeyPitch(key);
    // The held and source checks keep a key-up from releasing a pitch that is held by something
    // other than the computer keyboard; false lets the caller handle the key some other way.
    if (session == nullptr || pitch < 0 || !session->keyboard().held(pitch) ||
        session->keyboard().sourceOf(pitch) != practice::KeySource::ComputerKeyboard)
        return false;
    session->releaseComputerKey(static_cast<std::uint8_t>(pitch));
    return true;
}

} // namespace shell
