#pragma once

// The practice panel right of the staff: what the next run asks. The
// exercise, the key, the staff, and the exercise's own choices (which
// intervals, which chords, which progression, how many octaves, how far
// the notes go); and, at its foot, how notes are named to the player. Used
// between runs; the main window disables it while a run goes on.

#include "app/NoteNaming.h"
#include "app/PracticeChoice.h"

#include <QFrame>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace shell {

class PracticePanel : public QFrame {
    Q_OBJECT

public:
    explicit PracticePanel(QWidget* parent);

    // Shows `choice` without telling anyone.
    void setChoice(const app::PracticeChoice& choice);
    const app::PracticeChoice& choice() const { return choice_; }
    // Shows `naming` without telling anyone.
    void setNoteNaming(const app::NoteNaming& naming);
    const app::NoteNaming& noteNaming() const { return naming_; }

    QComboBox* exercise = nullptr;
    QComboBox* key = nullptr;
    QComboBox* staff = nullptr;
    QLabel* intervalsTitle = nullptr;
    QListWidget* intervals = nullptr;
    QPushButton* intervalsAll = nullptr;
    QPushButton* intervalsNone = nullptr;
    QLabel* chordsTitle = nullptr;
    QListWidget* chords = nullptr;
    QPushButton* chordsAll = nullptr;
    QPushButton* chordsNone = nullptr;
    QLabel* progressionTitle = nullptr;
    QComboBox* progression = nullptr;
    QLabel* octavesTitle = nullptr;
    QComboBox* octaves = nullptr;
    // How far the notes of the note exercises go: the first item is as far
    // as the staff is drawn, then on the staff and up to 1 or 2 ledger lines.
    QLabel* rangeTitle = nullptr;
    QComboBox* range = nullptr;
    QLabel* outsideTitle = nullptr;
    QComboBox* outside = nullptr; // notes outside the key: none, some, many
    // How the window names notes: the style, and whether with the octave.
    QLabel* noteNamesTitle = nullptr;
    QComboBox* noteNames = nullptr;
    QCheckBox* octaveNumbers = nullptr;
    // How the questions move: the pace, the tempo of Steady and Wait, and
    // Steady's own choices in the menu of `paceOptions` (count-in,
    // metronome, late answers as misses, read-ahead probes).
    QLabel* paceTitle = nullptr;
    QComboBox* pace = nullptr;
    QSpinBox* tempo = nullptr;
    QToolButton* paceOptions = nullptr;
    QAction* countIn = nullptr;
    QAction* metronome = nullptr;
    QAction* lateIsMiss = nullptr;
    QAction* readAhead = nullptr;

signals:
    // The player changed something.
    void changed(const app::PracticeChoice& choice);
    // The player chose another way of naming notes.
    void namingChanged(const app::NoteNaming& naming);

private:
    void build();
    // Shows the controls the exercise uses, and only those.
    void arrange();
    // The Range row showing the choice's range on its staff.
    static int rangeRowOf(const app::PracticeChoice& c);
    static constexpr int RangeThreeRow = 4; // "Up to 3 ledger lines", on a single clef
    static constexpr int RangeFourRow = 5;  // "Up to 4 ledger lines", on the grand staff
    // The keys by name: for minor scales with the relative minor beside.
    void nameKeys();
    void showChoice();
    // Takes what the controls show into choice_ and tells the window.
    void take();
    void tickAll(QListWidget* list, bool ticked);
    void takeNaming();

    app::PracticeChoice choice_;
    app::NoteNaming naming_;
    bool showing_ = false; // the program, not the player, is setting controls
};

} // namespace shell
