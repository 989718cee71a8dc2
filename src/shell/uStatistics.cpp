/*
 * Code for the statistics window, which builds four labelled selectors (mode, key, staff, table),
 * two text boxes and their reset buttons. FormShow presets the selectors from the main window's
 * practice choice, with selecting_ holding back the per-change refill until all four are set. fill
 * then renames the key items for the chosen mode, sets the title label and fills both boxes from
 * the score store. Each reset asks first, runs through resetAndSave, which reports a FileError as
 * a message, and then refills only the box it changed.
 */
#include "shell/uStatistics.h"

#include "platform/Files.h"
#include "scores/ScoreStore.h"
#include "shell/Controls.h"
#include "shell/uMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

namespace shell {

namespace {

// The score table's box as designed; it grows for long names.
constexpr int NoteStatsWidth = 159;

// These values follow the item order of cTable (Notes, Intervals, Chords), so currentIndex() is
// compared with them directly.
enum Table { Notes = 0, Intervals = 1, Chords = 2 };

// The table a player of `kind` most wants to see first.
int tableOf(practice::ExerciseKind kind)
{
    using practice::ExerciseKind;
    // For example, a Mixed exercise opens on the Intervals table (index 1), and a Progression
    // opens on Chords (index 2).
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

// The caption sits 17 px above its combo at the same x and width (215). The callers space
// selectors 50 px apart, at tops 90, 140, 190 and 240.
QComboBox* makeSelector(QWidget* parent, const char* name, const char* title, int top)
{
    makeLabel(parent, title, 8, top, 215, 16, uiFont(9));
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setGeometry(8, top + 17, 215, 24);
    combo->setFont(uiFont(9));
    return combo;
}

// Carriage returns are dropped so that CRLF line ends show as plain line breaks: "a\r\nb" becomes
// "a\nb".
QString boxText(std::string text)
{
    std::erase(text, '\r');
    return QString::fromStdString(text);
}

} // namespace

TfStats::TfStats(TfMain& main, scores::ScoreStore& scoreStore)
    : TEmbeddedWindow(main),
      main_(main),
      scoreStore_(scoreStore)
{
    setObjectName(QStringLiteral("fStats"));
    setWindowTitle(QStringLiteral("Statistics"));
    Label1 = makeLabel(this, "C Major", 298, 25, 112 + 40, 37, uiFont(24));
    mTimeScore = makeTextBox(this, "mTimeScore", 232, 90, 237, 57, bodyFont());
    bResetTimeScore = makeButton(this, "Reset", 473, 101, 43, 17);
    mNoteStats = makeTextBox(this, "mNoteStats", 272, 152, NoteStatsWidth, 280, bodyFont());
    bResetNotes = makeButton(this, "Reset", 328, 434, 43, 17);
    bClose = makeButton(this, "Close", 312, 472, 75, 25);

    cMode = makeSelector(this, "cMode", "Scores of", 90);
    cMode->addItem(QStringLiteral("Exercises in a major key"));
    cMode->addItem(QStringLiteral("Minor scales"));
    cKey = makeSelector(this, "cKey", "Key", 140);
    // The item count matches notation::SignatureCount, so every index that fill() renames already
    // exists.
    for (std::int32_t k = 0; k < notation::SignatureCount; ++k)
        cKey->addItem(QString()); // named by fill(), for the mode shown
    cStaff = makeSelector(this, "cStaff", "Staff", 190);
    // Items 0..2 are indexed so that an index cast to ClefSetting names its own staff, which
    // FormShow relies on.
    for (int c = 0; c < 3; ++c)
        cStaff->addItem(
            QString::fromUtf8(engine::staffName(static_cast<practice::ClefSetting>(c)).data()));
    cTable = makeSelector(this, "cTable", "Table", 240);
    cTable->addItem(QStringLiteral("Notes"));
    cTable->addItem(QStringLiteral("Intervals"));
    cTable->addItem(QStringLiteral("Chords"));
    // While selecting_ is set, FormShow changes four selectors without a fill for each change; it
    // calls fill once afterwards.
    const auto refill = [this] {
        if (!selecting_)
            fill();
    };
    for (QComboBox* combo : {cMode, cKey, cStaff, cTable})
        connect(combo, &QComboBox::currentIndexChanged, this, refill);

    connect(bResetTimeScore, &QPushButton::clicked, this, [this] { bResetTimeScoreClick(); });
    connect(bResetNotes, &QPushButton::clicked, this, [this] { bResetNotesClick(); });
    connect(bClose, &QPushButton::clicked, this, [this] { bCloseClick(); });
}

// Combo indices start at 0, but the store's modes and clef numbers start at 1: "Minor scales"
// (index 1) gives mode 2. The key stays 0-based.
std::int32_t TfStats::mode() const { return cMode->currentIndex() + 1; }
std::int32_t TfStats::key() const { return cKey->currentIndex(); }
std::int32_t TfStats::clefNo() const { return cStaff->currentIndex() + 1; }

void TfStats::fillTimeScore()
{
    std::string text;
    scoreStore_.timescoreStatInfo(mode(), key(), clefNo(), text);
    mTimeScore->setPlainText(boxText(std::move(text)));
}

void TfStats::fillNoteStats()
{
    std::string text;
    switch (cTable->currentIndex()) {
    case Intervals:
        scoreStore_.intervalStatInfo(mode(), key(), clefNo(), text);
        break;
    case Chords:
        scoreStore_.chordStatInfo(mode(), key(), clefNo(), text);
        break;
    default:
        scoreStore_.noteStatInfo(mode(), key(), clefNo(), text);
        break;
    }
    mNoteStats->setPlainText(boxText(std::move(text)));
    // Interval and chord names are longer than the box was drawn for; it
    // grows to the right rather than scroll sideways.
    widenToText(*mNoteStats, NoteStatsWidth, main_.width() - 8 - mNoteStats->x());
}

void TfStats::fill()
{
    // Minor scales are named by their minor key.
    const bool minor = mode() == 2;
    // setItemText leaves the current index as it is, so renaming does not raise
    // currentIndexChanged or a second fill.
    for (std::int32_t s = 0; s < notation::SignatureCount; ++s)
        cKey->setItemText(s, QString::fromStdString(
                                 engine::keyLabel(s, minor ? practice::ExerciseKind::MinorScales
                                                           : practice::ExerciseKind::NotesInKey)));
    const int k = key();
    const auto& names = minor ? notation::MinorKeyNames : notation::MajorKeyNames;
    Label1->setText(QString::fromUtf8(names[static_cast<std::size_t>(k)].data()));
    fillTimeScore();
    fillNoteStats();
}

void TfStats::FormShow()
{
    const engine::PracticeChoice& practice = main_.vars.practice;
    const practice::RunSettings run = practice.runSettings();
    selecting_ = true;
    // scoreModeOf gives a 1-based mode; subtracting 1 turns it back into a cMode index, the
    // inverse of mode().
    cMode->setCurrentIndex(static_cast<int>(practice::scoreModeOf(practice.kind)) - 1);
    cKey->setCurrentIndex(run.key);
    // The clef setting is used as the index directly, matching the constructor's item order 0..2.
    cStaff->setCurrentIndex(static_cast<int>(run.clef));
    cTable->setCurrentIndex(tableOf(practice.kind));
    selecting_ = false;
    fill();
}

void TfStats::resetAndSave(const std::function<void(scores::ScoreStore&)>& reset)
{
    // Only platform::FileError is caught here; any other exception from the reset passes to the
    // caller.
    try {
        reset(scoreStore_);
    } catch (const platform::FileError& e) {
        // The reset stands in memory; the next save tries again.
        main_.messages().showMessage(scoreSaveErrorText(e));
    }
}

// The resets clear what is shown. No is the default answer: Return never
// throws scores away.
void TfStats::bResetTimeScoreClick()
{
    if (!main_.messages().askYesNoDefaultNo("Reset time and score for this key and clef?"))
        return;
    // The selection is captured by value after the answer, so the reset applies to what was shown
    // when Yes was chosen.
    const std::int32_t m = mode(), k = key(), c = clefNo();
    resetAndSave([=](scores::ScoreStore& store) { store.resetTimeScore(m, k, c); });
    fillTimeScore();
}

void TfStats::bResetNotesClick()
{
    // The table is read once, so that the question asked and the reset performed name the same
    // table.
    const int table = cTable->currentIndex();
    const char* question = table == Intervals ? "Reset interval statistics for this key and clef?"
                           : table == Chords  ? "Reset chord statistics for this key and clef?"
                                              : "Reset note statistics for this key and clef?";
    if (!main_.messages().askYesNoDefaultNo(question))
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
    // Only the statistics box is refilled; the time-and-score box is left unchanged by this reset.
    fillNoteStats();
}

} // namespace shell
