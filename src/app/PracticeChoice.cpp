/*
 * Turns the practice choice into run settings and keeps it in the settings section as text. Each
 * enumerated setting is written as the id at its index in a table, and read back by a case-blind
 * search of that table; numbers and flags go through smallNumber and a range check. Reading starts
 * from a default PracticeChoice and changes only the fields whose text parses and lies in range,
 * so a bad or missing value keeps the default. Interval and chord kinds are bitsets counted from
 * 1, written as a comma list such as "1,3,5".
 */
#include "app/PracticeChoice.h"

#include "notation/ChordItem.h"
#include "notation/IntervalItem.h"
#include "notation/Staff.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace app {

namespace {

// Indexed by ExerciseKind's value: exerciseId reads it at the enum's value, so the order must
// follow the enum's.
constexpr std::array<std::string_view, practice::ExerciseKindCount> ExerciseIds{
    "notes-in-c",   "notes-in-key", "intervals",    "chords",    "mixed",
    "progressions", "major-scales", "minor-scales", "weak-spots"};
// Indexed by ClefSetting's value both ways: staffId reads at the enum's value and staffFromId
// casts the index found back to a ClefSetting.
constexpr std::array<std::string_view, practice::ClefSettingCount> StaffIds{
    "treble", "bass", "both", "alto", "tenor", "treble8vb", "bass8vb"};

// Keys of the settings file.
constexpr std::string_view ExerciseKey = "Exercise";
constexpr std::string_view KeyKey = "Key";
constexpr std::string_view StaffKey = "Staff";
constexpr std::string_view OutsideKeyKey = "OutsideKey";
constexpr std::string_view PaceKey = "Pace";
constexpr std::string_view TempoKey = "Tempo";
constexpr std::string_view LateIsMissKey = "LateIsMiss";
constexpr std::string_view CountInKey = "CountIn";
constexpr std::string_view MetronomeKey = "Metronome";
constexpr std::string_view ReadAheadKey = "ReadAhead";
// As with the other tables, position is the enum's value: "steady" reads back as Pace 1 and "none"
// as OutsideKey 0.
constexpr std::array<std::string_view, practice::PaceCount> PaceIds{"adaptive", "steady", "wait"};
constexpr std::array<std::string_view, OutsideKeyCount> OutsideKeyIds{"none", "some", "many"};
constexpr std::string_view IntervalsKey = "Intervals";
constexpr std::string_view ChordsKey = "Chords";
constexpr std::string_view ProgressionKey = "Progression";
constexpr std::string_view OctavesKey = "ScaleOctaves";
constexpr std::string_view NoteRangeKey = "NoteRange";

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Sets bits 1..count and leaves bit 0 clear, since kinds count from 1: with count 3 the filter
// holds bits 1, 2 and 3.
practice::KindFilter kindsUpTo(int count)
{
    practice::KindFilter f;
    for (int k = 1; k <= count; ++k)
        f.set(static_cast<std::size_t>(k));
    return f;
}

// Looks only at bits 1..count, so a stray bit 0 or a bit above count counts as nothing ticked.
bool anyKind(const practice::KindFilter& kinds, int count)
{
    for (int k = 1; k <= count; ++k)
        if (kinds.test(static_cast<std::size_t>(k)))
            return true;
    return false;
}

// Parses the whole text as a decimal int: "12" gives 12, while "12a", " 12", "" and a number too
// large for int give nothing, since from_chars must succeed and stop exactly at the end.
std::optional<int> smallNumber(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty())
        return std::nullopt;
    return value;
}

// Strips whitespace from both ends; the view still points into the caller's text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

practice::KindFilter PracticeChoice::allIntervalKinds()
{
    return kindsUpTo(notation::IntervalKindCount);
}
practice::KindFilter PracticeChoice::allChordKinds() { return kindsUpTo(notation::ChordKindCount); }

bool PracticeChoice::usesIntervals() const
{
    return kind == practice::ExerciseKind::Intervals || kind == practice::ExerciseKind::Mixed;
}

bool PracticeChoice::usesChords() const
{
    return kind == practice::ExerciseKind::Chords || kind == practice::ExerciseKind::Mixed;
}

bool PracticeChoice::usesOctaves() const
{
    return kind == practice::ExerciseKind::MajorScales ||
           kind == practice::ExerciseKind::MinorScales;
}

bool PracticeChoice::usesNoteRange() const
{
    return kind == practice::ExerciseKind::NotesInC || kind == practice::ExerciseKind::NotesInKey;
}

MissingChoice PracticeChoice::missingChoice() const
{
    // The checks run in this order, so a Mixed exercise with neither list ticked reports
    // IntervalOrChord rather than a narrower case, and the clef is judged only once the kinds
    // pass.
    const bool intervalsTicked = anyKind(intervals, notation::IntervalKindCount);
    const bool chordsTicked = anyKind(chords, notation::ChordKindCount);
    if (kind == practice::ExerciseKind::Mixed && !intervalsTicked && !chordsTicked)
        return MissingChoice::IntervalOrChord;
    if (kind == practice::ExerciseKind::Mixed && !intervalsTicked)
        return MissingChoice::IntervalForMixed;
    if (kind == practice::ExerciseKind::Mixed && !chordsTicked)
        return MissingChoice::ChordForMixed;
    if (kind == practice::ExerciseKind::Intervals && !intervalsTicked)
        return MissingChoice::Interval;
    if (kind == practice::ExerciseKind::Chords && !chordsTicked)
        return MissingChoice::Chord;
    if (!practice::clefServes(clef, kind))
        return MissingChoice::NoteClef;
    return MissingChoice::None;
}

practice::RunSettings PracticeChoice::runSettings() const
{
    practice::RunSettings s;
    s.kind = kind;
    // Notes in C always run with key 0, whatever key the choice holds; the stored key itself is
    // left as it is.
    s.key = kind == practice::ExerciseKind::NotesInC ? 0 : key;
    s.clef = clef;
    // Each exercise-specific field is copied only for the exercises that use it; the others keep
    // RunSettings' own values.
    if (usesIntervals())
        s.intervalFilter = intervals;
    if (usesChords())
        s.chordFilter = chords;
    if (usesProgression())
        s.progression = progression;
    if (usesOctaves())
        s.scaleVariant = scaleOctaves;
    if (usesNoteRange())
        s.outsideKeyShare = OutsideKeyShares.at(static_cast<std::size_t>(outsideKey));
    s.pace = pace;
    // A range of n ledger lines gives the same LedgerRange {n, n} for both entries; AnyRange
    // leaves noteRange as RunSettings sets it.
    if (usesNoteRange() && noteRange != AnyRange) {
        const auto lines = static_cast<std::int8_t>(noteRange);
        s.noteRange = {practice::LedgerRange{lines, lines}, practice::LedgerRange{lines, lines}};
    }
    return s;
}

std::string_view exerciseId(practice::ExerciseKind kind)
{
    return ExerciseIds.at(static_cast<std::size_t>(kind));
}

std::optional<practice::ExerciseKind> exerciseFromId(std::string_view id)
{
    for (practice::ExerciseKind kind : AllExercises)
        if (sameText(id, exerciseId(kind)))
            return kind;
    return std::nullopt;
}

std::string_view keyId(std::int32_t key)
{
    // The key's id is the name in notation::KeyTable at the key's index, which keyFromId's loop
    // over 0..SignatureCount finds again.
    return notation::KeyTable.at(static_cast<std::size_t>(key)).name;
}

std::optional<std::int32_t> keyFromId(std::string_view id)
{
    for (std::int32_t k = 0; k < notation::SignatureCount; ++k)
        if (sameText(id, keyId(k)))
            return k;
    // A sharp names the key of the same tonic written with a flat.
    if (id.size() == 2 && id[1] == '#') {
        static constexpr std::string_view Letters = "CDEFGAB";
        static constexpr std::array<int, 7> PitchClasses{0, 2, 4, 5, 7, 9, 11};
        // The key returned is the letter's pitch class plus one: "F#" finds F at index 3, pitch
        // class 5, and gives key 6; "f#" does the same after toupper.
        const auto at =
            Letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(id[0]))));
        // Only the five black keys: "E#" and "B#" name no key of the list.
        if (at != std::string_view::npos && Letters[at] != 'E' && Letters[at] != 'B')
            return PitchClasses[at] + 1;
    }
    return std::nullopt;
}

std::string_view staffId(practice::ClefSetting clef)
{
    return StaffIds.at(static_cast<std::size_t>(clef));
}

std::optional<practice::ClefSetting> staffFromId(std::string_view id)
{
    for (std::size_t c = 0; c < StaffIds.size(); ++c)
        if (sameText(id, StaffIds[c]))
            return static_cast<practice::ClefSetting>(c);
    return std::nullopt;
}

std::string kindListText(const practice::KindFilter& kinds, int count)
{
    std::string text;
    // Writes the ticked kinds in rising order, comma-separated without spaces: bits 2 and 5 give
    // "2,5", and none ticked gives the empty string.
    for (int k = 1; k <= count; ++k) {
        if (!kinds.test(static_cast<std::size_t>(k)))
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(k);
    }
    return text;
}

std::optional<practice::KindFilter> kindListFrom(std::string_view text, int count)
{
    practice::KindFilter kinds;
    // Blank text means none ticked; any bad item rejects the whole list, so the caller keeps its
    // default rather than a partial list.
    text = trimmed(text);
    if (text.empty())
        return kinds; // nothing ticked
    while (true) {
        const auto comma = text.find(',');
        // Each item between commas is trimmed and must be a number in 1..count: " 1, 4 " gives
        // bits 1 and 4, while "1,,4" and "1," fail on the empty item and "0" is out of range.
        const auto value = smallNumber(trimmed(text.substr(0, comma)));
        if (!value || *value < 1 || *value > count)
            return std::nullopt;
        kinds.set(static_cast<std::size_t>(*value));
        if (comma == std::string_view::npos)
            return kinds;
        text.remove_prefix(comma + 1);
    }
}

PracticeChoice readPracticeChoice(const platform::IniFile& file)
{
    PracticeChoice c;
    // Missing keys read as empty text; a value that no parser accepts leaves the field at its
    // PracticeChoice default.
    const auto read = [&](std::string_view key) {
        return file.ReadString(SettingsSection, key, "");
    };
    if (const auto kind = exerciseFromId(read(ExerciseKey)))
        c.kind = *kind;
    if (const auto key = keyFromId(read(KeyKey)))
        c.key = *key;
    if (const auto clef = staffFromId(read(StaffKey)))
        c.clef = *clef;
    // A missing list means every kind; an empty one, none ticked.
    const std::string intervals = file.ReadString(SettingsSection, IntervalsKey, "-");
    // "-" marks a missing key, telling it apart from an empty list; a list that fails to parse is
    // ignored too, keeping the default.
    if (intervals != "-")
        if (const auto kinds = kindListFrom(intervals, notation::IntervalKindCount))
            c.intervals = *kinds;
    const std::string chords = file.ReadString(SettingsSection, ChordsKey, "-");
    if (chords != "-")
        if (const auto kinds = kindListFrom(chords, notation::ChordKindCount))
            c.chords = *kinds;
    // A progression is kept only in 1..ProgressionCount, scale octaves only as 1 or 2 and a tempo
    // only in MinTempo..MaxTempo; out-of-range numbers are dropped, not clamped.
    if (const auto p = smallNumber(read(ProgressionKey));
        p && *p >= 1 && *p <= practice::ProgressionCount)
        c.progression = *p;
    if (const auto o = smallNumber(read(OctavesKey)); o && (*o == 1 || *o == 2))
        c.scaleOctaves = *o;
    if (const auto r = noteRangeFromId(read(NoteRangeKey)))
        c.noteRange = *r;
    if (const auto o = outsideKeyFromId(read(OutsideKeyKey)))
        c.outsideKey = *o;
    if (const auto p = paceFromId(read(PaceKey)))
        c.pace.pace = *p;
    if (const auto t = smallNumber(read(TempoKey));
        t && *t >= practice::MinTempo && *t <= practice::MaxTempo)
        c.pace.tempo = *t;
    // A flag changes only on exactly "0" or "1"; "yes" or "2" leaves its default.
    const auto flag = [&](std::string_view key, bool& value) {
        if (const auto f = smallNumber(read(key)); f && (*f == 0 || *f == 1))
            value = *f == 1;
    };
    flag(LateIsMissKey, c.pace.lateIsMiss);
    flag(CountInKey, c.pace.countIn);
    flag(MetronomeKey, c.pace.metronome);
    flag(ReadAheadKey, c.pace.readAhead);
    return c;
}

void writePracticeChoice(platform::IniFile& file, const PracticeChoice& c)
{
    // Every key is written each time, in the text forms the readers above parse.
    file.WriteString(SettingsSection, ExerciseKey, exerciseId(c.kind));
    file.WriteString(SettingsSection, KeyKey, keyId(c.key));
    file.WriteString(SettingsSection, StaffKey, staffId(c.clef));
    file.WriteString(SettingsSection, IntervalsKey,
                     kindListText(c.intervals, notation::IntervalKindCount));
    file.WriteString(SettingsSection, ChordsKey, kindListText(c.chords, notation::ChordKindCount));
    file.WriteString(SettingsSection, ProgressionKey, std::to_string(c.progression));
    file.WriteString(SettingsSection, OctavesKey, std::to_string(c.scaleOctaves));
    file.WriteString(SettingsSection, NoteRangeKey, noteRangeId(c.noteRange));
    file.WriteString(SettingsSection, OutsideKeyKey, outsideKeyId(c.outsideKey));
    file.WriteString(SettingsSection, PaceKey, paceId(c.pace.pace));
    file.WriteString(SettingsSection, TempoKey, std::to_string(c.pace.tempo));
    file.WriteString(SettingsSection, LateIsMissKey, c.pace.lateIsMiss ? "1" : "0");
    file.WriteString(SettingsSection, CountInKey, c.pace.countIn ? "1" : "0");
    file.WriteString(SettingsSection, MetronomeKey, c.pace.metronome ? "1" : "0");
    file.WriteString(SettingsSection, ReadAheadKey, c.pace.readAhead ? "1" : "0");
}

std::string_view paceId(practice::Pace pace) { return PaceIds.at(static_cast<std::size_t>(pace)); }

std::optional<practice::Pace> paceFromId(std::string_view id)
{
    for (std::size_t p = 0; p < PaceIds.size(); ++p)
        if (sameText(id, PaceIds[p]))
            return static_cast<practice::Pace>(p);
    return std::nullopt;
}

std::string_view outsideKeyId(OutsideKey outside)
{
    return OutsideKeyIds.at(static_cast<std::size_t>(outside));
}

std::optional<OutsideKey> outsideKeyFromId(std::string_view id)
{
    for (std::size_t o = 0; o < OutsideKeyIds.size(); ++o)
        if (sameText(id, OutsideKeyIds[o]))
            return static_cast<OutsideKey>(o);
    return std::nullopt;
}

std::string noteRangeId(std::int32_t range)
{
    // AnyRange is written as "all"; any other range as its number of ledger lines.
    return range == PracticeChoice::AnyRange ? std::string("all") : std::to_string(range);
}

std::optional<std::int32_t> noteRangeFromId(std::string_view id)
{
    // "all" is matched in any case before trying a number, so "ALL" gives AnyRange and "3" gives 3
    // when within 0..MaxRangeLedgerLines.
    if (sameText(id, "all"))
        return PracticeChoice::AnyRange;
    if (const auto n = smallNumber(id); n && *n >= 0 && *n <= PracticeChoice::MaxRangeLedgerLines)
        return *n;
    return std::nullopt;
}

} // namespace app
