#include "SessionFixture.h"

#include "platform/IniFile.h"

#include <fstream>
#include <functional>

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using app::MidiChoice;
using app::MidiPorts;
using app::MidiStatus;
using app::readMidiChoice;
using app::writeMidiChoice;
using platform::midi::LoopbackMidiService;

// Keyboards that come and go behind the Loopback service, as the main
// window's poll sees them.
class Ports : public SessionFixture {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        keyboards.setVirtualPorts(true);
    }
    void make() { openWith(keyboards); }
    MidiPorts& midiPorts() { return *ports; }

    // Plays on `device` and lets the session take what arrived.
    bool play(std::uint32_t device, const Bytes& message)
    {
        if (!keyboards.send(device, message))
            return false;
        keyboards.flush(device);
        targets.drain();
        return true;
    }
    int answers() const
    {
        const scores::ScoreRecord& r = scores().currentScores()[1][0][1];
        return r.rightTotal + r.wrongTotal;
    }
    std::uint8_t askedPitch() const
    {
        return static_cast<std::uint8_t>(item(1, session->askedQuestion()).note()->getPitch());
    }
    void startNotes()
    {
        start(0);
        for (int t = 0; t < 40 && !session->takesAnswers(); ++t)
            session->advance();
        ASSERT_TRUE(session->takesAnswers());
    }

    LoopbackMidiService keyboards;
};

TEST_F(Ports, TheRememberedKeyboardIsFollowedThroughUnplugAndReplugDuringARun)
{
    make();
    midiPorts().choose(MidiChoice::named("Keys"));
    EXPECT_EQ(midiPorts().status(), MidiStatus::Disconnected);
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
    ASSERT_NO_FATAL_FAILURE(startNotes());

    // Plugged in: opened without a click.
    keyboards.setDevices({{"Other"}, {"Keys"}});
    EXPECT_TRUE(midiPorts().poll());
    ASSERT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_EQ(midiInput().DeviceID(), 1);
    const std::uint8_t pitch = askedPitch();
    ASSERT_TRUE(play(1, {0x90, pitch, 100}));
    EXPECT_EQ(answers(), 1);
    EXPECT_TRUE(session->keysHeld().test(pitch));

    // Pulled out with the key still down: shown disconnected, the key let
    // go, the run going on, no message.
    keyboards.unplug(1);
    keyboards.setDevices({{"Other"}});
    EXPECT_TRUE(midiPorts().poll());
    EXPECT_EQ(midiPorts().status(), MidiStatus::Disconnected);
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
    EXPECT_TRUE(session->keysHeld().none());
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Closed);
    session->advance();
    EXPECT_TRUE(session->running());
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_FALSE(midiPorts().poll()) << "nothing changed since";

    // Back, at another place in the list: reconnected, judged again.
    keyboards.setDevices({{"Keys"}, {"Other"}});
    EXPECT_TRUE(midiPorts().poll());
    ASSERT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_EQ(midiInput().DeviceID(), 0);
    for (int t = 0; t < 40 && session->askedQuestion() < 2; ++t)
        session->advance();
    const int before = answers();
    ASSERT_TRUE(play(0, {0x90, askedPitch(), 100}));
    EXPECT_EQ(answers(), before + 1);
}

// A keyboard pulled out and plugged back between two polls leaves the list
// as it was, but the connection to it is gone (the Loopback service's
// unplug: still listed, the open handle dead). Noticed by the next poll, by
// choosing the same entry again, or at once when the driver tells of it, it
// is opened again; the key held on the dead connection is let go, and what
// is played afterwards is judged.
TEST_F(Ports, AKeyboardReplugBetweenTwoPollsIsOpenedAgain)
{
    struct Case {
        const char* noticedBy;
        std::function<void(MidiPorts&)> notice;
    };
    const Case cases[] = {
        {"the next poll", [](MidiPorts& p) { EXPECT_FALSE(p.poll()) << "nothing to show"; }},
        {"the same entry chosen again", [](MidiPorts& p) { p.choose(p.choice()); }},
        {"the driver's notice",
         [this](MidiPorts&) {
             keyboards.portsChanged();
             EXPECT_EQ(targets.drain(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noticedBy);
        keyboards.setDevices({{"Other"}, {"Keys"}});
        make();
        midiPorts().choose(MidiChoice::named("Keys"));
        ASSERT_EQ(midiPorts().status(), MidiStatus::Connected);
        ASSERT_NO_FATAL_FAILURE(startNotes());
        const std::uint8_t pitch = askedPitch();
        ASSERT_TRUE(play(1, {0x90, pitch, 100}));
        ASSERT_TRUE(session->keysHeld().test(pitch));

        keyboards.unplug(1);
        EXPECT_FALSE(keyboards.send(1, {0x80, pitch, 0})) << "the old connection is dead";
        c.notice(midiPorts());
        EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
        EXPECT_EQ(midiPorts().statusPort(), "Keys");
        EXPECT_TRUE(session->keysHeld().none()) << "its note-off can never come";
        for (int t = 0; t < 40 && session->askedQuestion() < 2; ++t)
            session->advance();
        const int before = answers();
        EXPECT_TRUE(play(1, {0x90, askedPitch(), 100})) << "opened again";
        EXPECT_EQ(answers(), before + 1);
        EXPECT_TRUE(messages.messages().empty());
        session.reset();
    }
}

// A replugged keyboard that will not open again says so instead of
// "Connected", and is tried again as any failed port is.
TEST_F(Ports, AReplugThatWillNotOpenAgainIsNotShownConnected)
{
    keyboards.setDevices({{"Keys"}});
    make();
    ASSERT_EQ(midiPorts().status(), MidiStatus::Connected);
    keyboards.unplug(0);
    keyboards.setHeldElsewhere(0, true);
    EXPECT_TRUE(midiPorts().poll());
    EXPECT_EQ(midiPorts().status(), MidiStatus::Failed);
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
    keyboards.setHeldElsewhere(0, false);
    for (int polls = 0; polls < 10 && midiPorts().status() != MidiStatus::Connected; ++polls)
        midiPorts().poll();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_TRUE(play(0, {0x90, 60, 100}));
    EXPECT_EQ(midiPorts().monitor().back().port, "Keys");
}

// The driver's notices are followed at once, and the window told when
// there is something new to show. They come in bursts, some of them of the
// program's own doing (its own port opening), so one look serves a burst,
// and a port that would not open is still tried again only every few polls.
TEST_F(Ports, TheDriversNoticesAreFollowedAtOnceWithoutHurryingTheRetries)
{
    make();
    int shown = 0;
    midiPorts().setOnChanged([&] { ++shown; });
    midiPorts().choose(MidiChoice::named("Keys"));
    const auto notice = [this] {
        keyboards.portsChanged();
        targets.drain();
    };

    keyboards.setDevices({{"Keys"}});
    keyboards.portsChanged();
    keyboards.portsChanged();
    EXPECT_EQ(targets.pending(), 1u) << "one look for a burst";
    targets.drain();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_EQ(shown, 1);
    notice();
    EXPECT_EQ(shown, 1) << "nothing new to show";

    // Back at once, but held by another program now.
    keyboards.unplug(0);
    keyboards.setHeldElsewhere(0, true);
    notice();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Failed);
    EXPECT_EQ(shown, 2);
    keyboards.setHeldElsewhere(0, false);
    for (int i = 0; i < 10; ++i)
        notice();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Failed) << "notices do not try it again";
    for (int polls = 0; polls < 10 && midiPorts().status() != MidiStatus::Connected; ++polls)
        midiPorts().poll();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
}

// With nothing chosen, another keyboard stands in while the one found
// first is pulled out, and that one is taken back when it returns: followed
// at once, a quick replug would otherwise leave the player's keyboard
// unheard for the rest of the session.
TEST_F(Ports, WithNothingChosenTheKeyboardPulledOutIsTakenBackFromTheOneStandingIn)
{
    keyboards.setDevices({{"Keys"}, {"Other"}});
    make();
    ASSERT_EQ(midiPorts().statusPort(), "Keys");
    keyboards.unplug(0);
    keyboards.setDevices({{"Other"}});
    keyboards.portsChanged();
    targets.drain();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_EQ(midiPorts().statusPort(), "Other");

    keyboards.setDevices({{"Other"}, {"Keys"}});
    keyboards.portsChanged();
    targets.drain();
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
    EXPECT_TRUE(play(1, {0x90, 60, 100}));
    EXPECT_EQ(midiPorts().monitor().back().port, "Keys");
    EXPECT_FALSE(midiPorts().poll()) << "and kept";
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
}

TEST_F(Ports, TheChoiceSurvivesARestartByNameWhenItsPlaceInTheListChanged)
{
    keyboards.setDevices({{"Keys One"}, {"Keys Two"}});
    make();
    EXPECT_EQ(midiInput().ProductName(), "Keys One") << "the first, with nothing chosen";
    platform::IniFile settings(folder / "vorlanta.ini");
    EXPECT_EQ(readMidiChoice(settings), MidiChoice::automatic());
    midiPorts().choose(MidiChoice::named("Keys Two"));
    writeMidiChoice(settings, midiPorts().choice());
    settings.UpdateFile();
    session.reset();

    // Next start: a new keyboard came first.
    keyboards.setDevices({{"New Keys"}, {"Keys Two"}, {"Keys One"}});
    make();
    const platform::IniFile reread(folder / "vorlanta.ini");
    midiPorts().choose(readMidiChoice(reread));
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_EQ(midiInput().ProductName(), "Keys Two");
    EXPECT_EQ(midiInput().DeviceID(), 1);
}

TEST_F(Ports, TheSettingsValueNamesAPortNoneOrNothing)
{
    struct Case {
        const char* file;
        MidiChoice choice;
    };
    const Case cases[] = {
        {"[Tessaly - Notes]\nSkin=3\n", MidiChoice::automatic()},
        {"[Tessaly - Notes]\nMidiInput=\n", MidiChoice::none()},
        {"[Tessaly - Notes]\nMidiInput=USB Keys:USB Keys MIDI 1\n",
         MidiChoice::named("USB Keys:USB Keys MIDI 1")},
        {"[Other]\nMidiInput=Keys\n", MidiChoice::automatic()},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / "vorlanta.ini") << c.file;
        const platform::IniFile file(folder / "vorlanta.ini");
        EXPECT_EQ(readMidiChoice(file), c.choice) << c.file;
    }
    for (const MidiChoice& choice : {MidiChoice::none(), MidiChoice::named("Keys")}) {
        platform::IniFile file(folder / "written.ini");
        writeMidiChoice(file, choice);
        file.UpdateFile();
        EXPECT_EQ(readMidiChoice(platform::IniFile(folder / "written.ini")), choice);
    }
}

TEST_F(Ports, WithNothingChosenTheFirstKeyboardIsOpenedNotTheKernelsLoop)
{
    keyboards.setDevices({{"Midi Through Port-0"}});
    make();
    EXPECT_EQ(midiPorts().status(), MidiStatus::NoPorts);
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Closed);
    keyboards.setDevices({{"Midi Through Port-0"}, {"Keys"}});
    EXPECT_TRUE(midiPorts().poll());
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
    // Chosen by name, the loop opens like any port.
    midiPorts().choose(MidiChoice::named("Midi Through Port-0"));
    EXPECT_EQ(midiInput().ProductName(), "Midi Through Port-0");
}

TEST_F(Ports, NoneLeavesOnlyTheProgramsOwnPortListening)
{
    keyboards.setDevices({{"Keys"}});
    make();
    EXPECT_EQ(keyboards.virtualPortName(), app::VirtualPortName);
    EXPECT_EQ(midiPorts().virtualPorts(), std::vector<std::string>{"Loopback"});
    midiPorts().choose(MidiChoice::none());
    EXPECT_EQ(midiPorts().status(), MidiStatus::NotListening);
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Closed);
    EXPECT_FALSE(midiPorts().poll()) << "None stays none while the keyboard is there";
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Closed);

    ASSERT_NO_FATAL_FAILURE(startNotes());
    ASSERT_TRUE(play(LoopbackMidiService::VirtualPort, {0x90, askedPitch(), 80}));
    EXPECT_EQ(answers(), 1);
    EXPECT_EQ(scores().currentScores()[1][0][1].rightTotal, 1);
    ASSERT_EQ(midiPorts().monitor().size(), 1u);
    EXPECT_EQ(midiPorts().monitor().back().port, "Tessaly Notes (Loopback)");

    // The driver goes (a JACK server stopped): so does its port.
    keyboards.setVirtualPorts(false);
    EXPECT_TRUE(midiPorts().poll());
    EXPECT_TRUE(midiPorts().virtualPorts().empty());
    EXPECT_EQ(keyboards.virtualPortName(), "");
    EXPECT_FALSE(keyboards.send(LoopbackMidiService::VirtualPort, {0x90, 60, 80}));
}

TEST_F(Ports, AKeyboardHeldByAnotherProgramFailsAndIsTriedAgainLater)
{
    keyboards.setDevices({{"Keys"}});
    keyboards.setHeldElsewhere(0, true);
    make();
    EXPECT_EQ(midiPorts().status(), MidiStatus::Failed);
    EXPECT_EQ(midiPorts().statusPort(), "Keys");
    EXPECT_FALSE(midiPorts().errorText().empty());
    keyboards.setHeldElsewhere(0, false);
    int polls = 0;
    while (midiPorts().status() != MidiStatus::Connected && polls < 10) {
        midiPorts().poll();
        ++polls;
    }
    EXPECT_EQ(midiPorts().status(), MidiStatus::Connected);
    EXPECT_GT(polls, 1) << "a failing port is not tried on every poll";
}

TEST_F(Ports, TheMonitorKeepsTheNewestMessagesAndCountsThemAll)
{
    keyboards.setDevices({{"Keys"}});
    make();
    for (std::size_t n = 0; n < MidiPorts::MonitorLines + 20; ++n)
        keyboards.send(0, {0x90, static_cast<std::uint8_t>(n % 128), 1});
    keyboards.flush(0);
    targets.drain();
    EXPECT_EQ(midiPorts().messageCount(), MidiPorts::MonitorLines + 20);
    ASSERT_EQ(midiPorts().monitor().size(), MidiPorts::MonitorLines);
    EXPECT_EQ(midiPorts().monitor().front().note, 20);
    EXPECT_EQ(midiPorts().monitor().back().port, "Keys");
}

} // namespace
} // namespace engine
