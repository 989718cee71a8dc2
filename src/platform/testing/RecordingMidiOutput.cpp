/*
 * Acts out a MIDI output for tests: open accepts only a listed port unless opens are set to fail,
 * and each send first checks that the open port is still listed, closing the output when it is
 * not.
 */
#include "platform/testing/RecordingMidiOutput.h"

#include <algorithm>
#include <utility>

namespace platform::testing {

RecordingMidiOutput::RecordingMidiOutput(std::vector<std::string> ports)
    : ports_(std::move(ports))
{
}

bool RecordingMidiOutput::open(const std::string& portName, std::string& error)
{
    // Closing first means a failed open leaves the output closed rather than still on the old
    // port.
    close();
    if (std::find(ports_.begin(), ports_.end(), portName) == ports_.end()) {
        error = "no MIDI output named \"" + portName + "\"";
        return false;
    }
    if (failOpens_) {
        error = "cannot open MIDI output \"" + portName + "\": refused";
        return false;
    }
    openPort_ = portName;
    return true;
}

bool RecordingMidiOutput::sendMessage(std::span<const std::uint8_t> message)
{
    if (std::find(ports_.begin(), ports_.end(), openPort_) == ports_.end()) {
        close();
        return false;
    }
    if (failSends_)
        return false;
    sent_.emplace_back(message.begin(), message.end());
    return true;
}

} // namespace platform::testing
