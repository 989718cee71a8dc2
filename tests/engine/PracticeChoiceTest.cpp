/*
 * Tests how a PracticeChoice is stored in an ini file, read back from it, and turned into the
 * settings of a run. A fixture gives each test its own file in a temporary folder, reached either
 * as raw bytes or through IniFile with readPracticeChoice and writePracticeChoice. The tests cover
 * a round trip of every exercise and key, the rest of the file kept byte for byte, each bad value
 * falling back on its own, the parsing of names, and which choices reach a run.
 */
#include "app/PracticeChoice.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Every helper uses the same vorlanta.ini in the fixture's temporary folder, so put, write, read
// and onDisk in one test all see one file.
class PracticeSettings : public testsupport::TempFolder {
protected:
    std::filesystem::path ini() const { return folder / "vorlanta.ini"; }
    void put(const std::string& text) const
    {
        // Raw bytes let a test lay down line endings, comments and spacing exactly, and check them
        // afterwards.
        writeBytes(ini(), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string onDisk() const
    {
        const auto bytes = readBytes(ini());
        return {bytes.begin(), bytes.end()};
    }
    // A fresh IniFile is opened on each read, so the result reflects what is on disk.
    PracticeChoice read() const { return readPracticeChoice(platform::IniFile(ini())); }
    void write(const PracticeChoice& c) const
    {
        platform::IniFile f(ini());
        writePracticeChoice(f, c);
        // writePracticeChoice changes only the IniFile in memory; nothing reaches disk until
        // UpdateFile.
        f.UpdateFile();
    }
};

// Sets every field of a choice, so a round trip exposes any field that is written or read wrongly.
PracticeChoice everythingChanged()
{
    PracticeChoice c;
    c.kind = practice::ExerciseKind::Mixed;
    c.key = 6;
    c.clef = practice::ClefSetting::Both;
    c.intervals.reset();
    // set returns the bitset, so the calls chain; bits 3 and 15 are stored as "Intervals=3,15".
    c.intervals.set(3).set(15);
    // Left empty to check that an empty list is stored as an empty value and not replaced by the
    // default.
    c.chords.reset();
    c.progression = 8;
    c.scaleOctaves = 2;
    c.noteRange = 1;
    c.outsideKey = OutsideKey::Many;
    c.pace = {.pace = practice::Pace::Steady,
              .tempo = 45,
              .lateIsMiss = true,
              .countIn = true,
              .metronome = true,
              .readAhead = true};
    return c;
}

TEST_F(PracticeSettings, EveryChoiceComesBackAsItWasWritten)
{
    EXPECT_EQ(read(), PracticeChoice{}) << "no file: every default";
    for (const practice::ExerciseKind kind : AllExercises)
        for (std::int32_t key = 0; key < 12; ++key) {
            PracticeChoice c = everythingChanged();
            c.kind = kind;
            c.key = key;
            // The staff cycles with the key, so every clef setting is written in some pass.
            c.clef = static_cast<practice::ClefSetting>(key % practice::ClefSettingCount);
            write(c);
            // Each pass overwrites the same file, so each read also shows that the previous values
            // were replaced.
            ASSERT_EQ(read(), c) << exerciseId(kind) << " in " << keyId(key);
        }
    // The file now holds the last pass, that is, the final kind in AllExercises, which is expected
    // to be stored as weak-spots.
    EXPECT_NE(onDisk().find("Exercise=weak-spots"), std::string::npos) << onDisk();
    EXPECT_NE(onDisk().find("Intervals=3,15"), std::string::npos) << onDisk();
    EXPECT_NE(onDisk().find("Pace=steady"), std::string::npos) << onDisk();
    EXPECT_NE(onDisk().find("Tempo=45"), std::string::npos) << onDisk();
    // The "\n" right after "=" shows the key is kept with nothing after the equals sign.
    EXPECT_NE(onDisk().find("Chords=\n"), std::string::npos) << "none ticked is kept as none";
}

TEST_F(PracticeSettings, EveryOtherByteOfTheFileStaysAsItWas)
{
    // The write must preserve all of these: carriage-return endings, comments, another section
    // that also has an Exercise key, spaces around "=", and a last line with no newline.
    const std::string before = "; my notes\r\n[Other]\r\nExercise=chords\r\n"
                               "[Tessaly - Notes]\r\nSkin=3\r\n; keep this\r\nKey=D\r\n"
                               "[Last]\r\nx = 1";
    put(before);
    write(everythingChanged());
    const std::string after = onDisk();
    // Everything before the stored key, including the section's Skin entry and comment, must come
    // out unchanged; only the Key value is rewritten in place.
    EXPECT_EQ(after.substr(0, after.find("Key=")),
              "; my notes\r\n[Other]\r\nExercise=chords\r\n"
              "[Tessaly - Notes]\r\nSkin=3\r\n; keep this\r\n");
    // Key 6 is written with its flat name and keeps the file's \r\n ending.
    EXPECT_NE(after.find("Key=Gb\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("[Last]\r\nx = 1"), std::string::npos) << after;
    EXPECT_EQ(read(), everythingChanged());
    EXPECT_EQ(platform::IniFile(ini()).ReadString("Other", "Exercise", ""), "chords");
}

// One bad line: name labels the test case, and line is the whole "Key=value" that replaces the
// stored one.
struct BadValue {
    const char* name;
    const char* line;
};
// gtest calls this to print a parameter, so failures show the row's name instead of the struct's
// raw bytes.
void PrintTo(const BadValue& row, std::ostream* os) { *os << row.name; }

class BadValues : public PracticeSettings, public ::testing::WithParamInterface<BadValue> {};

// The file holds a good value for every key but one; the bad one falls back
// to its default and the others still apply.
TEST_P(BadValues, FallBackAloneToTheirDefault)
{
    const PracticeChoice good = everythingChanged();
    write(good);
    std::string text = onDisk();
    const std::string line = GetParam().line;
    const std::string key = line.substr(0, line.find('='));
    const auto at = text.find(key + "=");
    ASSERT_NE(at, std::string::npos);
    // Replaces from the key up to the next newline, so the rest of the file stays as written.
    text.replace(at, text.find('\n', at) - at, line);
    put(text);

    PracticeChoice expected = good;
    const PracticeChoice defaults;
    // Only the spoiled key's field goes back to its default, and every other field must still read
    // as written. The final else covers ScaleOctaves, the only key in the list not named above.
    if (key == "Exercise")
        expected.kind = defaults.kind;
    else if (key == "Key")
        expected.key = defaults.key;
    else if (key == "Staff")
        expected.clef = defaults.clef;
    else if (key == "Intervals")
        expected.intervals = defaults.intervals;
    else if (key == "Chords")
        expected.chords = defaults.chords;
    else if (key == "Progression")
        expected.progression = defaults.progression;
    else if (key == "NoteRange")
        expected.noteRange = defaults.noteRange;
    else if (key == "OutsideKey")
        expected.outsideKey = defaults.outsideKey;
    else if (key == "Pace")
        expected.pace.pace = defaults.pace.pace;
    else if (key == "Tempo")
        expected.pace.tempo = defaults.pace.tempo;
    else if (key == "CountIn")
        expected.pace.countIn = defaults.pace.countIn;
    else
        expected.scaleOctaves = defaults.scaleOctaves;
    EXPECT_EQ(read(), expected);
}

// Rows mix out-of-range numbers with badly formed ones. For example, Tempo 9 and 121 sit on either
// side of what is accepted, "1,,3" has an empty item, and "2x" has trailing text.
INSTANTIATE_TEST_SUITE_P(
    Practice, BadValues,
    ::testing::Values(
        BadValue{"UnknownExercise", "Exercise=scales"}, BadValue{"ExerciseNumber", "Exercise=3"},
        BadValue{"UnknownKey", "Key=H"}, BadValue{"SharpOfNoBlackKey", "Key=E#"},
        BadValue{"UnknownStaff", "Staff=soprano"}, BadValue{"IntervalOutOfRange", "Intervals=1,16"},
        BadValue{"IntervalNotANumber", "Intervals=1,two"},
        BadValue{"IntervalListWithAHole", "Intervals=1,,3"}, BadValue{"ChordZero", "Chords=0"},
        BadValue{"ProgressionNine", "Progression=9"},
        BadValue{"ProgressionWithUnits", "Progression=2x"},
        BadValue{"ThreeOctaves", "ScaleOctaves=3"}, BadValue{"NegativeOctaves", "ScaleOctaves=-1"},
        BadValue{"RangeBeyondEveryStaff", "NoteRange=5"}, BadValue{"NegativeRange", "NoteRange=-1"},
        BadValue{"RangeInWords", "NoteRange=two"}, BadValue{"OutsideKeyAsANumber", "OutsideKey=1"},
        BadValue{"OutsideKeyAll", "OutsideKey=all"}, BadValue{"UnknownPace", "Pace=rubato"},
        BadValue{"TempoTooSlow", "Tempo=9"}, BadValue{"TempoTooFast", "Tempo=121"},
        BadValue{"CountInInWords", "CountIn=yes"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Practice, NamesAreReadInAnyCaseAndSharpsNameTheFlatKeys)
{
    for (const practice::ExerciseKind kind : AllExercises)
        EXPECT_EQ(exerciseFromId(exerciseId(kind)), kind);
    EXPECT_EQ(exerciseFromId("CHORDS"), practice::ExerciseKind::Chords);
    // A name must match whole: "chord", a prefix of "chords", is no exercise.
    EXPECT_EQ(exerciseFromId("chord"), std::nullopt);
    for (std::int32_t k = 0; k < 12; ++k)
        EXPECT_EQ(keyFromId(keyId(k)), k);
    // Keys count semitones up from C, so "f#" is 6 and "bb" is 10; a sharp name reads as the key
    // that is written with its flat, as Key=Gb for 6.
    EXPECT_EQ(keyFromId("f#"), 6);
    EXPECT_EQ(keyFromId("C#"), 1);
    EXPECT_EQ(keyFromId("bb"), 10);
    // B# sounds as C, yet it is refused, and so is an empty string.
    EXPECT_EQ(keyFromId("B#"), std::nullopt);
    EXPECT_EQ(keyFromId(""), std::nullopt);
    EXPECT_EQ(staffFromId("Both"), practice::ClefSetting::Both);
    EXPECT_EQ(staffFromId("Tenor"), practice::ClefSetting::Tenor);
    for (int c = 0; c < practice::ClefSettingCount; ++c)
        EXPECT_EQ(staffFromId(staffId(static_cast<practice::ClefSetting>(c))),
                  static_cast<practice::ClefSetting>(c));
    EXPECT_EQ(staffFromId("soprano"), std::nullopt);
}

TEST(Practice, AChoiceThatLeavesNothingToAskSaysWhyAndEveryOtherMakesAValidRun)
{
    for (const practice::ExerciseKind kind : AllExercises) {
        PracticeChoice c;
        c.kind = kind;
        c.key = 9;
        EXPECT_EQ(c.missingChoice(), MissingChoice::None) << exerciseId(kind);
        if (kind == practice::ExerciseKind::WeakSpots) {
            // The drill's notes come from the practice history, which the
            // window reads; without them there is no run.
            EXPECT_THROW(c.runSettings().validate(), practice::RunSetupError);
            continue;
        }
        EXPECT_NO_THROW(c.runSettings().validate()) << exerciseId(kind);
        c.intervals.reset();
        c.chords.reset();
        // With both lists cleared, only an exercise that draws from one of them has nothing left
        // to ask; every other kind must still validate.
        const bool needsAList = c.usesIntervals() || c.usesChords();
        EXPECT_EQ(c.missingChoice() == MissingChoice::None, !needsAList) << exerciseId(kind);
        if (!needsAList) {
            EXPECT_NO_THROW(c.runSettings().validate()) << exerciseId(kind);
        }
    }
    // A Mixed choice that still has intervals but no chord names the chord as what is missing.
    PracticeChoice mixed;
    mixed.kind = practice::ExerciseKind::Mixed;
    mixed.chords.reset();
    EXPECT_EQ(mixed.missingChoice(), MissingChoice::ChordForMixed);
    PracticeChoice notes;
    notes.key = 5;
    // The default kind asks notes in C, so the run's key stays 0 even with key 5 chosen.
    EXPECT_EQ(notes.runSettings().key, 0) << "notes in C major ask in C whatever the key";
}

TEST(Practice, TheNoteRangeReachesTheNoteExercisesOnly)
{
    for (const practice::ExerciseKind kind : AllExercises) {
        PracticeChoice c;
        c.kind = kind;
        c.noteRange = 2;
        // A range of 2 becomes the same ledger range on both staves, run[0] and run[1]; other
        // exercises get the default LedgerRange.
        const practice::LedgerRange chosen{2, 2};
        const practice::LedgerRange any{};
        const auto run = c.runSettings().noteRange;
        const practice::LedgerRange expected = c.usesNoteRange() ? chosen : any;
        EXPECT_EQ(run[0], expected) << exerciseId(kind);
        EXPECT_EQ(run[1], expected) << exerciseId(kind);
        c.outsideKey = OutsideKey::Some;
        // OutsideKey::Some becomes a share of 15, but only for the two note exercises.
        EXPECT_EQ(c.runSettings().outsideKeyShare, c.usesNoteRange() ? 15 : 0) << exerciseId(kind);
        EXPECT_EQ(c.usesNoteRange(), kind == practice::ExerciseKind::NotesInC ||
                                         kind == practice::ExerciseKind::NotesInKey)
            << exerciseId(kind);
    }
    PracticeChoice all;
    EXPECT_EQ(all.runSettings().noteRange[0], practice::LedgerRange{}) << "as far as drawn";
    // Ids are read in any case; digits 0 through 4 are taken as they are, and 5 is refused.
    EXPECT_EQ(noteRangeFromId("ALL"), PracticeChoice::AnyRange);
    EXPECT_EQ(noteRangeFromId("0"), 0);
    EXPECT_EQ(noteRangeFromId("3"), 3);
    EXPECT_EQ(noteRangeFromId("4"), 4);
    EXPECT_EQ(noteRangeFromId("5"), std::nullopt) << "four is as far as a staff goes";
    EXPECT_EQ(noteRangeId(PracticeChoice::AnyRange), "all");
}

} // namespace
} // namespace app
