#pragma once

// The wait label beside Start while a run is being prepared: how much of it
// is ready, shown only when preparing takes long enough for a player to
// wonder, and cleared once the run is ready.

#include "engine/PracticeRun.h"
#include "platform/TextLabel.h"
#include "practice/RunEvents.h"

namespace shell {

class PreparingCaption final : public practice::RunListener {
public:
    // Listens to `run` until destroyed; `run` and `label` must outlive it.
    PreparingCaption(engine::PracticeRun& run, platform::TextLabel& label);
    ~PreparingCaption();
    PreparingCaption(const PreparingCaption&) = delete;
    PreparingCaption& operator=(const PreparingCaption&) = delete;

    // "42%", painted at once: the window is busy preparing.
    void runPreparing(std::int32_t percent) override;
    void runPrepared(const practice::RunSettings& settings, std::uint32_t questionCount) override;

private:
    engine::PracticeRun& run_;
    platform::TextLabel& label_;
};

} // namespace shell
