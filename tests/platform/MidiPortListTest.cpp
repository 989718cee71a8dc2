/*
 * Tests how raw ALSA and JACK port names become short product names, and how makePortList turns a
 * list of driver ports into entries. productNameOfPort is checked on a parameterised table whose
 * rows carry their own test names. makePortList is checked for keeping the input order and raw
 * names, numbering repeated product names in list order, moving ALSA through ports to the end, and
 * dropping the program's own ports. isProgramPort recognises those ports by their client part
 * alone.
 */
#include "platform/midi/MidiPortList.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace platform::midi {
namespace {

struct NameCase {
    const char* name;
    PortApi api;
    std::string portName;
    std::string expected;
};

// gtest calls this to print a parameter, so failures show the row's name instead of its raw bytes.
void PrintTo(const NameCase& row, std::ostream* os) { *os << row.name; }

class ProductNameOfPort : public ::testing::TestWithParam<NameCase> {};

// ALSA names lose a trailing numeric client:port address, and also lose their client prefix when
// the port name repeats it. JACK names keep client:port. Both are cut to MaxProductNameLength, and
// the two cut rows come to 31 bytes.
const NameCase nameCases[] = {
    {"AlsaPortRepeatingItsClient", PortApi::Alsa,
     "Arturia KeyStep 32:Arturia KeyStep 32 MIDI 1 20:0", "Arturia KeyStep 32 MIDI 1"},
    {"AlsaThroughPort", PortApi::Alsa, "Midi Through:Midi Through Port-0 14:0",
     "Midi Through Port-0"},
    {"AlsaPortWithItsOwnName", PortApi::Alsa, "VMPK Output:out 128:0", "VMPK Output:out"},
    {"AlsaNameWithoutAddress", PortApi::Alsa, "Keys:Keys in", "Keys in"},
    {"AlsaAddressLookalikeKept", PortApi::Alsa, "Synth:Port 1:x", "Synth:Port 1:x"},
    {"JackKeepsClientAndPort", PortApi::Jack, "tessaly-send:out", "tessaly-send:out"},
    {"LongNameCut", PortApi::Jack, "a2j:Arturia KeyStep 32 [20] (capture): MIDI 1",
     "a2j:Arturia KeyStep 32 [20] (ca"},
    // "é" is two bytes; cutting between them would leave broken UTF-8.
    {"CutNeverSplitsACharacter", PortApi::Jack, "abcdefghijklmnopqrstuvwxyz1234\xC3\xA9xyz",
     "abcdefghijklmnopqrstuvwxyz1234"},
};

TEST_P(ProductNameOfPort, IsShortAndReadable)
{
    // Every result must fit MaxProductNameLength, not just the rows that are cut.
    const std::string name = productNameOfPort(GetParam().api, GetParam().portName);
    EXPECT_EQ(name, GetParam().expected);
    EXPECT_LE(name.size(), MaxProductNameLength);
}

// Each generated test is named after its row's name field instead of an index.
INSTANTIATE_TEST_SUITE_P(Table, ProductNameOfPort, ::testing::ValuesIn(nameCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PortList, KeepsOrderAndPortNamesAndMakesProductNamesUnique)
{
    // Three ALSA ports share one product name at different addresses, and the second and third get
    // (2) and (3) in list order even with a JACK port between them. The two long JACK names cut to
    // the same 31 bytes, so the second base is cut to 27 bytes to leave room for " (2)".
    const auto list = makePortList({{PortApi::Alsa, "CH345:CH345 MIDI 1 20:0"},
                                    {PortApi::Alsa, "CH345:CH345 MIDI 1 24:0"},
                                    {PortApi::Jack, "system:midi_capture_1"},
                                    {PortApi::Alsa, "CH345:CH345 MIDI 1 28:0"},
                                    {PortApi::Jack, "A Very Long Client Name Indeed:port"},
                                    {PortApi::Jack, "A Very Long Client Name Indeed:other"}});
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].productName, "CH345 MIDI 1");
    EXPECT_EQ(list[1].productName, "CH345 MIDI 1 (2)");
    EXPECT_EQ(list[2].productName, "system:midi_capture_1");
    EXPECT_EQ(list[3].productName, "CH345 MIDI 1 (3)");
    EXPECT_EQ(list[4].productName, "A Very Long Client Name Indeed:");
    EXPECT_EQ(list[5].productName, "A Very Long Client Name Ind (2)");
    // Only productName is derived. portName and api keep the raw input.
    EXPECT_EQ(list[1].portName, "CH345:CH345 MIDI 1 24:0");
    EXPECT_EQ(list[1].api, PortApi::Alsa);
    EXPECT_EQ(list[5].api, PortApi::Jack);
}

TEST(PortList, PutsAlsasThroughPortsAfterTheRealOnes)
{
    // ALSA ports whose client is Midi Through move behind the rest and keep their own order. A
    // JACK client of the same name stays where it was.
    const auto list = makePortList({{PortApi::Alsa, "Midi Through:Midi Through Port-0 14:0"},
                                    {PortApi::Alsa, "Midi Through:Midi Through Port-1 14:1"},
                                    {PortApi::Alsa, "CH345:CH345 MIDI 1 20:0"},
                                    {PortApi::Jack, "Midi Through:odd jack client"},
                                    {PortApi::Alsa, "Keys:Keys in 24:0"}});
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].productName, "CH345 MIDI 1");
    EXPECT_EQ(list[1].productName, "Midi Through:odd jack client");
    EXPECT_EQ(list[2].productName, "Keys in");
    EXPECT_EQ(list[3].productName, "Midi Through Port-0");
    EXPECT_EQ(list[4].productName, "Midi Through Port-1");
}

// portName is raw driver text, and program says whether isProgramPort must claim it.
struct ProgramPortCase {
    const char* portName;
    bool program;
};

// Every client of the program's own, for both drivers and through a2j; and
// devices whose names only look like it.
const ProgramPortCase programPortCases[] = {
    {"Tessaly Notes:in 128:0", true},
    {"Tessaly Notes:out 131:0", true},
    {"Tessaly Notes keyboard:in 129:0", true},
    {"Tessaly Notes:in", true},
    {"Tessaly Notes-01:in", true},
    {"Tessaly Notes MIDI out:out", true},
    {"a2j:Tessaly Notes [131] (capture): out", true},
    {"a2j:Tessaly Notes keyboard [129] (playback): in", true},
    {"Tessaly Notesbook:out 130:0", false},
    {"Tessaly:Tessaly Notes 20:0", false},
    {"a2j:Digital Piano [20] (playback): Tessaly Notes", false},
    {"fluidsynth:midi_00", false},
};

TEST(ProgramPort, IsToldApartFromDevicesByItsClient)
{
    // The program's name counts only as the client part: at the very start, followed by a colon,
    // space or dash, or as the a2j client's device name before its bracketed number. A longer word
    // that begins with it, or the name used as a port, does not count.
    for (const ProgramPortCase& row : programPortCases)
        EXPECT_EQ(isProgramPort(row.portName), row.program) << row.portName;
}

// Listed, the program's own ports would be taken for a keyboard (it would
// hear its own notes) or an output (it would play into itself).
TEST(PortList, LeavesOutTheProgramsOwnPorts)
{
    // ALSA, JACK and a2j forms of the program's ports are all dropped, and the two devices keep
    // their relative order.
    const auto list = makePortList({{PortApi::Alsa, "Tessaly Notes:out 131:0"},
                                    {PortApi::Alsa, "Digital Piano:Digital Piano MIDI 1 20:0"},
                                    {PortApi::Jack, "Tessaly Notes MIDI out:out"},
                                    {PortApi::Jack, "a2j:Tessaly Notes [131] (capture): out"},
                                    {PortApi::Jack, "fluidsynth:midi_00"}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].productName, "Digital Piano MIDI 1");
    EXPECT_EQ(list[1].productName, "fluidsynth:midi_00");
}

} // namespace
} // namespace platform::midi
