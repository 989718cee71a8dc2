/*
 * Keeps the table of open MIDI input devices that the backends share. openKeyed reserves a key and
 * a handle under mutex_, builds the MidiInDevice, and lets the backend connect a Port to it; only
 * then does it enter both in open_. Every other call looks the handle up under the lock and
 * forwards to the device or its port. Closing runs in a fixed order: the device closes, its entry
 * and key leave the tables, then the port is destroyed before the device, because the port's
 * thread delivers into the device.
 */
#include "platform/midi/BasicMidiInService.h"

#include <utility>

namespace platform::midi {

BasicMidiInService::BasicMidiInService(InputOptions options)
    : options_(std::move(options))
{
}

BasicMidiInService::~BasicMidiInService()
{
    // The entries are moved out under the lock and torn down outside it, since destroying a port
    // waits for its thread.
    std::map<HMIDIIN, OpenDevice> open;
    {
        std::lock_guard lock(mutex_);
        open.swap(open_);
    }
    for (auto& [handle, entry] : open) {
        // abandon() comes before the port goes. The device itself is destroyed after the port,
        // when `open` goes out of scope.
        entry.device->abandon();
        entry.port.reset();
    }
}

MMRESULT BasicMidiInService::midiInGetErrorText(MMRESULT code, std::string& text)
{
    // Returns MMSYSERR_BADERRNUM for a code that standardErrorText does not know.
    return standardErrorText(code, text) ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

MMRESULT BasicMidiInService::midiInOpen(HMIDIIN& device, std::uint32_t deviceId,
                                        MidiInCallback callback, std::uintptr_t dwInstance)
{
    // Cleared first so that a failed open leaves no handle behind.
    device = 0;
    std::string key;
    if (const MMRESULT result = deviceKey(deviceId, key); result != MMSYSERR_NOERROR)
        return result;
    return openKeyed(device, key, callback, dwInstance,
                     [this, deviceId](MidiInDevice& opened, std::unique_ptr<Port>& port) {
                         return openPort(deviceId, opened, port);
                     });
}

MMRESULT BasicMidiInService::midiInOpenVirtual(HMIDIIN& device, std::uint32_t driver,
                                               const std::string& portName, MidiInCallback callback,
                                               std::uintptr_t dwInstance)
{
    device = 0;
    // Device keys never start with a space.
    const std::string key = " virtual " + std::to_string(driver) + " " + portName;
    // Keying by driver and name makes a second open of the same virtual port fail with
    // MMSYSERR_ALLOCATED.
    return openKeyed(device, key, callback, dwInstance,
                     [this, driver, &portName](MidiInDevice& opened, std::unique_ptr<Port>& port) {
                         return openVirtualPort(driver, portName, opened, port);
                     });
}

MMRESULT BasicMidiInService::openVirtualPort(std::uint32_t /*driver*/,
                                             const std::string& /*portName*/,
                                             MidiInDevice& /*device*/,
                                             std::unique_ptr<Port>& /*port*/)
{
    // By default no driver is offered, so every virtual open fails here.
    return MMSYSERR_BADDEVICEID;
}

template <typename Open>
MMRESULT BasicMidiInService::openKeyed(HMIDIIN& device, const std::string& key,
                                       MidiInCallback callback, std::uintptr_t dwInstance,
                                       Open open)
{
    HMIDIIN handle = 0;
    {
        std::lock_guard lock(mutex_);
        // Reserving the key before any backend work makes a second open of the same device fail at
        // once with MMSYSERR_ALLOCATED.
        if (!openKeys_.insert(key).second)
            return MMSYSERR_ALLOCATED;
        // Handles count up from 1 and are never reused, not even after a failed open, so 0 never
        // names a device.
        handle = nextHandle_++;
    }

    OpenDevice entry{key, std::make_unique<MidiInDevice>(handle, callback, dwInstance, options_),
                     nullptr};
    // The lock is not held here, so the backend's open may take its time or call back into the
    // service.
    const MMRESULT result = open(*entry.device, entry.port);
    // A backend that reports success without a port counts as MMSYSERR_ERROR. In either failure
    // case the key is released, so the device can be opened again.
    if (result != MMSYSERR_NOERROR || !entry.port) {
        std::lock_guard lock(mutex_);
        openKeys_.erase(key);
        return result != MMSYSERR_NOERROR ? result : MMSYSERR_ERROR;
    }
    entry.device->opened();
    {
        std::lock_guard lock(mutex_);
        // The entry is published only now, so find() never returns a half-open device.
        open_.emplace(handle, std::move(entry));
    }
    device = handle;
    return MMSYSERR_NOERROR;
}

MMRESULT BasicMidiInService::midiInClose(HMIDIIN device)
{
    MidiInDevice* open = find(device);
    if (open == nullptr)
        return MMSYSERR_INVALHANDLE;
    // If the device refuses to close, it stays in the table and stays open.
    if (const MMRESULT result = open->close(); result != MMSYSERR_NOERROR)
        return result;

    OpenDevice entry;
    {
        std::lock_guard lock(mutex_);
        auto node = open_.extract(device);
        entry = std::move(node.mapped());
        // Erasing the key lets the same device be opened again.
        openKeys_.erase(entry.key);
    }
    // The port's thread may still be inside receive(), which now drops
    // everything; the device lives until that thread is gone.
    entry.port.reset();
    entry.device.reset();
    return MMSYSERR_NOERROR;
}

MMRESULT BasicMidiInService::midiInStart(HMIDIIN device)
{
    MidiInDevice* open = find(device);
    return open != nullptr ? open->start() : MMSYSERR_INVALHANDLE;
}

MMRESULT BasicMidiInService::midiInStop(HMIDIIN device)
{
    MidiInDevice* open = find(device);
    return open != nullptr ? open->stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT BasicMidiInService::midiInReset(HMIDIIN device)
{
    MidiInDevice* open = find(device);
    return open != nullptr ? open->reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT BasicMidiInService::midiInPrepareHeader(HMIDIIN device, MIDIHDR* header)
{
    MidiInDevice* open = find(device);
    return open != nullptr ? open->prepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT BasicMidiInService::midiInUnprepareHeader(HMIDIIN device, MIDIHDR* header)
{
    MidiInDevice* open = find(device);
    return open != nullptr ? open->unprepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT BasicMidiInService::midiInAddBuffer(HMIDIIN device, MIDIHDR* header)
{
    MidiInDevice* open = find(device);
    return open != nullptr ? open->addBuffer(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT BasicMidiInService::midiInGetConnection(HMIDIIN device)
{
    Port* port = findPort(device);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    // MMSYSERR_NODRIVER once the port reports its connection gone for good.
    return port->connected() ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

MMRESULT BasicMidiInService::midiInGetSources(HMIDIIN device, std::vector<std::string>& sources)
{
    // Cleared first so that every failure leaves the list empty.
    sources.clear();
    Port* port = findPort(device);
    if (port == nullptr)
        return MMSYSERR_INVALHANDLE;
    // MMSYSERR_NOTENABLED where the port cannot tell its sources.
    return port->sources(sources) ? MMSYSERR_NOERROR : MMSYSERR_NOTENABLED;
}

bool BasicMidiInService::isOpen(HMIDIIN device) const { return find(device) != nullptr; }

BasicMidiInService::Port* BasicMidiInService::findPort(HMIDIIN device) const
{
    // The port stays valid after the lock is released, as the device does.
    std::lock_guard lock(mutex_);
    auto it = open_.find(device);
    return it != open_.end() ? it->second.port.get() : nullptr;
}

MidiInDevice* BasicMidiInService::find(HMIDIIN device) const
{
    // The device stays valid after the lock is released: only midiInClose
    // removes it, on the same (GUI) thread as every other call.
    std::lock_guard lock(mutex_);
    auto it = open_.find(device);
    return it != open_.end() ? it->second.device.get() : nullptr;
}

} // namespace platform::midi
