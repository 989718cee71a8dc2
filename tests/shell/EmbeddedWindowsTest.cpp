/*
 * Tests of the main window's embedded windows and of its settings, each opened through the
 * MainWindowTest fixture in a temporary folder. The Info and Statistics windows are opened by
 * clicking their buttons; the checks cover their placement, fonts and texts, and show that a reset
 * needs a Yes and reaches the score file. The recording message boxes answer the queued replies in
 * order and keep every question, default button and message, so each test can check exactly what
 * the user was asked and told. The settings tests write vorlanta.ini before opening and read it
 * back after close, so they check both the skin loaded at start and the bytes written at the end.
 */
#include "MainWindowFixture.h"
#include "platform/Files.h"
#include "shell/Controls.h"
#include "shell/ErrorTexts.h"
#include "shell/InfoWindow.h"
#include "shell/ProgramInfo.h"
#include "shell/StatisticsTexts.h"
#include "shell/StatisticsWindow.h"
#include "skin/SkinManager.h"

#include <QPlainTextEdit>

#include <fstream>

namespace shell {
namespace {

using namespace shell::testing;

// The box's plain text as a std::string, so it can be searched with find or compared with stored
// texts.
std::string textOf(const QPlainTextEdit* box) { return box->toPlainText().toStdString(); }

// Binary mode writes the text byte for byte, so the "\r\n" line endings of a case reach the file
// as given.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Removes every '\r', so a stored text compares with a box's text by its content alone, whatever
// line endings it was built with.
std::string withoutCr(std::string s)
{
    std::erase(s, '\r');
    return s;
}

// --- Info ---------------------------------------------------------------------------

TEST_F(MainWindowTest, InfoCoversTheWindowWithTheSameFilledTextEachTime)
{
    shell::MainWindow& w = open();
    ASSERT_NE(w.infoWindow(), nullptr);
    EXPECT_FALSE(w.infoWindow()->isVisible());

    click(w.controls().infoButton);
    ASSERT_TRUE(w.infoWindow()->isVisible());
    EXPECT_EQ(w.infoWindow()->parentWidget(), &w);
    EXPECT_EQ(w.infoWindow()->geometry(), w.rect());
    // The close button has a fixed place and size inside the info window, which covers the whole
    // client area of the main window.
    EXPECT_EQ(w.infoWindow()->closeButton()->geometry(), QRect(285, 281, 75, 25));
    EXPECT_EQ(w.infoWindow()->closeButton()->font(),
              bodyFont()); // made under a skin, still the window's font
    // A point counts as covered when the topmost widget there is the info window or one of its
    // children, so nothing of the main window shows through.
    const auto covers = [&](QPoint at) {
        QWidget* top = w.childAt(at);
        return top == w.infoWindow() || w.infoWindow()->isAncestorOf(top);
    };
    EXPECT_TRUE(covers({60, 200})); // over the staff
    EXPECT_TRUE(covers({80, 537})); // over the Start button
    const QStringList lines = w.infoWindow()->aboutBox()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Tessaly - Notes - v1.0.0");
    // The year is read from the fixture's clock, so this check follows that clock and not the
    // machine's date.
    EXPECT_TRUE(lines[2].endsWith(QString::number(platform::yearOf(clock.now()))))
        << lines[2].toStdString();
    EXPECT_FALSE(w.infoWindow()->aboutBox()->toPlainText().contains('x' + QString("jaartalx")));
    EXPECT_EQ(lines[5].toStdString(), ProjectSite);
    // How to answer, every way: the mouse (and taking a key back), both rows
    // of the computer keyboard, MIDI, and the keys that start and reset.
    const std::string usage = textOf(w.infoWindow()->usageBox());
    for (const char* says : {"Space", "Escape", "click its key on the piano picture",
                             "a second click takes a key back", "Z S X D C V G B H N J M",
                             "Q 2 W 3 E R 5 T 6 Y 7 U I", "MIDI keyboard"})
        EXPECT_NE(usage.find(says), std::string::npos) << says;
    // And how to name a single note: the buttons, the letter keys and their signs.
    const std::string names = textOf(w.infoWindow()->namesBox());
    for (const char* says : {"Click its name", "type its letter", "German: H", "Shift for \u266F",
                             "Ctrl for \u266D", "# - N", "as the key\n   signature alters it"})
        EXPECT_NE(names.find(says), std::string::npos) << says;

    click(w.infoWindow()->closeButton());
    EXPECT_FALSE(w.infoWindow()->isVisible());
    click(w.controls().infoButton);
    // Reopening shows the same text line for line, so filling the text twice must give the same
    // result.
    EXPECT_EQ(w.infoWindow()->aboutBox()->toPlainText().split('\n'), lines);
}

// --- Statistics -------------------------------------------------------------------------

class Statistics : public MainWindowTest {
protected:
    // A score file in which C major, treble, note naming has been played.
    void SetUp() override
    {
        // The base SetUp runs first so that the folder exists before keyscore.dat is written into
        // it.
        MainWindowTest::SetUp();
        scores::ScoreTable table{}; // no best time anywhere
        // The same indices are used by storedRecord(1, 0, 1) below, so the window and the checks
        // read this one record.
        scores::ScoreRecord& r = table[1][0][1];
        r.rightTotal = 30;
        r.wrongTotal = 10;
        r.bestTime = 95;
        // For note 0 the middle value is 1 and the last is 8; the line at 601 expects 87.50%,
        // which is 7 of 8.
        r.noteStats.items[0] = {7, 1, 8};
        r.noteStats.items[4] = {2, 2, 4};
        writeBytes(folder / "keyscore.dat", scores::encodeScores(table));
    }
    // Goes through the open window's score store, so it may only be called while the window
    // exists.
    std::string storedTimeScore() const
    {
        return withoutCr(
            shell::timeScoreText(window->objects().scores->store().storedRecord(1, 0, 1))
                .toStdString());
    }
    std::string storedNoteStats() const
    {
        return withoutCr(
            shell::noteTableText(window->objects().scores->store().storedRecord(1, 0, 1), 0)
                .toStdString());
    }
};

TEST_F(Statistics, ShowsTheStoredTextsOfTheKey)
{
    shell::MainWindow& w = open();
    click(w.controls().statisticsButton);
    ASSERT_TRUE(w.statisticsWindow()->isVisible());
    EXPECT_EQ(w.statisticsWindow()->controls().keyTitle->text(), "C Major");
    EXPECT_EQ(w.statisticsWindow()->controls().keyTitle->font(), uiFont(24));
    EXPECT_EQ(w.statisticsWindow()->controls().tableBox->geometry(), QRect(272, 152, 159, 280));
    EXPECT_EQ(w.statisticsWindow()->controls().resetTableButton->font(), bodyFont());
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().timeScoreBox), storedTimeScore());
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().tableBox), storedNoteStats());
    // 30 right and 10 wrong make 40 answers, and 30 of 40 is 75.
    EXPECT_NE(storedTimeScore().find("75"), std::string::npos);     // 30 of 40 right
    EXPECT_NE(storedNoteStats().find("87.50%"), std::string::npos); // C: 7 of 8
}

TEST_F(Statistics, ResetsOnlyOnYesAndOnlyWhatTheyName)
{
    shell::MainWindow& w = open();
    click(w.controls().statisticsButton);
    const std::string notes = textOf(w.statisticsWindow()->controls().tableBox);
    const std::string timeScore = textOf(w.statisticsWindow()->controls().timeScoreBox);

    // Two No answers are queued, one for each reset button, and both texts must stay as they were,
    // on screen and in the store.
    messages.queueAnswer(false);
    click(w.statisticsWindow()->controls().resetTimeScoreButton);
    messages.queueAnswer(false);
    click(w.statisticsWindow()->controls().resetTableButton);
    EXPECT_EQ(messages.questions(),
              (std::vector<std::string>{"Reset time and score for this key and clef?",
                                        "Reset note statistics for this key and clef?"}));
    // Return answers No: a reset is never one key press away.
    EXPECT_EQ(messages.defaultButtons(),
              (std::vector<platform::DefaultButton>{platform::DefaultButton::No,
                                                    platform::DefaultButton::No}));
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().timeScoreBox), timeScore);
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().tableBox), notes);
    EXPECT_EQ(storedTimeScore(), timeScore);

    // Yes on the time-and-score reset clears only that box; the note table keeps its text.
    messages.queueAnswer(true);
    click(w.statisticsWindow()->controls().resetTimeScoreButton);
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().timeScoreBox),
              "Score and time: No scores yet...");
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().tableBox), notes);

    click(w.statisticsWindow()->closeButton());
    EXPECT_FALSE(w.statisticsWindow()->isVisible());
    click(w.controls().statisticsButton);
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().timeScoreBox),
              "Score and time: No scores yet...");
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().tableBox), notes);

    messages.queueAnswer(true);
    click(w.statisticsWindow()->controls().resetTableButton);
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().tableBox), "NOTES\nNo scores yet...");
    // Four questions in all, two refused and two accepted, each with No as its default button.
    EXPECT_EQ(messages.defaultButtons().size(), 4u);
    for (const platform::DefaultButton b : messages.defaultButtons())
        EXPECT_EQ(b, platform::DefaultButton::No);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Statistics, AConfirmedResetSurvivesARestart)
{
    shell::MainWindow& w = open();
    click(w.controls().statisticsButton);
    const std::string notes = textOf(w.statisticsWindow()->controls().tableBox);
    messages.queueAnswer(true);
    click(w.statisticsWindow()->controls().resetTimeScoreButton);
    // Closing and destroying the window stands for quitting, so the next open reads the reset from
    // the file.
    window->close();
    window.reset();

    // The program started again, before any run has ended.
    shell::MainWindow& again = open();
    click(again.controls().statisticsButton);
    EXPECT_EQ(textOf(again.statisticsWindow()->controls().timeScoreBox),
              "Score and time: No scores yet...");
    EXPECT_EQ(textOf(again.statisticsWindow()->controls().tableBox), notes);

    messages.queueAnswer(true);
    click(again.statisticsWindow()->controls().resetTableButton);
    // The window is destroyed before the store is opened directly, so the record is read from the
    // file rather than from the window's memory.
    window.reset();
    scores::ScoreStore store(folder);
    shell::ScoreNoticeBoxes notices(messages);
    store.setNotices(&notices);
    const scores::ScoreRecord& r = store.storedScores()[1][0][1];
    EXPECT_EQ(r.noteStats[0].asked, 0);
    EXPECT_EQ(r.noteStats[4].asked, 0);
    EXPECT_EQ(r.rightTotal, 0);
    EXPECT_EQ(r.bestTime, 9999);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Statistics, AResetThatCannotBeSavedIsToldOnceAndTheProgramGoesOn)
{
    shell::MainWindow& w = open();
    // A folder where the new file is written first stops the save.
    fs::create_directory(platform::temporaryFor(folder / "keyscore.dat"));
    click(w.controls().statisticsButton);
    messages.queueAnswer(true);
    click(w.statisticsWindow()->controls().resetTimeScoreButton);

    // A failed save is reported once; the message names the file and the system's reason.
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::string& text = messages.messages().front();
    EXPECT_NE(text.find("keyscore.dat"), std::string::npos) << text;
    EXPECT_NE(text.find("Is a directory"), std::string::npos) << text; // the reason
    // The reset stands for now; the window goes on working.
    EXPECT_EQ(textOf(w.statisticsWindow()->controls().timeScoreBox),
              "Score and time: No scores yet...");
    click(w.statisticsWindow()->closeButton());
    EXPECT_FALSE(w.statisticsWindow()->isVisible());
    // Start still works after the failed save, which shows that the program goes on.
    click(w.controls().startButton);
    EXPECT_EQ(caption(), "Playing");
}

// --- Settings and skins -------------------------------------------------------------------

struct SettingsCase {
    const char* name;
    const char* before; // null: no file
    const char* startsWith;
    const char* after; // after one Change skin and closing
};
// Lets GoogleTest print a case by its name instead of dumping the struct's bytes in failure
// output.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class Settings : public MainWindowTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(Settings, TheSkinComesFromTheFileAndGoesBackAtClose)
{
    const SettingsCase& c = GetParam();
    const fs::path ini = folder / "vorlanta.ini";
    // With no text for a case, no file is written and the window starts from the defaults.
    if (c.before != nullptr)
        writeText(ini, c.before);
    shell::MainWindow& w = open();
    EXPECT_EQ(w.skinManager().skinName(), c.startsWith);
    EXPECT_TRUE(w.skinManager().isActive());
    EXPECT_FALSE(w.styleSheet().isEmpty());

    // Exactly one skin change before close, so `after` holds the index one step past the starting
    // skin.
    click(w.controls().skinButton);
    w.close();
    const std::vector<std::uint8_t> bytes = readBytes(ini);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
}

// The fourth argument names each case after its `name` field. OthersKept shows that other
// sections, keys, comments and "\r\n" line endings are kept while only Skin goes from 4 to 5; a
// value that is not a number or is out of range starts from the default skin and is saved as 1;
// Skin=11 wraps to 0.
INSTANTIATE_TEST_SUITE_P(
    MainWindowTest, Settings,
    ::testing::Values(
        SettingsCase{"NoFile", nullptr, "Beijing (internal)", "[Tessaly - Notes]\nSkin=1\n"},
        SettingsCase{"OthersKept",
                     "; mine\r\n[Window]\r\nSkin=9\r\n\r\n[Tessaly - Notes]\r\nSkin=4\r\nX=y\r\n",
                     "Winter2003 (internal)",
                     "; mine\r\n[Window]\r\nSkin=9\r\n\r\n[Tessaly - Notes]\r\nSkin=5\r\nX=y\r\n"},
        SettingsCase{"NotANumber", "[Tessaly - Notes]\nSkin=abc\n", "Beijing (internal)",
                     "[Tessaly - Notes]\nSkin=1\n"},
        SettingsCase{"OutOfRange", "[Tessaly - Notes]\nSkin=42\n", "Beijing (internal)",
                     "[Tessaly - Notes]\nSkin=1\n"},
        SettingsCase{"LastWrapsToFirst", "[Tessaly - Notes]\nSkin=11\n", "Ledenets (internal)",
                     "[Tessaly - Notes]\nSkin=0\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainWindowTest, SettingsThatCannotBeWrittenDoNotKeepTheWindowOpen)
{
    // A directory in place of the settings file makes writing fail; close must still succeed, with
    // no message, and leave the directory as it was.
    fs::create_directory(folder / "vorlanta.ini");
    shell::MainWindow& w = open();
    EXPECT_EQ(w.skinManager().skinName(), "Beijing (internal)");
    click(w.controls().skinButton);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(fs::is_directory(folder / "vorlanta.ini"));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MainWindowTest, AReadOnlySettingsFileIsKeptAndTheWindowCloses)
{
    const fs::path ini = folder / "vorlanta.ini";
    writeText(ini, "[Tessaly - Notes]\nSkin=2\n");
    // A read-only file keeps its Skin=2 after a skin change and close, and no message is shown.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    shell::MainWindow& w = open();
    EXPECT_EQ(w.skinManager().skinName(), "HeroesStyle (internal)");
    click(w.controls().skinButton);
    EXPECT_TRUE(w.close());
    const std::vector<std::uint8_t> bytes = readBytes(ini);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Tessaly - Notes]\nSkin=2\n");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MainWindowTest, EachWorkingFolderHasItsOwnSettings)
{
    const fs::path other = folder / "other";
    fs::create_directory(other);
    // The other folder gets its own copy of keyresources.dat, the file this window is opened with
    // in the main folder.
    fs::copy_file(folder / "keyresources.dat", other / "keyresources.dat");
    writeText(folder / "vorlanta.ini", "[Tessaly - Notes]\nSkin=3\n");

    shell::MainWindowServices there = services();
    there.workFolder = other;
    auto second = createMainWindow(there, startupMessages);
    ASSERT_NE(second, nullptr);
    // The Skin=3 written in the main folder does not reach a window whose work folder is the other
    // one, so it starts with the default skin.
    EXPECT_EQ(second->skinManager().skinName(), "Beijing (internal)");
    second->show();
    second->close();
    // Closing writes the settings into that window's own folder.
    EXPECT_TRUE(fs::exists(other / "vorlanta.ini"));

    shell::MainWindow& w = open();
    EXPECT_EQ(w.skinManager().skinName(), "Sand (internal)");
}

TEST_F(MainWindowTest, ChangeSkinStepsThroughAllTwelveInOrder)
{
    shell::MainWindow& w = open();
    // i % 12 runs from 1 to 11 and then 0, so twelve clicks go through every skin once and come
    // back to the first.
    for (int i = 1; i <= 12; ++i) {
        click(w.controls().skinButton);
        EXPECT_EQ(w.settings().skinIndex, i % 12);
        EXPECT_EQ(w.skinManager().skinName(), skin::builtInSkinName(i % 12));
        EXPECT_EQ(w.styleSheet(), skin::SkinManager::styleSheet(i % 12));
    }
    // The panels keep their colour under every skin.
    EXPECT_EQ(w.controls().countPanel->palette().color(QPalette::Window), QColor(231, 233, 245));
}

TEST_F(MainWindowTest, SupportOpensTheSupportPage)
{
    shell::MainWindow& w = open();
    click(w.controls().supportButton);
    // `opened` records each address handed to the browser.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.tessaly.example/support.php?id=1"}));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(MainWindowTest, WithoutABrowserTheSupportAddressIsShownToCopy)
{
    // With the browser failing, the address is still tried once and then shown in a message marked
    // as copyable.
    browserOpens = false;
    shell::MainWindow& w = open();
    click(w.controls().supportButton);
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.copyable().front());
    const std::string& text = messages.messages().front();
    EXPECT_NE(text.find("https://www.tessaly.example/support.php?id=1"), std::string::npos) << text;
}

} // namespace
} // namespace shell
