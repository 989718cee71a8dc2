// The name buttons: what each names in every style, with the signs, and
// the exercises that offer them.

#include "shell/NameButtons.h"

#include <gtest/gtest.h>

#include <optional>

namespace shell {
namespace {

using music::Letter;
using music::NamedNote;
using music::NamingStyle;

constexpr auto None = NameSign::None;
constexpr std::optional<int> AsTheKey = std::nullopt;

TEST(NameButtons, TheSeventhIsHNaturalInGermanAndAsTheKeyHasItElsewhere)
{
    EXPECT_EQ(namedByLetter(Letter::B, None, NamingStyle::German), (NamedNote{Letter::B, 0}));
    EXPECT_EQ(namedByLetter(Letter::B, NameSign::Flat, NamingStyle::German),
              (NamedNote{Letter::B, -1}));
    EXPECT_EQ(namedByLetter(Letter::B, NameSign::Sharp, NamingStyle::German),
              (NamedNote{Letter::B, 1}));
    for (const NamingStyle style : {NamingStyle::English, NamingStyle::Solfege})
        EXPECT_EQ(namedByLetter(Letter::B, None, style), (NamedNote{Letter::B, AsTheKey}));
    for (const NamingStyle style : music::NamingStyles) {
        EXPECT_EQ(namedByLetter(Letter::F, None, style), (NamedNote{Letter::F, AsTheKey}));
        EXPECT_EQ(namedByLetter(Letter::F, NameSign::Natural, style), (NamedNote{Letter::F, 0}));
    }
}

TEST(NameButtons, AreOfferedWhereEveryQuestionIsASingleNote)
{
    using practice::ClefSetting;
    using practice::ExerciseKind;
    for (const ExerciseKind kind : app::AllExercises)
        for (const ClefSetting clef : {ClefSetting::Treble, ClefSetting::Bass, ClefSetting::Both}) {
            app::PracticeChoice choice;
            choice.kind = kind;
            choice.clef = clef;
            const bool notes = kind == ExerciseKind::NotesInC || kind == ExerciseKind::NotesInKey ||
                               kind == ExerciseKind::WeakSpots;
            const bool scale =
                kind == ExerciseKind::MajorScales || kind == ExerciseKind::MinorScales;
            EXPECT_EQ(asksSingleNotes(choice), notes || (scale && clef != ClefSetting::Both))
                << app::exerciseId(kind) << " " << app::staffId(clef);
        }
}

} // namespace
} // namespace shell
