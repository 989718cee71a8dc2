// What a run announces, as a listener the run knows nothing about hears it.

#include "SessionFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

class RunRecorder final : public practice::RunListener {
public:
    void runPrepared(const practice::RunSettings& settings, std::uint32_t count) override
    {
        add("prepared " + std::to_string(static_cast<int>(settings.kind)) + " " +
            std::to_string(count));
    }
    void runStarted() override { add("started"); }
    void runPaused() override { add("paused"); }
    void runResumed() override { add("resumed"); }
    void questionEntered(std::int32_t i) override { add("entered " + std::to_string(i)); }
    void questionAsked(std::int32_t i) override { add("asked " + std::to_string(i)); }
    void answerJudged(const practice::ScoredQuestion& q) override
    {
        add("judged " + std::to_string(q.question) +
            (q.answered ? (q.right ? " right" : " wrong") : " unanswered"));
        scored.push_back(q);
    }
    void questionLeft(std::int32_t i) override { add("left " + std::to_string(i)); }
    void runTimed(std::int32_t seconds) override { add("timed " + std::to_string(seconds)); }
    void runEnded(practice::RunEnd how) override
    {
        add(how == practice::RunEnd::Finished ? "ended" : "abandoned");
    }
    void runReset() override { add("reset"); }

    // Where in the log the first event of this text is; -1 for none.
    int at(const std::string& text) const
    {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] == text)
                return static_cast<int>(i);
        return -1;
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& e : log)
            n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> log;
    std::vector<practice::ScoredQuestion> scored;

private:
    void add(std::string e) { log.push_back(std::move(e)); }
};

using RunEvents = SessionFixture;

TEST_F(RunEvents, AListenerHearsAWholeRunInOrder)
{
    RunRecorder heard;
    session->addListener(heard);
    start(0); // a hundred notes in C
    // Answer two of every three questions, every fourth answer wrong; leave
    // the rest to leave the staff unanswered.
    std::map<int, std::string> given;
    int answers = 0;
    for (int t = 0; t < 5000 && !session->finished(); ++t) {
        const int i = session->askedQuestion();
        if (session->questionAsked() && !given.contains(i) && i % 3 != 0) {
            const bool right = ++answers % 4 != 0;
            const int pitch = session->askedPitches().front() + (right ? 0 : 1);
            const int keys[] = {pitch};
            session->answerKeys(keys);
            given[i] = right ? "right" : "wrong";
        }
        session->advance();
    }
    ASSERT_TRUE(session->finished());
    const int n = static_cast<int>(session->questionCount());

    ASSERT_GE(heard.log.size(), 3u);
    EXPECT_EQ(heard.log[0], "prepared 0 100");
    EXPECT_EQ(heard.log[1], "started");
    EXPECT_EQ(heard.log.back(), "ended");
    EXPECT_EQ(heard.count("entered "), n);
    EXPECT_EQ(heard.count("asked "), n);
    EXPECT_EQ(heard.count("judged "), n) << "each question scored once";
    EXPECT_EQ(heard.count("left "), n);
    // The last question was answered: the run's time stands from then on.
    ASSERT_TRUE(given.contains(n));
    ASSERT_EQ(heard.count("timed "), 1);
    const int timed = heard.at("timed " + std::to_string(session->elapsedSeconds()));
    EXPECT_LT(heard.at("judged " + std::to_string(n) + " " + given[n]), timed);
    EXPECT_LT(timed, heard.at("left " + std::to_string(n)));
    for (int i = 1; i <= n; ++i) {
        const std::string q = std::to_string(i);
        const std::string verdict = given.contains(i) ? given[i] : "unanswered";
        const int entered = heard.at("entered " + q);
        const int asked = heard.at("asked " + q);
        const int judged = heard.at("judged " + q + " " + verdict);
        const int left = heard.at("left " + q);
        ASSERT_GE(entered, 0) << q;
        EXPECT_LT(entered, asked) << q;
        EXPECT_LT(asked, judged) << q;
        EXPECT_LT(judged, left) << q;
        if (i > 1) {
            EXPECT_LT(heard.at("entered " + std::to_string(i - 1)), entered) << q;
        }
    }
    // What the listener is handed is what was asked and given.
    for (const practice::ScoredQuestion& s : heard.scored) {
        ASSERT_EQ(s.questionPitches.size(), 1u);
        if (s.answered) {
            EXPECT_EQ(s.answerPitches.front() == s.questionPitches.front(), s.right);
        }
    }
}

TEST_F(RunEvents, PauseAndResetAreAnnouncedAndAResetRunJudgesNothingMore)
{
    RunRecorder heard;
    session->addListener(heard);
    start(0);
    for (int t = 0; t < 30; ++t)
        session->advance();
    session->pause();
    session->pause();
    session->resume();
    session->abandonRun();
    const std::size_t atReset = heard.log.size();
    ASSERT_GE(atReset, 2u);
    EXPECT_EQ(heard.log[atReset - 2], "abandoned");
    EXPECT_EQ(heard.log.back(), "reset");
    EXPECT_EQ(heard.count("paused"), 1);
    EXPECT_EQ(heard.count("resumed"), 1);
    for (int t = 0; t < 30; ++t)
        session->advance();
    EXPECT_EQ(heard.log.size(), atReset);

    // Reset with nothing going clears the staff all the same; nothing was
    // abandoned.
    session->abandonRun();
    EXPECT_EQ(heard.log.back(), "reset");
    EXPECT_EQ(heard.count("abandoned"), 1);

    // A listener taken off hears nothing of the next run.
    session->removeListener(heard);
    start(0);
    EXPECT_EQ(heard.log.size(), atReset + 1);
}

// A listener that fails (the score file cannot be written) keeps no other
// from hearing the run's end; its failure reaches the caller after them.
TEST_F(RunEvents, AFailingListenerKeepsNoOtherFromHearingTheEnd)
{
    struct FailsAtTheEnd final : practice::RunListener {
        void runEnded(practice::RunEnd) override { throw std::runtime_error("cannot write"); }
    } failing;
    RunRecorder before;
    RunRecorder after;
    session->addListener(before);
    session->addListener(failing);
    session->addListener(after);
    start(0);
    bool thrown = false;
    for (int t = 0; t < 5000 && !session->finished(); ++t) {
        try {
            session->advance();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "cannot write");
            thrown = true;
        }
    }
    ASSERT_TRUE(session->finished());
    EXPECT_TRUE(thrown);
    EXPECT_EQ(before.log.back(), "ended");
    EXPECT_EQ(after.log.back(), "ended");
}

TEST_F(RunEvents, ComputerKeysAnswerOnceAsManyAreDownAsTheQuestionHasNotes)
{
    RunRecorder heard;
    session->addListener(heard);
    start(2, 0, 0, kinds({8})); // perfect fifths
    ASSERT_TRUE(session->questionAsked());
    const std::vector<int> asked = session->askedPitches();
    ASSERT_EQ(asked.size(), 2u);
    // Played an octave up: the computer keyboard answers by pitch class.
    session->pressComputerKey(static_cast<std::uint8_t>(asked[0] + 12));
    EXPECT_EQ(heard.count("judged "), 0) << "one key of two is no answer yet";
    session->pressComputerKey(static_cast<std::uint8_t>(asked[1] + 12));
    ASSERT_EQ(heard.scored.size(), 1u);
    EXPECT_TRUE(heard.scored[0].right);
    EXPECT_EQ(heard.scored[0].input, practice::AnswerInput::ComputerKeyboard);
    EXPECT_EQ(session->keyboard().down(practice::KeySource::ComputerKeyboard).count(), 2u);

    // Keys still down answer nothing more, whatever comes next.
    for (int t = 0; t < 200 && !session->questionAsked(); ++t)
        session->advance();
    session->pressComputerKey(static_cast<std::uint8_t>(asked[0]));
    session->pressComputerKey(static_cast<std::uint8_t>(asked[1]));
    EXPECT_EQ(heard.scored.size(), 1u);
    // All up: the next answer starts.
    for (const int p : {asked[0], asked[1], asked[0] + 12, asked[1] + 12})
        session->releaseComputerKey(static_cast<std::uint8_t>(p));
    EXPECT_TRUE(session->keyboard().down().none());
    for (int t = 0; t < 200 && !session->questionAsked(); ++t)
        session->advance();
    const std::vector<int> next = session->askedPitches();
    session->pressComputerKey(static_cast<std::uint8_t>(next[0]));
    session->pressComputerKey(static_cast<std::uint8_t>(next[0] + 1));
    ASSERT_EQ(heard.scored.size(), 2u);
    EXPECT_FALSE(heard.scored[1].right);
}

} // namespace
} // namespace engine
