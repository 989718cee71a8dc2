// A learner who reads a given number of questions ahead plays Steady runs
// with read-ahead probes on three days, through the run, the history bridge
// and the history; the Progress window's span chart shows that number.

#include "ShippedSprites.h"
#include "TempFolder.h"
#include "app/HistoryBridge.h"
#include "engine/PracticeRun.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "shell/ErrorTexts.h"
#include "shell/ProgressWindow.h"

#include <QLineSeries>
#include <gtest/gtest.h>

#include <memory>

namespace shell {
namespace {

// Answers every question as it nears the line; after a hide, `span` of the
// hidden ones right from memory, then a wrong note.
class Learner final : public practice::RunListener {
public:
    explicit Learner(int span)
        : span_(span)
    {
    }
    void readAheadHidden(std::int32_t /*hidden*/) override { sinceHide_ = 0; }
    void play(engine::PracticeRun& run)
    {
        const std::int32_t i = run.askedQuestion();
        if (i < 1 || !run.questionAsked() || run.itemX(i) > engine::PaceLineX + 10)
            return;
        run.answerItem(i, !run.readAheadHiding() || sinceHide_++ < span_);
    }

private:
    int span_;
    int sinceHide_ = 0;
};

using ReadAheadLearner = testsupport::TempFolder;

TEST_F(ReadAheadLearner, TheProgressWindowShowsTheSpanThePlayerReads)
{
    for (const int span : {1, 2, 4}) {
        SCOPED_TRACE(span);
        platform::testing::FakeClock clock;
        gfx::Image32 image;
        notation::Staff staff(image, testsupport::shippedSprites(), clock, 1, 2);
        platform::testing::RecordingMessageBoxes messages;
        HistoryNoticeBoxes notices(messages);
        history::HistoryStore store(folder / ("history-" + std::to_string(span) + ".sqlite"),
                                    notices, "2026-01-01");
        engine::PracticeRun run(staff, messages);
        app::HistoryBridge bridge(run, store);
        Learner learner(span);
        run.addListener(learner);
        for (int day = 0; day < 3; ++day) {
            run.prepareRun(practice::RunSettings{
                .kind = practice::ExerciseKind::NotesInKey,
                .key = 2,
                .pace = {.pace = practice::Pace::Steady, .tempo = 60, .readAhead = true}});
            run.start(clock.now());
            do {
                clock.advanceMs(run.tickInterval());
                learner.play(run);
            } while (run.tick(clock.now()));
            clock.advanceMs(86'400'000 - 200'000); // the next day, about the same hour
        }
        ASSERT_TRUE(store.flush());
        ASSERT_EQ(store.spans({}).size(), 3u * engine::ReadAheadProbes);

        ProgressWindow window(nullptr, store, messages, [&] { return run.nowMs(); });
        window.showScope("notes-in-key", 2, "treble");
        ASSERT_EQ(window.spanSeries->count(), 3);
        for (const QPointF& p : window.spanSeries->points())
            EXPECT_NEAR(p.y(), span, 1.0);
        for (const history::SpanDay& d : window.figures().spanDays)
            EXPECT_NEAR(d.medianMs, span * 1000.0, 1000.0) << "one question a second";
    }
}

} // namespace
} // namespace shell
