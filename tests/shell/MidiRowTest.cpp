// The MIDI row of the main window and its monitor, on the Loopback service:
// devices appearing while the window is open, the choice remembered by name
// across a restart, and messages shown as they arrive.

#include "MainWindowFixture.h"
#include "music/Key.h"
#include "shell/MidiMonitor.h"
#include "shell/MidiMonitorTexts.h"
#include "shell/MidiPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>

#include <array>
#include <initializer_list>

namespace shell::testing {
namespace {

std::string readText(const fs::path& file)
{
    const std::vector<std::uint8_t> bytes = MainWindowTest::readBytes(file);
    return {bytes.begin(), bytes.end()};
}

QStringList entries(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

TEST_F(MainWindowTest, TheMidiRowFollowsDevicesAndRemembersTheChoiceByName)
{
    {
        shell::MainWindow& w = open();
        QComboBox& combo = *w.controls().midiPanel->device;
        EXPECT_EQ(entries(combo), (QStringList{"No MIDI keyboard found", "None"}));
        EXPECT_EQ(combo.currentText(), QStringLiteral("No MIDI keyboard found"));
        EXPECT_EQ(w.controls().midiPanel->status->text(),
                  QStringLiteral("Mouse and keys still answer"));

        // Plugged in while the window is open: the window's own timer finds
        // them and opens the first.
        midi.setDevices({{"Keys One"}, {"Keys Two"}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo.count() == 3; }, 3000));
        EXPECT_EQ(entries(combo), (QStringList{"Keys One", "Keys Two", "None"}));
        EXPECT_EQ(combo.currentText(), QStringLiteral("Keys One"));
        EXPECT_EQ(w.controls().midiPanel->status->text(), QStringLiteral("Connected"));

        // Chosen: listened to at once and written down by name.
        emit combo.activated(1);
        EXPECT_EQ(midiInput().ProductName(), "Keys Two");
        EXPECT_EQ(combo.currentText(), QStringLiteral("Keys Two"));
        EXPECT_NE(readText(folder / "vorlanta.ini").find("MidiInput=Keys Two"), std::string::npos);

        // A note lights the light and shows in the monitor.
        click(w.controls().midiPanel->monitor);
        ASSERT_NE(w.midiMonitor(), nullptr);
        ASSERT_TRUE(midi.send(1, {0x90, 60, 100}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.controls().midiPanel->lit(); }, 2000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return w.midiMonitor()->lines->toPlainText().contains(
                    QRegularExpression("Keys Two +ch 1 +Note on +C4 +velocity 100"));
            },
            2000))
            << w.midiMonitor()->lines->toPlainText().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.controls().midiPanel->lit(); }, 2000))
            << "the light goes out again";

        // Pulled out: marked in the list, no message.
        midi.unplug(1);
        midi.setDevices({{"Keys One"}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return combo.currentText() == QStringLiteral("Keys Two (disconnected)"); },
            3000));
        EXPECT_EQ(w.controls().midiPanel->status->text(),
                  QStringLiteral("Disconnected: waiting for it"));
        EXPECT_TRUE(messages.messages().empty());
        w.close();
        window.reset();
    }
    // The next start: it is back, and first in the list now.
    midi.setDevices({{"Keys Two"}, {"Keys One"}});
    shell::MainWindow& again = open();
    EXPECT_EQ(midiInput().ProductName(), "Keys Two");
    EXPECT_EQ(midiInput().DeviceID(), 0);
    EXPECT_EQ(again.controls().midiPanel->device->currentText(), QStringLiteral("Keys Two"));

    // None is remembered too.
    emit again.controls().midiPanel->device->activated(again.controls().midiPanel->device->count() -
                                                       1);
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Closed);
    EXPECT_EQ(again.controls().midiPanel->status->text(),
              QStringLiteral("Not listening to a keyboard"));
    EXPECT_NE(readText(folder / "vorlanta.ini").find("MidiInput=\n"), std::string::npos);
}

// The monitor's lines whose message column matches `message` (a regular
// expression, anchored at the end of the line).
qsizetype linesOf(const MidiMonitor& monitor, const QString& message)
{
    const QRegularExpression line(QStringLiteral("  system  ") + message + QStringLiteral("$"),
                                  QRegularExpression::MultilineOption);
    return monitor.lines->toPlainText().count(line);
}

// "Show clock and active sensing" is about those two alone: ticked, they
// show; unticked, they do not, and every other system message shows either
// way. They reach the session, yet neither light the activity light nor
// stand in the way of an answer.
TEST_F(MainWindowTest, TheMonitorsBoxShowsOrHidesClockAndActiveSensingOnly)
{
    midi.setDevices({{"Keys"}});
    shell::MainWindow& w = open();
    click(w.controls().midiPanel->monitor);
    ASSERT_NE(w.midiMonitor(), nullptr);
    MidiMonitor& m = *w.midiMonitor();
    ASSERT_FALSE(m.realTime->isChecked());
    const app::MidiPorts& ports = midiPorts();

    ASSERT_TRUE(midi.send(0, {0xF8, 0xFE, 0xF8}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ports.messageCount() == 3; }, 2000))
        << "clock and active sensing never reach the session";
    m.showWaiting();
    EXPECT_FALSE(w.controls().midiPanel->lit());
    EXPECT_EQ(m.lines->toPlainText(), QString());

    // Real-time bytes between the others, and the system common messages.
    ASSERT_TRUE(midi.send(0, {0xFA, 0xF8, 0xFB, 0xFC, 0xFE, 0xFF, 0xF2, 0x01, 0x02, 0xF6, 0xF1,
                              0x10, 0xF3, 0x05, 0xF8, 0xFE, 0x90, 60, 100}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.lines->toPlainText().contains("Note on"); }, 2000));
    struct Shown {
        const char* message;
        qsizetype sent;
    };
    const std::vector<Shown> always{
        {"Start", 1},     {"Continue", 1},           {"Stop", 1},
        {"Reset", 1},     {"Song position +257", 1}, {"Tune request", 1},
        {"Time code", 1}, {"Song select +5", 1}};
    const auto alwaysShown = [&] {
        for (const Shown& s : always)
            EXPECT_EQ(linesOf(m, QString::fromLatin1(s.message)), s.sent) << s.message;
    };
    alwaysShown();
    EXPECT_EQ(linesOf(m, "Clock"), 0);
    EXPECT_EQ(linesOf(m, "Active sensing"), 0);

    // Ticked: those kept so far show, and those that come from now on.
    m.realTime->click();
    EXPECT_EQ(linesOf(m, "Clock"), 4);
    EXPECT_EQ(linesOf(m, "Active sensing"), 3);
    alwaysShown();
    ASSERT_TRUE(midi.send(0, {0xF8, 0xFE, 0x80, 60, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.lines->toPlainText().contains("Note off"); }, 2000));
    EXPECT_EQ(linesOf(m, "Clock"), 5);
    EXPECT_EQ(linesOf(m, "Active sensing"), 4);

    m.realTime->click();
    EXPECT_EQ(linesOf(m, "Clock"), 0);
    EXPECT_EQ(linesOf(m, "Active sensing"), 0);
    alwaysShown();

    // A run with a clock running: the answer is judged as without one.
    click(w.controls().startButton);
    const int pitch = askedPitch();
    ASSERT_GE(pitch, 0);
    const auto key = static_cast<std::uint8_t>(pitch);
    const std::uint64_t before = ports.messageCount();
    ASSERT_TRUE(midi.send(0, {0xF8, 0x90, key, 80, 0xF8, 0xFE, 0x80, key, 0, 0xF8}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ports.messageCount() == before + 6; }, 2000));
    EXPECT_EQ(practiceRun().lastAnsweredQuestion(), 1);
    EXPECT_EQ(practiceRun().verdictOf(1), practice::Verdict::Right);
    EXPECT_EQ(practiceRun().keysHeld().count(), 0u);
}

// A key goes where the window system sends it: to the focused control of
// the active window, or to that window.
void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* to = QApplication::focusWidget();
    if (to == nullptr)
        to = QApplication::activeWindow();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, key, modifiers);
}

// The letter key that names a note of C major (the default exercise's).
Qt::Key letterKeyOf(int pitch)
{
    const music::SpelledPitch written = music::spellInKey(0, pitch);
    EXPECT_EQ(written.alteration, 0);
    return static_cast<Qt::Key>(Qt::Key_A +
                                music::LetterNames[static_cast<std::size_t>(written.letter)] - 'A');
}

// The monitor is looked at while the run is played on the computer
// keyboard: opening it leaves the keyboard with the main window, and keys
// typed into it (clicked to scroll, or to tick its box) still play the run,
// all but its shortcuts.
TEST_F(MainWindowTest, TheMonitorLeavesTheComputerKeyboardToTheRun)
{
    shell::MainWindow& w = open();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    click(w.controls().midiPanel->monitor);
    ASSERT_NE(w.midiMonitor(), nullptr);
    MidiMonitor& m = *w.midiMonitor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    QTest::qWait(50); // the window system's word on which window is active
    EXPECT_EQ(QApplication::activeWindow(), &w);

    typeKey(Qt::Key_Space);
    ASSERT_TRUE(practiceRun().running()) << "Space did not start the run";
    const int pitch = askedPitch();
    ASSERT_GE(pitch, 0);
    typeKey(letterKeyOf(pitch));
    EXPECT_EQ(practiceRun().lastAnsweredQuestion(), 1);
    EXPECT_EQ(practiceRun().verdictOf(1), practice::Verdict::Right);

    // The player clicks into the monitor.
    for (QWidget* clicked : std::initializer_list<QWidget*>{m.lines, m.realTime}) {
        QApplication::setActiveWindow(&m);
        clicked->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == clicked; }, 2000));
        typeKey(Qt::Key_Space);
        EXPECT_EQ(caption(), "Paused") << clicked->metaObject()->className();
        typeKey(Qt::Key_Space);
        EXPECT_EQ(caption(), "Playing") << clicked->metaObject()->className();
    }
    EXPECT_FALSE(m.realTime->isChecked()) << "Space ticked the box";
    for (int t = 0; t < 200 && practiceRun().askedQuestion() <= 1; ++t)
        tick();
    const int next = practiceRun().askedQuestion();
    ASSERT_GT(next, 1);
    m.lines->setFocus();
    typeKey(Qt::Key_A, Qt::ControlModifier); // selects the lines
    typeKey(Qt::Key_C, Qt::ControlModifier); // copies them
    EXPECT_EQ(w.piano()->highlightCount(), 0);
    EXPECT_EQ(practiceRun().verdictOf(next), practice::Verdict::None);
    const int nextPitch = askedPitch();
    ASSERT_GE(nextPitch, 0);
    typeKey(letterKeyOf(nextPitch));
    EXPECT_EQ(practiceRun().verdictOf(next), practice::Verdict::Right);
}

// The monitor opens inside the screen's free area, beside the main window
// where there is room for both; on a screen too small, over it.
TEST_F(MainWindowTest, TheMonitorOpensInsideTheScreenBesideTheWindow)
{
    struct Screen {
        QRect room;
        bool roomBeside;
    };
    for (const Screen& s : {Screen{{0, 0, 2560, 1440}, true}, Screen{{1920, 30, 1400, 1000}, true},
                            Screen{{-1600, 0, 1600, 1024}, true}, Screen{{0, 0, 1024, 768}, false},
                            Screen{{0, 0, 720, 560}, false}}) {
        SCOPED_TRACE(::testing::Message() << s.room.x() << "," << s.room.y() << " "
                                          << s.room.width() << "x" << s.room.height());
        screen = s.room;
        window.reset();
        shell::MainWindow& w = open();
        click(w.controls().midiPanel->monitor);
        ASSERT_NE(w.midiMonitor(), nullptr);
        MidiMonitor& m = *w.midiMonitor();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
        EXPECT_TRUE(s.room.contains(m.frameGeometry()))
            << m.frameGeometry().x() << "," << m.frameGeometry().y() << " "
            << m.frameGeometry().width() << "x" << m.frameGeometry().height();
        if (s.roomBeside) {
            EXPECT_FALSE(m.frameGeometry().intersects(w.frameGeometry()));
        }

        // Closed and opened again: where the player left it, still inside.
        m.move(s.room.right() - 100, s.room.bottom() - 100);
        m.close();
        click(w.controls().midiPanel->monitor);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
        EXPECT_TRUE(s.room.contains(m.frameGeometry()));
    }
}

// Where the driver tells of a keyboard coming or going (JACK), the row shows
// it at once: with the window's poll stopped, only the notice can.
TEST_F(MainWindowTest, TheMidiRowShowsWhatTheDriverTellsWithoutWaitingForThePoll)
{
    shell::MainWindow& w = open();
    w.controls().midiPollTimer->stop();
    QComboBox& combo = *w.controls().midiPanel->device;
    midi.setDevices({{"Keys One"}});
    midi.portsChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo.currentText() == "Keys One"; }, 3000));
    EXPECT_EQ(w.controls().midiPanel->status->text(), QStringLiteral("Connected"));

    midi.unplug(0);
    midi.setDevices({});
    midi.portsChanged();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return combo.currentText() == "Keys One (disconnected)"; }, 3000));
    EXPECT_EQ(w.controls().midiPanel->status->text(),
              QStringLiteral("Disconnected: waiting for it"));
}

// A flood (thousands of messages a second) must not lay the text out once a
// message: the monitor shows them in batches, keeps the newest and says how
// many it could not show.
TEST(MidiMonitorFlood, LinesComeInBatchesTheNewestKeptAndTheSkippedCounted)
{
    MidiMonitor monitor(nullptr);
    monitor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    const QSize size = monitor.size();
    constexpr int Flood = 15'000;
    const auto line = [](int n) {
        app::MidiMonitorLine l;
        l.timeMs = static_cast<std::uint32_t>(n);
        l.port = "Keys";
        l.channel = 1;
        l.kind = app::MidiMessageKind::NoteOn;
        l.note = 60;
        l.velocity = n % 128;
        return l;
    };
    for (int n = 0; n < Flood; ++n)
        monitor.add(line(n));
    EXPECT_LE(monitor.lines->document()->blockCount(), 1) << "laid out message by message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.lines->toPlainText().isEmpty(); }, 2000));
    const QStringList shown = monitor.lines->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(app::MidiPorts::MonitorLines));
    EXPECT_EQ(shown.back().toStdString(), midiMonitorText(line(Flood - 1)).toStdString());
    EXPECT_EQ(shown.front().toStdString(), midiMonitorText(line(Flood - 500)).toStdString());
    EXPECT_EQ(monitor.skippedCount(), static_cast<std::uint64_t>(Flood - 500));
    EXPECT_TRUE(monitor.skipped->isVisible());
    EXPECT_TRUE(monitor.skipped->text().contains(QStringLiteral("messages not shown")));
    QTest::qWait(20); // the layout's turn
    EXPECT_EQ(monitor.size(), size) << "the count widened the window";

    // A quiet moment: a message shows on its own at the next batch.
    monitor.add(line(Flood));
    monitor.showWaiting();
    EXPECT_EQ(monitor.lines->toPlainText().split(QLatin1Char('\n')).back().toStdString(),
              midiMonitorText(line(Flood)).toStdString());
    // Another flood, smaller than the box: what was shown before it stays
    // above it, in order.
    for (int n = Flood + 1; n <= Flood + 100; ++n)
        monitor.add(line(n));
    monitor.showWaiting();
    const QStringList after = monitor.lines->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(after.size(), static_cast<qsizetype>(app::MidiPorts::MonitorLines));
    EXPECT_EQ(after.front().toStdString(), midiMonitorText(line(Flood - 399)).toStdString());
    EXPECT_EQ(after[399].toStdString(), midiMonitorText(line(Flood)).toStdString());
    EXPECT_EQ(after.back().toStdString(), midiMonitorText(line(Flood + 100)).toStdString());
    monitor.clear->click();
    EXPECT_EQ(monitor.skippedCount(), 0u);
    EXPECT_FALSE(monitor.skipped->isVisible());
}

} // namespace
} // namespace shell::testing
