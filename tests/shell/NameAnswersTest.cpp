// Notes named in a run with the name buttons of the note exercises,
// judged as the key signature writes the note.

#include "MainWindowFixture.h"
#include "music/Key.h"
#include "shell/NameButtons.h"
#include "shell/NoteNameTexts.h"
#include "shell/PracticePanel.h"

#include <QCheckBox>
#include <QComboBox>

#include <array>

namespace shell::testing {
namespace {

using music::Letter;
using music::NamingStyle;

class NameAnswers : public MainWindowTest {
protected:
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

Letter nextLetter(Letter letter)
{
    return static_cast<Letter>((static_cast<int>(letter) + 1) % music::LetterCount);
}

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

} // namespace
} // namespace shell::testing
