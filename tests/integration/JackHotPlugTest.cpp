// Keyboards that come and go behind a running JACK server, as the main
// window's poll sees them: JACK clients the test starts and stops stand in
// for keyboards plugged in and pulled out while a run goes on, and one plays
// into the program's own port. Skipped when no server runs.

#include "JackMidiSender.h"
#include "JackTest.h"
#include "ShippedSprites.h"
#include "app/MidiFeed.h"
#include "app/MidiPorts.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "gfx/Image32.h"
#include "platform/midi/RtMidiService.h"
#include "platform/qt/QtNotifyTarget.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace engine {
namespace {

using namespace std::chrono_literals;
using app::MidiChoice;
using app::MidiStatus;
using tessaly::integration::JackMidiSender;

class JackHotPlug : public tessaly::integration::JackTest {
protected:
    void SetUp() override
    {
        JackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder = std::filesystem::temp_directory_path() /
                 ("tessaly-JackHotPlug-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        scores.emplace(folder);
        session.emplace(staff, messages);
        session->addListener(*scores);
        midiPorts.emplace(service, targets);
        feed.emplace(*midiPorts, *session);
    }
    void TearDown() override
    {
        feed.reset();
        midiPorts.reset();
        session.reset();
        scores.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    bool listed(const std::string& port) const
    {
        const auto& ports = midiPorts->ports();
        return std::find(ports.begin(), ports.end(), port) != ports.end();
    }

    // Polls as the window's timer does, until `done` or ten seconds.
    template <class Done> bool pollUntil(Done done)
    {
        return runUntil([&] {
            midiPorts->poll();
            return done();
        });
    }

    // A notes run in C major, started, with its first question asked.
    void startRun()
    {
        session->prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::NotesInC,
                                                  .key = 0,
                                                  .clef = practice::ClefSetting::Treble});
        session->start(clock.now());
        for (int t = 0; t < 400 && !session->takesAnswers(); ++t) {
            clock.advanceMs(session->tickInterval());
            session->tick(clock.now());
        }
        ASSERT_TRUE(session->takesAnswers());
    }

    // Ticks until a question waits for an answer, once the last answer's
    // verdict has gone.
    void nextQuestion()
    {
        for (int t = 0; t < 400 && (!session->takesAnswers() || session->askedQuestion() < 0);
             ++t) {
            clock.advanceMs(session->tickInterval());
            session->tick(clock.now());
        }
        ASSERT_TRUE(session->takesAnswers() && session->askedQuestion() >= 0);
    }

    // The port the history is given with each MIDI answer, the last first.
    void recordScoredPorts() { session->addListener(portsHeard); }

    int answers() const
    {
        const scores::ScoreRecord& r = scores->store().currentScores()[1][0][1];
        return r.rightTotal + r.wrongTotal;
    }

    // Plays the asked question's key on `keyboard` and waits for its verdict.
    bool playsTheAskedNote(JackMidiSender& keyboard)
    {
        const VoiceSlot& item = session->slot(1, session->askedQuestion());
        const auto pitch = static_cast<std::uint8_t>(item.note()->getPitch());
        const int before = answers();
        keyboard.send(std::vector<std::uint8_t>{0x90, pitch, 90});
        const bool judged = runUntil([&] { return answers() == before + 1; });
        keyboard.send(std::vector<std::uint8_t>{0x80, pitch, 0});
        runUntil([&] { return session->keysHeld().none(); });
        return judged;
    }

    std::filesystem::path folder;
    platform::midi::RtMidiService service;
    platform::qt::QtNotifyTargets targets;
    platform::testing::FakeClock clock;
    gfx::Image32 image;
    notation::Staff staff{image, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingMessageBoxes messages;
    std::vector<std::string> scoredPorts;
    practice::VerdictListener portsHeard{[this](const practice::ScoredQuestion& q) {
        if (q.answered)
            scoredPorts.insert(scoredPorts.begin(), q.port);
    }};
    std::optional<app::ScoreKeeper> scores;
    std::optional<PracticeRun> session;
    std::optional<app::MidiPorts> midiPorts;
    std::optional<app::MidiFeed> feed;
};

TEST_F(JackHotPlug, TheRememberedKeyboardIsFollowedThroughUnplugAndReplugWhileARunGoesOn)
{
    const std::string name = "tessaly-hotplug:out";
    midiPorts->choose(MidiChoice::named(name));
    EXPECT_EQ(midiPorts->status(), MidiStatus::Disconnected) << "not there yet";
    ASSERT_NO_FATAL_FAILURE(startRun());

    // Plugged in after start: listed and opened without a click.
    auto keyboard = std::make_unique<JackMidiSender>("tessaly-hotplug");
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    EXPECT_TRUE(listed(name));
    EXPECT_EQ(midiPorts->deviceInput().ProductName(), name);
    ASSERT_TRUE(keyboard->waitUntilConnected(10s));
    EXPECT_TRUE(playsTheAskedNote(*keyboard));

    // Pulled out: marked disconnected, and the run goes on.
    keyboard.reset();
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Disconnected; }));
    EXPECT_EQ(midiPorts->statusPort(), name);
    EXPECT_FALSE(listed(name));
    for (int t = 0; t < 20; ++t) {
        clock.advanceMs(session->tickInterval());
        ASSERT_TRUE(session->tick(clock.now()));
    }
    EXPECT_TRUE(session->running());
    EXPECT_TRUE(messages.messages().empty()) << "no dialog for a device change";

    // Plugged in again: reconnected, and its notes are judged again.
    keyboard = std::make_unique<JackMidiSender>("tessaly-hotplug");
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    ASSERT_TRUE(keyboard->waitUntilConnected(10s));
    ASSERT_TRUE(runUntil([&] { return session->takesAnswers(); }) || session->takesAnswers());
    EXPECT_TRUE(playsTheAskedNote(*keyboard));
}

// A keyboard pulled out and plugged back within one poll (players' gaps of
// 45 to 560 ms lost it for good): the list looks the same, but JACK dropped
// the connection and the port came back with none. The next poll, or the
// same entry chosen again, connects it again, so "Connected" after either
// always comes with a connection, and the notes are judged.
TEST_F(JackHotPlug, AKeyboardReplugBetweenTwoPollsIsConnectedAgain)
{
    JackMidiSender keyboard("tessaly-replug");
    const std::string name = keyboard.portName();
    midiPorts->choose(MidiChoice::named(name));
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    ASSERT_NO_FATAL_FAILURE(startRun());

    struct Case {
        const char* noticedBy;
        std::chrono::milliseconds gap;
        bool chooseAgain;
    };
    for (const Case c : {Case{"the next poll", 100ms, false}, Case{"the next poll", 45ms, false},
                         Case{"the same entry chosen again", 100ms, true}}) {
        SCOPED_TRACE(::testing::Message() << c.noticedBy << ", " << c.gap.count() << " ms");
        keyboard.replug(c.gap);
        ASSERT_FALSE(keyboard.connected()) << "JACK keeps no connection of a port that went";
        if (c.chooseAgain)
            midiPorts->choose(MidiChoice::named(name));
        else
            midiPorts->poll();
        EXPECT_TRUE(listed(name));
        EXPECT_EQ(midiPorts->status(), MidiStatus::Connected);
        EXPECT_TRUE(keyboard.waitUntilConnected(2s)) << "shown connected, yet not connected";
        ASSERT_NO_FATAL_FAILURE(nextQuestion());
        EXPECT_TRUE(playsTheAskedNote(keyboard));
    }
    EXPECT_TRUE(messages.messages().empty());
}

// Pulled out and plugged back within half a second (players' gaps of 45 to
// 560 ms): JACK tells the program of both at once, so with no poll at all
// the row says the keyboard is gone while it is, "Connected" comes back
// only with the connection, and the notes played afterwards are judged.
TEST_F(JackHotPlug, AQuickReplugIsFollowedAtOnceWithoutWaitingForThePoll)
{
    JackMidiSender keyboard("tessaly-quick");
    const std::string name = keyboard.portName();
    midiPorts->choose(MidiChoice::named(name));
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    ASSERT_NO_FATAL_FAILURE(startRun());
    const app::MidiPorts& ports = *midiPorts;

    // From here on nothing polls: only JACK's notices move the row.
    for (const std::chrono::milliseconds gap : {50ms, 300ms}) {
        SCOPED_TRACE(::testing::Message() << gap.count() << " ms out");
        keyboard.unplug();
        const auto pulled = std::chrono::steady_clock::now();
        ASSERT_TRUE(runUntil([&] { return ports.status() == MidiStatus::Disconnected; }));
        EXPECT_EQ(ports.statusPort(), name);
        bool shownConnected = false;
        runUntil([&] {
            shownConnected = shownConnected || ports.status() == MidiStatus::Connected;
            return std::chrono::steady_clock::now() - pulled >= gap;
        });
        EXPECT_FALSE(shownConnected) << "\"Connected\" to a port that is not there";

        keyboard.plug();
        ASSERT_TRUE(runUntil([&] { return ports.status() == MidiStatus::Connected; }))
            << "status " << static_cast<int>(ports.status()) << " " << ports.errorText()
            << (listed(name) ? ", listed" : ", not listed");
        EXPECT_EQ(ports.statusPort(), name);
        EXPECT_TRUE(keyboard.waitUntilConnected(2s)) << "shown connected, yet not connected";
        ASSERT_NO_FATAL_FAILURE(nextQuestion());
        EXPECT_TRUE(playsTheAskedNote(keyboard));
        EXPECT_EQ(ports.status(), MidiStatus::Connected);
    }
    EXPECT_TRUE(messages.messages().empty());
}

// A program playing into the keyboard's port as well: JACK does not say
// which of the two played a note, so neither is named, and the program's
// connection is left alone (the keyboard is not opened again for it).
TEST_F(JackHotPlug, AProgramOnTheKeyboardsPortIsNotTakenForTheKeyboard)
{
    JackMidiSender keyboard("tessaly-piano");
    midiPorts->choose(MidiChoice::named(keyboard.portName()));
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    recordScoredPorts();
    ASSERT_NO_FATAL_FAILURE(startRun());
    EXPECT_TRUE(playsTheAskedNote(keyboard));
    EXPECT_EQ(midiPorts->lastPort(), "tessaly-piano:out");

    JackMidiSender other("tessaly-other");
    ASSERT_EQ(other.connectTo("^Tessaly Notes keyboard:in$"), 1);
    ASSERT_TRUE(other.waitUntilConnected(10s));
    for (JackMidiSender* player : {&other, &keyboard}) {
        SCOPED_TRACE(player->portName());
        ASSERT_NO_FATAL_FAILURE(nextQuestion());
        EXPECT_TRUE(playsTheAskedNote(*player));
        EXPECT_EQ(midiPorts->lastPort(), "Tessaly Notes keyboard");
        EXPECT_EQ(midiPorts->monitor().back().port, "Tessaly Notes keyboard");
    }
    EXPECT_EQ(scoredPorts,
              (std::vector<std::string>{"Tessaly Notes keyboard", "Tessaly Notes keyboard",
                                        "tessaly-piano:out"}));
    EXPECT_EQ(other.connections(), std::vector<std::string>{"Tessaly Notes keyboard:in"});
}

// In a patchbay (jack_lsp) the program shows two clients with one port
// each, named for what they are: its own port, and the one connected to
// the keyboard the player chose. Two clients of one name would read
// "Tessaly Notes-01" and "Tessaly Notes".
TEST_F(JackHotPlug, ThePatchbayShowsTheProgramsPortsByClearNames)
{
    JackMidiSender keyboard("tessaly-names");
    midiPorts->choose(MidiChoice::named(keyboard.portName()));
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    EXPECT_EQ(keyboard.connections(), std::vector<std::string>{"Tessaly Notes keyboard:in"});
    EXPECT_EQ(keyboard.inputPorts("^Tessaly Notes"),
              (std::vector<std::string>{"Tessaly Notes keyboard:in", "Tessaly Notes:in"}));
    EXPECT_EQ(midiPorts->statusPort(), "tessaly-names:out");
    // Inputs both: never in the MIDI row, so no remembered choice names them.
    for (const std::string& port : midiPorts->ports())
        EXPECT_FALSE(port.starts_with("Tessaly Notes")) << port;
}

TEST_F(JackHotPlug, WithNothingChosenTheFirstKeyboardToAppearIsOpened)
{
    // Whatever the server already offers (another test's leftovers, a
    // sequencer) counts as a keyboard too; only a new one is watched here.
    if (midiPorts->status() == MidiStatus::Connected)
        GTEST_SKIP() << "the server already offers a MIDI output: " << midiPorts->statusPort();
    EXPECT_EQ(midiPorts->status(), MidiStatus::NoPorts);
    JackMidiSender keyboard("tessaly-first");
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    EXPECT_EQ(midiPorts->statusPort(), "tessaly-first:out");
}

// With nothing chosen, a program that plays into the program's own port (a
// keyboard on the screen, a sequencer) is heard there and is not opened as
// the keyboard as well: each of its notes comes once, and when it quits
// the row does not wait for it to come back.
TEST_F(JackHotPlug, WithNothingChosenAProgramOnTheOwnPortIsNotTakenForTheKeyboardToo)
{
    if (midiPorts->status() == MidiStatus::Connected)
        GTEST_SKIP() << "the server already offers a MIDI output: " << midiPorts->statusPort();
    auto player = std::make_unique<JackMidiSender>("tessaly-screen-keys");
    // Its port appears before it connects: in that moment it is taken for a
    // keyboard, and given up again once it plays into the program's own.
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    EXPECT_EQ(midiPorts->statusPort(), player->portName());
    ASSERT_GE(player->connectTo("^Tessaly Notes:in$"), 1);
    ASSERT_TRUE(player->waitUntilConnected(10s));
    ASSERT_TRUE(pollUntil([&] {
        return listed(player->portName()) && midiPorts->status() == MidiStatus::NoPorts;
    })) << "status "
        << static_cast<int>(midiPorts->status()) << " " << midiPorts->statusPort();
    ASSERT_NO_FATAL_FAILURE(startRun());
    const std::uint64_t before = midiPorts->messageCount();
    EXPECT_TRUE(playsTheAskedNote(*player));
    runUntil([&] { return midiPorts->messageCount() >= before + 2; });
    EXPECT_EQ(midiPorts->messageCount(), before + 2) << "each note once, its on and its off";

    player.reset();
    ASSERT_TRUE(pollUntil([&] { return !listed("tessaly-screen-keys:out"); }));
    EXPECT_EQ(midiPorts->status(), MidiStatus::NoPorts);
}

// A program playing into the program's own port is judged, and named in
// the monitor and the history by its port, the way a keyboard is, while it
// is the only one connected; with two, either may have played, and the own
// port's name is all that can be said.
TEST_F(JackHotPlug, AProgramPlayingIntoTheProgramsOwnPortIsJudgedAndNamed)
{
    const auto own = midiPorts->virtualPorts();
    ASSERT_NE(std::find(own.begin(), own.end(), "JACK"), own.end())
        << "the program's own port is not open on JACK";
    midiPorts->choose(MidiChoice::none());
    recordScoredPorts();
    ASSERT_NO_FATAL_FAILURE(startRun());
    JackMidiSender player("tessaly-player");
    ASSERT_GE(player.connectTo("^Tessaly Notes:in$"), 1);
    ASSERT_TRUE(player.waitUntilConnected(10s));
    EXPECT_TRUE(playsTheAskedNote(player));
    ASSERT_FALSE(midiPorts->monitor().empty());
    EXPECT_EQ(midiPorts->monitor().front().port, "tessaly-player:out");
    EXPECT_EQ(midiPorts->monitor().front().kind, app::MidiMessageKind::NoteOn);

    JackMidiSender second("tessaly-second");
    ASSERT_GE(second.connectTo("^Tessaly Notes:in$"), 1);
    ASSERT_TRUE(second.waitUntilConnected(10s));
    ASSERT_NO_FATAL_FAILURE(nextQuestion());
    EXPECT_TRUE(playsTheAskedNote(second));
    EXPECT_EQ(midiPorts->monitor().back().port, "Tessaly Notes (JACK)");
    EXPECT_EQ(scoredPorts,
              (std::vector<std::string>{"Tessaly Notes (JACK)", "tessaly-player:out"}));
}

// A sequencer playing into the program's own port goes on being heard
// whatever happens to the keyboard: pulled out and back, another one
// chosen, none.
TEST_F(JackHotPlug, AProgramOnTheProgramsOwnPortStaysConnectedWhileTheKeyboardChanges)
{
    JackMidiSender keyboard("tessaly-keys");
    JackMidiSender another("tessaly-keys-two");
    JackMidiSender sequencer("tessaly-sequencer");
    ASSERT_GE(sequencer.connectTo("^Tessaly Notes:in$"), 1);
    ASSERT_TRUE(sequencer.waitUntilConnected(10s));
    midiPorts->choose(MidiChoice::named(keyboard.portName()));
    ASSERT_TRUE(pollUntil([&] { return midiPorts->status() == MidiStatus::Connected; }));
    ASSERT_TRUE(keyboard.waitUntilConnected(10s));
    ASSERT_NO_FATAL_FAILURE(startRun());

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the keyboard pulled out and back",
         [&] {
             keyboard.replug(50ms);
             midiPorts->poll();
             ASSERT_TRUE(keyboard.waitUntilConnected(10s));
         }},
        {"another keyboard chosen",
         [&] {
             midiPorts->choose(MidiChoice::named(another.portName()));
             ASSERT_TRUE(another.waitUntilConnected(10s));
         }},
        {"none chosen", [&] { midiPorts->choose(MidiChoice::none()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.act());
        EXPECT_EQ(sequencer.connections(), std::vector<std::string>{"Tessaly Notes:in"});
        ASSERT_NO_FATAL_FAILURE(nextQuestion());
        EXPECT_TRUE(playsTheAskedNote(sequencer));
        EXPECT_EQ(midiPorts->lastPort(), "tessaly-sequencer:out");
    }
}

} // namespace
} // namespace engine
