#pragma once

// The MIDI output the program plays through, for players whose digital
// piano or synthesizer should make the sound: one port of the machine's,
// chosen by name as the keyboard is, that the program's notes are sent to.
// The names are made as those of the inputs are (MidiPortList.h), so that a
// device that is both shows under the same name in both lists; the
// program's own ports are never among them.
//
// Threads: every call on the GUI thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::midi {

class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // The outputs one can send to, by name, read anew at each call.
    virtual std::vector<std::string> outputPorts() = 0;

    // Closes the port open before, then opens the one of this name. False,
    // with a short English text for a log in `error`, when no output of
    // that name is there or it would not open; nothing is open then.
    virtual bool open(const std::string& portName, std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The name open() was given; empty while nothing is open.
    virtual std::string openPort() const = 0;

    // Sends one short message: a channel message (note off and on, key
    // pressure, control change, program change, channel pressure, pitch
    // bend) or a system common or real-time message, its status byte
    // first, exactly as long as its status says and with data bytes below
    // 0x80. False, and nothing sent, when nothing is open or the bytes are
    // no such message; false when sending failed. An output that finds its
    // port gone closes: isOpen() says so until the next open(). Never
    // throws.
    bool send(const std::uint8_t* bytes, std::size_t count);

protected:
    MidiOutput() = default;

    // One message that send() has checked, while open.
    virtual bool sendMessage(std::span<const std::uint8_t> message) = 0;
};

// The length a short message with this status byte has, 1 to 3; 0 for a
// byte that starts none: a data byte, F0 and F7 of system-exclusive, and
// the undefined F4, F5, F9 and FD.
std::size_t shortMessageLength(std::uint8_t status);

} // namespace platform::midi
