/*
 * Turns the port names a backend reports into the entries the program lists: its own ports are
 * dropped, ALSA's "Midi Through" ports are moved to the end, and each remaining port gets a
 * product name. That name loses the ALSA address and any client name the port name repeats, is cut
 * to the length limit, and gets a number when an earlier entry already has it.
 */
#include "platform/midi/MidiPortList.h"

#include <algorithm>
#include <cctype>

namespace platform::midi {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// name[length] is the first byte cut off; while it continues a UTF-8 sequence, the cut moves back
// to that sequence's lead byte, so the whole character is dropped.
std::string fitted(std::string_view name, std::size_t length)
{
    if (name.size() <= length)
        return std::string(name);
    while (length > 0 && isContinuationByte(name[length]))
        --length;
    return std::string(name.substr(0, length));
}

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// " 20:0" at the end of an ALSA name.
std::string_view withoutAlsaAddress(std::string_view name)
{
    const auto space = name.rfind(' ');
    if (space == std::string_view::npos)
        return name;
    const std::string_view address = name.substr(space + 1);
    const auto colon = address.find(':');
    // Only a last word shaped "digits:digits" counts as an address, so a name like "Piano 2" is
    // kept whole.
    if (colon == std::string_view::npos || !isDigits(address.substr(0, colon)) ||
        !isDigits(address.substr(colon + 1)))
        return name;
    return name.substr(0, space);
}

bool isProgramClient(std::string_view client)
{
    if (!client.starts_with(ProgramClientName))
        return false;
    const std::string_view rest = client.substr(ProgramClientName.size());
    // A trailing space or '-' is required, so "Tessaly NotesX" is not one of the program's
    // clients.
    return rest.empty() || rest.front() == ' ' || rest.front() == '-';
}

} // namespace

bool isProgramPort(std::string_view portName)
{
    constexpr std::string_view Bridge = "a2j:";
    if (portName.starts_with(Bridge)) {
        // "a2j:<ALSA client> [<number>] (capture|playback): <port>"
        const std::string_view bridged = portName.substr(Bridge.size());
        return isProgramClient(bridged.substr(0, bridged.find(" [")));
    }
    // With no colon, find gives npos and the whole name is taken as the client.
    return isProgramClient(portName.substr(0, portName.find(':')));
}

std::string fitProductName(std::string_view name) { return fitted(name, MaxProductNameLength); }

std::string productNameOfPort(PortApi api, std::string_view portName)
{
    if (api == PortApi::Jack)
        return fitProductName(portName);
    const std::string_view name = withoutAlsaAddress(portName);
    const auto colon = name.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view client = name.substr(0, colon);
        const std::string_view port = name.substr(colon + 1);
        // For example, "USB Keys:USB Keys MIDI 1 20:0" gives "USB Keys MIDI 1"; when the port does
        // not repeat the client, "client:port" is kept.
        if (!port.empty() && port.substr(0, client.size()) == client)
            return fitProductName(port);
    }
    return fitProductName(name);
}

std::vector<PortEntry> makePortList(std::vector<PortId> ports)
{
    std::erase_if(ports, [](const PortId& port) { return isProgramPort(port.portName); });
    // stable_partition keeps the order of the ports within each group.
    std::stable_partition(ports.begin(), ports.end(), [](const PortId& port) {
        return port.api != PortApi::Alsa || !port.portName.starts_with("Midi Through:");
    });
    std::vector<PortEntry> list;
    list.reserve(ports.size());
    const auto taken = [&list](const std::string& name) {
        return std::any_of(list.begin(), list.end(),
                           [&name](const PortEntry& entry) { return entry.productName == name; });
    };
    for (const PortId& port : ports) {
        const std::string base = productNameOfPort(port.api, port.portName);
        std::string name = base;
        for (int n = 2; taken(name); ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            // The base is cut again so that base plus suffix stays within 31 bytes, for example 27
            // + " (2)".
            name = fitted(base, MaxProductNameLength - suffix.size()) + suffix;
        }
        list.push_back({port.api, port.portName, name});
    }
    return list;
}

} // namespace platform::midi
