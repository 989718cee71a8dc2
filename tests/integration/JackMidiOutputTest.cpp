// The MIDI output against a running JACK server: a JACK client of the
// test's own stands in for a digital piano and hears what the program
// plays. Skipped when no server runs.

#include "JackMidiReceiver.h"
#include "JackTest.h"
#include "platform/midi/MidiService.h"
#include "platform/midi/RtMidiOutput.h"
#include "platform/midi/RtMidiService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace platform::midi {
namespace {

using namespace std::chrono_literals;
using tessaly::integration::JackMidiReceiver;
using Bytes = std::vector<std::uint8_t>;

constexpr auto Timeout = 10s;
// The program's port as patchbays show it.
constexpr const char* OwnPort = "Tessaly Notes MIDI out:out";

class JackOutput : public tessaly::integration::JackTest {
protected:
    static bool lists(RtMidiOutput& output, const std::string& name)
    {
        const std::vector<std::string> ports = output.outputPorts();
        return std::find(ports.begin(), ports.end(), name) != ports.end();
    }

    static bool send(MidiOutput& output, const Bytes& message)
    {
        return output.send(message.data(), message.size());
    }

    // Opens the receiver's port and waits until JACK shows the connection.
    static void openAndConnect(RtMidiOutput& output, JackMidiReceiver& receiver)
    {
        std::string error;
        ASSERT_TRUE(output.open(receiver.portName(), error)) << error;
        ASSERT_TRUE(runUntil([&] { return !receiver.connections().empty(); }))
            << "the output did not connect";
    }
};

TEST_F(JackOutput, TheChosenPortHearsExactlyWhatWasSentInOrder)
{
    JackMidiReceiver piano("tessaly-piano");
    RtMidiOutput output;
    ASSERT_TRUE(lists(output, piano.portName())) << piano.portName() << " is not listed";
    ASSERT_NO_FATAL_FAILURE(openAndConnect(output, piano));
    EXPECT_TRUE(output.isOpen());
    EXPECT_EQ(output.openPort(), piano.portName());
    EXPECT_EQ(piano.connections(), std::vector<std::string>{OwnPort});

    const std::vector<Bytes> note = {{0x90, 60, 100}, {0x80, 60, 0}};
    for (const Bytes& message : note)
        EXPECT_TRUE(send(output, message));
    ASSERT_TRUE(piano.waitForMessages(note.size(), Timeout));
    piano.waitCycles(4);
    EXPECT_EQ(piano.messages(), note);

    // A burst, as a chord with the pedal: none lost, none out of order, and
    // leaving together: all in the next cycle unless cycles began while it
    // was being sent. One message a cycle would smear a chord over a
    // second.
    std::vector<Bytes> burst = {{0xB0, 64, 127}, {0xC0, 0}};
    for (std::uint8_t key = 48; key < 96; ++key)
        burst.push_back({0x90, key, static_cast<std::uint8_t>(key + 10)});
    for (std::uint8_t key = 48; key < 96; ++key)
        burst.push_back({0x80, key, 0});
    burst.push_back({0xB0, 64, 0});
    for (const Bytes& message : burst)
        EXPECT_TRUE(send(output, message));
    std::vector<Bytes> all = note;
    all.insert(all.end(), burst.begin(), burst.end());
    ASSERT_TRUE(piano.waitForMessages(all.size(), Timeout));
    piano.waitCycles(4);
    EXPECT_EQ(piano.messages(), all);
    std::map<std::uint64_t, std::size_t> perCycle;
    for (const std::uint64_t cycle : piano.arrivalCycles())
        ++perCycle[cycle];
    std::size_t most = 0;
    for (const auto& [cycle, count] : perCycle)
        most = std::max(most, count);
    EXPECT_GE(most, burst.size() / 4) << "the messages came in " << perCycle.size() << " cycles";
}

TEST_F(JackOutput, APortGoneFailsTheNextSendAndClosesTheOutput)
{
    auto piano = std::make_unique<JackMidiReceiver>("tessaly-unplugged");
    const std::string name = piano->portName();
    RtMidiOutput output;
    ASSERT_NO_FATAL_FAILURE(openAndConnect(output, *piano));
    const Bytes off = {0x80, 60, 0};
    ASSERT_TRUE(send(output, off));

    piano->unplug();
    // JACK tells of the broken connection on a thread of its own.
    EXPECT_TRUE(runUntil([&] { return !send(output, off); }));
    EXPECT_FALSE(output.isOpen());
    EXPECT_EQ(output.openPort(), "");
    EXPECT_FALSE(send(output, off)) << "closed until opened again";

    piano.reset();
    std::string error;
    EXPECT_FALSE(output.open(name, error));
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_FALSE(output.isOpen());
}

TEST_F(JackOutput, OpeningANameNotThereFailsAndLetsGoOfThePortBefore)
{
    JackMidiReceiver piano("tessaly-before");
    RtMidiOutput output;
    ASSERT_NO_FATAL_FAILURE(openAndConnect(output, piano));

    std::string error;
    EXPECT_FALSE(output.open("tessaly-nobody:in", error));
    EXPECT_NE(error.find("tessaly-nobody:in"), std::string::npos) << error;
    EXPECT_FALSE(output.isOpen());
    EXPECT_EQ(output.openPort(), "");
    EXPECT_TRUE(runUntil([&] { return piano.connections().empty(); }))
        << "the port open before is still connected";
    EXPECT_FALSE(send(output, {0x90, 60, 100}));
}

// The program's own ports are no devices: an input offering its output
// would have it hear its own notes as the player's, an output offering one
// of its inputs would have it play into itself.
TEST_F(JackOutput, NeitherListOffersTheProgramsOwnPorts)
{
    JackMidiReceiver own("Tessaly Notes check");
    JackMidiReceiver piano("tessaly-piano");
    RtMidiOutput output;
    ASSERT_NO_FATAL_FAILURE(openAndConnect(output, piano));

    std::vector<std::string> ports = output.outputPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), piano.portName()), ports.end());
    RtMidiService service;
    const std::uint32_t count = service.midiInGetNumDevs();
    for (std::uint32_t id = 0; id < count; ++id) {
        MIDIINCAPS caps;
        ASSERT_EQ(service.midiInGetDevCaps(id, caps), MMSYSERR_NOERROR);
        ports.push_back(caps.szPname);
    }
    for (const std::string& port : ports)
        EXPECT_FALSE(port.starts_with("Tessaly Notes")) << port;
}

} // namespace
} // namespace platform::midi
