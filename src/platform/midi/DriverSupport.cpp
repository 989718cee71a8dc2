#include "platform/midi/DriverSupport.h"

#include "platform/midi/PortsNotice.h"

#include <jack/jack.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

namespace platform::midi {

namespace {

thread_local bool jackQuiet = false;

void printJackMessage(const char* text)
{
    if (!jackQuiet)
        std::fprintf(stderr, "%s\n", text);
}

} // namespace

QuietJack::QuietJack()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        jack_set_error_function(printJackMessage);
        jack_set_info_function(printJackMessage);
    });
    jackQuiet = true;
}

QuietJack::~QuietJack() { jackQuiet = false; }

bool alsaSequencerPresent()
{
    std::error_code error;
    return std::filesystem::exists("/dev/snd/seq", error);
}

bool jackServerRunning()
{
    QuietJack quiet;
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tessaly-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

JackLister::JackLister(std::shared_ptr<PortsNotice> notice)
    : notice_(std::move(notice))
{
}

JackLister::~JackLister() { close(); }

bool JackLister::connected()
{
    if (client_ != nullptr && serverGone_->load(std::memory_order_acquire))
        close();
    if (client_ == nullptr) {
        // Looking for a server that is not there costs a few milliseconds;
        // a server started later is found within seconds.
        const auto now = std::chrono::steady_clock::now();
        if (tried_ && now - lastTry_ < RetryAfter)
            return false;
        tried_ = true;
        lastTry_ = now;
        open();
    }
    return client_ != nullptr;
}

ServerGone JackLister::serverGone() { return connected() ? serverGone_ : nullptr; }

void JackLister::midiPorts(JackPortFlags direction, std::vector<PortId>& ports)
{
    if (!connected())
        return;
    const char** names = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
    if (names == nullptr)
        return;
    for (const char** name = names; *name != nullptr; ++name)
        ports.push_back({PortApi::Jack, *name});
    jack_free(static_cast<void*>(names));
}

void JackLister::onShutdown(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_release);
}

// JACK's notification thread. The server's shutdown is not told on: a look
// at once would try to open a client while the server dies, which can hang
// inside libjack; the next poll finds it gone.
void JackLister::onPortRegistration(jack_port_id_t /*port*/, int /*registered*/, void* notice)
{
    static_cast<PortsNotice*>(notice)->notify();
}

void JackLister::onPortRename(jack_port_id_t /*port*/, const char* /*oldName*/,
                              const char* /*newName*/, void* notice)
{
    static_cast<PortsNotice*>(notice)->notify();
}

void JackLister::open()
{
    QuietJack quiet;
    jack_status_t status{};
    client_ = jack_client_open(ListerClientName, JackNoStartServer, &status);
    if (client_ == nullptr)
        return;
    // A flag of its own for each server: ports opened on this one keep it
    // after the lister has moved on to the next.
    serverGone_ = std::make_shared<std::atomic<bool>>(false);
    jack_on_shutdown(client_, &JackLister::onShutdown, serverGone_.get());
    if (notice_ &&
        (jack_set_port_registration_callback(client_, &JackLister::onPortRegistration,
                                             notice_.get()) != 0 ||
         jack_set_port_rename_callback(client_, &JackLister::onPortRename, notice_.get()) != 0)) {
        close();
        return;
    }
    if (jack_activate(client_) != 0)
        close();
}

void JackLister::close()
{
    if (client_ == nullptr)
        return;
    QuietJack quiet;
    jack_client_close(client_);
    client_ = nullptr;
}

} // namespace platform::midi
