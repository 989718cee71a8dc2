// A whole run answered on a keyboard behind a running JACK server: the
// session of the main window with the RtMidi service, the Qt event loop
// delivering the notifications, and a JACK client playing every question's
// key. Skipped when no server runs.

#include "JackMidiSender.h"
#include "JackTest.h"
#include "ShippedSprites.h"
#include "TempFolder.h"
#include "app/MidiFeed.h"
#include "app/MidiPorts.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "gfx/Image32.h"
#include "platform/midi/RtMidiService.h"
#include "platform/qt/QtNotifyTarget.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "scores/ScoreStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

namespace engine {
namespace {

using namespace std::chrono_literals;
using app::MidiChoice;
using app::MidiStatus;
using tessaly::integration::JackMidiSender;

class JackRun : public tessaly::integration::JackTest {
protected:
    void SetUp() override
    {
        JackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder = std::filesystem::temp_directory_path() /
                 ("tessaly-JackRun-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    // Opens the sender's port in the session, as choosing it would.
    static void listenTo(app::MidiPorts& ports, const std::string& portName)
    {
        const auto& names = ports.ports();
        const auto at = std::find(names.begin(), names.end(), portName);
        ASSERT_NE(at, names.end()) << portName << " is not listed";
        midi::MidiInput& in = ports.deviceInput();
        if (in.state() == midi::MidiInputState::Open && in.ProductName() == portName)
            return;
        in.stopInput();
        in.closeDevice();
        in.setDeviceID(static_cast<std::uint16_t>(at - names.begin()));
        in.setProductName(portName);
        in.openDevice();
        ASSERT_EQ(in.state(), midi::MidiInputState::Open) << in.deviceErrorText(in.Error());
        in.startInput();
    }

    std::filesystem::path folder;
};

TEST_F(JackRun, NoteOffsWithAReleaseVelocityFinishTheRunAndKeepItsBestTime)
{
    // The port is there before the session lists the devices.
    JackMidiSender keyboard("tessaly-run");
    platform::midi::RtMidiService service;
    platform::qt::QtNotifyTargets targets;
    platform::testing::FakeClock clock;
    gfx::Image32 image;
    notation::Staff staff{image, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingMessageBoxes messages;
    app::ScoreKeeper scores(folder);
    PracticeRun session(staff, messages);
    session.addListener(scores);
    app::MidiPorts ports(service, targets);
    app::MidiFeed feed(ports, session);
    ASSERT_NO_FATAL_FAILURE(listenTo(ports, keyboard.portName()));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));

    // The main window's run: 100 notes in C major on the treble staff.
    session.prepareRun(practice::RunSettings{
        .kind = practice::ExerciseKind::NotesInC, .key = 0, .clef = practice::ClefSetting::Treble});
    session.start(clock.now());
    const int n = static_cast<int>(session.questionCount());
    ASSERT_EQ(n, 100);
    const auto answers = [&] {
        const scores::ScoreRecord& r = scores.store().currentScores()[1][0][1];
        return r.rightTotal + r.wrongTotal;
    };

    // Ticks as the main window's timer gives them, on the fake clock; each
    // question is played as soon as it is asked: its key down, and up again
    // with a note-off carrying a release velocity, as many keyboards send.
    int played = 0;
    std::int32_t lastAnswerSeconds = -1;
    for (int tick = 0; tick < 5000 && !session.finished(); ++tick) {
        clock.advanceMs(session.tickInterval());
        ASSERT_TRUE(session.tick(clock.now()));
        if (session.finished() || !session.takesAnswers() || session.askedQuestion() != played + 1)
            continue;
        const int q = session.askedQuestion();
        const VoiceSlot& item = session.slot(1, q);
        ASSERT_EQ(item.kind(), practice::ItemKind::Note) << q;
        const auto pitch = static_cast<std::uint8_t>(item.note()->getPitch());
        const int before = answers();
        keyboard.send(std::vector<std::uint8_t>{0x90, pitch, 96});
        ASSERT_TRUE(runUntil([&] { return answers() == before + 1; }))
            << "question " << q << " was not judged";
        ASSERT_EQ(scores.store().currentScores()[1][0][1].rightTotal, q);
        keyboard.send(std::vector<std::uint8_t>{0x80, pitch, 64});
        ASSERT_TRUE(runUntil([&] { return session.keysHeld().none(); }))
            << "the key of question " << q << " did not come up";
        ++played;
        lastAnswerSeconds = session.elapsedSeconds();
        if (q < n) {
            EXPECT_NE(session.askedQuestion(), q) << "the pointer stayed on question " << q;
        }
    }
    ASSERT_TRUE(session.finished());
    ASSERT_EQ(played, n);
    EXPECT_EQ(session.lastAnsweredQuestion(), n);

    const scores::ScoreRecord& stored = scores.store().storedScores()[1][0][1];
    EXPECT_EQ(stored.rightTotal, n);
    EXPECT_EQ(stored.wrongTotal, 0);
    EXPECT_LT(stored.bestTime, scores::NoBestTime);
    EXPECT_EQ(stored.bestTime, lastAnswerSeconds);

    // keyscore.dat holds the run and its time.
    const auto file = testsupport::TempFolder::readBytes(folder / scores::ScoreFileName);
    ASSERT_EQ(file.size(), scores::ScoreFileSize);
    const std::size_t at = scores::recordOffset(1, 0, 1) + 500; // the record's best time
    const auto bestInFile = static_cast<std::int32_t>(
        std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
        std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24);
    EXPECT_EQ(bestInFile, stored.bestTime);
    EXPECT_TRUE(messages.messages().empty());
}

// A whole run played the way pianists play: each question's key goes down
// before the last one comes up, and midway a second program playing into the
// program's own port dies with a key down.
TEST_F(JackRun, EveryQuestionIsAnsweredThoughTheKeysOverlapAndASenderDiesWithAKeyDown)
{
    JackMidiSender keyboard("tessaly-legato");
    platform::midi::RtMidiService service;
    platform::qt::QtNotifyTargets targets;
    platform::testing::FakeClock clock;
    gfx::Image32 image;
    notation::Staff staff{image, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingMessageBoxes messages;
    app::ScoreKeeper scores(folder);
    PracticeRun session(staff, messages);
    session.addListener(scores);
    app::MidiPorts ports(service, targets);
    app::MidiFeed feed(ports, session);
    ports.choose(MidiChoice::named(keyboard.portName()));
    ASSERT_TRUE(runUntil([&] {
        ports.poll();
        return ports.status() == MidiStatus::Connected;
    }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    auto ghost = std::make_unique<JackMidiSender>("tessaly-ghost");
    ASSERT_GE(ghost->connectTo("^Tessaly Notes:in$"), 1);
    ASSERT_TRUE(ghost->waitUntilConnected(10s));

    session.prepareRun(practice::RunSettings{
        .kind = practice::ExerciseKind::NotesInC, .key = 0, .clef = practice::ClefSetting::Treble});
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
        runUntil([&] { return session.verdictOf(q) != practice::Verdict::None; });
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
        if (session.verdictOf(a) == practice::Verdict::None) {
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
        if (session.verdictOf(q) == practice::Verdict::Right)
            continue;
        ++wrong;
        EXPECT_EQ(q, ghostsQuestion) << "question " << q << " was lost";
    }
    EXPECT_LE(wrong, 1);
    const scores::ScoreRecord& stored = scores.store().storedScores()[1][0][1];
    EXPECT_EQ(stored.rightTotal + stored.wrongTotal, n);
    EXPECT_GE(stored.rightTotal, n - 1);
}

} // namespace
} // namespace engine
