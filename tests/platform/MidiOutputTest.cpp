// What every MIDI output does before its driver is asked (which messages
// go out at all), acted out on the recording one, and the RtMidi backend as
// far as it can be seen without a JACK server or a sequencer.

#include "platform/midi/MidiOutput.h"
#include "platform/midi/RtMidiOutput.h"
#include "platform/testing/RecordingMidiOutput.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::midi {
namespace {

using testing::RecordingMidiOutput;
using Bytes = std::vector<std::uint8_t>;

// Each row pairs a status byte with the length shortMessageLength must report. Zero marks bytes
// that no accepted message may start with: data bytes below 0x80 and the system statuses listed
// with 0, such as 0xF0, 0xF4 and 0xF7.
TEST(ShortMessageLength, FollowsTheStatusByte)
{
    const struct {
        std::uint8_t status;
        std::size_t length;
    } rows[] = {
        {0x00, 0}, {0x7F, 0}, // data bytes
        {0x80, 3}, {0x9F, 3}, {0xA3, 3}, {0xB0, 3}, {0xC0, 2}, {0xCF, 2}, {0xD5, 2},
        {0xE0, 3}, {0xEF, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 0},
        {0xF5, 0}, {0xF6, 1}, {0xF7, 0}, {0xF8, 1}, {0xF9, 0}, {0xFA, 1}, {0xFB, 1},
        {0xFC, 1}, {0xFD, 0}, {0xFE, 1}, {0xFF, 1},
    };
    // On failure the status is printed in hex, so the failing row can be found.
    for (const auto& row : rows)
        EXPECT_EQ(shortMessageLength(row.status), row.length) << std::hex << int{row.status};
}

// send checks each message against shortMessageLength and the data-byte range, and only accepted
// messages reach the recording.
TEST(MidiOutput, SendsWholeShortMessagesOnlyAndInOrder)
{
    RecordingMidiOutput output({"Piano"});
    std::string error;
    ASSERT_TRUE(output.open("Piano", error)) << error;

    // Every accepted length appears: three-byte, two-byte and the one-byte 0xFE.
    const std::vector<Bytes> good = {
        {0x90, 60, 100}, {0x80, 60, 0}, {0xB0, 64, 127}, {0xC3, 5}, {0xE0, 0, 64}, {0xFE},
    };
    for (const Bytes& message : good)
        EXPECT_TRUE(output.send(message.data(), message.size()));

    // Each row breaks one rule: it starts with a data byte, it is shorter or longer than its
    // status requires, it has a data byte of 0x80 or above, its status has length zero, or it is
    // empty.
    const struct {
        const char* what;
        Bytes bytes;
    } bad[] = {
        {"running status", {60, 100}},
        {"note on cut short", {0x90, 60}},
        {"note on too long", {0x90, 60, 100, 0}},
        {"program change too long", {0xC0, 5, 0}},
        {"a status byte as data", {0x90, 0x80, 100}},
        {"velocity above 127", {0x90, 60, 0xFF}},
        {"system-exclusive", {0xF0, 0x7E, 0xF7}},
        {"undefined status", {0xF4}},
        {"nothing", {}},
    };
    for (const auto& row : bad)
        EXPECT_FALSE(output.send(row.bytes.data(), row.bytes.size())) << row.what;
    // A null pointer with a non-zero size is refused as well.
    EXPECT_FALSE(output.send(nullptr, 3));

    // Rejected messages leave no trace in sent(), and refusing them does not close the port.
    EXPECT_EQ(output.sent(), good);
    EXPECT_TRUE(output.isOpen());
}

// open closes the current port first, so a failed open leaves the output closed rather than still
// on the previous port.
TEST(MidiOutput, OpensByNameAndClosesThePortBefore)
{
    RecordingMidiOutput output({"Piano", "Synth"});
    EXPECT_EQ(output.outputPorts(), (std::vector<std::string>{"Piano", "Synth"}));
    const Bytes note = {0x90, 60, 100};
    // Sending before any open is refused.
    EXPECT_FALSE(output.send(note.data(), note.size())) << "nothing is open";

    std::string error;
    ASSERT_TRUE(output.open("Piano", error));
    EXPECT_EQ(output.openPort(), "Piano");
    ASSERT_TRUE(output.open("Synth", error));
    EXPECT_EQ(output.openPort(), "Synth");

    // Organ is not among the listed ports, so open fails and fills error.
    EXPECT_FALSE(output.open("Organ", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(output.isOpen()) << "a failed open leaves nothing open, not the port before";
    EXPECT_EQ(output.openPort(), "");
    EXPECT_FALSE(output.send(note.data(), note.size()));

    ASSERT_TRUE(output.open("Piano", error));
    output.close();
    EXPECT_FALSE(output.isOpen());
    EXPECT_FALSE(output.send(note.data(), note.size()));
    // Nothing sent in this test was recorded, because every send met a closed output.
    EXPECT_TRUE(output.sent().empty());
}

// The recording output can be made to fail opens or sends, and setPorts stands for devices
// appearing and disappearing.
TEST(RecordingMidiOutput, ActsOutFailuresAndAPortGone)
{
    RecordingMidiOutput output({"Piano"});
    std::string error;
    output.failOpens(true);
    EXPECT_FALSE(output.open("Piano", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(output.isOpen());
    output.failOpens(false);
    ASSERT_TRUE(output.open("Piano", error));

    const Bytes on = {0x90, 60, 100};
    const Bytes off = {0x80, 60, 0};
    // A forced send failure returns false but keeps the port open, unlike a port that has
    // vanished.
    output.failSends(true);
    EXPECT_FALSE(output.send(on.data(), on.size()));
    EXPECT_TRUE(output.isOpen()) << "a failed send is no port gone";
    output.failSends(false);
    EXPECT_TRUE(output.send(off.data(), off.size()));
    EXPECT_EQ(output.sent(), std::vector<Bytes>{off});

    // With its port gone from the list, the send fails and the output ends up closed. It stays
    // closed after the port returns until open is called again.
    output.setPorts({});
    EXPECT_FALSE(output.send(on.data(), on.size()));
    EXPECT_FALSE(output.isOpen());
    EXPECT_EQ(output.openPort(), "");
    output.setPorts({"Piano"});
    EXPECT_FALSE(output.send(on.data(), on.size())) << "closed until opened again";
    ASSERT_TRUE(output.open("Piano", error));
    EXPECT_TRUE(output.send(on.data(), on.size()));
    EXPECT_EQ(output.sent(), (std::vector<Bytes>{off, on}));
}

// Tries to open a JACK client without starting a server, so success means a server is already
// running. The client is closed at once.
bool jackServerRunning()
{
    // Empty handlers keep libjack from printing anything while it probes.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_status_t status{};
    // JackNoStartServer makes the call fail instead of launching a server.
    jack_client_t* client = jack_client_open("tessaly-check", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

// Whatever the machine has (tests/integration sends through a JACK
// server): the program's own port is never offered, a name not listed
// does not open, and a machine without drivers hears nothing of it on the
// standard error.
TEST(RtMidiOutput, RefusesWhatItDoesNotListAndSaysNothingOfMissingDrivers)
{
    const Bytes note = {0x90, 60, 100};
    std::vector<std::string> ports;
    std::string error;
    bool opened = true;
    bool sent = true;
    ::testing::internal::CaptureStderr();
    {
        // The output lives only inside the capture block, so anything its constructor, open, send
        // or destructor prints is caught.
        RtMidiOutput output;
        ports = output.outputPorts();
        // The program's own input port is asked for by name. It must not be listed, so open fails,
        // and the error must name the port.
        opened = output.open("Tessaly Notes:in", error);
        EXPECT_FALSE(output.isOpen());
        sent = output.send(note.data(), note.size());
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();

    // Nothing may reach the standard error, whatever drivers the machine lacks.
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("Tessaly Notes:in"), std::string::npos) << error;
    EXPECT_FALSE(sent);
    // After the capture: this look silences libjack for the whole process.
    if (!std::filesystem::exists("/dev/snd/seq") && !jackServerRunning()) {
        EXPECT_TRUE(ports.empty());
    }
}

} // namespace
} // namespace platform::midi
