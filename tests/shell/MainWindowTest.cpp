/*
 * Drives the main window as the program builds it, through the MainWindowTest fixture: a fresh
 * working folder, a fake clock moved only by tick(), and message boxes that record what they show
 * and answer from a queue. Every test calls open() first. It then clicks buttons or sends mouse
 * and close events, and reads the run, the images and the files back. The order matters: an answer
 * is queued before the close that asks for it, and the run advances only through tick() or
 * playWholeRun, except where the real timer is the subject. The tests cover the designed layout,
 * start/pause/resume/reset, closing during a run, saving scores and history, the piano highlight,
 * sprite-pack start-up failures, and wholeSecondsBetween.
 */
#include "MainWindowFixture.h"
#include "history/History.h"
#include "shell/Controls.h"
#include "shell/ErrorTexts.h"

#include <QCloseEvent>
#include <QSpontaneKeyEvent>

#include <chrono>
#include <thread>

namespace shell {
namespace {

using namespace shell::testing;
namespace fs = std::filesystem;

// --- The window as designed -----------------------------------------------------

TEST_F(MainWindowTest, ControlsStandWhereTheDesignPutsThem)
{
    shell::MainWindow& w = open();
    EXPECT_EQ(w.windowTitle(), "Tessaly - Notes");
    // With minimum and maximum equal to the size, the window cannot be resized.
    EXPECT_EQ(w.size(), QSize(700, 625));
    EXPECT_EQ(w.minimumSize(), QSize(700, 625));
    EXPECT_EQ(w.maximumSize(), QSize(700, 625));

    // One row per control, holding its expected parent and its geometry relative to that parent.
    struct Place {
        QWidget* control;
        QWidget* parent;
        QRect rect;
        const char* text; // null: not a text control
    };
    // Button rectangles are relative to the button bar, everything else to the window.
    const std::vector<Place> places = {
        {w.controls().staffView, &w, {8, 80, 313, 300}, nullptr},
        {w.controls().pianoView, &w, {8, 386, 560, 71}, nullptr},
        // Widened to the left for Progress beside Statistics.
        {w.controls().buttonBar, &w, {255, 2, 426, 35}, nullptr},
        {w.controls().infoButton, w.controls().buttonBar, {8, 5, 75, 25}, "Info"},
        {w.controls().statisticsButton, w.controls().buttonBar, {91, 5, 75, 25}, "Statistics"},
        {w.controls().progressButton, w.controls().buttonBar, {174, 5, 75, 25}, "Progress"},
        {w.controls().supportButton, w.controls().buttonBar, {257, 5, 75, 25}, "Support"},
        {w.controls().skinButton, w.controls().buttonBar, {340, 5, 75, 25}, "Change skin"},
        {w.controls().scorePanel, &w, {335, 45, 71, 34}, nullptr},
        {w.controls().timePanel, &w, {408, 45, 83, 34}, nullptr},
        {w.controls().countPanel, &w, {495, 45, 90, 34}, nullptr},
        {w.controls().tipPanel, &w, {1, 488, 575, 31}, nullptr},
        {w.controls().resetButton, &w, {1, 525, 43, 25}, "Reset"},
        {w.controls().startButton, &w, {52, 525, 75, 25}, "Start"},
    };
    // The trace names a failing control by its objectName and caption.
    for (const Place& p : places) {
        SCOPED_TRACE(p.control->objectName().toStdString() + " " +
                     (p.text != nullptr ? p.text : ""));
        EXPECT_EQ(p.control->parentWidget(), p.parent);
        EXPECT_EQ(p.control->geometry(), p.rect);
        if (p.text != nullptr) {
            // Only rows with text are buttons, so the cast is done only for them.
            EXPECT_EQ(qobject_cast<QPushButton*>(p.control)->text(), p.text);
        }
    }
    // Labels keep their top-left corner and may be wider than designed.
    struct LabelPlace {
        QLabel* label;
        QWidget* parent;
        QPoint at;
        const char* text;
        double points; // on a desktop whose body font is the smallest allowed
        bool bold, italic;
    };
    // Only the top-left corner is checked exactly; width only needs to fit the text.
    const std::vector<LabelPlace> labels = {
        // Idle, before the first run of the chosen practice (notes: 100).
        {w.controls().scoreLabel, w.controls().scorePanel, {12, 7}, "0%", 12, true, false},
        {w.controls().timeLabel, w.controls().timePanel, {5, 6}, "0 sec.", 12, true, false},
        {w.controls().questionCountLabel,
         w.controls().countPanel,
         {5, 7},
         "0 / 100",
         12,
         true,
         false},
        {w.controls().tipLabel,
         w.controls().tipPanel,
         {12, 9},
         "TIP: Say the answers out loud when the question is presented to you. ",
         9,
         false,
         false},
        {w.controls().questionLabel, &w, {159, 529}, "What note is this?", 11, true, false},
        {w.controls().explanationLabel,
         &w,
         {162, 552},
         "Click its key on the piano, name it, or play it on a keyboard.",
         10,
         false,
         true},
    };
    // A desktop with a larger body font makes them all larger by as much.
    const double scale = bodyFont().pointSizeF() / MinimumPoints;
    for (const LabelPlace& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(l.label->parentWidget(), l.parent);
        EXPECT_EQ(l.label->pos(), l.at);
        EXPECT_EQ(l.label->text(), l.text);
        // The expected size is the designed size times the scale: with a body font half again as
        // large as MinimumPoints, the 12-point score label becomes 18 points.
        EXPECT_DOUBLE_EQ(l.label->font().pointSizeF(), l.points * scale);
        EXPECT_EQ(l.label->font().bold(), l.bold);
        EXPECT_EQ(l.label->font().italic(), l.italic);
        // A larger font must widen the label rather than clip its text.
        EXPECT_GE(l.label->width(), l.label->fontMetrics().horizontalAdvance(l.label->text()))
            << "text cut off";
    }
    EXPECT_EQ(w.font(), bodyFont());

    // Every panel in the panel colour; the piano picture and the staff shown.
    for (QFrame* panel : {w.controls().buttonBar, w.controls().countPanel, w.controls().scorePanel,
                          w.controls().timePanel, w.controls().tipPanel})
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(231, 233, 245));
    // The picture is 561 pixels wide, one column more than the 560-wide view that shows it.
    EXPECT_EQ(w.controls().pianoView->picture().size(), QSize(561, 71));
    EXPECT_EQ(w.staffImage().layerCount(), 2); // the key signature's layers

    // Tab order through the buttons.
    std::vector<QWidget*> tabbed;
    // Walks the focus chain from the Info button, keeping only widgets that take tab focus, until
    // seven are collected.
    for (QWidget* next = w.controls().infoButton; tabbed.size() < 7;
         next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) != 0)
            tabbed.push_back(next);
    // Support comes after Change skin in tab order, though it stands to its left.
    EXPECT_EQ(tabbed, (std::vector<QWidget*>{w.controls().infoButton, w.controls().statisticsButton,
                                             w.controls().progressButton, w.controls().skinButton,
                                             w.controls().supportButton, w.controls().resetButton,
                                             w.controls().startButton}));
}

TEST_F(MainWindowTest, ASecondShowingKeepsTheObjects)
{
    shell::MainWindow& w = open();
    // The pointers are compared, not the contents, to show the same objects survive.
    const engine::PracticeRun* first = w.objects().run.get();
    const resources::SpritePack* pack = w.objects().keyResources.get();
    w.hide();
    w.show();
    EXPECT_EQ(w.objects().run.get(), first);
    EXPECT_EQ(w.objects().keyResources.get(), pack);
    // Showing again adds no second set of key-signature layers.
    EXPECT_EQ(w.staffImage().layerCount(), 2);
}

// --- Start, pause, resume, reset ---------------------------------------------------------

TEST_F(MainWindowTest, StartGeneratesThenPlays)
{
    shell::MainWindow& w = open();
    EXPECT_TRUE(w.controls().resetButton->isEnabled()); // before the first run, as designed
    // A placeholder text shows that starting does not rewrite the count until the first tick.
    w.controls().questionCountLabel->setText("7 / 9");
    // Installed before the click, so every paint of the Start button during the click is recorded.
    PaintedCaptions painted(*w.controls().startButton);

    // The captions must contain "Wait..." and, after it, "Playing": generating is painted before
    // playing starts.
    click(w.controls().startButton);
    // "Wait..." is painted while generating, before "Playing".
    const auto wait = std::find(painted.captions.begin(), painted.captions.end(), "Wait...");
    ASSERT_NE(wait, painted.captions.end());
    EXPECT_NE(std::find(wait, painted.captions.end(), "Playing"), painted.captions.end());
    EXPECT_EQ(caption(), "Playing");
    EXPECT_TRUE(practiceRun().running());
    EXPECT_TRUE(w.runTimer().isEnabled());
    EXPECT_EQ(w.runTimer().interval(), static_cast<unsigned>(practiceRun().tickInterval()));
    EXPECT_EQ(w.controls().timeLabel->text(), "0 sec.");
    EXPECT_EQ(w.controls().questionCountLabel->text(), "7 / 9"); // until the first tick
    EXPECT_TRUE(buttonsOfARun());
    // The fake clock stands still until tick(), so the start time is exactly its current time.
    EXPECT_EQ(practiceRun().startTime(), clock.now());

    // tick() advances the fake clock by 1000 ms before the window's tick, hence "1 sec.".
    tick();
    EXPECT_EQ(w.controls().questionCountLabel->text(),
              QString("%1 / 100").arg(practiceRun().lastOnStaff()));
    EXPECT_EQ(w.controls().timeLabel->text(), "1 sec.");
}

// The one test that relies on the real timer: it waits up to 5 s for item 1 to move left.
TEST_F(MainWindowTest, TheRealTimerMovesTheRun)
{
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    const float x = practiceRun().itemX(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return practiceRun().itemX(1) < x; }, 5000));
    EXPECT_FALSE(w.controls().questionCountLabel->text().isEmpty());
}

TEST_F(MainWindowTest, StartWhileRunningPausesAndAgainResumes)
{
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    // Thirty ticks are thirty seconds on the fake clock.
    for (int t = 0; t < 30; ++t)
        tick();
    const unsigned interval = w.runTimer().interval();
    const int newest = practiceRun().lastOnStaff();
    const float x = practiceRun().itemX(newest);
    const int asked = practiceRun().askedQuestion();

    click(w.controls().startButton);
    EXPECT_EQ(caption(), "Paused");
    EXPECT_TRUE(practiceRun().paused());
    EXPECT_FALSE(w.runTimer().isEnabled());
    // Waits three real timer intervals; a timer still running would move the newest item or ask
    // further.
    QTest::qWait(3 * static_cast<int>(interval)); // no tick comes
    EXPECT_EQ(practiceRun().itemX(newest), x);
    EXPECT_EQ(practiceRun().askedQuestion(), asked);
    EXPECT_TRUE(buttonsOfARun());

    // A minute passes on the clock while paused.
    clock.advanceMs(60'000); // a minute's pause
    click(w.controls().startButton);
    EXPECT_EQ(caption(), "Playing");
    EXPECT_FALSE(practiceRun().paused());
    EXPECT_TRUE(w.runTimer().isEnabled());
    EXPECT_EQ(w.runTimer().interval(), interval);
    EXPECT_EQ(practiceRun().itemX(newest), x);

    tick();
    // 30 ticks before the pause plus 1 after give 31 seconds; the 60-second pause is left out.
    EXPECT_EQ(w.controls().timeLabel->text(), "31 sec."); // the pause does not count
    // One tick moves the staff items 5 units left.
    EXPECT_EQ(practiceRun().itemX(newest), x - 5);
}

TEST_F(MainWindowTest, ResetWhilePausedEmptiesTheStaffAndStartsAfresh)
{
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    for (int t = 0; t < 30; ++t)
        tick();
    // The key is pressed without release, so its highlight layer is still up when the run pauses.
    QTest::mousePress(w.controls().pianoView, Qt::LeftButton, {}, keyFor(0));
    click(w.controls().startButton); // pause, with a key held
    ASSERT_EQ(w.pianoImage().layerCount(), 1);

    // Reset removes the held highlight and hides every staff item, leaving the two key-signature
    // layers.
    click(w.controls().resetButton);
    EXPECT_EQ(caption(), "Start");
    EXPECT_FALSE(w.runTimer().isEnabled());
    EXPECT_FALSE(practiceRun().running());
    EXPECT_FALSE(practiceRun().paused());
    EXPECT_EQ(visibleLayers(w.staffImage()), 2); // only the key signature
    EXPECT_EQ(w.pianoImage().layerCount(), 0);
    EXPECT_TRUE(buttonsOfIdle());

    click(w.controls().startButton);
    EXPECT_EQ(caption(), "Playing");
    // Question numbering begins again at 1 after Reset.
    EXPECT_EQ(practiceRun().firstOnStaff(), 1);
    tick();
    EXPECT_EQ(w.controls().questionCountLabel->text(),
              QString("%1 / 100").arg(practiceRun().lastOnStaff()));
}

TEST_F(MainWindowTest, ClosingWithTicksInFlightNeitherBlocksNorTicksAgain)
{
    // Twenty rounds with a 1 ms timer and sleeps of 0 to 3 ms, so some rounds close while a tick
    // is already queued.
    for (int round = 0; round < 20; ++round) {
        shell::MainWindow& w = open();
        click(w.controls().startButton);
        w.runTimer().setInterval(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4)); // a tick may be queued
        w.close();
        EXPECT_FALSE(w.runTimer().isEnabled());
        // The window is destroyed at once, so a late tick would land on freed memory.
        window.reset();
        QTest::qWait(5); // a queued tick would run here, on a destroyed window
    }
}

// --- Closing during a run ---------------------------------------------------------------

// The user closes the window with its close button: the window system's
// close reaches the window as Qt delivers it, a spontaneous close event.
void closeAsTheUser(shell::MainWindow& w)
{
    // A window handle exists only once the widget is shown, which open() does.
    ASSERT_NE(w.windowHandle(), nullptr);
    QCloseEvent close;
    // Marked spontaneous, the event looks as if it came from the window system rather than from a
    // programmatic close().
    QSpontaneKeyEvent::setSpontaneous(&close);
    // Sent to the QWindow, not the widget, so it reaches the window by the route Qt uses for the
    // real close button.
    QApplication::instance()->notify(w.windowHandle(), &close);
}

// The expected record of a single question, asked with No as its default.
const std::vector<platform::DefaultButton> NoByDefault(1, platform::DefaultButton::No);

TEST_F(MainWindowTest, ClosingARunningRunAsksAndNoLetsItGoOn)
{
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    for (int t = 0; t < 30; ++t)
        tick();
    const int newest = practiceRun().lastOnStaff();
    const float x = practiceRun().itemX(newest);

    // Queued before the close, since the question is answered from the queue as soon as it is
    // asked.
    messages.queueAnswer(false);
    closeAsTheUser(w);
    EXPECT_EQ(messages.questions(), std::vector<std::string>{"A run is in progress. Quit anyway?"});
    EXPECT_EQ(messages.defaultButtons(), NoByDefault);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(caption(), "Playing");
    EXPECT_TRUE(practiceRun().running());
    EXPECT_FALSE(practiceRun().paused());
    EXPECT_TRUE(w.runTimer().isEnabled());
    EXPECT_EQ(practiceRun().itemX(newest), x);
    // The settings file is written only when closing goes through, so its absence shows No stopped
    // closing before any of it ran.
    EXPECT_FALSE(fs::exists(folder / "vorlanta.ini")); // nothing of closing happened
    tick();
    // The timer kept running through the question: the next tick still moves the item by 5.
    EXPECT_EQ(practiceRun().itemX(newest), x - 5);

    messages.queueAnswer(true);
    closeAsTheUser(w);
    // A second question was asked, and answered Yes from the queue.
    EXPECT_EQ(messages.questions().size(), 2u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.runTimer().isEnabled());
    EXPECT_TRUE(fs::exists(folder / "vorlanta.ini"));
}

TEST_F(MainWindowTest, ClosingAPausedRunAsksAndNoKeepsItPaused)
{
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    for (int t = 0; t < 30; ++t)
        tick();
    click(w.controls().startButton);
    ASSERT_EQ(caption(), "Paused");
    const int asked = practiceRun().askedQuestion();

    messages.queueAnswer(false);
    closeAsTheUser(w);
    EXPECT_EQ(messages.questions(), std::vector<std::string>{"A run is in progress. Quit anyway?"});
    EXPECT_EQ(messages.defaultButtons(), NoByDefault);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(caption(), "Paused");
    EXPECT_TRUE(practiceRun().paused());
    // Answering No neither resumes the run nor restarts the timer.
    EXPECT_FALSE(w.runTimer().isEnabled());
    EXPECT_EQ(practiceRun().askedQuestion(), asked);

    click(w.controls().startButton); // and it resumes as ever
    EXPECT_EQ(caption(), "Playing");
    EXPECT_TRUE(w.runTimer().isEnabled());

    messages.queueAnswer(true);
    closeAsTheUser(w);
    EXPECT_FALSE(w.isVisible());
}

// Answers the practice history could not take (a full disk, a read-only
// folder; here a folder where the file should be) wait in memory: closing
// tries once more and asks before they are lost.
TEST_F(MainWindowTest, ClosingWithAnswersTheHistoryCouldNotTakeAsksFirst)
{
    const fs::path history = folder / "history.sqlite";
    // A folder under the history file's name keeps the history from being written.
    fs::create_directory(history);
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    ASSERT_EQ(playWholeRun(true), 100);
    // All 100 answers of the run are held in memory.
    ASSERT_EQ(w.objects().history->waiting(), 100u);
    // The failure is reported once, at the end of the run, not for every later attempt.
    ASSERT_EQ(messages.messages().size(), 1u) << "said once, when it was first written";
    EXPECT_NE(messages.messages()[0].find("cannot be written"), std::string::npos);

    messages.queueAnswer(false);
    closeAsTheUser(w);
    // The whole question is the text unwrittenAnswersText gives for 100.
    ASSERT_EQ(messages.questions(), std::vector<std::string>{unwrittenAnswersText(100)});
    EXPECT_NE(messages.questions()[0].find("100 answers"), std::string::npos);
    EXPECT_NE(messages.questions()[0].find("Close anyway?"), std::string::npos);
    EXPECT_EQ(messages.defaultButtons(), NoByDefault);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.objects().history->waiting(), 100u);

    // The disk has room again: closing writes them and asks nothing.
    fs::remove(history);
    // Nothing is queued, because this time the retry writes the answers and no question is asked.
    closeAsTheUser(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(messages.questions().size(), 1u);
    EXPECT_EQ(w.objects().history->waiting(), 0u);
    // A separate store with its own quiet recorders reads the file, so reading adds nothing to the
    // window's messages.
    platform::testing::RecordingMessageBoxes quiet;
    shell::HistoryNoticeBoxes quietNotices{quiet};
    EXPECT_EQ(history::HistoryStore(history, quietNotices, "2026-03-04").answers().size(), 100u);
}

TEST_F(MainWindowTest, ClosingAnywayLetsTheUnwrittenAnswersGo)
{
    // The same blocked history file as in the previous test.
    fs::create_directory(folder / "history.sqlite");
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    ASSERT_EQ(playWholeRun(true), 100);
    // A run left half way is forgotten whatever happens: its answers are
    // not among those the question counts.
    click(w.controls().startButton);
    while (practiceRun().askedQuestion() < 1)
        tick();
    answerAsked(true);
    // 100 answers from the finished run plus 1 from the run in progress.
    ASSERT_EQ(w.objects().history->waiting(), 101u);
    messages.queueAnswer(true); // the run in progress
    messages.queueAnswer(true); // the answers that wait
    closeAsTheUser(w);
    // The run question comes first, and the count in the second question leaves out the running
    // run's answer: 100, not 101.
    EXPECT_EQ(messages.questions(), (std::vector<std::string>{"A run is in progress. Quit anyway?",
                                                              unwrittenAnswersText(100)}));
    EXPECT_FALSE(w.isVisible());
    // One answer gets singular wording.
    EXPECT_NE(unwrittenAnswersText(1).find("One answer"), std::string::npos);
}

TEST_F(MainWindowTest, ClosingWithNoRunGoingAsksNothing)
{
    {
        shell::MainWindow& w = open(); // before any run
        closeAsTheUser(w);
        EXPECT_FALSE(w.isVisible());
    }
    {
        shell::MainWindow& w = open(); // after a run that ended by itself
        click(w.controls().startButton);
        playWholeRun(true);
        ASSERT_EQ(caption(), "Start");
        closeAsTheUser(w);
        EXPECT_FALSE(w.isVisible());
    }
    {
        shell::MainWindow& w = open(); // after Reset
        click(w.controls().startButton);
        tick();
        click(w.controls().resetButton);
        closeAsTheUser(w);
        EXPECT_FALSE(w.isVisible());
    }
    // None of the three cases asked anything.
    EXPECT_TRUE(messages.questions().empty());
}

// --- Whole runs -----------------------------------------------------------------------

class WholeRun : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WholeRun, AnsweredOnThePianoEndsByItselfAndIsSaved)
{
    // True answers every question right, false every question wrong.
    const bool right = GetParam();
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    EXPECT_EQ(playWholeRun(right), 100);

    EXPECT_EQ(caption(), "Start");
    EXPECT_FALSE(w.runTimer().isEnabled());
    EXPECT_TRUE(buttonsOfIdle());
    // The count shows the full run after it ends by itself.
    EXPECT_EQ(w.controls().questionCountLabel->text(), "100 / 100");
    // No key highlight is left behind.
    EXPECT_EQ(w.pianoImage().layerCount(), 0);
    EXPECT_EQ(w.staffImage().layerCount(), 2);
    EXPECT_FALSE(practiceRun().running());
    EXPECT_TRUE(messages.messages().empty());

    // storedFile decodes keyscore.dat from disk and expects 36,288 bytes, so this checks the file
    // rather than memory.
    const scores::ScoreTable stored = storedFile();
    const scores::ScoreRecord& record = stored[1][0][1]; // notes, C major, treble
    EXPECT_EQ(record.rightTotal, right ? 100 : 0);
    EXPECT_EQ(record.wrongTotal, right ? 0 : 100);
    // The label shows the share of right answers.
    EXPECT_EQ(w.controls().scoreLabel->text(), right ? "100%" : "0%");
}

INSTANTIATE_TEST_SUITE_P(MainWindowTest, WholeRun, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Right" : "Wrong"; });

TEST_F(MainWindowTest, AFailedScoreSaveIsToldOnceAndTheProgramGoesOn)
{
    // A folder in the score file's place cannot be replaced by the file.
    fs::create_directory(folder / "keyscore.dat");
    // A file inside makes the folder non-empty; the check below shows that it was left untouched.
    writeBytes(folder / "keyscore.dat" / "keep", {1, 2, 3});
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    playWholeRun(true);

    EXPECT_EQ(caption(), "Start");
    EXPECT_TRUE(buttonsOfIdle());
    // One message for the failed save, not one per attempt.
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::string& text = messages.messages().front();
    EXPECT_NE(text.find("keyscore.dat"), std::string::npos) << text;
    EXPECT_NE(text.find("Stream write error"), std::string::npos) << text;
    EXPECT_EQ(readBytes(folder / "keyscore.dat" / "keep"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(scoreStore().storedScores()[1][0][1].rightTotal, 100); // kept in memory

    // The failed save leaves no state that blocks starting again.
    click(w.controls().startButton); // and another run can begin
    EXPECT_EQ(caption(), "Playing");
}

TEST_F(MainWindowTest, ARunWhoseScoresCannotBeSavedStillKeepsItsAnswersInTheHistory)
{
    // Even with an empty folder in its place, the score save fails, shown by the one message.
    fs::create_directory(folder / "keyscore.dat");
    shell::MainWindow& w = open();
    click(w.controls().startButton);
    ASSERT_EQ(playWholeRun(true), 100);
    ASSERT_EQ(messages.messages().size(), 1u);
    // The history was written in full despite the failed score save.
    EXPECT_EQ(w.objects().history->waiting(), 0u);
    EXPECT_EQ(w.objects().history->answers().size(), 100u);
}

TEST_F(MainWindowTest, ADamagedScoreFileIsToldAtStartAndMovedAside)
{
    scores::ScoreTable table;
    table[1][0][1].wrongTotal = -1; // no version writes a count below zero
    // encodeScores writes a well-formed file, so only the negative count makes it damaged.
    writeBytes(folder / "keyscore.dat", scores::encodeScores(table));
    open();
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::string& text = messages.messages().front();
    // rfind with position 0 checks that the message begins with this text; the name of the kept
    // file after it is not checked.
    EXPECT_EQ(text.rfind("Your score file keyscore.dat is damaged (it holds a count below zero), "
                         "so your scores start afresh.\n\nThe old file has been kept as:\n",
                         0),
              0u)
        << text;
    // The damaged file has been moved away from its name.
    EXPECT_FALSE(fs::exists(folder / "keyscore.dat"));
    // Scores in memory start from zero.
    EXPECT_EQ(scoreStore().storedScores()[1][0][1].wrongTotal, 0);
}

// --- Piano ---------------------------------------------------------------------------

TEST_F(MainWindowTest, APressOnThePictureHighlightsTheKeyUntilTheRelease)
{
    shell::MainWindow& w = open();
    QTest::mousePress(w.controls().pianoView, Qt::LeftButton, {}, keyFor(0));
    // Before a question is asked, a press highlights nothing.
    EXPECT_EQ(w.pianoImage().layerCount(), 0); // nothing asked yet
    QTest::mouseRelease(w.controls().pianoView, Qt::LeftButton, {}, keyFor(0));

    click(w.controls().startButton);
    while (practiceRun().askedQuestion() < 1)
        tick();
    const QImage before = w.controls().pianoView->picture();
    QTest::mousePress(w.controls().pianoView, Qt::LeftButton, {}, keyFor(6)); // F sharp
    ASSERT_EQ(w.pianoImage().layerCount(), 1);
    // The highlight layer's left edge places the F-sharp highlight.
    EXPECT_EQ(w.pianoImage().layer(0).location().left, 140 + 71);
    EXPECT_NE(w.controls().pianoView->picture(), before);
    QTest::mouseRelease(w.controls().pianoView, Qt::LeftButton, {}, keyFor(6));
    EXPECT_EQ(w.pianoImage().layerCount(), 0);
    // The release restores the picture exactly as it was before the press.
    EXPECT_EQ(w.controls().pianoView->picture(), before);
}

// --- Start-up failures ---------------------------------------------------------------------

struct BrokenPack {
    const char* name;
    int keepBytes; // -1: no file at all
    const char* says;
};
// Lets gtest print a row by its name in failure output.
void PrintTo(const BrokenPack& row, std::ostream* os) { *os << row.name; }

class StartupTest : public MainWindowTest, public ::testing::WithParamInterface<BrokenPack> {};

TEST_P(StartupTest, ABrokenSpritePackIsNamedAndNoWindowIsMade)
{
    const BrokenPack& c = GetParam();
    const fs::path pack = folder / "keyresources.dat";
    // A keepBytes of -1 removes the pack; 0 empties it; 5000 truncates it.
    if (c.keepBytes < 0) {
        fs::remove(pack);
    } else {
        std::vector<std::uint8_t> bytes = readBytes(pack);
        bytes.resize(static_cast<std::size_t>(c.keepBytes));
        writeBytes(pack, bytes);
    }
    // Start-up reports go to startupMessages, not to the window's recorder, which must stay empty.
    EXPECT_EQ(createMainWindow(services(), startupMessages), nullptr);
    ASSERT_EQ(startupMessages.messages().size(), 1u);
    const std::string& text = startupMessages.messages().front();
    // The message must name the pack's full path.
    EXPECT_NE(text.find(pack.string()), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_TRUE(messages.messages().empty());
    // The last line tells a player what to do, not a developer: delete a
    // damaged pack (the next start copies the shipped one in), reinstall.
    const std::string advice = text.substr(text.rfind('\n') + 1);
    EXPECT_EQ(advice.find("scripts/"), std::string::npos) << advice;
    EXPECT_EQ(advice.find("source folder"), std::string::npos) << advice;
    EXPECT_NE(advice.find("reinstall Tessaly Notes"), std::string::npos) << advice;
    EXPECT_NE(advice.find("starts from its menu entry or the tessaly-notes command"),
              std::string::npos)
        << advice;
    // Advice to delete the pack is given only when the file exists but is damaged, not when it is
    // missing.
    const bool damaged = c.keepBytes >= 0;
    EXPECT_EQ(advice.find("Delete " + pack.string()) != std::string::npos, damaged) << advice;
}

// Instances are named after each row's name.
INSTANTIATE_TEST_SUITE_P(MainWindowTest, StartupTest,
                         ::testing::Values(BrokenPack{"Missing", -1, "Cannot open file"},
                                           BrokenPack{"Empty", 0, "Error reading"},
                                           BrokenPack{"Truncated", 5000, "Error reading"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Run time -------------------------------------------------------------------------

TEST(WholeSecondsBetween, CountsDaysAndTruncatesTheRest)
{
    // Times are doubles counted in days; Ms is one millisecond of a day.
    constexpr double Day = 1.0;
    constexpr double Ms = 1.0 / 86'400'000.0;
    // 46,023 plus 23/24 is 23:00 of a day, so most spans cross midnight.
    const double start = 46'023.0 + 23.0 / 24.0; // late in the evening
    struct Case {
        double span;
        std::int32_t seconds;
    };
    // 999 ms truncates to 0, 61.5 s to 61, a day plus 1.5 s to 86,401, and a negative span gives
    // 0.
    for (const Case& c :
         {Case{0, 0}, Case{999 * Ms, 0}, Case{1000 * Ms, 1}, Case{61'500 * Ms, 61},
          Case{Day + 1500 * Ms, 86'401}, Case{2 * Day, 172'800}, Case{-5000 * Ms, 0}}) {
        EXPECT_EQ(platform::wholeSecondsBetween(start, start + c.span), c.seconds) << c.span;
    }
}

} // namespace
} // namespace shell
