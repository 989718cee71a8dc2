/*
 * Counts a run's questions from its settings, and checks settings before a run is prepared,
 * throwing RunSetupError on the first problem in a fixed order.
 */
#include "practice/RunSettings.h"

#include "music/Clef.h"
#include "music/Intervals.h"
#include "music/Key.h"

#include <string>

namespace practice {

namespace {

bool hasKindIn(const KindFilter& filter, int low, int high)
{
    // Both bounds are inclusive, and each call here starts at 1, so a filter holding only bit 0
    // has no kind.
    for (int k = low; k <= high; ++k)
        if (filter.test(static_cast<std::size_t>(k)))
            return true;
    return false;
}

} // namespace

std::uint32_t questionCountOf(const RunSettings& settings)
{
    // Progressions end on their last chord; scales on their tonic.
    constexpr std::array<std::uint32_t, ProgressionCount + 1> ProgressionRuns{0,  50, 52, 51, 50,
                                                                              54, 52, 49, 49};
    switch (settings.kind) {
    case ExerciseKind::Progression:
        return ProgressionRuns.at(static_cast<std::size_t>(settings.progression));
    case ExerciseKind::MajorScales:
    case ExerciseKind::MinorScales:
        // Variant 1 asks 99 questions; any other value, which valid settings make 2, asks 85.
        return settings.scaleVariant == 1 ? 99 : 85;
    default:
        return 100;
    }
}

void RunSettings::validate() const
{
    // Settings the generators could only loop on, or read outside their
    // tables with.
    const int k = static_cast<int>(kind);
    // The kind is checked first because the later tests depend on it; reading it as an int catches
    // a stored byte beyond the named values.
    if (k < 0 || k >= ExerciseKindCount)
        throw RunSetupError("Unknown exercise kind " + std::to_string(k));
    if (key < 0 || key >= music::SignatureCount)
        throw RunSetupError("Key out of range: " + std::to_string(key));
    // The setting is an unsigned byte, so only the upper bound needs checking; the same holds for
    // the share and the pace below.
    if (static_cast<int>(clef) >= ClefSettingCount)
        throw RunSetupError("Clef setting out of range: " + std::to_string(static_cast<int>(clef)));
    // clefServes is false only for a setting with a clef of its own, so singleClefOf has a value
    // to name here.
    if (!clefServes(clef, kind))
        throw RunSetupError("The " + std::string(music::clefInfo(*singleClefOf(clef)).name) +
                            " asks only single notes");
    const bool intervals = kind == ExerciseKind::Intervals || kind == ExerciseKind::Mixed;
    const bool chords = kind == ExerciseKind::Chords || kind == ExerciseKind::Mixed;
    // Mixed sets both flags, so it needs a kind in each filter.
    if (intervals && !hasKindIn(intervalFilter, 1, music::IntervalKindCount))
        throw RunSetupError("The interval filter holds no interval kind 1..15");
    if (chords && !hasKindIn(chordFilter, 1, music::ChordKindCount))
        throw RunSetupError("The chord filter holds no chord kind 1..14");
    if (kind == ExerciseKind::Progression && (progression < 1 || progression > 8))
        throw RunSetupError("Progression variant out of range: " + std::to_string(progression));
    if ((kind == ExerciseKind::MajorScales || kind == ExerciseKind::MinorScales) &&
        (scaleVariant < 1 || scaleVariant > 2))
        throw RunSetupError("Scale length out of range: " + std::to_string(scaleVariant));
    for (const LedgerRange& range : noteRange)
        for (const int lines : {range.above, range.below})
            if (lines < AnyLedgerLines || lines > music::MaxLedgerLines)
                throw RunSetupError("Note range out of range: " + std::to_string(lines) +
                                    " ledger lines");
    if (outsideKeyShare > 100)
        throw RunSetupError("Share of notes outside the key out of range: " +
                            std::to_string(outsideKeyShare) + "%");
    if (static_cast<int>(pace.pace) >= PaceCount)
        throw RunSetupError("Unknown pace " + std::to_string(static_cast<int>(pace.pace)));
    // An Adaptive run's tempo is not checked.
    if (pace.timed() && (pace.tempo < MinTempo || pace.tempo > MaxTempo))
        throw RunSetupError("Tempo out of range: " + std::to_string(pace.tempo) + " (" +
                            std::to_string(MinTempo) + " to " + std::to_string(MaxTempo) +
                            " questions a minute)");
    // For WeakSpots the count is 100, so the drill needs exactly 100 pitches.
    if (kind == ExerciseKind::WeakSpots && drillPitches.size() != questionCountOf(*this))
        throw RunSetupError("The drill needs " + std::to_string(questionCountOf(*this)) +
                            " notes, not " + std::to_string(drillPitches.size()));
}

} // namespace practice
