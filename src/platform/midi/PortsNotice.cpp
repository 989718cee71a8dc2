#include "platform/midi/PortsNotice.h"

#include <utility>

namespace platform::midi {

class PortsNotice::Watch final : public PortsWatch {
public:
    Watch(std::shared_ptr<PortsNotice> notice, std::uint64_t id)
        : notice_(std::move(notice)),
          id_(id)
    {
    }
    ~Watch() override { notice_->remove(id_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    std::shared_ptr<PortsNotice> notice_;
    std::uint64_t id_;
};

std::unique_ptr<PortsWatch> PortsNotice::watch(std::function<void()> onChange)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    watchers_.emplace(id, std::move(onChange));
    return std::make_unique<Watch>(shared_from_this(), id);
}

void PortsNotice::notify()
{
    // Held while the callbacks run, so that a watch is never called once
    // its destructor has returned. The callbacks only post.
    std::lock_guard lock(mutex_);
    for (const auto& [id, onChange] : watchers_)
        if (onChange)
            onChange();
}

void PortsNotice::remove(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    watchers_.erase(id);
}

} // namespace platform::midi
