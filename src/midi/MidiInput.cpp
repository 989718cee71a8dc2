/*
 * Runs one input device of the platform MIDI service for the GUI thread. OpenMidiDevice holds the
 * service handle and the system-exclusive headers queued with it, and always closes in the same
 * order. MidiInput keeps the settings and, when opening, builds a fresh event ring and a
 * CallbackContext pointing at that ring and its notification target. It hands the context's
 * address to the service, so midiInputCallback can file messages and post a notification.
 * handleNotification then calls the owner's handler, which drains the ring through takeEvent.
 * Closing sets the state to closed first and releases the pieces the callback reaches only after
 * the device is closed.
 */
#include "midi/MidiInput.h"

#include "midi/Midicons.h"

#include <algorithm>
#include <new>

namespace midi {

namespace pm = platform::midi;

namespace {

// What the component itself reports when a failure comes from no service
// call (a ring it cannot have, memory it cannot get).
constexpr pm::MMRESULT BadCapacity = pm::MMSYSERR_INVALPARAM;
// Stored in error_ like a service result, so Error() and deviceErrorText treat failures that come
// from no service call the same way.
constexpr pm::MMRESULT NoMemory = pm::MMSYSERR_NOMEM;

} // namespace

pm::MMRESULT OpenMidiDevice::open(pm::MidiInService& service, std::uint32_t id,
                                  pm::MidiInCallback callback, std::uintptr_t instance)
{
    // An earlier handle and its headers are given back before handle_ is overwritten. service_ is
    // set before the call so that close can reach the service if a failed open still left a
    // handle.
    close();
    service_ = &service;
    return service.midiInOpen(handle_, id, callback, instance);
}

pm::MMRESULT OpenMidiDevice::openVirtual(pm::MidiInService& service, std::uint32_t driver,
                                         const std::string& portName, pm::MidiInCallback callback,
                                         std::uintptr_t instance)
{
    close();
    service_ = &service;
    return service.midiInOpenVirtual(handle_, driver, portName, callback, instance);
}

pm::MMRESULT OpenMidiDevice::prepare(std::unique_ptr<MidiHeader> header)
{
    // Kept first: a header the service half took is given back on closing.
    headers_.push_back(std::move(header));
    // The service gets the address of the MidiHeader itself, which the unique_ptr keeps in place
    // even when the vector reallocates.
    return service_->midiInPrepareHeader(handle_, &headers_.back()->header());
}

pm::MMRESULT OpenMidiDevice::addBuffers()
{
    // Stops at the first failure. The buffers after it stay kept but unqueued, and close
    // unprepares them all the same.
    for (auto& header : headers_) {
        const pm::MMRESULT result = service_->midiInAddBuffer(handle_, &header->header());
        if (result != pm::MMSYSERR_NOERROR)
            return result;
    }
    return pm::MMSYSERR_NOERROR;
}

pm::MMRESULT OpenMidiDevice::close() noexcept
{
    pm::MMRESULT first = pm::MMSYSERR_NOERROR;
    // Only the first failure is recorded; later steps still run.
    const auto keep = [&first](pm::MMRESULT result) {
        if (first == pm::MMSYSERR_NOERROR)
            first = result;
    };
    // Reset comes first because it returns the queued buffers, which then can be unprepared.
    // Without a handle, only the kept headers are dropped.
    if (handle_ != 0) {
        keep(service_->midiInReset(handle_));
        for (auto& header : headers_)
            keep(service_->midiInUnprepareHeader(handle_, &header->header()));
        keep(service_->midiInClose(handle_));
        handle_ = 0;
    }
    headers_.clear();
    return first;
}

MidiInput::MidiInput(pm::MidiInService& service, platform::NotifyTargetFactory& targets)
    : service_(service)
{
    // Creating marks construction. setDeviceID can throw from check here, and then the component
    // is never made.
    state_ = MidiInputState::Creating;
    sysexOnly_ = false;
    deviceCount_ = static_cast<std::uint16_t>(service_.midiInGetNumDevs());
    // With no device the count is 0, so 0 is at or beyond it and nothing is selected; productName_
    // stays empty.
    setDeviceID(0);
    capacity_ = 1024;
    sysexBufferSize_ = 4096;
    sysexBufferCount_ = 16;
    notifyWindow = targets.create([this](std::uint32_t message) { handleNotification(message); });
    state_ = MidiInputState::Closed;
}

MidiInput::~MidiInput()
{
    // teardown closes the device first, so no callback can still run. The context is freed after
    // that, and the notification target last, because the context points at it.
    onGuiThread("MidiInput::~MidiInput");
    teardown();
    state_ = MidiInputState::Closed;
    callbackContext.reset();
    notifyWindow.reset();
}

std::string MidiInput::deviceErrorText(pm::MMRESULT code) const
{
    onGuiThread("MidiInput::deviceErrorText");
    std::string text;
    if (service_.midiInGetErrorText(code, text) != pm::MMSYSERR_NOERROR)
        return "Specified error number is out of range";
    // For example, a 200-character text comes back as its first 127 characters.
    if (text.size() > 127) // the text has always come through a 128-character buffer
        text.resize(127);
    return text;
}

void MidiInput::check(pm::MMRESULT result)
{
    // Written on success too, so Error() always holds the last result.
    error_ = static_cast<std::uint16_t>(result);
    if (result != pm::MMSYSERR_NOERROR)
        throw MidiInputError(deviceErrorText(result));
}

void MidiInput::setDeviceID(std::uint16_t value)
{
    onGuiThread("MidiInput::setDeviceID");
    if (state_ == MidiInputState::Open)
        throw MidiInputError("Change to DeviceID while device was open");
    // This also covers having no device at all: every value is at or beyond a count of 0.
    if (value >= service_.midiInGetNumDevs())
        return;
    virtual_ = false;
    deviceId_ = value;
    pm::MIDIINCAPS caps;
    check(service_.midiInGetDevCaps(value, caps));
    productName_ = caps.szPname;
    driverVersion_ = caps.vDriverVersion;
    manufacturerId_ = caps.wMid;
    productId_ = caps.wPid;
}

void MidiInput::refreshDevices()
{
    onGuiThread("MidiInput::refreshDevices");
    deviceCount_ = static_cast<std::uint16_t>(service_.midiInGetNumDevs());
}

void MidiInput::setVirtualPort(std::uint32_t driver, std::string name)
{
    onGuiThread("MidiInput::setVirtualPort");
    if (state_ == MidiInputState::Open)
        throw MidiInputError("Change to the virtual port while device was open");
    virtual_ = true;
    virtualDriver_ = driver;
    productName_ = std::move(name);
    driverVersion_ = 0;
    manufacturerId_ = 0xFFFF;
    productId_ = 0xFFFF;
}

void MidiInput::setProductName(const std::string& value)
{
    onGuiThread("MidiInput::setProductName");
    if (state_ == MidiInputState::Open)
        throw MidiInputError("Change to ProductName while device was open");
    // Device 0 is always asked, so that with no device at all the service's
    // own complaint is what the caller sees.
    const std::uint32_t count = std::max<std::uint32_t>(service_.midiInGetNumDevs(), 1);
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        pm::MIDIINCAPS caps;
        check(service_.midiInGetDevCaps(i, caps));
        // Names are compared exactly, and the first match wins, so among duplicates the lowest
        // number is chosen.
        if (caps.szPname == value) {
            productName_ = value;
            found = i;
            break;
        }
    }
    if (productName_ != value)
        throw MidiInputError("MIDI Input Device " + value + " not installed ");
    // Reads the device's caps again and clears virtual_.
    setDeviceID(static_cast<std::uint16_t>(found));
}

void MidiInput::setSysexBufferSize(std::uint16_t value)
{
    onGuiThread("MidiInput::setSysexBufferSize");
    if (state_ == MidiInputState::Open)
        throw MidiInputError("Change to SysexBufferSize while device was open");
    sysexBufferSize_ = value;
}

void MidiInput::setSysexBufferCount(std::uint16_t value)
{
    onGuiThread("MidiInput::setSysexBufferCount");
    if (state_ == MidiInputState::Open)
        throw MidiInputError("Change to SysexBuffercount while device was open");
    sysexBufferCount_ = value;
}

void MidiInput::setSysexOnly(bool value)
{
    onGuiThread("MidiInput::setSysexOnly");
    // Kept on the component so that openDevice can copy it into the context it builds.
    sysexOnly_ = value;
    if (callbackContext)
        callbackContext->sysexOnly.store(value, std::memory_order_relaxed);
}

void MidiInput::openDevice()
{
    onGuiThread("MidiInput::openDevice");
    if (state_ == MidiInputState::Open)
        return; // opening the same device twice would fail and take it down
    try {
        // Closing always drops the ring, so each opening makes a new one with the current
        // capacity_.
        if (!eventRing) {
            eventRing = MidiEventRing::create(capacity_);
            if (!eventRing) {
                // A capacity the ring cannot take is refused like any other
                // failure; otherwise the memory was not there.
                const bool capacityOk = capacity_ >= 1 && capacity_ <= MidiEventRing::MaxCapacity;
                // For example, a capacity of 0 or one above MaxCapacity gives BadCapacity, while
                // 1024 with a failed create gives NoMemory.
                error_ = static_cast<std::uint16_t>(capacityOk ? NoMemory : BadCapacity);
                throw MidiInputError(deviceErrorText(error_));
            }
        }
        if (!callbackContext)
            callbackContext = std::make_unique<CallbackContext>();
        // Filled in before the service is opened, since the callback may run as soon as the device
        // is open.
        callbackContext->ring = eventRing.get();
        callbackContext->target = notifyWindow.get();
        callbackContext->sysexOnly.store(sysexOnly_, std::memory_order_relaxed);

        // The context lives on the heap, so this address stays valid while the device is open with
        // it.
        const auto instance = reinterpret_cast<std::uintptr_t>(callbackContext.get());
        check(virtual_ ? device_.openVirtual(service_, virtualDriver_, productName_,
                                             &midiInputCallback, instance)
                       : device_.open(service_, deviceId_, &midiInputCallback, instance));

        if (sysexBufferCount_ > 0 && sysexBufferSize_ > 0 && device_.isOpen()) {
            for (int i = 0; i < sysexBufferCount_; ++i) {
                auto hdr = std::make_unique<MidiHeader>(sysexBufferSize_);
                // dwUser carries the MidiHeader's own address. Moving the unique_ptr does not move
                // the object.
                hdr->header().dwUser = reinterpret_cast<std::uintptr_t>(hdr.get());
                // prepare has already kept the header, so if this throws, teardown still
                // unprepares it.
                check(device_.prepare(std::move(hdr)));
            }
        }
        // With no buffers prepared this is plain success. state_ becomes Open only after every
        // step has passed.
        check(device_.addBuffers());
        state_ = MidiInputState::Open;
    } catch (const std::bad_alloc&) {
        // Allocations of the ring, the context or a header end here. state_ was never set to Open,
        // so it stays Closed.
        error_ = static_cast<std::uint16_t>(NoMemory);
        teardown();
        callbackContext.reset();
    } catch (const MidiInputError&) {
        // Error() tells what failed (another program holding the device,
        // for one). The device must not keep a context it could call into.
        teardown();
        callbackContext.reset();
    }
}

void MidiInput::teardown() noexcept
{
    if (eventRing)
        eventRing->closing();
    device_.close();
    // The ring goes only after the device is closed, and clearing the context's pointer makes any
    // late callback drop everything.
    eventRing.reset();
    if (callbackContext)
        callbackContext->ring = nullptr;
}

void MidiInput::closeDevice()
{
    onGuiThread("MidiInput::closeDevice");
    if (state_ != MidiInputState::Open)
        return;
    // Set before anything can throw, so a failing close still leaves the component closed.
    state_ = MidiInputState::Closed; // notifications from here on are ignored
    // Closed whatever fails on the way; the first failure is reported.
    if (eventRing)
        eventRing->closing();
    const pm::MMRESULT result = device_.close();
    eventRing.reset();
    callbackContext->ring = nullptr;
    // Throws only after every resource is released, so the first failure is reported with nothing
    // left open.
    check(result);
}

void MidiInput::startInput()
{
    onGuiThread("MidiInput::startInput");
    if (state_ == MidiInputState::Open)
        check(service_.midiInStart(device_.handle()));
}

void MidiInput::stopInput()
{
    onGuiThread("MidiInput::stopInput");
    if (state_ == MidiInputState::Open)
        check(service_.midiInStop(device_.handle()));
}

bool MidiInput::deviceConnected() const
{
    onGuiThread("MidiInput::deviceConnected");
    return state_ == MidiInputState::Open &&
           service_.midiInGetConnection(device_.handle()) == pm::MMSYSERR_NOERROR;
}

bool MidiInput::deviceSources(std::vector<std::string>& sources) const
{
    onGuiThread("MidiInput::deviceSources");
    sources.clear();
    return state_ == MidiInputState::Open &&
           service_.midiInGetSources(device_.handle(), sources) == pm::MMSYSERR_NOERROR;
}

std::uint16_t MidiInput::pendingEvents() const
{
    onGuiThread("MidiInput::pendingEvents");
    return state_ == MidiInputState::Open && eventRing ? eventRing->count() : 0;
}

std::unique_ptr<MidiEvent> MidiInput::takeEvent()
{
    onGuiThread("MidiInput::takeEvent");
    MidiEventItem item;
    // peek leaves the item in the ring, and it is dropped only once it is fully handled. If giving
    // the buffer back throws, the drop is skipped and the event stays waiting.
    if (state_ != MidiInputState::Open || !eventRing || !eventRing->peek(item))
        return nullptr;
    auto event = std::make_unique<MidiEvent>();
    event->timeStamp = item.timeStamp;
    if (item.sysexHeader == nullptr) {
        // A short message is packed low byte first. For example, 0x00403C90 gives status 0x90,
        // data 0x3C and 0x40.
        event->statusByte = static_cast<std::uint8_t>(item.shortMessage & 0xFF);
        event->dataByte1 = static_cast<std::uint8_t>(item.shortMessage >> 8 & 0xFF);
        event->dataByte2 = static_cast<std::uint8_t>(item.shortMessage >> 16 & 0xFF);
    } else {
        pm::MIDIHDR& header = *item.sysexHeader;
        event->statusByte = 0xF0;
        // Only the low 16 bits of the recorded count are kept.
        event->sysexByteCount = static_cast<std::uint16_t>(header.dwBytesRecorded & 0xFFFF);
        // Never copy beyond the buffer, whatever the count claims.
        const std::uint32_t bytes =
            std::min<std::uint32_t>(event->sysexByteCount, header.dwBufferLength);
        if (bytes > 0 && header.lpData != nullptr)
            event->sysexBytes.assign(header.lpData, header.lpData + bytes);
        // Give the buffer back to the device.
        pm::MMRESULT result = service_.midiInPrepareHeader(device_.handle(), &header);
        if (result == pm::MMSYSERR_NOERROR)
            result = service_.midiInAddBuffer(device_.handle(), &header);
        check(result);
    }
    eventRing->drop();
    return event;
}

void MidiInput::handleNotification(std::uint32_t message)
{
    onGuiThread("MidiInput::handleNotification");
    if (message == mim_Data) {
        // One handler call may take several events, so a later mim_Data can find nothing waiting.
        // The handler then isn't called.
        if (onMidiInput_ && state_ == MidiInputState::Open && pendingEvents() > 0)
            onMidiInput_(*this);
    } else if (message == mim_Overflow) {
        if (onOverflow_ && state_ == MidiInputState::Open)
            onOverflow_(*this);
    }
}

} // namespace midi
