/*
 * Opens a JACK client without ever starting a server, registers two audio output ports, and
 * connects them to the first physical playback ports. The process callback zeroes both port
 * buffers and hands them to the stored render function. A shutdown callback on JACK's thread sets
 * an atomic flag, and close() reads that flag to decide whether jack_client_close may be called.
 */
#include "sound/JackOutput.h"

#include <jack/jack.h>

#include <algorithm>
#include <cstring>

namespace sound {

JackOutput::~JackOutput() { close(); }

bool JackOutput::open(Render render, std::string& error)
{
    // Any earlier client is dropped first, so calling open() a second time does not leak the first
    // client.
    close();
    render_ = std::move(render);
    // Reset before the new client exists: a flag still true from a dead server would make close()
    // leave the new client unclosed.
    serverGone_ = false;
    jack_status_t status{};
    client_ = jack_client_open("Tessaly Notes sound", JackNoStartServer, &status);
    if (client_ == nullptr) {
        error = "jack: no JACK server is running";
        return false;
    }
    // Registered before activation, so a server that quits at any point after this still sets
    // serverGone_.
    jack_on_shutdown(client_, &JackOutput::shutdown, this);
    left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // These are read before activation. The synthesizer compares sampleRate_ with its own rate to
    // decide whether to remake itself and reopen.
    sampleRate_ = static_cast<int>(jack_get_sample_rate(client_));
    periodFrames_ = static_cast<int>(jack_get_buffer_size(client_));
    if (left_ == nullptr || right_ == nullptr ||
        jack_set_process_callback(client_, &JackOutput::process, this) != 0 ||
        jack_activate(client_) != 0) {
        error = "jack: the program's audio ports could not be made";
        // Undoes the client made above, so a failed open leaves client_ null.
        close();
        return false;
    }
    // Heard at once: to the first two playback ports of the system.
    if (const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput)) {
        // The port list ends with a null entry, so reading playback[1] is in range once
        // playback[0] is set. With one playback port, both channels go to it. A failed connect is
        // ignored: open still succeeds, with the ports unconnected.
        if (playback[0] != nullptr) {
            jack_connect(client_, jack_port_name(left_), playback[0]);
            jack_connect(client_, jack_port_name(right_),
                         playback[1] != nullptr ? playback[1] : playback[0]);
        }
        jack_free(static_cast<void*>(playback));
    }
    return true;
}

void JackOutput::close()
{
    if (client_ == nullptr)
        return;
    if (!serverGone())
        jack_client_close(client_); // returns when the callback will not run again
    // else: its threads ended with the server; closing it would crash.
    client_ = nullptr;
    left_ = right_ = nullptr;
}

int JackOutput::process(unsigned frames, void* data)
{
    auto* self = static_cast<JackOutput*>(data);
    // This runs on JACK's thread. The zeroing below gives render the silent buffers its contract
    // promises.
    auto* left = static_cast<float*>(jack_port_get_buffer(self->left_, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->right_, frames));
    std::fill(left, left + frames, 0.0F);
    std::fill(right, right + frames, 0.0F);
    self->render_(static_cast<int>(frames), left, right);
    return 0;
}

void JackOutput::shutdown(void* data)
{
    // This release store pairs with the acquire load in serverGone(), which close() checks.
    static_cast<JackOutput*>(data)->serverGone_.store(true, std::memory_order_release);
}

} // namespace sound
