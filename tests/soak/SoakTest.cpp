/*
 * Checks the soak driver runSoak against the shipped sprites and a score folder in a temporary
 * directory. The first test runs three runs of every exercise kind and checks both that they end
 * clean and that they took every way of answering. The parameterized tests then inject one fault
 * each, through the afterRun or afterEvent hooks in SoakOptions. They expect the soak to stop with
 * a failure text that names the seed, the run that replays it and what went wrong.
 */
#include "Soak.h"

#include "ShippedSprites.h"
#include "TempFolder.h"
#include "engine/PracticeRun.h"
#include "engine/testing/RunProbe.h"
#include "gfx/Image32.h"
#include "scores/ScoreStore.h"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace soak {
namespace {

// TESSALY_SOAK_SEED replays a seed another run printed.
std::uint64_t seedFromEnvironment(std::uint64_t fallback)
{
    // The variable lets a run replay a seed another run printed; unset or empty keeps the
    // fallback, and text strtoull cannot parse as a base-10 number yields 0.
    const char* text = std::getenv("TESSALY_SOAK_SEED");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// TempFolder supplies `folder`, so the score file each soak writes lands in a fresh directory.
class Soak : public testsupport::TempFolder {
protected:
    // Every soak here reads and writes its scores in this test's own folder.
    SoakOptions options(int runsPerKind, std::uint64_t seed)
    {
        SoakOptions o;
        o.runsPerKind = runsPerKind;
        o.seed = seed;
        o.scoreFolder = folder;
        return o;
    }
};

TEST_F(Soak, EveryKindRunsToItsEndIdleAgainWithEveryQuestionScored)
{
    // The fixed fallback seed keeps the run reproducible unless a seed is given in the
    // environment.
    const SoakOptions o = options(3, seedFromEnvironment(20261210));
    const SoakFigures f = runSoak(o, testsupport::shippedSprites());
    SCOPED_TRACE(describe(f, o));
    // ASSERT rather than EXPECT, since the counts below mean nothing once a run failed; the scoped
    // trace prints the figures and options on any failure.
    ASSERT_TRUE(f.ok()) << f.failure;
    // Three runs for each of the ExerciseKinds kinds.
    EXPECT_EQ(f.runs, 3 * ExerciseKinds);
    // The runs went through every way of answering, or the checks proved
    // less than they seem to.
    EXPECT_GT(f.mouseAnswers, 0);
    // Each count must be above zero, or that path through the engine went untested under this
    // seed.
    EXPECT_GT(f.midiAnswers, 0);
    EXPECT_GT(f.unanswered, 0);
    EXPECT_GT(f.scoredRight, 0);
    EXPECT_GT(f.scoredWrong, 0);
    EXPECT_GT(f.pauses, 0);
    EXPECT_GT(f.strayKeys, 0);
    EXPECT_GT(f.mixedAnswers, 0);
    EXPECT_GT(f.clicksIgnored, 0);
    EXPECT_GT(f.heldThroughExit, 0);
    EXPECT_GT(f.strayReleases, 0);
    EXPECT_GT(f.repeatedNoteOns, 0);
    EXPECT_GT(f.allNotesOff, 0);
    EXPECT_GT(f.resets, 0);
    EXPECT_GT(f.bestTimes, 0);
    EXPECT_GT(f.bestTimesRefused, 0);
    // Each question is asked over several ticks, and ticks are only part of the events, so both
    // orders must hold.
    EXPECT_GT(f.ticks, f.questions);
    EXPECT_GT(f.events, f.ticks);
}

// A fault brought in after the first run must stop the soak there, named,
// with the seed and the run that replays it.
struct Fault {
    // Test name suffix and what PrintTo shows.
    const char* name;
    // Injects the fault into the session, score store, staff image or score folder once the first
    // run has ended.
    std::function<void(engine::PracticeRun&, scores::ScoreStore&, gfx::Image32&,
                       const std::filesystem::path&)>
        make;
    // Text the failure message must contain.
    const char* reported;
};

// Lets gtest print a parameter by its name instead of the struct's raw bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class SoakCatches : public Soak, public ::testing::WithParamInterface<Fault> {};

TEST_P(SoakCatches, AFaultAfterTheFirstRun)
{
    // Seed 77 with one run per kind; the `made` flag makes the fault once, after run 1, and never
    // again.
    SoakOptions o = options(1, 77);
    bool made = false;
    o.afterRun = [&](engine::PracticeRun& session, scores::ScoreStore& scores,
                     gfx::Image32& image) {
        if (!made)
            GetParam().make(session, scores, image, folder);
        made = true;
    };
    const SoakFigures f = runSoak(o, testsupport::shippedSprites());
    // The expectations require the fault to be reported against run 1, which is therefore not
    // counted as a finished run.
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.runs, 0);
    // The failure must name the seed and run that replay it.
    EXPECT_NE(f.failure.find("seed 77, run 1 ("), std::string::npos) << f.failure;
    EXPECT_NE(f.failure.find(GetParam().reported), std::string::npos) << f.failure;
}

// Each fault breaks one thing the soak checks after a run: the staff image's layers, the asked
// index, an item left on screen, the score tables, or the score file on disk.
INSTANTIATE_TEST_SUITE_P(
    Faults, SoakCatches,
    ::testing::Values(Fault{"LeftALayer",
                            [](engine::PracticeRun&, scores::ScoreStore&, gfx::Image32& image,
                               const std::filesystem::path&) { image.addLayer(); },
                            "the staff's layer count is"},
                      Fault{"StartedAgainAfterTheRun",
                            [](engine::PracticeRun& s, scores::ScoreStore&, gfx::Image32&,
                               const std::filesystem::path&) { s.enterFirstQuestion(); },
                            "asked is 1"},
                      Fault{"KeptTheAskedIndex",
                            [](engine::PracticeRun& s, scores::ScoreStore&, gfx::Image32&,
                               const std::filesystem::path&) { engine::RunProbe::asked(s) = 7; },
                            "asked is 7"},
                      Fault{"LeftAnItemOnScreen",
                            [](engine::PracticeRun& s, scores::ScoreStore&, gfx::Image32&,
                               const std::filesystem::path&) {
                                // Marks voice 2 of slot 9 as still showing an item after the run
                                // ended.
                                engine::RunProbe::slot(s, 2, 9).onScreen = true;
                            },
                            "voice 2 of slot 9 still holds an item"},
                      Fault{"CountedAnAnswerTwice",
                            [](engine::PracticeRun&, scores::ScoreStore& scores, gfx::Image32&,
                               const std::filesystem::path&) {
                                // Adds answers to the current table outside any question, then
                                // folds them into the high scores.
                                scores.updateCurrentScore(2, 11, 3, 1, 4, true);
                                scores.updateHighScore();
                            },
                            "answers added to"},
                      Fault{"LostTheScoreFile",
                            [](engine::PracticeRun&, scores::ScoreStore&, gfx::Image32&,
                               const std::filesystem::path& folder) {
                                // Overwrites the score file with as many zero bytes as its real
                                // size, so what the store reads back no longer matches what it
                                // holds.
                                std::ofstream(folder / scores::ScoreFileName,
                                              std::ios::binary | std::ios::trunc)
                                    .write(std::string(scores::ScoreFileSize, '\0').data(),
                                           static_cast<std::streamsize>(scores::ScoreFileSize));
                            },
                            "keyscore.dat read back differs"}),
    [](const ::testing::TestParamInfo<Fault>& row) { return std::string(row.param.name); });

// A fault brought in during a run must stop the soak at that event.
struct EventFault {
    // Test name suffix and what PrintTo shows.
    const char* name;
    // Brings the fault in once it returns true.
    std::function<bool(SoakEvent, engine::PracticeRun&, scores::ScoreStore&)> make;
    // The soak must stop in this run, and no run before it may fail.
    int run; // the run it stops
    // Text the failure message must contain.
    const char* reported;
};

void PrintTo(const EventFault& f, std::ostream* os) { *os << f.name; }

class SoakCatchesAtOnce : public Soak, public ::testing::WithParamInterface<EventFault> {};

TEST_P(SoakCatchesAtOnce, AFaultDuringARun)
{
    // make is called after every event until it first returns true, and from then on not at all.
    SoakOptions o = options(1, 77);
    bool made = false;
    o.afterEvent = [&](SoakEvent e, engine::PracticeRun& session, scores::ScoreStore& scores,
                       gfx::Image32&) {
        if (!made)
            made = GetParam().make(e, session, scores);
    };
    const SoakFigures f = runSoak(o, testsupport::shippedSprites());
    // Fails with a clear message if the trigger never fired, rather than reporting that the soak
    // failed to catch a fault.
    ASSERT_TRUE(made);
    ASSERT_FALSE(f.ok());
    // Only the runs before the faulty one count as finished.
    EXPECT_EQ(f.runs, GetParam().run - 1);
    EXPECT_NE(f.failure.find("seed 77, run " + std::to_string(GetParam().run) + " ("),
              std::string::npos)
        << f.failure;
    EXPECT_NE(f.failure.find(GetParam().reported), std::string::npos) << f.failure;
    // The failure must also list the events that led up to it.
    EXPECT_NE(f.failure.find("the last events"), std::string::npos) << f.failure;
}

// A question being asked, well into the first run.
bool askedLater(SoakEvent e, const engine::PracticeRun& s)
{
    // Waits for a tick while the run is going and at least five questions in, so the fault lands
    // mid-run.
    return e == SoakEvent::Tick && s.running() && s.askedQuestion() >= 5;
}

void countAnswer(const engine::PracticeRun& s, scores::ScoreStore& scores)
{
    // Counts an answer against the run's current mode, key and clef, though no question gave one.
    scores.updateCurrentScore(s.modeIndex(), s.runKey(), s.clefIndex(), 1, 0, true);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SoakCatchesAtOnce,
    ::testing::Values(
        EventFault{"CountedAnAnswerNoQuestionGave",
                   [](SoakEvent e, engine::PracticeRun& s, scores::ScoreStore& scores) {
                       if (!askedLater(e, s))
                           return false;
                       countAnswer(s, scores);
                       return true;
                   },
                   1, "answers"},
        EventFault{"AskedAQuestionNotOnTheStaff",
                   [](SoakEvent e, engine::PracticeRun& s, scores::ScoreStore&) {
                       if (!askedLater(e, s))
                           return false;
                       // Moves the asked question one past the last one on the staff.
                       engine::RunProbe::asked(s) = s.lastOnStaff() + 1;
                       return true;
                   },
                   1, "on the staff"},
        EventFault{"HidThePointer",
                   [](SoakEvent e, engine::PracticeRun& s, scores::ScoreStore&) {
                       if (!askedLater(e, s))
                           return false;
                       // Hides the pointer mark of the question being asked.
                       engine::RunProbe::pointerMark(s, s.askedQuestion()).layer->setVisible(false);
                       return true;
                   },
                   1, "but its pointer is not drawn"},
        EventFault{"KeptAKeyThatCameUp",
                   [](SoakEvent e, engine::PracticeRun& s, scores::ScoreStore&) {
                       if (!askedLater(e, s))
                           return false;
                       // Presses key 100 from the MIDI source now without a release, so the key
                       // stays recorded as held.
                       engine::RunProbe::keys(s).press(100, practice::KeySource::Midi, s.nowMs());
                       return true;
                   },
                   1, "as held"},
        EventFault{"WroteABestTimeMidRun",
                   [](SoakEvent e, engine::PracticeRun& s, scores::ScoreStore& scores) {
                       if (!askedLater(e, s))
                           return false;
                       // Writes a best time while the run is still going.
                       scores.setCurrentBestTime(s.modeIndex(), s.runKey(), s.clefIndex(), 1);
                       return true;
                   },
                   1, "the best time went from"},
        EventFault{"KeptAnswersAfterReset",
                   [](SoakEvent e, engine::PracticeRun& s, scores::ScoreStore& scores) {
                       // Waits for the first Reset event; with seed 77 and one run per kind, the
                       // test expects it in run 7.
                       if (e != SoakEvent::Reset)
                           return false;
                       countAnswer(s, scores);
                       return true;
                   },
                   7, "after Reset the current table still holds answers"}),
    [](const ::testing::TestParamInfo<EventFault>& row) { return std::string(row.param.name); });

} // namespace
} // namespace soak
