// A whole run played the way pianists play, behind a running JACK server:
// each question's key goes down before the last one comes up, and midway a
// second program playing into the program's own port dies with a key down.
// Skipped when no server runs.

#include "JackMidiSender.h"
#include "JackTest.h"
#include "ShippedSprites.h"
#include "TempFolder.h"
#include "engine/uSheetMusic.h"
#include "gfx/Image32.h"
#include "platform/midi/RtMidiService.h"
#include "platform/qt/QtNotifyTarget.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

namespace engine {
namespace {

using namespace std::chrono_literals;
using tessaly::integration::JackMidiSender;

class JackLegato : public tessaly::integration::JackTest {
protected:
    void SetUp() override
    {
        JackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder = std::filesystem::temp_directory_path() /
                 ("tessaly-JackLegato-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
};

TEST_F(JackLegato, EveryQuestionIsAnsweredThoughTheKeysOverlapAndASenderDiesWithAKeyDown)
{
    JackMidiSender keyboard("tessaly-legato");
    platform::midi::RtMidiService service;
    platform::qt::QtNotifyTargets targets;
    platform::testing::FakeClock clock;
    gfx::TImage32 image;
    notation::TMusicalStaff staff{image, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingTextLabel progress;
    platform::testing::RecordingTextLabel wait;
    platform::testing::RecordingMessageBoxes messages;
    TSheetMusic session(staff, progress, wait, messages, service, targets, folder);
    session.midi().choose(MidiChoice::named(keyboard.portName()));
    ASSERT_TRUE(runUntil([&] {
        session.midi().poll();
        return session.midi().status() == MidiStatus::Connected;
    }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    auto ghost = std::make_unique<JackMidiSender>("tessaly-ghost");
    ASSERT_GE(ghost->connectTo("^Tessaly Notes:in$"), 1);
    ASSERT_TRUE(ghost->waitUntilConnected(10s));

    session.prepareRun(engine::RunSettings{
        .kind = engine::ExerciseKind::NotesInC, .key = 0, .clef = engine::ClefSetting::Treble});
    session.start(clock.now());
    const int n = static_cast<int>(session.questionCount());
    constexpr int GhostAfter = 10;        // the dead sender plays after this question
    constexpr std::uint8_t GhostKey = 61; // C sharp: no question in C major asks it

    const auto pitchOf = [&](int q) {
        return static_cast<std::uint8_t>(session.slot(1, q).note()->getPitch());
    };
    int down = -1;            // the key still down from the last question played
    int struckFor = 0;        // the question the last key was struck for
    bool struckSince = false; // struck for the asked question since it was asked
    int askedBefore = 0;
    bool ghostDied = false;
    int ghostsQuestion = 0; // the question the dead sender's key may answer
    // A key for question q, as a pianist plays: this key down first, then
    // the last one up (the same key comes up first, of course).
    const auto strike = [&](int q) {
        const std::uint8_t pitch = pitchOf(q);
        if (down == pitch)
            keyboard.send(std::vector<std::uint8_t>{0x80, pitch, 64});
        keyboard.send(std::vector<std::uint8_t>{0x90, pitch, 80});
        runUntil([&] { return session.verdictOf(q) != Verdict::None; });
        if (down >= 0 && down != pitch)
            keyboard.send(std::vector<std::uint8_t>{0x80, static_cast<std::uint8_t>(down), 64});
        down = pitch;
        struckFor = q;
        struckSince = session.askedQuestion() == q;
    };
    for (int tick = 0; tick < 20'000 && !session.finished(); ++tick) {
        clock.advanceMs(session.tickInterval());
        ASSERT_TRUE(session.tick(clock.now()));
        const int a = session.askedQuestion();
        if (a != askedBefore) {
            askedBefore = a;
            struckSince = false;
        }
        if (session.finished() || !session.takesAnswers() || a < 1)
            continue;
        if (session.verdictOf(a) == Verdict::None) {
            if (!struckSince)
                strike(a); // the asked question's key, struck again if it came early
        } else if (struckFor <= a && a < session.lastOnStaff()) {
            strike(a + 1); // legato into the next question, this one's key still down
        }
        if (!ghostDied && struckFor > GhostAfter) {
            // A program playing into the program's own port dies with a key
            // down: its release never comes.
            ghost->send(std::vector<std::uint8_t>{0x90, GhostKey, 100});
            ASSERT_TRUE(runUntil([&] { return session.keysHeld().test(GhostKey); }));
            ghost.reset();
            ghostDied = true;
            ghostsQuestion = struckFor + 1;
        }
    }
    ASSERT_TRUE(session.finished());

    // The dead sender's key may have answered one question (wrong); every
    // other question was played right, and answered right.
    int wrong = 0;
    for (int q = 1; q <= n; ++q) {
        if (session.verdictOf(q) == Verdict::Right)
            continue;
        ++wrong;
        EXPECT_EQ(q, ghostsQuestion) << "question " << q << " was lost";
    }
    EXPECT_LE(wrong, 1);
    const scores::ScoreRecord& stored = session.scores().storedScores()[1][0][1];
    EXPECT_EQ(stored.rightTotal + stored.wrongTotal, n);
    EXPECT_GE(stored.rightTotal, n - 1);
}

} // namespace
} // namespace engine
