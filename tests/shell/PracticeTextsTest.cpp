// The practice choice's texts as the panel, Statistics and Progress show
// them.

#include "shell/PracticeTexts.h"

#include <gtest/gtest.h>

#include <array>

namespace shell {
namespace {

// Checks each of the twelve key indices, 0 through 11, against the names a player reads: one major
// name, and the minor name sharing its signature. An exercise that asks no minor scale, such as
// Chords, shows the major name alone.
TEST(PracticeTexts, KeysAreNamedByTheirTonicsAsWritten)
{
    constexpr std::array<const char*, 12> Major{"C Major",  "Db Major", "D Major",  "Eb Major",
                                                "E Major",  "F Major",  "Gb Major", "G Major",
                                                "Ab Major", "A Major",  "Bb Major", "B Major"};
    constexpr std::array<const char*, 12> Minor{"A Minor",  "Bb Minor", "B Minor",  "C Minor",
                                                "C# Minor", "D Minor",  "Eb Minor", "E Minor",
                                                "F Minor",  "F# Minor", "G Minor",  "G# Minor"};
    for (std::int32_t k = 0; k < 12; ++k) {
        const auto i = static_cast<std::size_t>(k);
        EXPECT_EQ(majorKeyName(k), QString::fromLatin1(Major[i])) << k;
        EXPECT_EQ(minorKeyName(k), QString::fromLatin1(Minor[i])) << k;
        EXPECT_EQ(keyLabel(k, practice::ExerciseKind::Chords), QString::fromLatin1(Major[i]));
    }
    // A minor-scale exercise joins both names of the key with a slash, so key 2 names its major
    // and its relative minor together.
    EXPECT_EQ(keyLabel(2, practice::ExerciseKind::MinorScales), "D Major / B Minor");
}

// Progressions are looked up by number and their degrees joined with " - ". Numbers 1, 3 and 5
// cover patterns of five, three and six chords.
TEST(PracticeTexts, ProgressionsAreNamedByTheirDegrees)
{
    EXPECT_EQ(progressionName(1), "I - IV - I - V - I");
    EXPECT_EQ(progressionName(3), "II - V - I");
    EXPECT_EQ(progressionName(5), "I - III - VI - II - V - I");
}

} // namespace
} // namespace shell
