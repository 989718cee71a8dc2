#pragma once

#include "platform/midi/MidiOutput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

// A MIDI output that lists the port names it is given and keeps every
// message it sends. It can act out what goes wrong with a real one: a port
// that will not open, sends that fail, and the open port going away (its
// next send fails and closes the output, as the real one does).
class RecordingMidiOutput final : public midi::MidiOutput {
public:
    explicit RecordingMidiOutput(std::vector<std::string> ports = {});

    std::vector<std::string> outputPorts() override { return ports_; }
    bool open(const std::string& portName, std::string& error) override;
    void close() override { openPort_.clear(); }
    bool isOpen() const override { return !openPort_.empty(); }
    std::string openPort() const override { return openPort_; }

    // The ports there from now on; the open one, if left out, is gone.
    void setPorts(std::vector<std::string> ports) { ports_ = std::move(ports); }
    void failOpens(bool fail) { failOpens_ = fail; }
    // Failed sends are not kept, and leave the output open.
    void failSends(bool fail) { failSends_ = fail; }

    // Every message sent, in order.
    const std::vector<std::vector<std::uint8_t>>& sent() const { return sent_; }
    void clearSent() { sent_.clear(); }

protected:
    bool sendMessage(std::span<const std::uint8_t> message) override;

private:
    std::vector<std::string> ports_;
    std::string openPort_;
    bool failOpens_ = false;
    bool failSends_ = false;
    std::vector<std::vector<std::uint8_t>> sent_;
};

} // namespace platform::testing
