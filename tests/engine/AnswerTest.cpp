#include "SessionFixture.h"

#include <algorithm>

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Answers played on a keyboard behind the Loopback service: every message
// goes through the device's own thread, the callback, the ring, the
// notification and the MIDI feed, as in the program.
class Answers : public SessionFixture {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        image.setOnChange([this] { ++repaints; });
        openWith(keyboard);
        ASSERT_EQ(midiInput().state(), midi::MidiInputState::Open);
    }

    void play(const Bytes& message)
    {
        ASSERT_TRUE(keyboard.send(0, message));
        keyboard.flush(0);
        targets.drain();
        EXPECT_EQ(midiInput().pendingEvents(), 0); // every event is taken
    }
    void press(int pitch) { play({0x90, static_cast<std::uint8_t>(pitch), 100}); }
    void releaseOn(int pitch) { play({0x90, static_cast<std::uint8_t>(pitch), 0}); }
    void releaseOff(int pitch) { play({0x80, static_cast<std::uint8_t>(pitch), 64}); }

    void ticks(int n)
    {
        for (int t = 0; t < n; ++t)
            session->advance();
    }
    // The sprite a question's mark shows, or -1 when it is hidden or gone.
    int markOf(int i) const
    {
        const MarkSlot& m = session->pointerMarkOf(i);
        if (!m.shown || !m.layer || !m.layer->visible())
            return -1;
        EXPECT_EQ(m.layer->bitmap().width(), staff.sprite(m.spriteIndex).width());
        // Set on the question's x; a tick leaves it one step behind.
        const float left = m.layer->location().left;
        EXPECT_TRUE(left == session->itemX(i) || left == session->itemX(i) - Step) << left;
        return m.spriteIndex;
    }
    // The pitches that answer question i.
    std::vector<int> pitchesOf(int i) const
    {
        notation::PitchSet all = item(1, i).pitchSet | item(2, i).pitchSet;
        std::vector<int> pitches;
        for (int p = 32; p <= 95; ++p)
            if (notation::containsPitch(all, p))
                pitches.push_back(p);
        return pitches;
    }
    const scores::ScoreRecord& current(int clefNo = 1) const
    {
        return scores()
            .currentScores()[static_cast<int>(session->mode())][session->runKey()][clefNo];
    }

    platform::midi::LoopbackMidiService keyboard{{{"Keys"}}};
};

TEST_F(Answers, ANoteNeedsItsExactPitchOnMidi)
{
    start(6, 0, 0, {}, {}, 0, 1); // C major scale: question 1 is C4
    press(72);                    // C5: the right letter, the wrong octave
    EXPECT_EQ(markOf(1), WrongSprite);
    EXPECT_EQ(current().wrongTotal, 1);
    EXPECT_EQ(current().noteStats[0].wrong, 1);
    releaseOn(72);
    EXPECT_EQ(session->askedQuestion(), -99); // question 1 was the newest on the staff
    ticks(8);
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), PointerSprite);
    press(62);
    EXPECT_EQ(markOf(2), RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
}

TEST_F(Answers, AMouseAnswerIsJudgedAndMovesOnAtOnce)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(8); // questions 1 and 2 on the staff
    session->answerItem(1, true);
    EXPECT_EQ(markOf(1), RightSprite);
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), PointerSprite);
    EXPECT_EQ(session->lastAnsweredQuestion(), 1);
    EXPECT_EQ(current().noteStats[0].right, 1);
    session->answerItem(2, false);
    EXPECT_EQ(markOf(2), WrongSprite);
    EXPECT_EQ(session->askedQuestion(), -99);
}

TEST_F(Answers, AnIntervalWantsBothKeysAndMovesOnWhenBothAreUp)
{
    start(2, 0, 0, kinds({4}));
    ticks(11); // question 2 is in
    ASSERT_EQ(session->lastOnStaff(), 2);
    const auto pitches = pitchesOf(1);
    ASSERT_EQ(pitches.size(), 2u);
    press(pitches[0]);
    EXPECT_EQ(markOf(1), PointerSprite); // one key: nothing yet
    press(pitches[1]);
    EXPECT_EQ(markOf(1), RightSprite);
    EXPECT_EQ(markOf(2), EyeSprite); // wait for the keys to come up
    EXPECT_EQ(current().intervalStats[4].right, 1);
    releaseOn(pitches[0]);
    EXPECT_EQ(session->askedQuestion(), 1);
    releaseOn(pitches[1]);
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), PointerSprite);
    EXPECT_EQ(session->keysHeld().count(), 0u);
}

TEST_F(Answers, AWrongKeyDecidesAtOnceAndLaterKeysDoNotCount)
{
    start(2, 0, 0, kinds({4}));
    ticks(11);
    const auto pitches = pitchesOf(1);
    press(pitches[1] + 1);
    EXPECT_EQ(markOf(1), WrongSprite);
    EXPECT_EQ(markOf(2), EyeSprite);
    press(pitches[0]);
    press(pitches[1]);
    EXPECT_EQ(markOf(1), WrongSprite);
    EXPECT_EQ(current().rightTotal, 0);
    EXPECT_EQ(current().wrongTotal, 1);
    EXPECT_EQ(session->keysHeld().count(), 3u);
    releaseOff(pitches[0]);
    releaseOff(pitches[1]);
    EXPECT_EQ(session->askedQuestion(), 1);
    releaseOff(pitches[1] + 1);
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), PointerSprite);
    EXPECT_FALSE(session->wrongShown());
}

TEST_F(Answers, AReleaseWithNoKeyDownKeepsTheCountAtZero)
{
    start(6, 0, 0, {}, {}, 0, 1);
    releaseOff(60);
    releaseOn(61);
    EXPECT_EQ(session->keysHeld().count(), 0u);
    EXPECT_EQ(markOf(1), PointerSprite);
}

// Plays through a C major scale run until the last question is asked,
// answering `rightOnTheWay` of the 98 before it right on the piano picture
// and letting the others leave the staff unanswered.
class LastQuestion : public Answers {
protected:
    void reachTheLastQuestion(int rightOnTheWay = 98)
    {
        start(6, 0, 0, {}, {}, 0, 1);
        int answered = 0;
        while (session->askedQuestion() != 99) {
            if (session->askedQuestion() >= 1 && answered < rightOnTheWay &&
                session->verdictOf(session->askedQuestion()) == practice::Verdict::None) {
                session->answerItem(session->askedQuestion(), true);
                ++answered;
            }
            ASSERT_TRUE(session->tick(clock.now()));
        }
        // The last question is asked 95 seconds into the run.
        clock.advanceMs(95'000);
        ASSERT_TRUE(session->tick(clock.now()));
        ASSERT_EQ(session->elapsedSeconds(), 95);
    }
};

TEST_F(LastQuestion, AfterTheLastAnswerFurtherKeysAreIgnored)
{
    reachTheLastQuestion();
    press(60);
    EXPECT_EQ(markOf(99), RightSprite);
    releaseOn(60);
    EXPECT_EQ(session->lastAnsweredQuestion(), 99);
    EXPECT_EQ(current().bestTime, 95);
    press(61); // ignored from now on
    releaseOn(61);
    EXPECT_EQ(current().rightTotal, 99);
    EXPECT_EQ(current().wrongTotal, 0);
    EXPECT_EQ(markOf(99), RightSprite);
}

// Keyboards release keys in three ways; each ends the run's answering and
// offers its time alike.
class EveryReleaseForm : public LastQuestion,
                         public ::testing::WithParamInterface<std::pair<const char*, Bytes>> {};

TEST_P(EveryReleaseForm, EndsTheAnsweringAndOffersTheTime)
{
    reachTheLastQuestion();
    press(60);
    play(GetParam().second);
    EXPECT_EQ(session->lastAnsweredQuestion(), 99);
    EXPECT_EQ(current().bestTime, 95);
    EXPECT_TRUE(session->keysHeld().none());
    session->advance(); // the rest of the run passes quickly
    EXPECT_EQ(session->tickInterval(), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, EveryReleaseForm,
    ::testing::Values(std::pair<const char*, Bytes>{"NoteOffWithReleaseVelocity", {0x80, 60, 64}},
                      std::pair<const char*, Bytes>{"NoteOffWithoutVelocity", {0x83, 60, 0}},
                      std::pair<const char*, Bytes>{"NoteOnWithVelocityZero", {0x90, 60, 0}}),
    [](const auto& row) { return std::string(row.param.first); });

TEST_F(Answers, AWholeRunOnAKeyboardWithNoteOffsKeepsItsBestTime)
{
    start(0);
    while (!session->finished()) {
        clock.advanceMs(1000); // one second a tick is enough here
        ASSERT_TRUE(session->tick(clock.now()));
        if (session->askedQuestion() < 1 || !session->takesAnswers())
            continue;
        const auto pitches = pitchesOf(session->askedQuestion());
        for (int p : pitches)
            press(p);
        for (int p : pitches)
            releaseOff(p);
    }
    const scores::ScoreRecord& kept = scores().storedScores()[1][0][1];
    EXPECT_EQ(kept.rightTotal, 100);
    EXPECT_EQ(kept.wrongTotal, 0);
    EXPECT_LT(kept.bestTime, 9999);
    EXPECT_GT(kept.bestTime, 0);
}

TEST_F(LastQuestion, AMouseAnswerOffersTheTimeAtOnce)
{
    reachTheLastQuestion();
    session->answerItem(99, true);
    EXPECT_EQ(session->lastAnsweredQuestion(), 99);
    EXPECT_EQ(current().bestTime, 95);
    EXPECT_EQ(markOf(99), RightSprite);
}

TEST_F(LastQuestion, ARunWithFewRightAnswersSetsNoBestTime)
{
    reachTheLastQuestion(10); // 11 of 99 right with the last one
    session->answerItem(99, true);
    EXPECT_EQ(current().rightTotal, 11);
    EXPECT_EQ(current().bestTime, 9999);
    ASSERT_GT(runToEnd(), 0);
    EXPECT_EQ(scores().storedBestTime(1, 0, 1), 9999);
}

TEST_F(LastQuestion, NinetyPercentRightIsEnoughForABestTime)
{
    reachTheLastQuestion(88); // 89 of 99 right: 89.9 %
    session->answerItem(99, true);
    EXPECT_EQ(current().bestTime, 9999);

    reachTheLastQuestion(89); // 90 of 99: 90.9 %
    session->answerItem(99, true);
    EXPECT_EQ(current().bestTime, 95);
}

// A scale on both staves asks one note in two octaves: one question, one
// count, under the combined clef.
TEST_F(Answers, BothStavesScoreAScaleQuestionOnceWithTheCombinedClef)
{
    start(6, 2, 0, {}, {}, 0, 1); // C4 over C2
    ASSERT_EQ(item(1, 1).kind(), practice::ItemKind::Note);
    ASSERT_EQ(item(2, 1).kind(), practice::ItemKind::Note);
    press(48 - 12); // C2: the bass note alone does not finish the question
    press(60);
    EXPECT_EQ(markOf(1), RightSprite);
    const scores::ScoreRecord& both = current(3);
    EXPECT_EQ(both.noteStats[0].right, 1);
    EXPECT_EQ(both.noteStats[0].asked, 1);
    EXPECT_EQ(both.rightTotal, 1);
    EXPECT_EQ(current(1).rightTotal, 0);

    // The whole run: as many counts as questions, whatever was answered.
    for (int t = 0; t < 20'000 && !session->finished(); ++t) {
        if (session->questionAsked() && session->askedQuestion() % 3 == 0)
            session->answerKeys(pitchesOf(session->askedQuestion()));
        session->advance();
    }
    ASSERT_TRUE(session->finished());
    const scores::ScoreRecord& stored = scores().storedScores()[1][0][3];
    EXPECT_EQ(std::int64_t{stored.rightTotal} + stored.wrongTotal, session->questionCount());
}

// The two notes of an octave share a pitch class; each still needs a key.
struct OctaveAnswer {
    const char* name;
    std::vector<int> keys; // as offsets from the lower note's class in octave 4
    practice::AnswerInput input;
    int mark;
};
void PrintTo(const OctaveAnswer& row, std::ostream* os) { *os << row.name; }

class Octaves : public Answers, public ::testing::WithParamInterface<OctaveAnswer> {};

TEST_P(Octaves, EachNoteOfAnOctaveNeedsItsOwnKey)
{
    const OctaveAnswer& a = GetParam();
    start(2, 0, 0, kinds({15})); // perfect octaves only
    ticks(1);
    ASSERT_EQ(session->askedNoteCount(), 2);
    const std::vector<int> question = pitchesOf(1);
    ASSERT_EQ(question.size(), 2u);
    ASSERT_EQ(question[1] - question[0], 12);
    std::vector<int> keys;
    for (const int k : a.keys)
        keys.push_back(60 + question[0] % 12 + k);
    session->answerKeys(keys, a.input);
    EXPECT_EQ(markOf(1), a.mark);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Octaves,
    ::testing::Values(
        OctaveAnswer{"OneKeyIsNotAnOctave", {0}, practice::AnswerInput::Mouse, WrongSprite},
        OctaveAnswer{
            "TwoKeysOfTheClassInAnyOctaves", {-12, 12}, practice::AnswerInput::Mouse, RightSprite},
        OctaveAnswer{"TheComputerKeyboardsTwoRows",
                     {0, 12},
                     practice::AnswerInput::ComputerKeyboard,
                     RightSprite},
        OctaveAnswer{"AnotherClassBesideIt", {0, 7}, practice::AnswerInput::Mouse, WrongSprite},
        OctaveAnswer{"ThreeKeys", {0, 12, 24}, practice::AnswerInput::Mouse, WrongSprite}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Answers, AProgressionQuestionNeedsEveryKeyOfChordAndBass)
{
    start(5, 0, 0, {}, {}, 3);
    const auto pitches = pitchesOf(1);
    const std::size_t needed =
        static_cast<std::size_t>(item(1, 1).keysNeeded + item(2, 1).keysNeeded);
    ASSERT_TRUE(needed == 5 || needed == 6);
    // An octave bass (or one sharing a pitch with the chord) has fewer
    // distinct pitches than keys; press what there is and then repeat one.
    for (std::size_t k = 0; k + 1 < needed; ++k)
        press(pitches[std::min(k, pitches.size() - 1)]);
    EXPECT_EQ(markOf(1), PointerSprite);
    press(pitches.back());
    EXPECT_EQ(markOf(1), RightSprite);
}

TEST_F(Answers, AnExtraWrongKeyInAChordDecidesItWrong)
{
    start(5, 0, 0, {}, {}, 3);
    const auto pitches = pitchesOf(1);
    press(pitches[0]);
    press(pitches[1]);
    press(95); // no progression reaches that high
    EXPECT_EQ(markOf(1), WrongSprite);
    EXPECT_EQ(current().chordStats[item(1, 1).chord()->getKind()].wrong, 1);
}

TEST_F(Answers, KeysOutsideARunAreFollowedButNotJudged)
{
    press(61); // idle, and never released: Start forgets it
    start(6, 0, 0, {}, {}, 0, 1);
    EXPECT_TRUE(session->keysHeld().none());
    session->pause();
    press(60);
    EXPECT_EQ(markOf(1), PointerSprite);
    EXPECT_EQ(current().rightTotal, 0);
    releaseOff(60); // released while paused: not held afterwards
    releaseOff(61); // the key from before the run changes nothing
    session->resume();
    EXPECT_TRUE(session->keysHeld().none());
    press(60);
    EXPECT_EQ(markOf(1), RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
}

TEST_F(Answers, ALostReleaseDoesNotOutliveTheRun)
{
    start(6, 0, 0, {}, {}, 0, 1);
    press(61); // wrong, and its release never comes
    EXPECT_EQ(markOf(1), WrongSprite);
    session->abandonRun(); // Reset
    start(6, 0, 0, {}, {}, 0, 1);
    press(60);
    EXPECT_EQ(markOf(1), RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(current().wrongTotal, 0);
}

TEST_F(Answers, AKeyPressedTwiceCountsOnceAndAStrayReleaseChangesNothing)
{
    start(2, 0, 0, kinds({4}));
    ticks(11);
    const auto pitches = pitchesOf(1);
    press(pitches[0]);
    press(pitches[0]); // the same key again: still one key of two
    EXPECT_EQ(markOf(1), PointerSprite);
    releaseOff(pitches[1]); // never pressed
    EXPECT_EQ(session->keysHeld().count(), 1u);
    press(pitches[1]);
    EXPECT_EQ(markOf(1), RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
}

// "All Notes Off" and "All Sound Off" let go of every key: a question judged
// while keys were down hands the pointer on.
class AllOff : public Answers, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(AllOff, ReleasesEveryKey)
{
    start(2, 0, 0, kinds({4}));
    ticks(11);
    const auto pitches = pitchesOf(1);
    press(pitches[1] + 1); // wrong; then its release is lost
    press(pitches[0]);
    EXPECT_EQ(markOf(1), WrongSprite);
    play({0xB3, GetParam(), 0});
    EXPECT_TRUE(session->keysHeld().none());
    EXPECT_FALSE(session->wrongShown());
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), PointerSprite);
    for (int p : pitchesOf(2))
        press(p);
    EXPECT_EQ(markOf(2), RightSprite);
}

INSTANTIATE_TEST_SUITE_P(Controllers, AllOff, ::testing::Values(123, 120, 121),
                         [](const auto& row) {
                             return row.param == 123   ? std::string("AllNotesOff")
                                    : row.param == 120 ? std::string("AllSoundOff")
                                                       : std::string("ResetAllControllers");
                         });

// Pianists press the next key before they let go of the last one.
TEST_F(Answers, LegatoPlayingAnswersEveryQuestion)
{
    start(6, 0, 0, {}, {}, 0, 1); // C major scale, one note a question
    ticks(16);
    ASSERT_GE(session->lastOnStaff(), 3);
    press(60); // question 1
    ASSERT_EQ(markOf(1), RightSprite);
    press(62); // question 2 while C is still down
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), RightSprite);
    releaseOff(60);
    EXPECT_EQ(session->askedQuestion(), 2) << "D is still down";
    press(64); // question 3, D still down
    releaseOff(62);
    EXPECT_EQ(markOf(3), RightSprite);
    releaseOff(64);
    EXPECT_EQ(session->lastAnsweredQuestion(), 3);
    EXPECT_EQ(current().rightTotal, 3);
    EXPECT_EQ(current().wrongTotal, 0);
}

TEST_F(Answers, AfterAWrongKeyItsOwnKeysChangeNothingAndAnotherAnswersTheNextQuestion)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(16);
    press(61); // question 1, wrong
    ASSERT_EQ(markOf(1), WrongSprite);
    press(60); // a late correction: question 1's own key
    EXPECT_EQ(session->askedQuestion(), 1);
    EXPECT_EQ(markOf(1), WrongSprite);
    press(62); // question 2's key, both others still down
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), RightSprite);
    releaseOff(61);
    releaseOff(60);
    releaseOff(62);
    EXPECT_EQ(session->lastAnsweredQuestion(), 2);
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(current().wrongTotal, 1);
}

// A key whose release never came (a sender that died with it down, a lost
// note-off) must not keep the keyboard from answering.
TEST_F(Answers, AKeyLeftDownFromBeforeNeitherAnswersNorBlocks)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(16);
    press(61); // question 1, wrong; its release is lost
    ASSERT_EQ(markOf(1), WrongSprite);
    while (session->askedQuestion() == 1)
        session->advance(); // question 1 leaves the staff with the key down
    for (int q = 2; q <= 4; ++q) {
        ASSERT_EQ(session->askedQuestion(), q);
        const int pitch = pitchesOf(q).front();
        press(pitch);
        EXPECT_EQ(markOf(q), RightSprite) << q;
        releaseOff(pitch);
        while (session->askedQuestion() < 1)
            session->advance();
    }
    EXPECT_EQ(current().rightTotal, 3);
    EXPECT_TRUE(session->keysHeld().test(61)) << "not let go: it was down only a moment";
}

TEST_F(Answers, AKeyStruckAgainWithoutAReleaseIsAPressForTheQuestion)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(16);
    session->pause();
    press(64); // E4, question 3's note; its release is lost
    session->resume();
    for (int q = 1; q <= 2; ++q) {
        const int pitch = pitchesOf(q).front();
        press(pitch);
        EXPECT_EQ(markOf(q), RightSprite) << q;
        releaseOff(pitch);
    }
    ASSERT_EQ(session->askedQuestion(), 3);
    ASSERT_EQ(pitchesOf(3), std::vector<int>{64});
    press(64); // struck again: a press for question 3
    EXPECT_EQ(markOf(3), RightSprite);
    releaseOff(64);
    EXPECT_EQ(session->lastAnsweredQuestion(), 3);
    EXPECT_EQ(current().rightTotal, 3);
}

// A chord's common tone may stay down into the next chord.
TEST_F(Answers, ACommonToneHeldIntoTheNextChordCounts)
{
    start(5, 0, 0, {}, {}, 3);
    const auto shared = [&](int q) {
        const auto a = pitchesOf(q);
        const auto b = pitchesOf(q + 1);
        return std::any_of(a.begin(), a.end(),
                           [&](int p) { return std::find(b.begin(), b.end(), p) != b.end(); });
    };
    // On to a chord whose successor, on the staff already, shares a pitch.
    int q = -1;
    for (int t = 0; t < 20'000 && !session->finished() && q < 1; ++t) {
        session->advance();
        const int a = session->askedQuestion();
        if (a < 1 || !session->takesAnswers() || a >= session->lastOnStaff())
            continue;
        if (shared(a))
            q = a;
        else
            session->answerItem(a, true);
    }
    ASSERT_GE(q, 1) << "no two chords in a row share a pitch";
    const auto one = pitchesOf(q);
    const auto two = pitchesOf(q + 1);
    for (int p : one)
        press(p);
    ASSERT_EQ(markOf(q), RightSprite);
    // Let go of the keys the next chord does not have, then play its new
    // ones; the common tones stay down.
    for (int p : one)
        if (std::find(two.begin(), two.end(), p) == two.end())
            releaseOff(p);
    for (int p : two)
        if (std::find(one.begin(), one.end(), p) == one.end())
            press(p);
    EXPECT_EQ(session->askedQuestion(), q + 1);
    EXPECT_EQ(markOf(q + 1), RightSprite);
}

// A key down for long with no release is shown as stuck and let go.
TEST_F(Answers, AStuckKeyIsShownAndLetGo)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(16);
    press(60); // question 1, right; then its sender dies
    ASSERT_EQ(markOf(1), RightSprite);
    clock.advanceMs(PracticeRun::StuckKeyMs - 1);
    EXPECT_TRUE(session->stuckKeys().none());
    clock.advanceMs(1);
    EXPECT_TRUE(session->stuckKeys().test(60));
    EXPECT_EQ(session->askedQuestion(), 1) << "shown, not yet let go";
    clock.advanceMs(PracticeRun::LetGoStuckKeyMs - PracticeRun::StuckKeyMs);
    ASSERT_TRUE(session->tick(clock.now()));
    EXPECT_TRUE(session->keysHeld().none());
    EXPECT_TRUE(session->stuckKeys().none());
    EXPECT_EQ(session->lastAnsweredQuestion(), 1) << "let go, the question handed on";
    EXPECT_EQ(markOf(2), PointerSprite);
    releaseOff(60); // its release, if it ever comes, changes nothing
    EXPECT_EQ(current().rightTotal, 1);
}

TEST_F(Answers, AnotherKeyLetsGoOfAStuckOneAndAnswers)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(16);
    press(61); // question 1, wrong; stuck
    clock.advanceMs(PracticeRun::StuckKeyMs);
    ASSERT_TRUE(session->stuckKeys().test(61));
    press(62); // question 2's key: question 1's wrong key is let go first
    EXPECT_FALSE(session->keysHeld().test(61));
    EXPECT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), RightSprite);
}

TEST_F(Answers, TheKeysOfAChordBeingPlayedAreNeverStuck)
{
    start(3, 0, 0, {}, kinds({1}));
    const auto pitches = pitchesOf(1);
    ASSERT_EQ(pitches.size(), 3u);
    press(pitches[0]);
    clock.advanceMs(PracticeRun::LetGoStuckKeyMs * 2); // a long look for the rest
    ASSERT_TRUE(session->tick(clock.now()));
    EXPECT_TRUE(session->stuckKeys().none());
    press(pitches[1]);
    press(pitches[2]);
    EXPECT_EQ(markOf(1), RightSprite);
}

TEST_F(Answers, ResetForgetsTheAbandonedRunsAnswers)
{
    start(0);
    for (int q = 0; q < 6; ++q) {
        while (session->askedQuestion() < 1)
            session->advance();
        session->answerItem(session->askedQuestion(), q % 2 == 0);
    }
    EXPECT_EQ(current().rightTotal + current().wrongTotal, 6);
    session->abandonRun();
    EXPECT_EQ(progress.text(), "0%");

    // The next run, played to its end: nine right, the rest left to pass.
    start(0);
    EXPECT_EQ(progress.text(), "0%");
    for (int q = 0; q < 9; ++q) {
        while (session->askedQuestion() < 1)
            session->advance();
        session->answerItem(session->askedQuestion(), true);
    }
    EXPECT_EQ(progress.text(), "100%");
    ASSERT_GT(runToEnd(), 0);
    const scores::ScoreRecord& kept = scores().storedScores()[1][0][1];
    EXPECT_EQ(kept.rightTotal, 9);
    EXPECT_EQ(kept.wrongTotal, 91);
}

TEST_F(Answers, AChordPlayedKeyByKeyIsScoredOnce)
{
    start(3, 0, 0, {}, kinds({1}));
    const auto pitches = pitchesOf(1);
    ASSERT_EQ(pitches.size(), 3u);
    for (int p : pitches)
        press(p);
    EXPECT_EQ(markOf(1), RightSprite);
    press(pitches.back() + 1); // one key more after the right chord
    EXPECT_EQ(markOf(1), RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(current().wrongTotal, 0);
}

TEST_F(Answers, KeysHeldAsTheirQuestionLeavesDoNotScoreItAgain)
{
    start(2, 0, 0, kinds({4}));
    const auto pitches = pitchesOf(1);
    press(pitches[0]);
    press(pitches[1]);
    ASSERT_EQ(markOf(1), RightSprite);
    while (session->firstOnStaff() == 1)
        session->advance(); // question 1 leaves with its keys still down
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(current().wrongTotal, 0);
    ASSERT_EQ(session->askedQuestion(), 2);
    EXPECT_EQ(markOf(2), PointerSprite);
    releaseOn(pitches[0]);
    releaseOn(pitches[1]);
    EXPECT_EQ(session->askedQuestion(), 2) << "question 2 is still to answer";
    for (int p : pitchesOf(2))
        press(p);
    EXPECT_EQ(markOf(2), RightSprite);
}

TEST_F(Answers, AKeyDownAClickAndKeyUpOnTheNewestQuestionKeepTheRunGoing)
{
    start(0);
    ASSERT_EQ(session->lastOnStaff(), 1);
    const int pitch = pitchesOf(1).front();
    press(pitch);
    session->answerItem(1, false); // the piano picture, after MIDI judged
    releaseOn(pitch);
    EXPECT_EQ(session->askedQuestion(), -99);
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(current().wrongTotal, 0);

    // Every later question is asked with its pointer, and answered once.
    int answered = 1;
    while (!session->finished()) {
        session->advance();
        if (session->askedQuestion() >= 1 && session->takesAnswers()) {
            EXPECT_EQ(markOf(session->askedQuestion()), PointerSprite) << session->askedQuestion();
            session->answerItem(session->askedQuestion(), true);
            ++answered;
        }
    }
    EXPECT_EQ(answered, 100);
    const scores::ScoreRecord& kept = scores().storedScores()[1][0][1];
    EXPECT_EQ(kept.rightTotal, 100);
    EXPECT_EQ(kept.wrongTotal, 0);
}

TEST_F(Answers, AClickThenAKeyJudgeTwoQuestions)
{
    start(6, 0, 0, {}, {}, 0, 1);
    ticks(8);
    ASSERT_EQ(session->lastOnStaff(), 2);
    session->answerItem(1, true);
    press(62); // question 2
    EXPECT_EQ(markOf(2), RightSprite);
    session->answerItem(2, false); // too late: MIDI has judged it
    releaseOn(62);
    EXPECT_EQ(current().rightTotal, 2);
    EXPECT_EQ(current().wrongTotal, 0);
    EXPECT_EQ(session->askedQuestion(), -99);
}

TEST_F(Answers, AReleaseLostToAFullRingDoesNotKeepTheKeyHeld)
{
    start(0);
    ASSERT_EQ(session->askedQuestion(), 1);
    const int right = pitchesOf(1).front();
    // A wrong key, then more than the ring holds, then the key's release:
    // the release is lost.
    ASSERT_TRUE(keyboard.send(0, {0x90, static_cast<std::uint8_t>(right + 1), 100}));
    for (int i = 0; i < midiInput().Capacity() + 50; ++i)
        ASSERT_TRUE(keyboard.send(0, {0xB0, 7, static_cast<std::uint8_t>(i % 128)}));
    ASSERT_TRUE(keyboard.send(0, {0x80, static_cast<std::uint8_t>(right + 1), 0}));
    keyboard.flush(0);
    targets.drain();
    while (midiInput().pendingEvents() > 0) // what the ring kept
        targets.drain();

    EXPECT_EQ(session->keysHeld().count(), 0u);
    EXPECT_EQ(markOf(1), WrongSprite);
    EXPECT_EQ(current().wrongTotal, 1);
    // The pointer went on as after a release, and the keyboard answers again.
    ticks(8);
    ASSERT_EQ(session->askedQuestion(), 2);
    press(pitchesOf(2).front());
    EXPECT_EQ(markOf(2), RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
}

TEST_F(Answers, AVoiceLeftEmptyDoesNotAnswerWithAnEarlierRunsPitch)
{
    // A bass run fills voice 2 of every slot; a treble run after it leaves
    // voice 2 empty, and the pitch voice 2 held must not answer now.
    start(1, 1);
    const notation::PitchSet bass = item(2, 2).pitchSet;
    session->abandonRun(); // Reset
    start(1, 0);
    ticks(8);
    ASSERT_EQ(session->lastOnStaff(), 2);
    session->answerItem(1, true);
    ASSERT_EQ(session->askedQuestion(), 2);
    int stale = -1;
    for (int p = 32; p <= 95 && stale < 0; ++p)
        if (notation::containsPitch(bass, p) && !notation::containsPitch(item(1, 2).pitchSet, p))
            stale = p;
    ASSERT_GE(stale, 0);
    EXPECT_FALSE(session->hasPitchOnScreen(2, static_cast<std::uint32_t>(stale)));
    press(stale);
    EXPECT_EQ(markOf(2), WrongSprite);
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(current().wrongTotal, 1);
}

} // namespace
} // namespace engine
