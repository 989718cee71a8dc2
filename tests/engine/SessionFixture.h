#pragma once

#include "ShippedSprites.h"
#include "TempFolder.h"
#include "app/MidiFeed.h"
#include "app/MidiPorts.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "engine/testing/RunProbe.h"
#include "platform/midi/LoopbackMidiService.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/QueuedNotifyTarget.h"
#include "platform/testing/Recorders.h"

namespace engine {

// A session as the main window makes it (layout 2, treble up to E6) on an
// in-memory staff with the shipped sprites, a fake clock, a score table in a
// fresh folder listening with its percentage in a recording label, and no
// MIDI device; the MIDI ports feed it as in the program.
class SessionFixture : public testsupport::TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        image.setOnChange([this] { ++repaints; });
        openWith(midi);
    }
    void TearDown() override
    {
        close();
        TempFolder::TearDown();
    }
    // The run fed by the MIDI ports of `service`, as the window wires them.
    void openWith(platform::midi::MidiInService& service)
    {
        close();
        keeper = std::make_unique<app::ScoreKeeper>(folder);
        keeper->setPercentShown(
            [this](std::int32_t percent) { progress.setText(std::to_string(percent) + "%"); });
        session = std::make_unique<PracticeRun>(staff, messages);
        session->addListener(*keeper);
        ports = std::make_unique<app::MidiPorts>(service, targets);
        feed = std::make_unique<app::MidiFeed>(*ports, *session);
    }
    void close()
    {
        feed.reset();
        ports.reset();
        session.reset();
        keeper.reset();
    }
    // The score table the run scores into.
    scores::ScoreStore& scores() { return keeper->store(); }
    const scores::ScoreStore& scores() const { return keeper->store(); }
    // The chosen keyboard's input.
    midi::MidiInput& midiInput() { return ports->deviceInput(); }

    // Prepares a run without starting it.
    void prepare(std::uint8_t kind, std::uint8_t clef = 0, std::int32_t key = 0,
                 practice::KindFilter intervals = {}, practice::KindFilter chords = {},
                 std::int32_t subKind = 0, std::int32_t countVariant = 0)
    {
        session->prepareRun(practice::RunSettings{.kind = static_cast<practice::ExerciseKind>(kind),
                                                  .key = key,
                                                  .clef = static_cast<practice::ClefSetting>(clef),
                                                  .intervalFilter = intervals,
                                                  .chordFilter = chords,
                                                  .progression = subKind,
                                                  .scaleVariant = countVariant});
    }
    // Prepares and starts a run.
    void start(std::uint8_t kind, std::uint8_t clef = 0, std::int32_t key = 0,
               practice::KindFilter intervals = {}, practice::KindFilter chords = {},
               std::int32_t subKind = 0, std::int32_t countVariant = 0)
    {
        prepare(kind, clef, key, intervals, chords, subKind, countVariant);
        session->start(clock.now());
    }
    // Ticks until the run finishes; the number of ticks, or -1 after `limit`.
    int runToEnd(int limit = 5000)
    {
        for (int t = 1; t <= limit; ++t) {
            session->advance();
            if (session->finished())
                return t;
        }
        return -1;
    }
    static practice::KindFilter kinds(std::initializer_list<int> ks)
    {
        practice::KindFilter f;
        for (int k : ks)
            f.set(static_cast<std::size_t>(k));
        return f;
    }
    const VoiceSlot& item(int voice, int i) const { return session->slot(voice, i); }

    platform::testing::FakeClock clock;
    gfx::Image32 image;
    notation::Staff staff{image, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingTextLabel progress;
    platform::testing::RecordingMessageBoxes messages;
    platform::midi::LoopbackMidiService midi;
    platform::testing::QueuedNotifyTargets targets;
    std::unique_ptr<app::ScoreKeeper> keeper;
    std::unique_ptr<PracticeRun> session;
    std::unique_ptr<app::MidiPorts> ports;
    std::unique_ptr<app::MidiFeed> feed;
    int repaints = 0;
};

} // namespace engine
