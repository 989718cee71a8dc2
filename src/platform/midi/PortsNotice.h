#pragma once

// The watchers of a service's ports (MidiInService::watchPorts), for a
// backend to tell: notify() on any thread runs every watcher's callback.

#include "platform/midi/MidiService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace platform::midi {

class PortsNotice : public std::enable_shared_from_this<PortsNotice> {
public:
    // Any thread. The watch may outlive this object's owner.
    std::unique_ptr<PortsWatch> watch(std::function<void()> onChange);
    // Any thread. Runs the callbacks one after the other; a watch being
    // destroyed meanwhile waits until its callback has returned.
    void notify();

private:
    class Watch;
    void remove(std::uint64_t id);

    std::mutex mutex_;
    std::map<std::uint64_t, std::function<void()>> watchers_;
    std::uint64_t nextId_ = 0;
};

} // namespace platform::midi
