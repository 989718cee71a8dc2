// Filling a run with questions: notes, intervals, chords, a mix of them,
// chord progressions over a bass interval, and scales; then the hidden
// pointer marks and degree labels.

#include "engine/uSheetMusic.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

using notation::BassClef;
using notation::TrebleClef;

// Generates a run's questions, at random or from tables, and stores each one as a drawn staff item
// in items[voice][i]. Notes, intervals, chords, mixes and progressions reseed the staff's random
// source; drills and scales do not. The random generators pick a voice by clef setting and redraw
// kinds until the interval or chord filter accepts one. The choice then goes to storeNote,
// storeInterval or storeChord, which replace the slot's item, draw it, and record its pitch set
// and key count. Progressions set subKind first, because progressionDegree and createDegreeLabels
// read it.
constexpr std::array<int, 14> MajorOneOctave{0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
// Scale tables give semitones above the tonic, climbing to the top and coming back down without
// repeating the tonic. Indexing by (i - 1) % size therefore loops the scale: question 15 of a
// one-octave scale takes index 0 again.
constexpr std::array<int, 28> MajorTwoOctaves{0,  2,  4,  5,  7,  9,  11, 12, 14, 16,
                                              17, 19, 21, 23, 24, 23, 21, 19, 17, 16,
                                              14, 12, 11, 9,  7,  5,  4,  2};
constexpr std::array<int, 14> MinorOneOctave{0, 2, 3, 5, 7, 8, 10, 12, 10, 8, 7, 5, 3, 2};
constexpr std::array<int, 28> MinorTwoOctaves{0,  2,  3,  5,  7,  8,  10, 12, 14, 15,
                                              17, 19, 20, 22, 24, 22, 20, 19, 17, 15,
                                              14, 12, 10, 8,  7,  5,  3,  2};

constexpr int trebleTonic(int t) { return 60 + t; }    // TrebleTonics
constexpr int lowTrebleTonic(int t) { return 48 + t; } // LowTrebleTonics
constexpr int bassTonic(int t) { return 36 + t; }      // BassTonics

// generateProgression indexes these with r from 1 to 4, so the chord kind comes from one of the
// last four entries.
constexpr std::array<int, 5> PrimaryChords{0, 1, 7, 9, 13};    // degrees I, IV, V
constexpr std::array<int, 5> SecondaryChords{0, 2, 8, 12, 14}; // degrees II, III, VI

// The interval kinds a bass may take under each chord kind.
constexpr std::array<std::array<int, 3>, 15> BassIntervals{{{},
                                                            {4, 8, 15},
                                                            {3, 8, 15},
                                                            {4, 9, 15},
                                                            {3, 7, 15},
                                                            {8, 15},
                                                            {8, 15},
                                                            {4, 8},
                                                            {3, 8},
                                                            {4, 8},
                                                            {3, 7},
                                                            {3, 7, 15},
                                                            {3, 8},
                                                            {4, 8},
                                                            {3, 8}}};
// Only the first BassIntervalCounts[kind] entries of a row are used; for example, kind 5 uses only
// {8, 15}. Row 0 stays empty because chord kinds start at 1.
constexpr std::array<int, 15> BassIntervalCounts{0, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2};

int keysNeededFor(int chordKind) { return chordKind >= 7 ? 4 : 3; }

} // namespace

// Treble puts the question in voice 1 and Bass in voice 2; any other setting picks one of them at
// random.
int TSheetMusic::chooseVoice(practice::ClefSetting clef)
{
    if (clef == practice::ClefSetting::Treble)
        return 1;
    if (clef == practice::ClefSetting::Bass)
        return 2;
    return staff.randomBetween(1, 2);
}

// Time is measured modulo a day, so a start just before midnight still counts right. For example,
// i = 3 of 8 gives (600 + 8) / 16 = 38, which is written into the wait label and repainted at
// once.
void TSheetMusic::reportProgress(std::int32_t i)
{
    // Preparing takes well under a frame; the label speaks only when it
    // ever takes long enough for a player to wonder.
    constexpr std::int64_t DayMs = 86'400'000;
    const std::int64_t elapsed = (staff.clock().timeOfDayMs() - preparingSinceMs_ + DayMs) % DayMs;
    if (elapsed < 100)
        return;
    // Nearest whole percent, halves up.
    const auto percent = (200 * static_cast<std::int64_t>(i) + itemCount) / (2 * itemCount);
    waitLabel.setText(std::to_string(percent) + "%");
    waitLabel.repaintNow();
}

void TSheetMusic::storeNote(int voice, int i, int staffClef, int pitch, bool inKeyOnly)
{
    // release drops the slot's old item before the new one is built, drawn, and has its pitch set
    // and one-key count recorded.
    SheetItem& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
    s.release();
    auto made = std::make_unique<notation::TNote>(staff, key, staffClef, pitch, inKeyOnly);
    notation::TNote& item = *made;
    s.item = std::move(made);
    item.DrawNote(staff, false);
    s.pitchSet = item.getPitchSet();
    s.keysNeeded = 1;
}

void TSheetMusic::storeInterval(int voice, int i, int staffClef, int kind, int root)
{
    SheetItem& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
    s.release();
    auto made = std::make_unique<notation::TInterval>(staff, key, staffClef, kind, root);
    notation::TInterval& item = *made;
    s.item = std::move(made);
    item.DrawInterval(staff, false);
    s.pitchSet = item.getPitchSet();
    s.keysNeeded = 2;
}

void TSheetMusic::storeChord(int voice, int i, int staffClef, int kind, int inversion, int degree)
{
    SheetItem& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
    s.release();
    auto made = std::make_unique<notation::TChord>(staff, key, staffClef, kind, inversion, degree);
    notation::TChord& item = *made;
    s.item = std::move(made);
    item.DrawChord(staff, false);
    s.pitchSet = item.getPitchSet();
    s.keysNeeded = keysNeededFor(kind);
}

void TSheetMusic::generateNotes(practice::ClefSetting setting, std::uint8_t option)
{
    staff.reseedFromClock();
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        const int voice = chooseVoice(setting);
        // The voice number is also passed as the staff clef, and a nonzero option asks for notes
        // in key only.
        storeNote(voice, i, voice, -1, option != 0);
        reportProgress(i);
    }
}

std::vector<std::int32_t> TSheetMusic::drillCandidates(std::int32_t inKey,
                                                       practice::ClefSetting onStaves) const
{
    std::vector<std::int32_t> pitches;
    if (inKey < 0 || inKey >= notation::SignatureCount)
        return pitches;
    const auto inScale = [&](int p) {
        return (notation::ScaleMasks[static_cast<std::size_t>(inKey)] >> (p % 12) & 1u) != 0;
    };
    const int low = onStaves == practice::ClefSetting::Treble ? staff.trebleLow : staff.bassLow;
    const int high = onStaves == practice::ClefSetting::Bass ? staff.bassHigh : staff.trebleHigh;
    for (int p = low; p <= high; ++p) {
        const bool onTreble = p >= staff.trebleLow && p <= staff.trebleHigh;
        const bool onBass = p >= staff.bassLow && p <= staff.bassHigh;
        const bool onStaff = onStaves == practice::ClefSetting::Treble ? onTreble
                             : onStaves == practice::ClefSetting::Bass ? onBass
                                                                       : onTreble || onBass;
        if (onStaff && inScale(p))
            pitches.push_back(p);
    }
    return pitches;
}

void TSheetMusic::generateDrill(const std::vector<std::int32_t>& pitches)
{
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        // pitches must hold at least itemCount entries, one per question in order, such as the
        // list drillCandidates returns.
        const int p = pitches[static_cast<std::size_t>(i - 1)];
        // On both staves, middle C and up go on the treble staff, where a
        // pianist reads them.
        const bool treble = clefSetting == practice::ClefSetting::Treble ||
                            (clefSetting == practice::ClefSetting::Both && p >= 60);
        // Example on both staves: 59 goes to voice 2 on the bass staff, and 60 to voice 1 on the
        // treble.
        const int voice = treble ? 1 : 2;
        storeNote(voice, i, voice, p, true);
        reportProgress(i);
    }
}

void TSheetMusic::generateIntervals(practice::ClefSetting setting)
{
    staff.reseedFromClock();
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        const int voice = chooseVoice(setting);
        int kind = 0;
        // Kinds 1–15 are redrawn until intervalFilter has that kind's bit set, so the loop ends
        // only if at least one of those bits is set.
        do
            kind = staff.randomBetween(1, 15);
        while (!intervalFilter.test(static_cast<std::size_t>(kind)));
        storeInterval(voice, i, voice, kind, -1);
        reportProgress(i);
    }
}

namespace {

struct ChordChoice {
    int kind;
    int inversion;
};

// Draws a kind from 1 to 14 and an inversion together until chordFilter accepts the kind; kinds 7
// and up get inversions 0–3, the rest 0–2.
ChordChoice drawChord(notation::TMusicalStaff& staff, const practice::KindFilter& filter)
{
    ChordChoice c{};
    do {
        c.kind = staff.randomBetween(1, 14);
        c.inversion = c.kind >= 7 ? staff.randomBetween(0, 3) : staff.randomBetween(0, 2);
    } while (!filter.test(static_cast<std::size_t>(c.kind)));
    return c;
}

} // namespace

void TSheetMusic::generateChords(practice::ClefSetting setting)
{
    staff.reseedFromClock();
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        const int voice = chooseVoice(setting);
        const ChordChoice c = drawChord(staff, chordFilter);
        storeChord(voice, i, voice, c.kind, c.inversion, -1);
        reportProgress(i);
    }
}

void TSheetMusic::generateMixed(practice::ClefSetting setting)
{
    staff.reseedFromClock();
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        const int voice = chooseVoice(setting);
        // Each question is a note, an interval or a chord with equal odds, matching draws 1, 2 and
        // 3.
        switch (staff.randomBetween(1, 3)) {
        case 1:
            storeNote(voice, i, voice, -1, false);
            break;
        case 2: {
            int kind = 0;
            do
                kind = staff.randomBetween(1, 15);
            while (!intervalFilter.test(static_cast<std::size_t>(kind)));
            storeInterval(voice, i, voice, kind, -1);
            break;
        }
        default: {
            const ChordChoice c = drawChord(staff, chordFilter);
            storeChord(voice, i, voice, c.kind, c.inversion, -1);
            break;
        }
        }
        reportProgress(i);
    }
}

std::int32_t TSheetMusic::progressionDegree(std::int32_t i) const
{
    const auto row = static_cast<std::size_t>(subKind);
    // Degrees cycle through the chosen progression row: with a row of length 4, question 5 reads
    // position 0 and question 6 reads position 1.
    const int n = practice::ProgressionLengths[row];
    return practice::Progressions[row][static_cast<std::size_t>((i - 1) % n)];
}

void TSheetMusic::generateProgression(std::int32_t variant)
{
    // subKind is set before any degree is read, since progressionDegree and createDegreeLabels
    // pick their table row by it.
    subKind = variant;
    staff.reseedFromClock();
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        const int d = progressionDegree(i);
        const int r = staff.randomBetween(1, 4);
        int kind = 1;
        // Degrees 1, 4 and 5 take a primary chord kind, and 2, 3 and 6 a secondary one; any other
        // degree keeps kind 1.
        if (d == 1 || d == 4 || d == 5)
            kind = PrimaryChords[static_cast<std::size_t>(r)];
        else if (d == 2 || d == 3 || d == 6)
            kind = SecondaryChords[static_cast<std::size_t>(r)];
        const int inversion = kind >= 7 ? staff.randomBetween(0, 3) : staff.randomBetween(0, 2);
        storeChord(1, i, TrebleClef, kind, inversion, d);

        // The bass interval stands on the chord's root, in the highest
        // octave where it fits on the bass staff entirely below the chord.
        const notation::TChord& chord = *items[1][static_cast<std::size_t>(i)].chord();
        const auto& row = BassIntervals[static_cast<std::size_t>(kind)];
        const int rowLength = BassIntervalCounts[static_cast<std::size_t>(kind)];
        // The bass interval kind is drawn from the first rowLength entries of the chord kind's
        // row.
        int b = row[static_cast<std::size_t>(staff.randomBetween(1, rowLength) - 1)];
        int e = chord.getRoot();
        // Every bass row has a kind that fits below any chord the tables
        // make; the bound only guards against a table edited into one
        // that never fits.
        for (int tries = 0;; ++tries) {
            if (tries > 10000)
                throw std::logic_error("No bass interval fits below the chord");
            const int s = notation::IntervalKinds[static_cast<std::size_t>(b)].semitones;
            // The interval's top must lie below both bassHigh and the chord's lowest pitch;
            // otherwise the root drops an octave. Once the root falls below bassLow, a new kind is
            // drawn and the search restarts at the chord root. Example: root 60, chord bass 55 and
            // a 7-semitone interval fail at 60 and 48 (tops 67 and 55) and fit at 36 (top 43),
            // provided 36 is not below bassLow and 43 is below bassHigh.
            if (e + s < staff.bassHigh && e + s < chord.getBass())
                break;
            e -= 12;
            if (e < staff.bassLow) {
                b = row[static_cast<std::size_t>(staff.randomBetween(1, rowLength) - 1)];
                e = chord.getRoot();
            }
        }
        storeInterval(2, i, BassClef, b, e);

        // In debug mode with debugValue below 2, the first chord and its bass interval are shown,
        // and generation stops after question 1.
        if (debugMode && debugValue < 2) {
            messages_.showMessage(chord.debugInfo() + "\r\n" + "*************" + "\r\n" +
                                  items[2][static_cast<std::size_t>(i)].interval()->debugInfo());
            return; // only question 1 exists then
        }
        reportProgress(i);
    }
}

void TSheetMusic::generateScales(bool minor, std::int32_t key_, practice::ClefSetting setting,
                                 std::int32_t countVariant)
{
    // countVariant 1 picks a one-octave table; any other value picks the two-octave one.
    const std::span<const int> table =
        minor ? (countVariant == 1 ? std::span<const int>(MinorOneOctave)
                                   : std::span<const int>(MinorTwoOctaves))
              : (countVariant == 1 ? std::span<const int>(MajorOneOctave)
                                   : std::span<const int>(MajorTwoOctaves));
    // For minor, the tonic pitch class is key_ + 9 wrapped into 0–11; for example, key_ 5 gives 2.
    const int t = minor ? (key_ + 9) % 12 : key_;
    const bool oneOctave = countVariant == 1;
    const bool inKeyOnly = noteOption != 0;
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        const int step = table[static_cast<std::size_t>(i - 1) % table.size()];
        // The treble part starts at 60 + t for one octave and at 48 + t for two octaves, while the
        // bass part always starts at 36 + t. The parts are therefore 24 or 12 semitones apart.
        const int treblePitch = (oneOctave ? trebleTonic(t) : lowTrebleTonic(t)) + step;
        const int bassPitch = bassTonic(t) + step;
        switch (setting) {
        case practice::ClefSetting::Treble:
            // A treble-only scale stays in voice 1 but writes pitches under trebleLow on the bass
            // clef, and a bass-only scale writes pitches above bassHigh on the treble clef.
            storeNote(1, i, treblePitch < staff.trebleLow ? BassClef : TrebleClef, treblePitch,
                      inKeyOnly);
            break;
        case practice::ClefSetting::Bass:
            storeNote(2, i, bassPitch > staff.bassHigh ? TrebleClef : BassClef, bassPitch,
                      inKeyOnly);
            break;
        case practice::ClefSetting::Both:
            // On both staves, a step whose treble part is under trebleLow becomes one interval of
            // kind 15 rooted on the bass pitch in voice 2. A step whose bass part is above
            // bassHigh becomes the same interval in voice 1. Any other step gets one note per
            // voice.
            if (treblePitch < staff.trebleLow) {
                storeInterval(2, i, BassClef, 15, bassPitch);
            } else if (bassPitch > staff.bassHigh) {
                storeInterval(1, i, TrebleClef, 15, bassPitch);
            } else {
                storeNote(1, i, TrebleClef, treblePitch, inKeyOnly);
                storeNote(2, i, BassClef, bassPitch, inKeyOnly);
            }
            break;
        }
    }
}

void TSheetMusic::createPointerMarks()
{
    gfx::UpdateBracket bracket(staff.image());
    const gfx::TBitmap32& pointer = staff.picture(PointerSprite);
    for (std::uint32_t i = 1; i <= itemCount; ++i) {
        // Marks are 1-based like the slots, and each owns its own layer through OwnedLayer. Each
        // starts hidden at (noteLeft, 0), with the fields recording that sprite, place and state.
        MarkSlot& m = pointerMarks[i];
        gfx::TBitmapLayer& layer = staff.image().addLayer();
        m.layer = gfx::OwnedLayer(layer);
        gfx::setSprite(layer, pointer, staff.noteLeft, 0, false);
        m.spriteIndex = PointerSprite;
        m.left = staff.noteLeft;
        m.top = 0;
        m.shown = false;
    }
}

void TSheetMusic::createDegreeLabels()
{
    gfx::UpdateBracket bracket(staff.image());
    for (std::uint32_t i = 1; i <= itemCount; ++i) {
        // Degree d maps to sprite FirstNumeralSprite + d - 1, read through subKind as set by
        // generateProgression.
        const int sprite = FirstNumeralSprite - 1 + progressionDegree(static_cast<std::int32_t>(i));
        MarkSlot& m = degreeLabels[i];
        gfx::TBitmapLayer& layer = staff.image().addLayer();
        m.layer = gfx::OwnedLayer(layer);
        // Labels start hidden, 10 units left of the note column at top 255.
        gfx::setSprite(layer, staff.picture(sprite), staff.noteLeft - 10, 255, false);
        m.spriteIndex = sprite;
        m.left = staff.noteLeft - 10;
        m.top = 255;
        m.shown = false;
    }
}

} // namespace engine
