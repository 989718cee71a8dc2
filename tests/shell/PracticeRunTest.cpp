// Every exercise chosen on the practice panel, played to its end with the
// mouse and the computer keyboard, right and wrong, and found in the score
// file under its mode, key and staff (the weak-spot drill in the history
// alone).

#include "MainWindowFixture.h"
#include "music/Clef.h"
#include "music/Key.h"
#include "shell/NameButtons.h"
#include "shell/PracticePanel.h"
#include "shell/StatisticsTexts.h"
#include "shell/StatisticsWindow.h"

#include <QPlainTextEdit>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <cstring>

namespace shell::testing {
namespace {

// The lower row of the computer keyboard, by pitch class.
constexpr std::array<Qt::Key, 12> LowerRow{Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D,
                                           Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
                                           Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M};
// The upper row, an octave higher.
constexpr std::array<Qt::Key, 12> UpperRow{Qt::Key_Q, Qt::Key_2, Qt::Key_W, Qt::Key_3,
                                           Qt::Key_E, Qt::Key_R, Qt::Key_5, Qt::Key_T,
                                           Qt::Key_6, Qt::Key_Y, Qt::Key_7, Qt::Key_U};

class PracticeRun : public MainWindowTest,
                    public ::testing::WithParamInterface<practice::ExerciseKind> {
protected:
    // A key for each note of the asked question (a class that comes twice
    // gets a key in another octave), or the last of them a semitone off,
    // onto a class the question does not have.
    std::vector<int> answerFor(bool right)
    {
        std::vector<int> pitches;
        const std::uint16_t mask = practiceRun().askedPitchClasses();
        for (const int p : practiceRun().askedPitches()) {
            const int pc = p % 12;
            int octave = 0;
            while (std::find(pitches.begin(), pitches.end(), 60 + pc + 12 * octave) !=
                   pitches.end())
                ++octave;
            pitches.push_back(60 + pc + 12 * octave);
        }
        if (!right && !pitches.empty()) {
            int off = (pitches.back() % 12 + 1) % 12;
            while ((mask >> off) & 1u)
                off = (off + 1) % 12;
            pitches.back() = 60 + off;
        }
        return pitches;
    }
    void answerWithTheMouse(bool right)
    {
        for (const int p : answerFor(right)) {
            // The picture's second octave is C4's.
            const QPoint at = keyFor(p % 12) + QPoint(140 * (p / 12 - 5), 0);
            QTest::mousePress(window->controls().pianoView, Qt::LeftButton, {}, at);
            QTest::mouseRelease(window->controls().pianoView, Qt::LeftButton, {}, at);
        }
    }
    // Starts a run and answers every question right on the piano picture
    // until it ends.
    enum class By { Mouse, Keyboard };
    void playRight(By by = By::Mouse)
    {
        click(window->controls().startButton);
        for (int t = 0, lastAsked = -1; t < 20'000 && caption() != "Start"; ++t) {
            tick();
            const int asked = practiceRun().askedQuestion();
            if (practiceRun().running() && asked >= 1 && asked != lastAsked) {
                lastAsked = asked;
                if (by == By::Mouse)
                    answerWithTheMouse(true);
                else
                    answerWithTheKeyboard(true);
            }
        }
    }
    void answerWithTheKeyboard(bool right)
    {
        if (asksSingleNotes(window->settings().practice)) {
            nameWithTheKeyboard(right);
            return;
        }
        // The lower row from C4, the upper from C5; a third C is the upper
        // row's last key, and a class wanted three times otherwise takes
        // another of the question's classes.
        std::vector<int> keys;
        for (const int p : answerFor(right)) {
            const int pc = p % 12;
            const int octave = p / 12 - 5;
            if (octave == 0)
                keys.push_back(LowerRow[static_cast<std::size_t>(pc)]);
            else if (octave == 1)
                keys.push_back(UpperRow[static_cast<std::size_t>(pc)]);
            else if (pc == 0)
                keys.push_back(Qt::Key_I);
            else
                keys.push_back(unusedKey(keys));
        }
        for (const int k : keys)
            QTest::keyPress(window.get(), static_cast<Qt::Key>(k));
        for (const int k : keys)
            QTest::keyRelease(window.get(), static_cast<Qt::Key>(k));
    }
    // The exercises of single notes take names: the letter of the note as
    // the run's key writes it, with Shift for a sharp and Ctrl for a flat;
    // a wrong answer names the letter above.
    void nameWithTheKeyboard(bool right)
    {
        const std::vector<int> pitches = practiceRun().askedPitches();
        ASSERT_EQ(pitches.size(), 1u);
        const music::SpelledPitch written = music::spellInKey(practiceRun().runKey(), pitches[0]);
        const auto letter = static_cast<std::size_t>(
            (static_cast<int>(written.letter) + (right ? 0 : 1)) % music::LetterCount);
        const Qt::KeyboardModifiers sign = written.alteration > 0   ? Qt::ShiftModifier
                                           : written.alteration < 0 ? Qt::ControlModifier
                                                                    : Qt::NoModifier;
        QTest::keyClick(window.get(),
                        static_cast<Qt::Key>(Qt::Key_A + music::LetterNames[letter] - 'A'), sign);
    }
    // A key of the upper row for a class of the question, not yet pressed.
    int unusedKey(const std::vector<int>& pressed)
    {
        const std::uint16_t mask = practiceRun().askedPitchClasses();
        for (int pc = 0; pc < 12; ++pc) {
            const int k = UpperRow[static_cast<std::size_t>(pc)];
            if (((mask >> pc) & 1u) &&
                std::find(pressed.begin(), pressed.end(), k) == pressed.end())
                return k;
        }
        return Qt::Key_I;
    }
};

TEST_P(PracticeRun, ChosenOnThePanelAndAnsweredByMouseAndKeyboardIsScoredWhereItBelongs)
{
    const practice::ExerciseKind kind = GetParam();
    shell::MainWindow& w = open();
    PracticePanel& panel = *w.controls().practicePanel;
    panel.exercise->setCurrentIndex(static_cast<int>(kind));
    if (panel.key->isEnabled())
        panel.key->setCurrentIndex(2); // D major
    // Both staves: a scale's note on each staff is one question, one count.
    if (panel.staff->isEnabled())
        panel.staff->setCurrentIndex(2);
    if (panel.octaves->isVisible())
        panel.octaves->setCurrentIndex(1);
    const app::PracticeChoice choice = w.settings().practice;
    ASSERT_EQ(choice.kind, kind);
    const practice::RunSettings run = choice.runSettings();
    EXPECT_EQ(w.controls().questionCountLabel->text(),
              QStringLiteral("0 / %1").arg(practice::questionCountOf(run)));

    const fs::path scoreFile = folder / "keyscore.dat";
    const std::vector<std::uint8_t> scoresBefore =
        fs::exists(scoreFile) ? readBytes(scoreFile) : std::vector<std::uint8_t>{};
    click(w.controls().startButton);
    ASSERT_FALSE(panel.isEnabled()) << "the panel is locked during a run";
    int right = 0;
    int wrong = 0;
    int lastAsked = -1;
    for (int t = 0; t < 20'000 && caption() != "Start"; ++t) {
        tick();
        const int asked = practiceRun().askedQuestion();
        if (!practiceRun().running() || asked < 1 || asked == lastAsked)
            continue;
        lastAsked = asked;
        const bool isRight = asked % 3 != 0;
        if (asked % 2 == 0)
            answerWithTheKeyboard(isRight);
        else
            answerWithTheMouse(isRight);
        ASSERT_NE(practiceRun().verdictOf(asked), practice::Verdict::None) << "question " << asked;
        EXPECT_EQ(practiceRun().verdictOf(asked) == practice::Verdict::Right, isRight) << asked;
        (isRight ? right : wrong) += 1;
    }
    ASSERT_EQ(caption(), "Start");
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(static_cast<std::uint32_t>(right + wrong), practice::questionCountOf(run));

    if (!practice::keepsScores(kind)) {
        // The drill's answers live in the practice history only.
        const std::vector<std::uint8_t> scoresAfter =
            fs::exists(scoreFile) ? readBytes(scoreFile) : std::vector<std::uint8_t>{};
        EXPECT_EQ(scoresAfter, scoresBefore);
        // Nor wait in memory for the next run's end to write them.
        const scores::ScoreTable& current = scoreStore().currentScores();
        const scores::ScoreTable untouched{};
        EXPECT_EQ(std::memcmp(&current, &untouched, sizeof current), 0);
        EXPECT_EQ(w.objects().history->answers().size(), practice::questionCountOf(run));
        return;
    }
    const scores::ScoreTable table = storedFile();
    const scores::ScoreRecord& record = table[static_cast<int>(practice::scoreModeOf(kind))]
                                             [run.key][static_cast<int>(run.clef) + 1];
    EXPECT_EQ(record.rightTotal, right);
    EXPECT_EQ(record.wrongTotal, wrong);
}

INSTANTIATE_TEST_SUITE_P(Practice, PracticeRun, ::testing::ValuesIn(app::AllExercises),
                         [](const auto& row) {
                             std::string name(app::exerciseId(row.param));
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(PracticeRun, StatisticsOpenOnThePracticeAndBrowseAndResetWhatTheyShow)
{
    shell::MainWindow& w = open();
    w.controls().practicePanel->exercise->setCurrentIndex(
        static_cast<int>(practice::ExerciseKind::Chords));
    w.controls().practicePanel->key->setCurrentIndex(2);   // D
    w.controls().practicePanel->staff->setCurrentIndex(1); // bass
    playRight();
    ASSERT_EQ(caption(), "Start");

    click(w.controls().statisticsButton);
    StatisticsWindow& stats = *w.statisticsWindow();
    EXPECT_EQ(stats.controls().modeChoice->currentIndex(), 0);
    EXPECT_EQ(stats.controls().keyChoice->currentIndex(), 2);
    EXPECT_EQ(stats.controls().staffChoice->currentIndex(), 1);
    EXPECT_EQ(stats.controls().tableChoice->currentText(), QStringLiteral("Chords"));
    EXPECT_EQ(stats.controls().keyTitle->text(), QStringLiteral("D Major"));
    std::string chords = shell::chordTableText(scoreStore().storedRecord(1, 2, 2)).toStdString();
    std::erase(chords, '\r');
    EXPECT_EQ(stats.controls().tableBox->toPlainText().toStdString(), chords);
    EXPECT_EQ(stats.controls().tableBox->toPlainText().indexOf(QStringLiteral("No scores yet")),
              -1);

    stats.controls().keyChoice->setCurrentIndex(3); // E flat: nothing played there
    EXPECT_EQ(stats.controls().keyTitle->text(), QStringLiteral("Eb Major"));
    EXPECT_NE(stats.controls().tableBox->toPlainText().indexOf(QStringLiteral("No scores yet")),
              -1);
    stats.controls().modeChoice->setCurrentIndex(1);
    EXPECT_EQ(stats.controls().keyTitle->text(), QStringLiteral("C Minor"))
        << "minor scales by their key";
    EXPECT_EQ(stats.controls().keyChoice->currentText(), QStringLiteral("Eb Major / C Minor"));

    stats.controls().modeChoice->setCurrentIndex(0);
    stats.controls().keyChoice->setCurrentIndex(2);
    messages.queueAnswer(true);
    click(stats.controls().resetTableButton);
    EXPECT_EQ(messages.questions().back(), "Reset chord statistics for this key and clef?");
    const scores::ScoreTable table = storedFile();
    for (int k = 1; k <= 14; ++k)
        EXPECT_EQ(table[1][2][2].chordStats[k].asked, 0) << k;
    EXPECT_GT(table[1][2][2].rightTotal, 0) << "the time and score stay";
}

TEST_F(PracticeRun, AnAltoClefRunShowsItsStaffAndKeepsItsScoresApart)
{
    shell::MainWindow& w = open();
    const std::vector<std::uint8_t> grandScores = fs::exists(folder / "keyscore.dat")
                                                      ? readBytes(folder / "keyscore.dat")
                                                      : std::vector<std::uint8_t>{};
    PracticePanel& panel = *w.controls().practicePanel;
    panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::NotesInKey));
    panel.key->setCurrentIndex(2); // D
    panel.staff->setCurrentIndex(static_cast<int>(practice::ClefSetting::Alto));
    // The staff shows the clef before the run starts.
    EXPECT_EQ(w.objects().staff->singleClef(), music::Clef::Alto);
    EXPECT_EQ(panel.range->itemText(0), QStringLiteral("Up to 4 ledger lines"));
    // Three ledger lines are a choice of their own on a single clef; on the
    // grand staff they are as far as it goes, and the choice waits.
    panel.range->setCurrentIndex(4);
    EXPECT_EQ(panel.range->currentText(), QStringLiteral("Up to 3 ledger lines"));
    EXPECT_EQ(w.settings().practice.noteRange, 3);
    panel.staff->setCurrentIndex(static_cast<int>(practice::ClefSetting::Treble));
    EXPECT_EQ(panel.range->currentIndex(), 0);
    EXPECT_EQ(panel.range->currentText(), QStringLiteral("Up to 3 ledger lines"));
    EXPECT_EQ(w.settings().practice.noteRange, 3);
    panel.staff->setCurrentIndex(static_cast<int>(practice::ClefSetting::Alto));
    EXPECT_EQ(panel.range->currentIndex(), 4);
    // Four are a choice of their own on the grand staff, which is drawn to
    // three; on a single clef they are as far as it goes.
    panel.staff->setCurrentIndex(static_cast<int>(practice::ClefSetting::Treble));
    panel.range->setCurrentIndex(3);
    QTest::keyClick(panel.range, Qt::Key_Down); // over the single staff's three
    EXPECT_EQ(panel.range->currentIndex(), 5);
    EXPECT_EQ(panel.range->currentText(), QStringLiteral("Up to 4 ledger lines"));
    EXPECT_EQ(w.settings().practice.noteRange, 4);
    EXPECT_TRUE(w.controls().startButton->isEnabled());
    panel.staff->setCurrentIndex(static_cast<int>(practice::ClefSetting::Alto));
    EXPECT_EQ(panel.range->currentIndex(), 0);

    // A single clef asks single notes only.
    panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::Chords));
    EXPECT_FALSE(w.controls().startButton->isEnabled());
    EXPECT_EQ(w.controls().startReasonLabel->text(),
              QStringLiteral("This clef asks single notes: choose Notes in C, Notes in a "
                             "key, a scale or Weak spots."));
    panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::NotesInKey));
    ASSERT_TRUE(w.controls().startButton->isEnabled());

    playRight();
    ASSERT_EQ(caption(), "Start");
    EXPECT_TRUE(fs::exists(folder / "keyscore-alto.dat"));
    const std::vector<std::uint8_t> grandAfter = fs::exists(folder / "keyscore.dat")
                                                     ? readBytes(folder / "keyscore.dat")
                                                     : std::vector<std::uint8_t>{};
    EXPECT_EQ(grandAfter, grandScores) << "the grand staff's scores are untouched";

    click(w.controls().statisticsButton);
    StatisticsWindow& stats = *w.statisticsWindow();
    EXPECT_EQ(stats.controls().staffChoice->currentText(), QStringLiteral("Alto clef"));
    const scores::ScoreRecord& alto =
        w.objects().scores->storeOf(practice::ClefSetting::Alto).storedRecord(1, 2, 1);
    EXPECT_EQ(alto.rightTotal, 100);
    std::string notes = shell::noteTableText(alto, 2).toStdString();
    std::erase(notes, '\r');
    EXPECT_EQ(stats.controls().tableBox->toPlainText().toStdString(), notes);
    stats.controls().staffChoice->setCurrentIndex(static_cast<int>(practice::ClefSetting::Tenor));
    EXPECT_NE(stats.controls().tableBox->toPlainText().indexOf(QStringLiteral("No scores yet")),
              -1);

    // A scale on the same clef, named by letter keys, keeps its scores there.
    stats.close();
    panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::MinorScales));
    ASSERT_TRUE(w.controls().startButton->isEnabled());
    EXPECT_TRUE(w.controls().nameButtons->isVisible());
    playRight(By::Keyboard);
    ASSERT_EQ(caption(), "Start");
    EXPECT_EQ(
        w.objects().scores->storeOf(practice::ClefSetting::Alto).storedRecord(2, 2, 1).rightTotal,
        99);
    EXPECT_EQ(fs::exists(folder / "keyscore.dat"), !grandScores.empty()) << "nor by the scale";
}

TEST_F(MainWindowTest, NothingToAskDisablesStartWithItsReason)
{
    shell::MainWindow& w = open();
    w.controls().practicePanel->exercise->setCurrentIndex(
        static_cast<int>(practice::ExerciseKind::Intervals));
    click(w.controls().practicePanel->intervalsNone);
    EXPECT_FALSE(w.controls().startButton->isEnabled());
    EXPECT_EQ(w.controls().startReasonLabel->text(), QStringLiteral("Tick at least one interval."));
    QTest::keyClick(&w, Qt::Key_Space); // Space starts nothing either
    EXPECT_EQ(caption(), "Start");
    EXPECT_FALSE(practiceRun().running());

    w.controls().practicePanel->intervals->item(4)->setCheckState(Qt::Checked); // perfect fourth
    EXPECT_TRUE(w.controls().startButton->isEnabled());
    EXPECT_EQ(w.controls().startReasonLabel->text(), QString());
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_TRUE(practiceRun().running());
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_TRUE(practiceRun().paused());
    QTest::keyClick(&w, Qt::Key_Space);
    EXPECT_FALSE(practiceRun().paused());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(practiceRun().running());
    EXPECT_EQ(caption(), "Start");

    // A mixed run asks chords too: with none ticked it says so.
    w.controls().practicePanel->exercise->setCurrentIndex(
        static_cast<int>(practice::ExerciseKind::Mixed));
    click(w.controls().practicePanel->chordsNone);
    EXPECT_FALSE(w.controls().startButton->isEnabled());
    EXPECT_EQ(w.controls().startReasonLabel->text(),
              QStringLiteral("Tick at least one chord: mixed runs ask chords too."));
}

TEST_F(MainWindowTest, TheChoiceIsRememberedAndTheStaffShowsItsKey)
{
    {
        shell::MainWindow& w = open();
        w.controls().practicePanel->exercise->setCurrentIndex(
            static_cast<int>(practice::ExerciseKind::MinorScales));
        w.controls().practicePanel->key->setCurrentIndex(4); // E major / C# minor
        EXPECT_EQ(w.controls().practicePanel->key->currentText(),
                  QStringLiteral("E Major / C# Minor"));
        EXPECT_EQ(w.objects().keySignature->getCurrentKey(), 4);
        w.close();
        window.reset();
    }
    shell::MainWindow& again = open();
    EXPECT_EQ(again.settings().practice.kind, practice::ExerciseKind::MinorScales);
    EXPECT_EQ(again.settings().practice.key, 4);
    EXPECT_EQ(again.controls().practicePanel->exercise->currentIndex(),
              static_cast<int>(practice::ExerciseKind::MinorScales));
    EXPECT_EQ(again.objects().keySignature->getCurrentKey(), 4);
    EXPECT_EQ(again.controls().questionLabel->text(),
              QStringLiteral("Which note of the scale is this?"));
}

// The range is offered for the note exercises only; a run started with
// "On the staff" asks no note on a ledger line, and the choice is kept.
TEST_F(MainWindowTest, ARangeChosenOnThePanelKeepsTheNotesOnTheStaff)
{
    shell::MainWindow& w = open();
    PracticePanel& panel = *w.controls().practicePanel;
    panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::Intervals));
    EXPECT_FALSE(panel.range->isVisibleTo(&panel));
    panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::NotesInKey));
    ASSERT_TRUE(panel.range->isVisibleTo(&panel));
    panel.key->setCurrentIndex(2); // D major
    panel.staff->setCurrentIndex(2);
    panel.range->setCurrentIndex(1); // on the staff
    EXPECT_EQ(w.settings().practice.noteRange, 0);

    click(w.controls().startButton);
    ASSERT_TRUE(practiceRun().running());
    int notes = 0;
    for (const practice::Question& q : practiceRun().questions())
        for (const practice::QuestionVoice& v : q.voices) {
            if (v.kind != practice::ItemKind::Note)
                continue;
            ++notes;
            const music::Clef clef =
                v.staff == practice::TrebleStaff ? music::Clef::Treble : music::Clef::Bass;
            EXPECT_EQ(music::ledgerLinesFor(clef, music::spellInKey(2, v.pitch)), 0) << v.pitch;
        }
    EXPECT_GT(notes, 0);
    click(w.controls().resetButton);
    const auto bytes = readBytes(folder / "vorlanta.ini");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("NoteRange=0"), std::string::npos);
}

// A key goes where the window system sends it: to the control with the
// focus, or to the window when none has it.
void typeKey(Qt::Key key)
{
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, key);
}

// The piano keys are the run's: a letter typed into a focused list never
// chooses something there, between runs or during one.
TEST_F(MainWindowTest, PianoKeysNeverChooseInAFocusedList)
{
    shell::MainWindow& w = open();
    QApplication::setActiveWindow(&w);
    PracticePanel& panel = *w.controls().practicePanel;
    const fs::path ini = folder / "vorlanta.ini";
    panel.staff->setCurrentIndex(1); // the player chose the treble staff
    panel.staff->setCurrentIndex(0);
    const std::vector<std::uint8_t> remembered = readBytes(ini);

    panel.staff->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), panel.staff);
    typeKey(Qt::Key_B); // G: "Bass staff" begins with it
    typeKey(Qt::Key_N); // A: ...
    EXPECT_EQ(panel.staff->currentIndex(), 0);
    EXPECT_EQ(w.settings().practice.clef, practice::ClefSetting::Treble);

    w.controls().sizeChoice->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.controls().sizeChoice);
    typeKey(Qt::Key_2); // C sharp: "200 %" begins with it
    EXPECT_EQ(w.controls().sizeChoice->currentData().toInt(), 100);
    EXPECT_TRUE(messages.questions().empty()) << "no restart offered";
    EXPECT_EQ(readBytes(ini), remembered);

    // Space starts the run from the focused list; the first question is
    // answered with the key typed, whatever it is.
    panel.staff->setFocus();
    typeKey(Qt::Key_Space);
    ASSERT_TRUE(practiceRun().running());
    for (int t = 0; t < 200 && practiceRun().askedQuestion() < 1; ++t)
        tick();
    const int asked = practiceRun().askedQuestion();
    ASSERT_GE(asked, 1);
    // In notes in C major the letter names the note: B.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyPress(focused != nullptr ? focused : &w, Qt::Key_B);
    EXPECT_EQ(w.piano()->highlightCount(), 0) << "a name plays no piano key";
    EXPECT_EQ(practiceRun().verdictOf(asked) == practice::Verdict::Right,
              practiceRun().askedPitchClasses() == 1u << 11);
    EXPECT_NE(practiceRun().verdictOf(asked), practice::Verdict::None);
    QTest::keyRelease(focused != nullptr ? focused : &w, Qt::Key_B);
    EXPECT_EQ(panel.staff->currentIndex(), 0);
    EXPECT_EQ(readBytes(ini), remembered);
}

// The prompt never points at note names the piano picture does not show,
// and the questions read as they always have.
TEST_F(MainWindowTest, ThePromptsSpeakOfWhatTheWindowShows)
{
    shell::MainWindow& w = open();
    for (const practice::ExerciseKind kind : app::AllExercises) {
        w.controls().practicePanel->exercise->setCurrentIndex(static_cast<int>(kind));
        SCOPED_TRACE(std::string(app::exerciseId(kind)));
        EXPECT_EQ(w.controls().explanationLabel->text().indexOf(QStringLiteral("note name")), -1)
            << w.controls().explanationLabel->text().toStdString();
        if (kind == practice::ExerciseKind::NotesInC ||
            kind == practice::ExerciseKind::NotesInKey ||
            kind == practice::ExerciseKind::WeakSpots) {
            EXPECT_EQ(w.controls().questionLabel->text(), QStringLiteral("What note is this?"));
        }
    }
}

TEST_F(MainWindowTest, AutoRepeatAndKeysHeldOnPlayNoSecondAnswer)
{
    shell::MainWindow& w = open();
    // The piano rows play intervals; the note exercises take names.
    w.controls().practicePanel->exercise->setCurrentIndex(
        static_cast<int>(practice::ExerciseKind::Intervals));
    click(w.controls().startButton);
    for (int t = 0; t < 200 && practiceRun().askedQuestion() < 1; ++t)
        tick();
    const int first = practiceRun().askedQuestion();
    ASSERT_GE(first, 1);
    const std::vector<int> pitches = practiceRun().askedPitches();
    ASSERT_EQ(pitches.size(), 2u);
    const Qt::Key key = LowerRow[static_cast<std::size_t>(pitches[0] % 12)];
    const Qt::Key upper = UpperRow[static_cast<std::size_t>(pitches[1] % 12)];
    QTest::keyPress(&w, key);
    QTest::keyPress(&w, upper);
    EXPECT_EQ(practiceRun().verdictOf(first), practice::Verdict::Right);
    EXPECT_EQ(w.piano()->highlightCount(), 2) << "the keys held are shown";
    QTest::keyRelease(&w, upper);
    for (int t = 0; t < 200 && practiceRun().askedQuestion() <= first; ++t)
        tick();
    const int next = practiceRun().askedQuestion();
    ASSERT_GT(next, first);
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&w, &repeat);
    QTest::keyPress(&w, Qt::Key_X); // D, with the first key still down
    EXPECT_EQ(practiceRun().verdictOf(next), practice::Verdict::None)
        << "nothing counts until every key is up";
    QTest::keyRelease(&w, Qt::Key_X);
    QTest::keyRelease(&w, key);
    EXPECT_EQ(w.piano()->highlightCount(), 0);
}

} // namespace
} // namespace shell::testing
