/*
 * Exercises midiInputCallback, the function a device calls with a message, its instance data and
 * two parameters. The fixture builds a CallbackContext that points at a MidiEventRing and a queued
 * notification target. It passes that context's address as the instance data, then empties the
 * ring with waiting() to see what was filed. Each check reads both the ring and targets.posted(),
 * so a case pins down what was stored and what was announced. The cases cover single messages with
 * and without sysexOnly, a missing context, ring or target, a full ring, and MidiHeader's buffer.
 */
#include "ItemPrinter.h"
#include "midi/Circbuf.h"
#include "midi/MidiCallback.h"
#include "midi/Midicons.h"
#include "midi/Mididefs.h"
#include "platform/testing/QueuedNotifyTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace midi {
namespace {

using namespace platform::midi;
using Posts = std::vector<std::uint32_t>;

// Turns a pointer into the integer form the callback takes for its instance data and param1, so
// the fixture's context and sysex header can travel through it.
std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// What a device opened with a context sees: the callback, the context as
// instance data, a ring behind it and a notification target whose posts wait
// for the test.
class MidiCallback : public ::testing::Test {
protected:
    // 1024 items is far more than any test here sends, so only the overflow test, which attaches a
    // smaller ring, ever fills one.
    MidiCallback() { attach(MidiEventRing::create(1024)); }

    // The move destroys the previous ring, so the context must be pointed at the new one here;
    // otherwise context.ring would be left dangling.
    void attach(std::unique_ptr<MidiEventRing> newRing)
    {
        ring = std::move(newRing);
        context.ring = ring.get();
        context.target = target.get();
    }
    void deliver(std::uint32_t message, std::uintptr_t param1, std::uintptr_t param2 = 0)
    {
        // The context goes in as the instance-data argument, the way a device opened with it hands
        // it back on every call.
        midiInputCallback(HMIDIIN{1}, message, addressOf(&context), param1, param2);
    }
    void note(std::uint32_t key, std::uint32_t time)
    {
        // Builds a short message with status 0x90 in the low byte, the key in the second byte and
        // 0x64 in the third. For example, key 60 (0x3C) gives 0x643C90, the value the tests expect
        // back. The time rides in param2 and becomes the item's timeStamp.
        deliver(MIM_DATA, 0x640090u | key << 8, time);
    }
    std::vector<MidiEventItem> waiting()
    {
        std::vector<MidiEventItem> out;
        MidiEventItem i;
        // Pops items until peek fails. The size bound stops the loop after capacity + 1 items, so
        // a ring that never reports empty cannot hang the test.
        while (out.size() <= ring->capacity() && ring->peek(i)) {
            out.push_back(i);
            ring->drop();
        }
        return out;
    }

    platform::testing::QueuedNotifyTargets targets;
    // The handler does nothing. Posts are only recorded, and the tests read them through
    // targets.posted().
    std::unique_ptr<platform::NotifyTarget> target = targets.create([](std::uint32_t) {});
    std::unique_ptr<MidiEventRing> ring;
    CallbackContext context;
    // A 64-byte receive buffer. Its header's address is what the tests pass as param1 for
    // MIM_LONGDATA and MIM_LONGERROR.
    MidiHeader sysex{64};
};

// --- One message at a time ------------------------------------------------------

constexpr std::uintptr_t TheHeader = ~std::uintptr_t{0}; // param1 is the fixture's header

// One row of the single-message table: the message and param1 to deliver, and the sysexOnly
// setting in force while it is delivered.
struct MessageCase {
    const char* name;
    std::uint32_t message;
    std::uintptr_t param1;
    bool sysexOnly;
    std::optional<std::uint32_t> storedShortMessage; // none: nothing reaches the ring
};
// Lets gtest show the case's name in failure output instead of a byte dump.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class Messages : public MidiCallback, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, FileWhatTheGuiThreadWantsAndAnnounceIt)
{
    const MessageCase& c = GetParam();
    context.sysexOnly = c.sysexOnly;
    // A constant table cannot hold the fixture's header address, so the TheHeader sentinel is
    // swapped for it here.
    const std::uintptr_t param1 = c.param1 == TheHeader ? addressOf(&sysex.header()) : c.param1;
    // 0x1234 in param2 is the timestamp every stored item must carry.
    deliver(c.message, param1, 0x1234);

    const std::vector<MidiEventItem> items = waiting();
    // A message that stores nothing must also post nothing: no announcement without an item behind
    // it.
    if (!c.storedShortMessage) {
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(targets.posted(), Posts{});
        return;
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].timeStamp, 0x1234u);
    EXPECT_EQ(items[0].shortMessage, *c.storedShortMessage);
    // Only the buffer cases carry a header pointer; short messages store nullptr.
    EXPECT_EQ(items[0].sysexHeader, c.param1 == TheHeader ? &sysex.header() : nullptr);
    // Exactly one mim_Data post per stored item, for short messages and sysex buffers alike.
    EXPECT_EQ(targets.posted(), Posts{mim_Data});
}

// Buffers are stored with shortMessage 0 whether sysexOnly is set or not, and so are failed
// buffers (MIM_LONGERROR). With sysexOnly set, every short message is dropped, real-time bytes
// included. MIM_OPEN, MIM_CLOSE and MIM_ERROR store nothing.
INSTANTIATE_TEST_SUITE_P(
    MidiCallback, Messages,
    ::testing::Values(MessageCase{"NoteOn", MIM_DATA, 0x643C90, false, 0x643C90},
                      MessageCase{"NoteOffOnChannelThree", MIM_DATA, 0x004082, false, 0x004082},
                      // Every real-time byte is kept: the monitor shows them.
                      MessageCase{"ActiveSensing", MIM_DATA, 0xFE, false, 0xFE},
                      MessageCase{"TimingClock", MIM_DATA, 0xF8, false, 0xF8},
                      MessageCase{"Start", MIM_DATA, 0xFA, false, 0xFA},
                      MessageCase{"ClockWhileSysexOnly", MIM_DATA, 0xF8, true, std::nullopt},
                      MessageCase{"NoteOnWhileSysexOnly", MIM_DATA, 0x643C90, true, std::nullopt},
                      MessageCase{"SysexBuffer", MIM_LONGDATA, TheHeader, false, 0},
                      MessageCase{"SysexBufferWhileSysexOnly", MIM_LONGDATA, TheHeader, true, 0},
                      MessageCase{"BrokenSysexBuffer", MIM_LONGERROR, TheHeader, false, 0},
                      MessageCase{"BrokenSysexBufferWhileSysexOnly", MIM_LONGERROR, TheHeader, true,
                                  0},
                      MessageCase{"Open", MIM_OPEN, 0, false, std::nullopt},
                      MessageCase{"Close", MIM_CLOSE, 0, false, std::nullopt},
                      MessageCase{"BrokenShortMessage", MIM_ERROR, 0x643C90, false, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Context, ring and target ------------------------------------------------------

TEST_F(MidiCallback, WithoutContextOrRingNothingHappens)
{
    // An instance-data value of 0 means no context at all. Neither a short message nor a buffer
    // may reach the ring or the target.
    midiInputCallback(HMIDIIN{1}, MIM_DATA, 0, 0x643C90, 0);
    midiInputCallback(HMIDIIN{1}, MIM_LONGDATA, 0, addressOf(&sysex.header()), 0);

    // The reference keeps the ring reachable for the count check after the context has been cut
    // loose from it.
    MidiEventRing& kept = *ring;
    context.ring = nullptr;
    note(60, 1);
    deliver(MIM_LONGDATA, addressOf(&sysex.header()));

    EXPECT_EQ(kept.count(), 0);
    EXPECT_EQ(targets.posted(), Posts{});
}

TEST_F(MidiCallback, WithoutTargetTheItemStillWaits)
{
    // Without a target the item is still filed; only the announcement is skipped.
    context.target = nullptr;
    note(60, 7);
    EXPECT_EQ(waiting(), (std::vector{MidiEventItem{7, 0x643C90, nullptr}}));
    EXPECT_EQ(targets.posted(), Posts{});
}

// sysexOnly is read on each call, not captured once. The note at time 2 is dropped, while those at
// times 1 and 3 are kept.
TEST_F(MidiCallback, SysexOnlyTakesEffectBetweenMessages)
{
    note(60, 1);
    context.sysexOnly = true;
    note(62, 2);
    context.sysexOnly = false;
    note(64, 3);

    const std::vector<MidiEventItem> items = waiting();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].timeStamp, 1u);
    EXPECT_EQ(items[1].timeStamp, 3u);
}

TEST_F(MidiCallback, FullRingPostsOneOverflowPerLostItemAndKeepsTheOldOnes)
{
    // With two slots, keys 60 and 61 fill the ring. Keys 62, 63 and 64 and the sysex buffer at 65
    // are lost, giving two mim_Data posts followed by four mim_Overflow posts.
    attach(MidiEventRing::create(2));
    for (std::uint32_t key = 60; key < 65; ++key)
        note(key, key);
    deliver(MIM_LONGDATA, addressOf(&sysex.header()), 65);

    EXPECT_EQ(targets.posted(),
              (Posts{mim_Data, mim_Data, mim_Overflow, mim_Overflow, mim_Overflow, mim_Overflow}));
    ASSERT_EQ(ring->count(), 2);

    // Dropping key 60 frees one slot. The next note takes that slot and posts mim_Data again,
    // while 61 survives as the oldest item.
    ring->drop();
    note(70, 70);
    EXPECT_EQ(targets.posted().back(), mim_Data);
    const std::vector<MidiEventItem> items = waiting();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].timeStamp, 61u);
    EXPECT_EQ(items[1].timeStamp, 70u);
}

// The item for a system-exclusive buffer leads back to the bytes the device
// wrote.
TEST_F(MidiCallback, SysexItemLeadsToTheRecordedBytes)
{
    // Six bytes framed by F0 and F7, copied into the fixture's buffer the way a device would fill
    // it.
    const std::uint8_t message[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    std::copy(std::begin(message), std::end(message), sysex.data().begin());
    // The recorded count, not the buffer length, bounds the message. The item must expose these
    // six bytes and no more of the 64.
    sysex.header().dwBytesRecorded = sizeof message;
    deliver(MIM_LONGDATA, addressOf(&sysex.header()), 9);

    const std::vector<MidiEventItem> items = waiting();
    ASSERT_EQ(items.size(), 1u);
    // The item holds the header pointer itself, so the bytes read through it are the buffer's own.
    const MIDIHDR& h = *items[0].sysexHeader;
    EXPECT_EQ(std::vector(h.lpData, h.lpData + h.dwBytesRecorded),
              std::vector(std::begin(message), std::end(message)));
}

// --- The receive buffer ------------------------------------------------------------

TEST(MidiHeader, HeaderDescribesItsZeroedBuffer)
{
    // Covers the smallest buffer and 4096, checking the header, size and zero fill for each.
    for (const std::uint32_t size : {1u, 4096u}) {
        SCOPED_TRACE("size " + std::to_string(size));
        MidiHeader buffer(size);
        const MIDIHDR& h = buffer.header();
        ASSERT_NE(h.lpData, nullptr);
        EXPECT_EQ(h.lpData, buffer.data().data());
        EXPECT_EQ(h.dwBufferLength, size);
        EXPECT_EQ(buffer.data().size(), size);
        EXPECT_TRUE(std::all_of(h.lpData, h.lpData + size, [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(h.dwBytesRecorded, 0u);
        EXPECT_EQ(h.dwUser, 0u);
        EXPECT_EQ(h.dwFlags, 0u);
    }
    // A size of 0 gives a null lpData and an empty data(), with no allocation.
    const MidiHeader none(0);
    EXPECT_EQ(none.header().lpData, nullptr);
    EXPECT_EQ(none.header().dwBufferLength, 0u);
    EXPECT_TRUE(none.data().empty());
}

} // namespace
} // namespace midi
