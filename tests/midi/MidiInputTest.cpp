/*
 * Drives MidiInput end to end over LoopbackMidiService devices, with the test acting as the GUI
 * thread. component() builds a MidiInput on the service and the queued targets. Its handlers move
 * every pending event into events and count handler and overflow calls. A typical test opens the
 * device, starts input, sends bytes through the service, then calls deliver(), which flushes the
 * device's thread and runs the queued notifications. It then checks events, state() and Error().
 * The groups cover choosing a device, failed openings, short and system-exclusive reception, the
 * ring's capacity and closing, and, in Debug builds, the GUI-thread checks.
 */
#include "midi/MidiInput.h"
#include "platform/midi/LoopbackMidiService.h"
#include "platform/testing/QueuedNotifyTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <thread>

namespace midi {
namespace {

namespace pm = platform::midi;
using Bytes = std::vector<std::uint8_t>;

// Fetches the text standardErrorText gives for a code, so tests compare against the service's own
// wording rather than a copy of it.
std::string errorText(pm::MMRESULT code)
{
    std::string text;
    pm::standardErrorText(code, text);
    return text;
}

// A component on loopback devices, with the test standing in for the GUI
// thread: deliver() waits for the device's thread, then runs the posted
// notifications, whose handler takes every waiting event.
class MidiInputComponent : public ::testing::Test {
protected:
    // Two loopback devices by default, numbered 0 and 1 in this order. NoDevice passes an empty
    // list.
    explicit MidiInputComponent(std::vector<pm::LoopbackDevice> devices = {{"Keys One"},
                                                                           {"Keys Two"}})
        : service(std::move(devices))
    {
    }

    // The input handler loops until pendingEvents() is 0, so a single call empties the ring. That
    // is why ten notifications in a row produce one handler call in the burst test.
    std::unique_ptr<MidiInput> component()
    {
        auto in = std::make_unique<MidiInput>(service, targets);
        in->setOnMidiInput([this](MidiInput& sender) {
            // Counts handler calls, not events; the tests compare it with events.size() to see how
            // many events each call took.
            ++inputCalls;
            while (sender.pendingEvents() > 0)
                events.push_back(*sender.takeEvent());
        });
        // One count per overflow call. The ring test expects one per lost event.
        in->setOnOverflow([this](MidiInput&) { ++overflows; });
        return in;
    }
    // The order matters. flush waits until the device thread has filed and posted everything, and
    // only then does drain run the posts on this thread. Draining first would find nothing to run.
    void deliver(std::uint32_t device = 0)
    {
        service.flush(device);
        targets.drain();
    }
    // The system-exclusive data received so far, buffers joined.
    Bytes sysexStream() const
    {
        Bytes all;
        for (const MidiEvent& e : events) {
            EXPECT_EQ(e.statusByte, 0xF0);
            EXPECT_EQ(e.sysexByteCount, e.sysexBytes.size());
            all.insert(all.end(), e.sysexBytes.begin(), e.sysexBytes.end());
        }
        return all;
    }

    pm::LoopbackMidiService service;
    platform::testing::QueuedNotifyTargets targets;
    std::vector<MidiEvent> events;
    int inputCalls = 0;
    int overflows = 0;
};

// A component with no devices installed, for the selection and opening paths that must fail
// quietly or with a code.
class NoDevice : public MidiInputComponent {
protected:
    NoDevice()
        : MidiInputComponent({})
    {
    }
};

// --- Choosing a device ------------------------------------------------------------

TEST_F(NoDevice, NothingIsSelectedAndSelectingChangesNothing)
{
    auto in = component();
    EXPECT_EQ(in->deviceCount(), 0);
    // DeviceID reads 0 even with no devices, and state() stays Closed.
    EXPECT_EQ(in->DeviceID(), 0);
    EXPECT_EQ(in->ProductName(), "");
    EXPECT_EQ(in->state(), MidiInputState::Closed);
    EXPECT_NO_THROW(in->setDeviceID(0));
    // Out-of-range numbers are ignored without an exception, so DeviceID stays 0.
    EXPECT_NO_THROW(in->setDeviceID(3));
    EXPECT_EQ(in->DeviceID(), 0);
    // Naming a device asks device 0, which is not there.
    try {
        in->setProductName("Keys One");
        FAIL() << "no error";
    } catch (const MidiInputError& e) {
        EXPECT_EQ(e.what(), errorText(pm::MMSYSERR_BADDEVICEID));
    }
    // The code behind the exception stays readable through Error() after the throw.
    EXPECT_EQ(in->Error(), pm::MMSYSERR_BADDEVICEID);
    // Opening reports nothing by exception here: the component stays Closed with nothing pending.
    in->openDevice();
    EXPECT_EQ(in->state(), MidiInputState::Closed);
    EXPECT_EQ(in->pendingEvents(), 0);
}

TEST_F(MidiInputComponent, DevicesAreChosenByNumberOrExactName)
{
    auto in = component();
    EXPECT_EQ(in->deviceCount(), 2);
    EXPECT_EQ(in->ProductName(), "Keys One");
    in->setDeviceID(1);
    EXPECT_EQ(in->ProductName(), "Keys Two");
    // These are the values the loopback devices report; the test pins them for device 1.
    EXPECT_EQ(in->manufacturerId(), 0xFFFF);
    EXPECT_EQ(in->driverVersion(), 0x0100u);
    in->setDeviceID(2); // beyond the last device: nothing changes
    EXPECT_EQ(in->DeviceID(), 1);
    EXPECT_EQ(in->ProductName(), "Keys Two");

    in->setDeviceID(0);
    // Names match exactly, and a match moves DeviceID to that device.
    in->setProductName("Keys Two");
    EXPECT_EQ(in->DeviceID(), 1);
    try {
        // A name differing only in case is not found. The message, trailing space included, must
        // match character for character, and DeviceID is left at 1.
        in->setProductName("keys two");
        FAIL() << "no error";
    } catch (const MidiInputError& e) {
        EXPECT_STREQ(e.what(), "MIDI Input Device keys two not installed ");
    }
    EXPECT_EQ(in->DeviceID(), 1);
}

TEST_F(MidiInputComponent, SettingsThatNeedAClosedDeviceAreRefusedWhileOpen)
{
    auto in = component();
    in->openDevice();
    ASSERT_EQ(in->state(), MidiInputState::Open);
    // Each setter must throw with exactly this text. Note the lower-case "count" in the last one,
    // which is matched as it stands.
    const std::vector<std::pair<std::function<void()>, const char*>> refused{
        {[&] { in->setDeviceID(1); }, "Change to DeviceID while device was open"},
        {[&] { in->setProductName("Keys Two"); }, "Change to ProductName while device was open"},
        {[&] { in->setSysexBufferSize(10); }, "Change to SysexBufferSize while device was open"},
        {[&] { in->setSysexBufferCount(2); }, "Change to SysexBuffercount while device was open"}};
    for (const auto& [change, text] : refused) {
        try {
            change();
            ADD_FAILURE() << "no error for: " << text;
        } catch (const MidiInputError& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
    // None of the refused changes took effect: the defaults are device 0, 4096-byte buffers and 16
    // of them.
    EXPECT_EQ(in->DeviceID(), 0);
    EXPECT_EQ(in->SysexBufferSize(), 4096);
    EXPECT_EQ(in->SysexBufferCount(), 16);
    // Once closed, the same setting goes through.
    in->closeDevice();
    in->setSysexBufferCount(2);
    EXPECT_EQ(in->SysexBufferCount(), 2);
}

TEST_F(MidiInputComponent, UnknownResultCodesHaveTheFallbackText)
{
    auto in = component();
    // A code the service has no text for yields the fallback message; a known code yields the
    // service's own text.
    EXPECT_EQ(in->deviceErrorText(12345), "Specified error number is out of range");
    EXPECT_EQ(in->deviceErrorText(pm::MMSYSERR_ALLOCATED), errorText(pm::MMSYSERR_ALLOCATED));
}

// --- Opening fails ------------------------------------------------------------------

TEST_F(MidiInputComponent, ADeviceHeldElsewhereLeavesTheComponentClosedWithTheCode)
{
    // The device reports MMSYSERR_ALLOCATED on opening. The component must swallow the failure,
    // stay Closed and keep the code in Error().
    service.setHeldElsewhere(0, true);
    auto in = component();
    EXPECT_NO_THROW(in->openDevice());
    EXPECT_EQ(in->state(), MidiInputState::Closed);
    EXPECT_EQ(in->Error(), pm::MMSYSERR_ALLOCATED);
    // Starting a component that never opened does nothing and throws nothing.
    EXPECT_NO_THROW(in->startInput());
    EXPECT_EQ(in->pendingEvents(), 0);
    // send fails because no one has the device open.
    EXPECT_FALSE(service.send(0, {0x90, 60, 100}));

    // The failed attempt left nothing behind, so the next opening succeeds once the device is
    // free.
    service.setHeldElsewhere(0, false);
    in->openDevice();
    EXPECT_EQ(in->state(), MidiInputState::Open);
}

TEST_F(MidiInputComponent, ARingCapacityOutOfRangeIsAFailedOpening)
{
    auto in = component();
    // A ring of 0 or 5462 items makes openDevice fail quietly, leaving it Closed with a nonzero
    // code. 5461 is the largest capacity that opens.
    for (std::uint16_t capacity : {std::uint16_t{0}, std::uint16_t{5462}}) {
        in->setCapacity(capacity);
        EXPECT_NO_THROW(in->openDevice());
        EXPECT_EQ(in->state(), MidiInputState::Closed) << capacity;
        EXPECT_NE(in->Error(), 0) << capacity;
    }
    in->setCapacity(5461);
    in->openDevice();
    EXPECT_EQ(in->state(), MidiInputState::Open);
}

TEST_F(MidiInputComponent, AFailedBufferPreparationClosesTheDeviceAgain)
{
    auto in = component();
    // Header preparation fails with MMSYSERR_NOMEM. The opening must not leave the device open
    // with only some buffers prepared.
    service.failHeaderPreparation(pm::MMSYSERR_NOMEM, 5);
    EXPECT_NO_THROW(in->openDevice());
    EXPECT_EQ(in->state(), MidiInputState::Closed);
    EXPECT_EQ(in->Error(), pm::MMSYSERR_NOMEM);
    EXPECT_FALSE(service.send(0, {0x90, 60, 100})); // the device is closed, not left running

    // With preparation succeeding again, a fresh opening must work in full, right through to a
    // received note.
    service.failHeaderPreparation(pm::MMSYSERR_NOERROR);
    in->openDevice();
    ASSERT_EQ(in->state(), MidiInputState::Open);
    in->startInput();
    ASSERT_TRUE(service.send(0, {0x90, 61, 1}));
    deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].dataByte1, 61);
}

// --- Receiving ----------------------------------------------------------------------

TEST_F(MidiInputComponent, NoteMessagesArriveAsTheirThreeBytes)
{
    // Short messages arrive as status and two data bytes, with no sysex bytes. Timestamps never go
    // backwards between events.
    auto in = component();
    in->openDevice();
    in->startInput();
    ASSERT_TRUE(service.send(0, {0x90, 60, 100}));
    ASSERT_TRUE(service.send(0, {0x82, 60, 0}));
    deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].statusByte, 0x90);
    EXPECT_EQ(events[0].dataByte1, 60);
    EXPECT_EQ(events[0].dataByte2, 100);
    EXPECT_EQ(events[0].sysexByteCount, 0);
    EXPECT_TRUE(events[0].sysexBytes.empty());
    EXPECT_EQ(events[1].statusByte, 0x82);
    EXPECT_LE(events[0].timeStamp, events[1].timeStamp);
}

TEST_F(MidiInputComponent, TenEventsBeforeTheGuiRunsMakeOneHandlerCallInArrivalOrder)
{
    auto in = component();
    in->openDevice();
    in->startInput();
    for (std::uint8_t key = 50; key < 60; ++key)
        ASSERT_TRUE(service.send(0, {0x90, key, 64}));
    // Flushing without draining leaves all ten events in the ring before any notification runs.
    service.flush(0);
    EXPECT_EQ(in->pendingEvents(), 10);
    EXPECT_EQ(targets.drain(), 10); // ten notifications, the first takes everything
    EXPECT_EQ(inputCalls, 1);
    ASSERT_EQ(events.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(events[i].dataByte1, 50 + i);
}

TEST_F(MidiInputComponent, SysexOnlyKeepsSystemExclusiveAndRequeuesItsBuffers)
{
    auto in = component();
    // Only four buffers for twelve messages. If a taken buffer were not handed back, the fifth
    // message would have nowhere to land.
    in->setSysexBufferCount(4);
    in->setSysexOnly(true);
    in->openDevice();
    in->startInput();
    // More messages than buffers: each taken buffer must go back to the device.
    for (std::uint8_t n = 0; n < 12; ++n) {
        // The note before each sysex message must be dropped while sysexOnly is set.
        ASSERT_TRUE(service.send(0, {0x90, 60, 100}));
        ASSERT_TRUE(service.send(0, {0xF0, 0x7D, n, 0xF7}));
        deliver();
    }
    ASSERT_EQ(events.size(), 12u);
    for (std::uint8_t n = 0; n < 12; ++n)
        EXPECT_EQ(events[n].sysexBytes, (Bytes{0xF0, 0x7D, n, 0xF7}));

    in->setSysexOnly(false); // at once, while open
    ASSERT_TRUE(service.send(0, {0x90, 62, 100}));
    deliver();
    ASSERT_EQ(events.size(), 13u);
    // Once sysexOnly is off, a note arrives again, with no reopening needed.
    EXPECT_EQ(events.back().statusByte, 0x90);
}

// One message size for the split-across-buffers test.
struct SysexCase {
    const char* name;
    std::size_t dataBytes; // between F0 and F7
};
// Names the row in gtest output.
void PrintTo(const SysexCase& row, std::ostream* os) { *os << row.name; }

class SysexSizes : public MidiInputComponent, public ::testing::WithParamInterface<SysexCase> {};

// The message is F0, dataBytes data bytes, then F7, so its length is dataBytes + 2. With 4096-byte
// buffers, 4094 data bytes fill exactly one buffer, 4096 spill two bytes into a second, and 10000
// need three (4096 + 4096 + 1810).
TEST_P(SysexSizes, ArriveWholeAcrossBuffers)
{
    auto in = component();
    in->openDevice();
    in->startInput();
    Bytes message{0xF0};
    for (std::size_t i = 0; i < GetParam().dataBytes; ++i)
        message.push_back(static_cast<std::uint8_t>(i % 128));
    message.push_back(0xF7);
    ASSERT_TRUE(service.send(0, message));
    deliver();
    EXPECT_EQ(sysexStream(), message);
    // No event may carry more than one buffer's worth of bytes.
    for (const MidiEvent& e : events)
        EXPECT_LE(e.sysexBytes.size(), 4096u);
}

// Empty gives the two-byte message F0 F7, and OneByte gives three bytes; both must arrive as one
// event.
INSTANTIATE_TEST_SUITE_P(MidiInput, SysexSizes,
                         ::testing::Values(SysexCase{"Empty", 0}, SysexCase{"OneByte", 1},
                                           SysexCase{"OneBufferFull", 4094},
                                           SysexCase{"FourThousand", 4096},
                                           SysexCase{"TenThousand", 10000}),
                         [](const auto& row) { return std::string(row.param.name); });

// A hundred five-byte messages through the default sixteen buffers. Each buffer must be reused
// several times, in order.
TEST_F(MidiInputComponent, AHundredMessagesCycleThroughSixteenBuffers)
{
    auto in = component();
    in->openDevice();
    in->startInput();
    Bytes expected;
    for (std::uint8_t n = 0; n < 100; ++n) {
        // XOR with 0x55 keeps a value below 0x80 below 0x80, so the fourth byte varies per message
        // and stays a data byte.
        const Bytes message{0xF0, 0x7D, n, static_cast<std::uint8_t>(n ^ 0x55), 0xF7};
        ASSERT_TRUE(service.send(0, message));
        expected.insert(expected.end(), message.begin(), message.end());
        // Delivering after every tenth message keeps at most ten messages waiting, fewer than the
        // sixteen buffers.
        if (n % 10 == 9)
            deliver(); // ten at a time: fewer than the sixteen buffers wait at once
    }
    EXPECT_EQ(sysexStream(), expected);
    EXPECT_EQ(events.size(), 100u);
}

TEST_F(MidiInputComponent, AnInterruptedMessageIsNotGluedToTheNextNote)
{
    auto in = component();
    in->openDevice();
    in->startInput();
    // A sysex message with no F7. The note after it must come out as its own event, and the sysex
    // event must hold exactly its three bytes.
    ASSERT_TRUE(service.send(0, {0xF0, 0x01, 0x02}));
    ASSERT_TRUE(service.send(0, {0x90, 64, 90}));
    deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].statusByte, 0xF0);
    EXPECT_EQ(events[0].sysexBytes, (Bytes{0xF0, 0x01, 0x02}));
    EXPECT_EQ(events[1].statusByte, 0x90);
    EXPECT_EQ(events[1].dataByte1, 64);
}

// --- The ring -------------------------------------------------------------------------

TEST_F(MidiInputComponent, ANewCapacityCountsFromTheNextOpening)
{
    auto in = component();
    // With no input handler, events stay in the ring, so pendingEvents() shows what the ring kept.
    in->setOnMidiInput(nullptr); // leave the events waiting
    in->openDevice();
    in->startInput();
    // Changing capacity while open does not resize the current ring: all five notes wait and
    // nothing overflows.
    in->setCapacity(2);
    for (std::uint8_t key = 60; key < 65; ++key)
        ASSERT_TRUE(service.send(0, {0x90, key, 1}));
    deliver();
    EXPECT_EQ(in->pendingEvents(), 5);
    EXPECT_EQ(overflows, 0);

    in->closeDevice();
    // Closing empties what was waiting.
    EXPECT_EQ(in->pendingEvents(), 0);
    in->openDevice();
    in->startInput();
    for (std::uint8_t key = 60; key < 65; ++key)
        ASSERT_TRUE(service.send(0, {0x90, key, 1}));
    deliver();
    // After reopening, the two-item ring keeps keys 60 and 61 and reports three overflows. The
    // oldest event stays in front.
    EXPECT_EQ(in->pendingEvents(), 2);
    EXPECT_EQ(overflows, 3);
    const auto first = in->takeEvent();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->dataByte1, 60);
}

TEST_F(MidiInputComponent, NothingIsHandedOverOnceClosed)
{
    auto in = component();
    in->openDevice();
    in->startInput();
    ASSERT_TRUE(service.send(0, {0x90, 60, 100}));
    service.flush(0);
    in->closeDevice(); // the reset hands the queued buffers back too
    // The notifications posted before closing still run on the drain, but the closed component
    // neither calls the handler nor hands out an event.
    EXPECT_GE(targets.drain(), 1);
    EXPECT_EQ(inputCalls, 0);
    EXPECT_EQ(in->takeEvent(), nullptr);
    // Starting and stopping a closed component is harmless.
    EXPECT_NO_THROW(in->startInput());
    EXPECT_NO_THROW(in->stopInput());
}

TEST_F(MidiInputComponent, DestroyingAnOpenComponentClosesTheDevice)
{
    {
        auto in = component();
        in->openDevice();
        in->startInput();
        ASSERT_TRUE(service.send(0, {0x90, 60, 100}));
    }
    // A destroyed component leaves no notification behind to run.
    EXPECT_EQ(targets.drain(), 0); // its notifications went with it
    // A second component can open device 0, so destruction released it.
    auto again = component();
    again->openDevice();
    EXPECT_EQ(again->state(), MidiInputState::Open);
}

TEST_F(MidiInputComponent, ClosingAnUnpluggedDeviceStillLetsItGo)
{
    // Every call on the handle fails now; closing goes all the way all the
    // same, and reports the first failure.
    auto in = component();
    in->openDevice();
    ASSERT_EQ(in->state(), MidiInputState::Open);
    // Every later call on the device's handle fails.
    service.unplug(0);
    // Closing throws, yet still ends in Closed with the first failure's code, MMSYSERR_NODRIVER,
    // in Error().
    EXPECT_THROW(in->closeDevice(), MidiInputError);
    EXPECT_EQ(in->Error(), pm::MMSYSERR_NODRIVER);
    EXPECT_EQ(in->state(), MidiInputState::Closed);
    in->openDevice(); // the device number was let go
    EXPECT_EQ(in->state(), MidiInputState::Open) << errorText(in->Error());
}

// --- Threads -------------------------------------------------------------------------

#ifndef NDEBUG
TEST_F(MidiInputComponent, AGuiThreadOperationCalledOnAnotherThreadAborts)
{
    // The threadsafe style re-runs the test in a fresh child process, which is what death tests
    // with extra threads need.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto in = component();
    // A call from another thread must abort with this text naming the operation; the join waits
    // for the abort to happen.
    EXPECT_DEATH(std::thread([&] { in->openDevice(); }).join(),
                 "MidiInput::openDevice called off the GUI thread");
    EXPECT_DEATH(std::thread([&] { in->takeEvent(); }).join(),
                 "MidiInput::takeEvent called off the GUI thread");
    in->openDevice(); // on its own thread all is well
    EXPECT_EQ(in->state(), MidiInputState::Open);
}

// Every operation of the GUI thread, on a device that is open, started and
// has an event waiting (closed first for the settings refused while open), so
// that no early return can pass over the check.
struct Scene {
    // A reference to the owning pointer, so the destructor case can reset it.
    std::unique_ptr<MidiInput>& in;
    // Reaching the targets lets the handleNotification case drain them on whatever thread runs the
    // call.
    platform::testing::QueuedNotifyTargets& targets;
};

struct GuiOperation {
    const char* name; // as the message names it
    // Set for the settings refused while open. The device is closed first so that the call reaches
    // the thread check instead of throwing for being open.
    bool closedFirst;
    std::function<void(Scene&)> call;
};
void PrintTo(const GuiOperation& op, std::ostream* os) { *os << op.name; }

class MidiInputOffTheGuiThread : public MidiInputComponent,
                                 public ::testing::WithParamInterface<GuiOperation> {};

TEST_P(MidiInputOffTheGuiThread, Aborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const GuiOperation& op = GetParam();
    auto in = component();
    in->openDevice();
    ASSERT_EQ(in->state(), MidiInputState::Open);
    in->startInput();
    ASSERT_TRUE(service.send(0, {0x90, 60, 100}));
    // Flushing without draining leaves one event in the ring and a notification queued, so
    // takeEvent, pendingEvents and the drain all have work to do.
    service.flush(0);
    ASSERT_EQ(in->pendingEvents(), 1);
    if (op.closedFirst)
        in->closeDevice();
    Scene scene{in, targets};
    EXPECT_DEATH(std::thread([&] { op.call(scene); }).join(),
                 std::string(op.name) + " called off the GUI thread");
    // On the GUI thread the same call goes through.
    op.call(scene);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, MidiInputOffTheGuiThread,
    ::testing::Values(
        GuiOperation{"MidiInput::closeDevice", false, [](Scene& s) { s.in->closeDevice(); }},
        GuiOperation{"MidiInput::startInput", false, [](Scene& s) { s.in->startInput(); }},
        GuiOperation{"MidiInput::stopInput", false, [](Scene& s) { s.in->stopInput(); }},
        GuiOperation{"MidiInput::pendingEvents", false,
                     [](Scene& s) { (void)s.in->pendingEvents(); }},
        GuiOperation{"MidiInput::takeEvent", false, [](Scene& s) { (void)s.in->takeEvent(); }},
        GuiOperation{"MidiInput::setDeviceID", true, [](Scene& s) { s.in->setDeviceID(1); }},
        GuiOperation{"MidiInput::setProductName", true,
                     [](Scene& s) { s.in->setProductName("Keys Two"); }},
        GuiOperation{"MidiInput::setCapacity", false, [](Scene& s) { s.in->setCapacity(8); }},
        GuiOperation{"MidiInput::setSysexBufferSize", true,
                     [](Scene& s) { s.in->setSysexBufferSize(256); }},
        GuiOperation{"MidiInput::setSysexBufferCount", true,
                     [](Scene& s) { s.in->setSysexBufferCount(4); }},
        GuiOperation{"MidiInput::setSysexOnly", false, [](Scene& s) { s.in->setSysexOnly(true); }},
        GuiOperation{"MidiInput::setOnMidiInput", false,
                     [](Scene& s) { s.in->setOnMidiInput(nullptr); }},
        GuiOperation{"MidiInput::setOnOverflow", false,
                     [](Scene& s) { s.in->setOnOverflow(nullptr); }},
        GuiOperation{"MidiInput::deviceErrorText", false,
                     [](Scene& s) { (void)s.in->deviceErrorText(pm::MMSYSERR_ALLOCATED); }},
        GuiOperation{"MidiInput::DeviceID", false, [](Scene& s) { (void)s.in->DeviceID(); }},
        GuiOperation{"MidiInput::ProductName", false, [](Scene& s) { (void)s.in->ProductName(); }},
        GuiOperation{"MidiInput::Capacity", false, [](Scene& s) { (void)s.in->Capacity(); }},
        GuiOperation{"MidiInput::Error", false, [](Scene& s) { (void)s.in->Error(); }},
        GuiOperation{"MidiInput::SysexBufferSize", false,
                     [](Scene& s) { (void)s.in->SysexBufferSize(); }},
        GuiOperation{"MidiInput::SysexBufferCount", false,
                     [](Scene& s) { (void)s.in->SysexBufferCount(); }},
        GuiOperation{"MidiInput::SysexOnly", false, [](Scene& s) { (void)s.in->SysexOnly(); }},
        GuiOperation{"MidiInput::deviceCount", false, [](Scene& s) { (void)s.in->deviceCount(); }},
        GuiOperation{"MidiInput::driverVersion", false,
                     [](Scene& s) { (void)s.in->driverVersion(); }},
        GuiOperation{"MidiInput::manufacturerId", false,
                     [](Scene& s) { (void)s.in->manufacturerId(); }},
        GuiOperation{"MidiInput::productId", false, [](Scene& s) { (void)s.in->productId(); }},
        GuiOperation{"MidiInput::state", false, [](Scene& s) { (void)s.in->state(); }},
        // The notification handler runs where the target delivers it.
        GuiOperation{"MidiInput::handleNotification", false, [](Scene& s) { s.targets.drain(); }},
        GuiOperation{"MidiInput::~MidiInput", false, [](Scene& s) { s.in.reset(); }}),
    [](const auto& row) {
        // sizeof on the literal counts its terminating null, hence the - 1. For example,
        // "MidiInput::closeDevice" becomes "closeDevice".
        const std::string name = std::string(row.param.name).substr(sizeof "MidiInput::" - 1);
        // gtest names cannot hold a tilde, so "~MidiInput" is named Destructor.
        return name.front() == '~' ? std::string("Destructor") : name;
    });
#else
TEST_F(MidiInputComponent, AGuiThreadOperationCalledOnAnotherThreadAborts)
{
    // Release builds leave the checks out, so there is nothing to test there.
    GTEST_SKIP() << "the thread checks are built into Debug builds only";
}
#endif

} // namespace
} // namespace midi
