#pragma once

// A session on the main window's staff, as the benchmarks set it up: a
// clock that never pauses, no MIDI device, and its score file in a scratch
// folder.

#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "platform/testing/HistoryFree.h"
#include "platform/testing/Recorders.h"
#include "resources/SpritePack.h"

#include <filesystem>
#include <string>

namespace bench {

inline const gfx::Bitmap32List& sprites()
{
    static const resources::SpritePack pack(TESSALY_DATA_DIR);
    return pack.imgVorlanta;
}

// The sprites as a screen of `density` device pixels per logical one shows
// them: the shipped 2x or 3x pack.
inline const gfx::Bitmap32List& picturesAt(int density)
{
    static const gfx::Bitmap32List two = resources::readDensePack(TESSALY_DATA_DIR, 2, sprites());
    static const gfx::Bitmap32List three = resources::readDensePack(TESSALY_DATA_DIR, 3, sprites());
    return density == 2 ? two : density == 3 ? three : sprites();
}

// A session on the main window's staff: a clock that never pauses and keeps
// no record of pauses, no MIDI device, and its score file in a scratch
// folder; its pictures at `density`.
struct SessionSetup {
    explicit SessionSetup(int density = 1)
        : folder(std::filesystem::temp_directory_path() / "tessaly-session-bench"),
          staff(image, sprites(), picturesAt(density), density, clock, 2, 2)
    {
        std::filesystem::create_directories(folder);
        scores.setPercentShown(
            [this](std::int32_t percent) { progress.setText(std::to_string(percent) + "%"); });
        session.addListener(scores);
    }
    ~SessionSetup() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    platform::testing::SteppingClock clock;
    gfx::Image32 image;
    notation::Staff staff;
    platform::testing::CurrentTextLabel progress;
    platform::testing::RecordingMessageBoxes messages;
    // The score table listens, its percentage in the caption, as in the
    // program.
    app::ScoreKeeper scores{folder};
    engine::PracticeRun session{staff, messages};
};

inline practice::KindFilter allKinds(int high)
{
    practice::KindFilter f;
    for (int k = 1; k <= high; ++k)
        f.set(static_cast<std::size_t>(k));
    return f;
}

// Prepares a run of exercise kind `kind` and ticks it until the staff is
// full of questions.
inline void fillStaff(SessionSetup& b, std::uint8_t kind)
{
    b.session.prepareRun(practice::RunSettings{.kind = static_cast<practice::ExerciseKind>(kind),
                                               .key = 0,
                                               .clef = practice::ClefSetting::Both,
                                               .intervalFilter = allKinds(15),
                                               .chordFilter = allKinds(14),
                                               .progression = 1,
                                               .scaleVariant = 1});
    b.session.enterFirstQuestion();
    for (int t = 0; t < 40; ++t)
        b.session.advance();
}

} // namespace bench
