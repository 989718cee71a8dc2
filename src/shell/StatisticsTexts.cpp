#include "shell/StatisticsTexts.h"

#include "music/Intervals.h"
#include "music/Key.h"
#include "shell/NoteNameTexts.h"

#include <QCoreApplication>

#include <algorithm>
#include <string_view>

namespace shell {

namespace {

constexpr const char* Context = "shell::StatisticsTexts";
const QString CRLF = QStringLiteral("\r\n");
constexpr QChar Tab = u'\t';

QString translated(const char* text) { return QCoreApplication::translate(Context, text); }

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString percent(std::int64_t right, std::int64_t total)
{
    return QString::fromStdString(scores::percentTwoDecimals(right, total));
}

template <class Stats> std::int64_t askedSum(const Stats& stats)
{
    std::int64_t sum = 0;
    for (const scores::ItemStat& s : stats.items)
        sum += s.asked;
    return sum;
}

// "<name><tabs>: 75.00%" for every item asked at least once, under the
// heading; the no-scores line when nothing was asked.
template <class Stats, class Name>
QString tableText(const QString& heading, const Stats& stats, Name nameAndTabs)
{
    QString text = heading + CRLF;
    if (askedSum(stats) <= 0)
        return text + translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "No scores yet..."));
    text += CRLF;
    for (int i = Stats::low; i <= Stats::high; ++i) {
        const scores::ItemStat& s = stats[i];
        // Never above 100 %, however the counts of a damaged file fell.
        if (s.asked > 0)
            text += nameAndTabs(i) + QStringLiteral(": ") +
                    percent(std::min(s.right, s.asked), s.asked) + CRLF;
    }
    return text;
}

} // namespace

QString noteTableText(const scores::ScoreRecord& record, std::int32_t key,
                      const app::NoteNaming& naming)
{
    app::NoteNaming withoutOctave = naming;
    withoutOctave.octaveNumbers = false;
    return tableText(translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "NOTES")),
                     record.noteStats, [key, withoutOctave](int n) {
                         // Pitch class n as the key writes it (G flat major's B is C flat).
                         return noteNameText(music::spellInKey(key, 60 + n), withoutOctave) + Tab;
                     });
}

QString intervalTableText(const scores::ScoreRecord& record)
{
    return tableText(
        translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "INTERVALS")), record.intervalStats,
        [](int i) { return fromView(music::IntervalNames[static_cast<std::size_t>(i)]) + Tab; });
}

QString chordTableText(const scores::ScoreRecord& record)
{
    return tableText(translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "CHORDS")),
                     record.chordStats, [](int j) {
                         const std::string_view name =
                             music::ChordNames[static_cast<std::size_t>(j)];
                         // Tabs that line the percentages up under each other.
                         const int tabs = name.size() <= 8 ? 3 : name.size() <= 17 ? 2 : 1;
                         return fromView(name) + QString(tabs, Tab);
                     });
}

QString timeScoreText(const scores::ScoreRecord& record)
{
    const std::int64_t total = std::int64_t{record.rightTotal} + record.wrongTotal;
    // A record read from a damaged file may have counters that add up to
    // nothing; it has no percentage to show.
    if ((record.rightTotal <= 0 && record.wrongTotal <= 0) || total <= 0)
        return translated(
            QT_TRANSLATE_NOOP("shell::StatisticsTexts", "Score and time: No scores yet..."));
    // 9999, and 0 from an unreadable file, both mean no best time.
    const bool noBestTime = record.bestTime <= 0 || record.bestTime >= scores::NoBestTime;
    const QString bestTime =
        noBestTime ? translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "none yet"))
                   : translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "%1 sec."))
                         .arg(record.bestTime);
    // Only runs with at least 90% of their answers right set a best time;
    // the rule stands on a line of its own under the figure, as the time
    // box is too narrow to hold both on one line.
    return translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "Total")) + Tab + Tab +
           QStringLiteral(": ") + percent(record.rightTotal, total) + CRLF +
           translated(QT_TRANSLATE_NOOP("shell::StatisticsTexts", "Best Time")) + Tab +
           QStringLiteral(": ") + bestTime + CRLF +
           translated(
               QT_TRANSLATE_NOOP("shell::StatisticsTexts", "(runs with at least 90% right)"));
}

} // namespace shell
