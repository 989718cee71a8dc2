/*
 * Turns the practice run's events into practice history rows and draws weak-spot drills from that
 * history. The bridge registers itself with the run for its lifetime. A run start opens a pending
 * run in the store, every judged answer and read-ahead span is recorded into it, and the run's end
 * keeps or drops it before the store is flushed. Drill drawing flushes first, then tallies past
 * note answers for the run's key and staff and samples the drill's notes from the resulting
 * weakness.
 */
#include "app/HistoryBridge.h"

#include "history/WeakSpots.h"

#include <string>

namespace app {

history::AnswerRow historyRow(const practice::ScoredQuestion& q)
{
    history::AnswerRow r;
    r.whenMs = q.whenMs;
    r.exercise = std::string(app::exerciseId(q.exercise));
    r.key = q.key;
    r.staff = std::string(app::staffId(q.clef));
    r.questionPitches = q.questionPitches;
    r.questionKind = q.questionKind;
    r.questionInversion = q.inversion;
    r.answerPitches = q.answerPitches;
    // An unanswered question is Unanswered whatever its right flag says.
    r.outcome = !q.answered ? history::Outcome::Unanswered
                            : (q.right ? history::Outcome::Right : history::Outcome::Wrong);
    r.responseMs = q.responseMs;
    switch (q.input) {
    case practice::AnswerInput::None:
        r.input = history::Input::None;
        break;
    case practice::AnswerInput::Mouse:
        r.input = history::Input::Mouse;
        break;
    case practice::AnswerInput::ComputerKeyboard:
        r.input = history::Input::ComputerKeyboard;
        break;
    case practice::AnswerInput::Midi:
        r.input = history::Input::Midi;
        break;
    case practice::AnswerInput::NoteName:
        r.input = history::Input::NoteName;
        break;
    }
    r.port = q.port;
    r.pace = std::string(paceId(q.pace));
    r.tempo = q.tempo;
    return r;
}

history::SpanRow spanRow(const practice::ReadAheadSpan& span)
{
    history::SpanRow r;
    r.whenMs = span.whenMs;
    r.exercise = std::string(app::exerciseId(span.exercise));
    r.key = span.key;
    r.staff = std::string(app::staffId(span.clef));
    // The pace is written as Steady whatever the span holds.
    r.pace = std::string(paceId(practice::Pace::Steady));
    r.tempo = span.tempo;
    r.questions = span.questions;
    r.spanMs = span.spanMs;
    return r;
}

std::vector<std::int32_t> drawDrill(const history::HistoryStore& store,
                                    const practice::RunSettings& run,
                                    const std::vector<std::int32_t>& candidates, std::int64_t nowMs,
                                    std::uint32_t seed)
{
    // An answer three months old weighs 2^-13 of today's: older ones are not
    // worth reading.
    constexpr std::int64_t Horizon = 90LL * 86'400'000;
    const std::vector<int> pitches(candidates.begin(), candidates.end());
    history::WeaknessTally tally(pitches, nowMs);
    // Answers from each of these four exercises feed the same tally.
    for (const practice::ExerciseKind kind :
         {practice::ExerciseKind::NotesInC, practice::ExerciseKind::NotesInKey,
          practice::ExerciseKind::Mixed, practice::ExerciseKind::WeakSpots}) {
        history::AnswerFilter filter;
        filter.fromMs = nowMs - Horizon;
        filter.exercise = std::string(app::exerciseId(kind));
        filter.key = run.key;
        filter.staff = std::string(app::staffId(run.clef));
        store.visitProgressAnswers(filter, [&](const history::ProgressAnswer& a) {
            // Answers with a negative pitch are skipped.
            if (a.pitch >= 0)
                tally.add(a.whenMs, a.pitch, a.outcome, a.responseMs);
        });
    }
    history::WeakSpotDraw draw(tally.weakness(), seed);
    // The drill has questionCountOf(run) entries, each taken from one draw.next() call.
    std::vector<std::int32_t> drill(practice::questionCountOf(run));
    for (std::int32_t& p : drill)
        p = draw.next();
    return drill;
}

HistoryBridge::HistoryBridge(engine::PracticeRun& session, history::HistoryStore& store)
    : session_(session),
      store_(store)
{
    // Undone in the destructor, so the run never calls a destroyed bridge.
    session_.addListener(*this);
}

HistoryBridge::~HistoryBridge() { session_.removeListener(*this); }

void HistoryBridge::runStarted() { store_.beginRun(); }

void HistoryBridge::answerJudged(const practice::ScoredQuestion& scored)
{
    store_.record(historyRow(scored));
}

void HistoryBridge::readAheadMeasured(const practice::ReadAheadSpan& span)
{
    // Kept with the run's answers: a run stopped by Reset keeps no probe.
    store_.recordSpan(spanRow(span));
}

// The store is flushed whether the run's answers were kept or dropped.
void HistoryBridge::runEnded(practice::RunEnd how)
{
    if (how == practice::RunEnd::Finished)
        store_.keepRun();
    else
        store_.dropRun();
    store_.flush();
}

void HistoryBridge::close()
{
    store_.dropRun();
    store_.flush();
}

std::vector<std::int32_t> HistoryBridge::drillFor(const practice::RunSettings& run)
{
    // Flushed first so that answers kept in this session are seen by the tally; the current time,
    // cut to 32 bits, is also the draw's seed.
    store_.flush();
    const std::int64_t now = session_.nowMs();
    return drawDrill(store_, run, session_.drillCandidates(run.key, run.clef), now,
                     static_cast<std::uint32_t>(now));
}

} // namespace app
