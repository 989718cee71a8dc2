/*
 * Builds the statistics window's labels, two text boxes and five selectors, and fills the boxes
 * from the score store picked by staff and pace. mode, key, clef and pace are read back from the
 * selectors' current indices, so the order in which items are added must match those numbers.
 * aboutToShow sets every selector from the practice settings with selecting_ raised, so the index
 * changes do not refill one by one, then fills once. The resets ask first, run through
 * resetAndSave, which reports a failed save, and refill only the box they cleared.
 */
#include "shell/StatisticsWindow.h"

#include "platform/Files.h"
#include "scores/ScoreStore.h"
#include "shell/Controls.h"
#include "shell/ErrorTexts.h"
#include "shell/MainWindow.h"
#include "shell/PracticeTexts.h"
#include "shell/StatisticsTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

namespace shell {

namespace {

// The score table's box as designed; it grows for long names.
constexpr int NoteStatsWidth = 159;

// The indices of tableChoice, in the order its items are added.
enum Table { Notes = 0, Intervals = 1, Chords = 2 };

// The table a player of `kind` most wants to see first.
int tableOf(practice::ExerciseKind kind)
{
    using practice::ExerciseKind;
    // Intervals and Mixed open on the intervals table, Chords and Progression on the chords table,
    // any other kind on the notes table.
    switch (kind) {
    case ExerciseKind::Intervals:
    case ExerciseKind::Mixed:
        return Intervals;
    case ExerciseKind::Chords:
    case ExerciseKind::Progression:
        return Chords;
    default:
        return Notes;
    }
}

// The label above and the combo 17 pixels below it take 41 pixels; the selectors are placed 50
// apart.
QComboBox* makeSelector(QWidget* parent, const char* name, const QString& title, int top)
{
    makeLabel(parent, title, 8, top, 215, 16, uiFont(9));
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setGeometry(8, top + 17, 215, 24);
    combo->setFont(uiFont(9));
    return combo;
}

// The texts end their lines in CR LF; the box keeps only the LF.
QString boxText(QString text) { return text.remove(u'\r'); }

} // namespace

StatisticsWindow::StatisticsWindow(MainWindow& main, app::ScoreKeeper& scores)
    : EmbeddedWindow(main),
      main_(main),
      scores_(scores)
{
    Controls& c = controls_;
    setObjectName(QStringLiteral("statisticsWindow"));
    setWindowTitle(tr("Statistics"));
    // The text is replaced by fill() with the key selected.
    c.keyTitle = makeLabel(this, tr("C Major"), 298, 25, 112 + 40, 37, uiFont(24));
    c.timeScoreBox = makeTextBox(this, "timeScoreBox", 232, 90, 237, 57, bodyFont());
    c.resetTimeScoreButton = makeButton(this, tr("Reset"), 473, 101, 43, 17);
    c.tableBox = makeTextBox(this, "tableBox", 272, 152, NoteStatsWidth, 280, bodyFont());
    c.resetTableButton = makeButton(this, tr("Reset"), 328, 434, 43, 17);
    makeCloseButton(312, 472, 75, 25);

    c.modeChoice = makeSelector(this, "modeChoice", tr("Scores of"), 90);
    c.modeChoice->addItem(tr("Exercises in a major key"));
    c.modeChoice->addItem(tr("Minor scales"));
    c.keyChoice = makeSelector(this, "keyChoice", tr("Key"), 140);
    for (std::int32_t k = 0; k < notation::SignatureCount; ++k)
        c.keyChoice->addItem(QString()); // named by fill(), for the mode shown
    c.staffChoice = makeSelector(this, "staffChoice", tr("Staff"), 190);
    // Each index is the ClefSetting value clef() casts it back to.
    for (int clef = 0; clef < practice::ClefSettingCount; ++clef)
        c.staffChoice->addItem(staffName(static_cast<practice::ClefSetting>(clef)));
    c.paceChoice = makeSelector(this, "paceChoice", tr("Pace"), 290);
    // This order is the Pace value pace() casts the index to.
    c.paceChoice->addItem(tr("Adaptive"));
    c.paceChoice->addItem(tr("Steady"));
    c.paceChoice->addItem(tr("Wait for me"));
    c.paceChoice->setToolTip(tr("Each pace keeps its own scores and best times"));
    // Placed at 240, between staff (190) and pace (290), though added last.
    c.tableChoice = makeSelector(this, "tableChoice", tr("Table"), 240);
    c.tableChoice->addItem(tr("Notes"));
    c.tableChoice->addItem(tr("Intervals"));
    c.tableChoice->addItem(tr("Chords"));
    // Changes made while aboutToShow sets the selectors are skipped; it fills once at the end.
    const auto refill = [this] {
        if (!selecting_)
            fill();
    };
    for (QComboBox* combo : {c.modeChoice, c.keyChoice, c.staffChoice, c.tableChoice, c.paceChoice})
        connect(combo, &QComboBox::currentIndexChanged, this, refill);

    connect(c.resetTimeScoreButton, &QPushButton::clicked, this, [this] { resetTimeScore(); });
    connect(c.resetTableButton, &QPushButton::clicked, this, [this] { resetTable(); });
}

// Mode is one more than the index: major-key exercises are mode 1, minor scales mode 2.
std::int32_t StatisticsWindow::mode() const { return controls_.modeChoice->currentIndex() + 1; }
// The index is the key number, 0 to SignatureCount - 1.
std::int32_t StatisticsWindow::key() const { return controls_.keyChoice->currentIndex(); }
practice::ClefSetting StatisticsWindow::clef() const
{
    return static_cast<practice::ClefSetting>(controls_.staffChoice->currentIndex());
}

practice::Pace StatisticsWindow::pace() const
{
    return static_cast<practice::Pace>(controls_.paceChoice->currentIndex());
}

std::int32_t StatisticsWindow::clefNo() const { return app::ScoreKeeper::clefNumberIn(clef()); }

// The single clefs' and the paces' scores are in files of their own.
scores::ScoreStore& StatisticsWindow::scoreStore() const { return scores_.storeOf(clef(), pace()); }

void StatisticsWindow::fillTimeScore()
{
    // Read from the store of the clef and pace selected, for the mode, key and clef number.
    const scores::ScoreRecord& record = scoreStore().storedRecord(mode(), key(), clefNo());
    controls_.timeScoreBox->setPlainText(boxText(timeScoreText(record)));
}

void StatisticsWindow::fillTable()
{
    const scores::ScoreRecord& record = scoreStore().storedRecord(mode(), key(), clefNo());
    QString text;
    // Any index other than intervals or chords, -1 too, gives the notes table.
    switch (controls_.tableChoice->currentIndex()) {
    case Intervals:
        text = intervalTableText(record);
        break;
    case Chords:
        text = chordTableText(record);
        break;
    default:
        // Note names are spelled in the key selected, in the naming style of the settings.
        text = noteTableText(record, key(), main_.settings().noteNaming);
        break;
    }
    QPlainTextEdit& box = *controls_.tableBox;
    box.setPlainText(boxText(std::move(text)));
    // Interval and chord names are longer than the box was drawn for; it
    // grows to the right rather than scroll sideways.
    widenToText(box, NoteStatsWidth, main_.width() - 8 - box.x());
}

void StatisticsWindow::fill()
{
    // Minor scales are named by their minor key.
    const bool minor = mode() == 2;
    // Every key item is relabelled, so a switch between the two modes renames the whole list.
    for (std::int32_t s = 0; s < notation::SignatureCount; ++s)
        controls_.keyChoice->setItemText(s,
                                         keyLabel(s, minor ? practice::ExerciseKind::MinorScales
                                                           : practice::ExerciseKind::NotesInKey));
    const int k = key();
    controls_.keyTitle->setText(minor ? minorKeyName(k) : majorKeyName(k));
    fillTimeScore();
    fillTable();
}

void StatisticsWindow::aboutToShow()
{
    const app::PracticeChoice& practice = main_.settings().practice;
    const practice::RunSettings run = practice.runSettings();
    // Each setCurrentIndex may emit currentIndexChanged; without this flag the boxes would be
    // filled up to five times from partly set selectors.
    selecting_ = true;
    // The inverse of mode(): score mode 1 or 2 becomes index 0 or 1.
    controls_.modeChoice->setCurrentIndex(static_cast<int>(practice::scoreModeOf(practice.kind)) -
                                          1);
    controls_.keyChoice->setCurrentIndex(run.key);
    controls_.staffChoice->setCurrentIndex(static_cast<int>(run.clef));
    controls_.paceChoice->setCurrentIndex(static_cast<int>(run.pace.pace));
    controls_.tableChoice->setCurrentIndex(tableOf(practice.kind));
    selecting_ = false;
    // Filled even when no index changed and so no signal came.
    fill();
}

void StatisticsWindow::resetAndSave(const std::function<void(scores::ScoreStore&)>& reset)
{
    try {
        // Only a FileError is caught; anything else thrown goes on to the caller.
        reset(scoreStore());
    } catch (const platform::FileError& e) {
        // The reset stands in memory; the next save tries again.
        main_.messages().showMessage(scoreSaveErrorText(e));
    }
}

// The resets clear what is shown. No is the default answer: Return never
// throws scores away.
void StatisticsWindow::resetTimeScore()
{
    if (!main_.messages().askYesNoDefaultNo(
            tr("Reset time and score for this key and clef?").toStdString()))
        return;
    // Captured by value after the answer, so the reset hits what was shown when asked.
    const std::int32_t m = mode(), k = key(), c = clefNo();
    resetAndSave([=](scores::ScoreStore& store) { store.resetTimeScore(m, k, c); });
    // Only the time box is refilled; the table box is untouched.
    fillTimeScore();
}

void StatisticsWindow::resetTable()
{
    // Read once, so the question asked and the table reset always agree.
    const int table = controls_.tableChoice->currentIndex();
    const QString question = table == Intervals
                                 ? tr("Reset interval statistics for this key and clef?")
                             : table == Chords ? tr("Reset chord statistics for this key and clef?")
                                               : tr("Reset note statistics for this key and clef?");
    if (!main_.messages().askYesNoDefaultNo(question.toStdString()))
        return;
    const std::int32_t m = mode(), k = key(), c = clefNo();
    resetAndSave([=](scores::ScoreStore& store) {
        if (table == Intervals)
            store.resetIntervalStats(m, k, c);
        else if (table == Chords)
            store.resetChordStats(m, k, c);
        else
            store.resetNoteStats(m, k, c);
    });
    fillTable();
}

} // namespace shell
