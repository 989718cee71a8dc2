// Notes named in a run: the name buttons and the letter keys of the note
// exercises, judged as the key signature writes the note, in every naming
// style; and the piano rows of the computer keyboard found by where the
// keys lie on QWERTZ and AZERTY keyboards. The key events carry the scan
// codes an X11 or Wayland desktop gives them.

#include "MainWindowFixture.h"
#include "music/Key.h"
#include "shell/NameButtons.h"
#include "shell/NoteNameTexts.h"
#include "shell/PracticePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>

#include <array>
#include <map>

namespace shell::testing {
namespace {

using music::Letter;
using music::NamingStyle;

// What a keyboard layout prints on the keys that matter here, and where
// they lie (X11 key codes).
struct Layout {
    const char* name;
    std::map<int, std::uint32_t> letters; // A..H by Qt key code
    std::uint32_t numberSign;             // where # is typed
    std::uint32_t minus;
    // The piano rows' keys from C, as printed on this layout, by pitch
    // class: the lower row from C4, the upper from C5.
    std::array<int, 12> lowerRow, upperRow;
};

const std::array<std::uint32_t, 12> LowerScanCodes{52, 39, 53, 40, 54, 55, 42, 56, 43, 57, 44, 58};
const std::array<std::uint32_t, 12> UpperScanCodes{24, 11, 25, 12, 26, 27, 14, 28, 15, 29, 16, 30};

const Layout Qwertz{"QWERTZ",
                    {{Qt::Key_A, 38},
                     {Qt::Key_B, 56},
                     {Qt::Key_C, 54},
                     {Qt::Key_D, 40},
                     {Qt::Key_E, 26},
                     {Qt::Key_F, 41},
                     {Qt::Key_G, 42},
                     {Qt::Key_H, 43}},
                    51,
                    61,
                    {Qt::Key_Y, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G,
                     Qt::Key_B, Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M},
                    {Qt::Key_Q, Qt::Key_2, Qt::Key_W, Qt::Key_3, Qt::Key_E, Qt::Key_R, Qt::Key_5,
                     Qt::Key_T, Qt::Key_6, Qt::Key_Z, Qt::Key_7, Qt::Key_U}};

const Layout Azerty{"AZERTY",
                    {{Qt::Key_A, 24},
                     {Qt::Key_B, 56},
                     {Qt::Key_C, 54},
                     {Qt::Key_D, 40},
                     {Qt::Key_E, 26},
                     {Qt::Key_F, 41},
                     {Qt::Key_G, 42},
                     {Qt::Key_H, 43}},
                    12,
                    15,
                    {Qt::Key_W, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G,
                     Qt::Key_B, Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_Comma},
                    {Qt::Key_A, Qt::Key_Eacute, Qt::Key_Z, Qt::Key_QuoteDbl, Qt::Key_E, Qt::Key_R,
                     Qt::Key_ParenLeft, Qt::Key_T, Qt::Key_Minus, Qt::Key_Y, Qt::Key_Egrave,
                     Qt::Key_U}};

class NameAnswers : public MainWindowTest {
protected:
    // A key going down or up at the focused control, or the window, as
    // the window system sends it.
    void send(QEvent::Type type, int qtKey, std::uint32_t scanCode,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* to = QApplication::focusWidget();
        QKeyEvent event(type, qtKey, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(to != nullptr ? to : window.get(), &event);
    }
    void strike(int qtKey, std::uint32_t scanCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::KeyPress, qtKey, scanCode, modifiers);
        send(QEvent::KeyRelease, qtKey, scanCode, modifiers);
    }

    // Chooses notes in D major on the treble staff, named in `style`, and
    // starts the run.
    NameButtons& startNotesInD(NamingStyle style)
    {
        shell::MainWindow& w = open();
        PracticePanel& panel = *w.controls().practicePanel;
        panel.exercise->setCurrentIndex(static_cast<int>(practice::ExerciseKind::NotesInKey));
        panel.key->setCurrentIndex(2);
        panel.noteNames->setCurrentIndex(static_cast<int>(style));
        NameButtons& names = *w.controls().nameButtons;
        EXPECT_TRUE(names.isVisible());
        EXPECT_FALSE(names.isEnabled()) << "nothing to name between runs";
        click(w.controls().startButton);
        EXPECT_TRUE(names.isEnabled());
        return names;
    }

    // Ticks to the next question asked; 0 once the run is over.
    int nextQuestion(int after)
    {
        for (int t = 0; t < 200 && caption() != "Start"; ++t) {
            const int asked = practiceRun().askedQuestion();
            if (practiceRun().questionAsked() && asked > after)
                return asked;
            tick();
        }
        return 0;
    }
    music::SpelledPitch askedNote() { return music::spellInKey(2, askedPitch()); }
};

// The key a letter is named by: German names B natural H.
int letterKey(Letter letter, NamingStyle style)
{
    if (letter == Letter::B && style == NamingStyle::German)
        return Qt::Key_H;
    return Qt::Key_A + (music::LetterNames[static_cast<std::size_t>(letter)] - 'A');
}

Letter nextLetter(Letter letter)
{
    return static_cast<Letter>((static_cast<int>(letter) + 1) % music::LetterCount);
}

// D major writes its notes with sharps or none: what each way of naming
// the written note answers, for a note of each kind. Right for the letter
// alone, and for a sign that is the one written.
enum class Way { Alone, Shift, Ctrl, SharpFirst, NaturalFirst, FlatFirst, WrongLetter, GermanB };
struct Expected {
    Way way;
    bool rightForSharp, rightForNatural;
};
constexpr std::array<Expected, 8> Ways{{{Way::Alone, true, true},
                                        {Way::Shift, true, false},
                                        {Way::Ctrl, false, false},
                                        {Way::SharpFirst, true, false},
                                        {Way::NaturalFirst, false, true},
                                        {Way::FlatFirst, false, false},
                                        {Way::WrongLetter, false, false},
                                        {Way::GermanB, false, false}}};

struct KeysCase {
    NamingStyle style;
    const Layout* layout;
};
void PrintTo(const KeysCase& c, std::ostream* os)
{
    *os << music::namingStyleKey(c.style) << " " << c.layout->name;
}

class LetterKeysInARun : public NameAnswers, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(LetterKeysInARun, NameTheNoteAsTheKeySignatureWritesIt)
{
    const NamingStyle style = GetParam().style;
    const Layout& layout = *GetParam().layout;
    NameButtons& names = startNotesInD(style);
    const auto letter = [&](Letter l, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const int key = letterKey(l, style);
        strike(key, layout.letters.at(key), modifiers);
    };

    // Every way of naming tried on a sharp note and on a natural one.
    std::array<int, 2> tried{}; // sharps, naturals
    const std::size_t ways = style == NamingStyle::German ? Ways.size() : Ways.size() - 1;
    int asked = 0;
    while ((tried[0] < static_cast<int>(ways) || tried[1] < static_cast<int>(ways)) &&
           (asked = nextQuestion(asked)) > 0) {
        const music::SpelledPitch written = askedNote();
        ASSERT_GE(written.alteration, 0) << "D major writes no flat";
        const bool sharp = written.alteration == 1;
        int& count = tried[sharp ? 0 : 1];
        const Expected& e = Ways.at(static_cast<std::size_t>(count) % ways);
        ++count;
        SCOPED_TRACE(music::spelledName(written) + " way " +
                     std::to_string(static_cast<int>(e.way)));
        switch (e.way) {
        case Way::Alone:
            letter(written.letter);
            break;
        case Way::Shift:
            letter(written.letter, Qt::ShiftModifier);
            break;
        case Way::Ctrl:
            letter(written.letter, Qt::ControlModifier);
            break;
        case Way::SharpFirst:
            strike(Qt::Key_NumberSign, layout.numberSign);
            EXPECT_TRUE(names.sharp->isChecked()) << "the sign chosen shows";
            letter(written.letter);
            break;
        case Way::NaturalFirst:
            strike(Qt::Key_N, 57);
            EXPECT_TRUE(names.natural->isChecked());
            letter(written.letter);
            break;
        case Way::FlatFirst:
            strike(Qt::Key_Minus, layout.minus);
            EXPECT_TRUE(names.flat->isChecked());
            letter(written.letter);
            break;
        case Way::WrongLetter:
            letter(nextLetter(written.letter));
            break;
        case Way::GermanB:
            strike(Qt::Key_B, layout.letters.at(Qt::Key_B)); // B flat, in German
            break;
        }
        const bool right = sharp ? e.rightForSharp : e.rightForNatural;
        EXPECT_EQ(practiceRun().verdictOf(asked),
                  right ? practice::Verdict::Right : practice::Verdict::Wrong);
        EXPECT_EQ(names.sign(), NameSign::None) << "the sign goes with the answer";
        EXPECT_FALSE(names.sharp->isChecked() || names.flat->isChecked() ||
                     names.natural->isChecked());
        EXPECT_EQ(window->piano()->highlightCount(), 0) << "no piano key plays";
    }
    EXPECT_GE(tried[0], static_cast<int>(ways)) << "a sharp note named every way";
    EXPECT_GE(tried[1], static_cast<int>(ways)) << "a natural note named every way";

    // A pause takes no name.
    asked = nextQuestion(asked);
    ASSERT_GT(asked, 0);
    QTest::keyClick(window.get(), Qt::Key_Space);
    ASSERT_TRUE(practiceRun().paused());
    EXPECT_FALSE(names.isEnabled());
    letter(askedNote().letter);
    EXPECT_EQ(practiceRun().verdictOf(asked), practice::Verdict::None);
    QTest::keyClick(window.get(), Qt::Key_Space);
    letter(askedNote().letter);
    EXPECT_EQ(practiceRun().verdictOf(asked), practice::Verdict::Right);
}

INSTANTIATE_TEST_SUITE_P(NameAnswers, LetterKeysInARun,
                         ::testing::Values(KeysCase{NamingStyle::English, &Qwertz},
                                           KeysCase{NamingStyle::German, &Qwertz},
                                           KeysCase{NamingStyle::German, &Azerty},
                                           KeysCase{NamingStyle::Solfege, &Azerty}),
                         [](const auto& row) {
                             return std::string(music::namingStyleKey(row.param.style)) +
                                    row.param.layout->name;
                         });

// The buttons in German: C D E F G A H, the signs pressed for the next
// letter and let go after it, and ♭ with H naming B (B flat).
TEST_F(NameAnswers, TheNameButtonsAnswerInGerman)
{
    NameButtons& names = startNotesInD(NamingStyle::German);
    QStringList captions;
    for (QPushButton* b : names.letters)
        captions << b->text();
    EXPECT_EQ(captions.join(' '), "C D E F G A H");
    const auto bytes = readBytes(folder / "vorlanta.ini");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("NoteNames=German"), std::string::npos);

    const auto button = [&](Letter l) { return names.letters[static_cast<std::size_t>(l)]; };
    int asked = 0;
    std::array<int, 2> tried{};
    constexpr int ButtonWays = 5;
    while ((tried[0] < ButtonWays || tried[1] < ButtonWays) && (asked = nextQuestion(asked)) > 0) {
        const music::SpelledPitch written = askedNote();
        const bool sharp = written.alteration == 1;
        const int way = tried[sharp ? 0 : 1]++ % ButtonWays;
        SCOPED_TRACE(music::spelledName(written) + " way " + std::to_string(way));
        bool right = false;
        switch (way) {
        case 0: // the letter alone
            click(button(written.letter));
            right = true;
            break;
        case 1: // sharp, then the letter
            click(names.sharp);
            EXPECT_TRUE(names.sharp->isChecked());
            click(button(written.letter));
            right = sharp;
            break;
        case 2: // natural, then the letter
            click(names.natural);
            click(button(written.letter));
            right = !sharp;
            break;
        case 3: // flat and H: B flat, which D major does not have
            click(names.flat);
            EXPECT_TRUE(names.flat->isChecked());
            click(button(Letter::B));
            right = false;
            break;
        default: // a sign chosen and taken back, then the wrong letter
            click(names.sharp);
            click(names.sharp);
            EXPECT_FALSE(names.sharp->isChecked());
            click(button(nextLetter(written.letter)));
            right = false;
            break;
        }
        EXPECT_EQ(practiceRun().verdictOf(asked),
                  right ? practice::Verdict::Right : practice::Verdict::Wrong);
        EXPECT_EQ(names.sign(), NameSign::None);
        EXPECT_FALSE(names.sharp->isChecked() || names.flat->isChecked());
    }
    EXPECT_GE(tried[0], ButtonWays);
    EXPECT_GE(tried[1], ButtonWays);

    // A sign chosen and left is gone after Reset; the buttons rest.
    click(names.flat);
    click(window->controls().resetButton);
    EXPECT_FALSE(names.isEnabled());
    EXPECT_EQ(names.sign(), NameSign::None);
    EXPECT_FALSE(names.flat->isChecked());
}

// The buttons are there for the exercises of single notes only, with
// captions in the style chosen, where no other control of the window is.
TEST_F(NameAnswers, TheNameButtonsShowWhereTheyAnswerAndCoverNothing)
{
    shell::MainWindow& w = open();
    PracticePanel& panel = *w.controls().practicePanel;
    NameButtons& names = *w.controls().nameButtons;
    const QRect place = names.geometry();
    ASSERT_TRUE(w.rect().contains(place));
    for (const practice::ExerciseKind kind : app::AllExercises)
        for (int staff = 0; staff < 3; ++staff) {
            panel.exercise->setCurrentIndex(static_cast<int>(kind));
            if (panel.staff->isEnabled())
                panel.staff->setCurrentIndex(staff);
            SCOPED_TRACE(std::string(app::exerciseId(kind)) + " " + std::to_string(staff));
            EXPECT_EQ(names.isVisible(), asksSingleNotes(w.settings().practice));
            if (!names.isVisible())
                continue;
            // Nothing shown under the buttons: not a control of the panel,
            // nor one of the window's.
            for (QWidget* other : w.findChildren<QWidget*>()) {
                if (!other->isVisible() || other == &names || names.isAncestorOf(other) ||
                    other == &panel || other->isAncestorOf(&names) || other->isWindow())
                    continue;
                const QRect at(other->mapTo(&w, QPoint(0, 0)), other->size());
                EXPECT_FALSE(at.intersects(place))
                    << other->metaObject()->className() << " " << other->objectName().toStdString();
            }
        }

    panel.exercise->setCurrentIndex(0);
    for (const NamingStyle style : music::NamingStyles) {
        panel.noteNames->setCurrentIndex(static_cast<int>(style));
        EXPECT_EQ(names.style(), style);
        EXPECT_EQ(names.letters[0]->text(), letterButtonText(Letter::C, style));
        EXPECT_EQ(names.letters[6]->text(), letterButtonText(Letter::B, style));
    }
    EXPECT_EQ(w.settings().noteNaming.style, NamingStyle::Solfege);
    panel.octaveNumbers->setChecked(true);
    EXPECT_TRUE(w.settings().noteNaming.octaveNumbers);
    w.close();
    window.reset();
    shell::MainWindow& again = open();
    EXPECT_EQ(again.settings().noteNaming, (app::NoteNaming{NamingStyle::Solfege, true}));
    EXPECT_EQ(again.controls().practicePanel->noteNames->currentIndex(),
              static_cast<int>(NamingStyle::Solfege));
    EXPECT_TRUE(again.controls().practicePanel->octaveNumbers->isChecked());
    EXPECT_EQ(again.controls().nameButtons->letters[4]->text(), "Sol");
}

// Intervals are played on the piano rows, found by where the keys lie:
// the AZERTY A and the QWERTZ Z play what a US keyboard's Q and Y play,
// and a letter names nothing here.
TEST_F(NameAnswers, ThePianoRowsPlayByWhereTheKeysLie)
{
    shell::MainWindow& w = open();
    w.controls().practicePanel->exercise->setCurrentIndex(
        static_cast<int>(practice::ExerciseKind::Intervals));
    EXPECT_FALSE(w.controls().nameButtons->isVisible());
    click(w.controls().startButton);
    int asked = 0;
    int answered = 0;
    for (const Layout* layout : {&Qwertz, &Azerty, &Qwertz, &Azerty, &Qwertz, &Azerty})
        for (const bool right : {true, false}) {
            asked = nextQuestion(asked);
            ASSERT_GT(asked, 0);
            const std::vector<int> pitches = practiceRun().askedPitches();
            ASSERT_EQ(pitches.size(), 2u);
            // The lower note on the lower row, the upper on the upper; a
            // wrong answer a semitone above the upper note.
            const auto lowPc = static_cast<std::size_t>(pitches[0] % 12);
            auto highPc = static_cast<std::size_t>(pitches[1] % 12);
            if (!right)
                highPc = (highPc + 1) % 12;
            const std::array<std::pair<int, std::uint32_t>, 2> keys{
                std::pair{layout->lowerRow[lowPc], LowerScanCodes[lowPc]},
                std::pair{layout->upperRow[highPc], UpperScanCodes[highPc]}};
            SCOPED_TRACE(std::string(layout->name) + " " + std::to_string(pitches[0]) + " " +
                         std::to_string(pitches[1]));
            for (const auto& [key, scanCode] : keys)
                send(QEvent::KeyPress, key, scanCode);
            EXPECT_TRUE(practiceRun().keyboard().held(60 + static_cast<int>(lowPc)));
            EXPECT_TRUE(practiceRun().keyboard().held(72 + static_cast<int>(highPc)));
            EXPECT_EQ(practiceRun().verdictOf(asked),
                      right ? practice::Verdict::Right : practice::Verdict::Wrong);
            for (const auto& [key, scanCode] : keys)
                send(QEvent::KeyRelease, key, scanCode);
            EXPECT_EQ(w.piano()->highlightCount(), 0) << "every key let go by where it lies";
            ++answered;
        }
    EXPECT_EQ(answered, 12);

    // The AZERTY A lies where the upper row begins: it plays C5, it names
    // no A.
    asked = nextQuestion(asked);
    ASSERT_GT(asked, 0);
    send(QEvent::KeyPress, Qt::Key_A, 24);
    EXPECT_TRUE(practiceRun().keyboard().held(72));
    EXPECT_EQ(practiceRun().verdictOf(asked), practice::Verdict::None) << "one key of two";
    send(QEvent::KeyRelease, Qt::Key_A, 24);
    EXPECT_FALSE(practiceRun().keyboard().held(72));
}

} // namespace
} // namespace shell::testing
