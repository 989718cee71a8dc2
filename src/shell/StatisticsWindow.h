#pragma once

// StatisticsWindow: the time and score, and the per-note, per-interval or
// per-chord statistics, of one exercise's scores in one key on one staff,
// with their resets; shown inside the main window over its controls until
// it is closed. It opens on what the practice panel has chosen, and its
// selectors browse any other.

#include "app/ScoreKeeper.h"
#include "shell/EmbeddedWindow.h"

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace scores {
class ScoreStore;
}

namespace shell {

class MainWindow;

class StatisticsWindow : public EmbeddedWindow {
    Q_OBJECT

public:
    struct Controls {
        // The key shown, in large letters.
        QLabel* keyTitle = nullptr;
        QPlainTextEdit* timeScoreBox = nullptr;
        QPushButton* resetTimeScoreButton = nullptr;
        // The table chosen: notes, intervals or chords.
        QPlainTextEdit* tableBox = nullptr;
        QPushButton* resetTableButton = nullptr;
        // Which scores: the exercises' (mode 1) or the minor scales' (mode
        // 2), the key, the staff, and the table.
        QComboBox* modeChoice = nullptr;
        QComboBox* keyChoice = nullptr;
        QComboBox* staffChoice = nullptr;
        // The paces keep their scores and best times apart.
        QComboBox* paceChoice = nullptr;
        QComboBox* tableChoice = nullptr;
    };

    // Embeds itself in `main`, hidden. The main window's objects must exist.
    // Shows and resets the scores of `scoreStore`, for the key the main
    // window shows; both must outlive the window.
    StatisticsWindow(MainWindow& main, app::ScoreKeeper& scores);

    const Controls& controls() const { return controls_; }

protected:
    // Selects what the practice panel has chosen and fills both boxes from
    // the stored scores.
    void aboutToShow() override;

private:
    // Fills both boxes for what the selectors show.
    void fill();
    // Ask first, with No as the default; only Yes resets, and the reset is
    // saved to keyscore.dat at once. A failed save is told; the program goes
    // on with the reset in memory.
    void resetTimeScore();
    void resetTable();

    std::int32_t mode() const;
    std::int32_t key() const;
    practice::ClefSetting clef() const;
    practice::Pace pace() const;
    std::int32_t clefNo() const;
    scores::ScoreStore& scoreStore() const;

    void fillTimeScore();
    void fillTable();
    void resetAndSave(const std::function<void(scores::ScoreStore&)>& reset);

    Controls controls_;
    bool selecting_ = false;
    MainWindow& main_;
    app::ScoreKeeper& scores_;
};

} // namespace shell
