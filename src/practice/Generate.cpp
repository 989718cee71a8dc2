#include "practice/Generate.h"

#include "music/Clef.h"
#include "music/Intervals.h"
#include "music/Key.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace practice {

namespace {

constexpr std::array<int, 14> MajorOneOctave{0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
constexpr std::array<int, 28> MajorTwoOctaves{0,  2,  4,  5,  7,  9,  11, 12, 14, 16,
                                              17, 19, 21, 23, 24, 23, 21, 19, 17, 16,
                                              14, 12, 11, 9,  7,  5,  4,  2};
constexpr std::array<int, 14> MinorOneOctave{0, 2, 3, 5, 7, 8, 10, 12, 10, 8, 7, 5, 3, 2};
constexpr std::array<int, 28> MinorTwoOctaves{0,  2,  3,  5,  7,  8,  10, 12, 14, 15,
                                              17, 19, 20, 22, 24, 22, 20, 19, 17, 15,
                                              14, 12, 10, 8,  7,  5,  3,  2};

constexpr int trebleTonic(int t) { return 60 + t; }
constexpr int lowTrebleTonic(int t) { return 48 + t; }
constexpr int bassTonic(int t) { return 36 + t; }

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
constexpr std::array<int, 15> BassIntervalCounts{0, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2};

bool allInRange(const std::array<int, 4>& pitches, int low, int high)
{
    return std::all_of(pitches.begin(), pitches.end(),
                       [&](int p) { return p == -1 || (p >= low && p <= high); });
}

// Draws the questions of one run; every random number comes from `random`
// in the order the questions are made.
class Generator {
public:
    Generator(const RunSettings& settings, std::uint32_t seed, const StaffRanges& ranges)
        : settings_(settings),
          key_(settings.kind == ExerciseKind::NotesInC ? 0 : settings.key),
          ranges_(ranges),
          singleClef_(singleClefOf(settings.clef)),
          random_(seed)
    {
        if (singleClef_) {
            // The range chosen narrows the staff's reach.
            const PitchReach reach = staffReach(*singleClef_);
            singleLow_ = reach.low;
            singleHigh_ = reach.high;
        }
    }

    std::vector<Question> run()
    {
        const std::uint32_t count = questionCountOf(settings_);
        std::vector<Question> questions(count);
        for (std::uint32_t i = 0; i < count; ++i)
            questions[i] = question(static_cast<std::int32_t>(i + 1));
        return questions;
    }

private:
    Question question(std::int32_t i)
    {
        Question q;
        switch (settings_.kind) {
        case ExerciseKind::NotesInC:
        case ExerciseKind::NotesInKey: {
            const int staff = chooseStaff();
            put(q, staff, note(staff, settings_.noteOption != 0));
            break;
        }
        case ExerciseKind::Intervals: {
            const int staff = chooseStaff();
            put(q, staff, interval(staff, intervalKind()));
            break;
        }
        case ExerciseKind::Chords: {
            const int staff = chooseStaff();
            put(q, staff, chord(staff));
            break;
        }
        case ExerciseKind::Mixed: {
            const int staff = chooseStaff();
            switch (random_.between(1, 3)) {
            case 1:
                put(q, staff, note(staff, false));
                break;
            case 2:
                put(q, staff, interval(staff, intervalKind()));
                break;
            default:
                put(q, staff, chord(staff));
                break;
            }
            break;
        }
        case ExerciseKind::WeakSpots: {
            const int p = settings_.drillPitches[static_cast<std::size_t>(i - 1)];
            // On both staves, middle C and up go on the treble staff, where
            // a pianist reads them; a single staff is the upper voice's.
            const bool treble = settings_.clef == ClefSetting::Treble || singleClef_ ||
                                (settings_.clef == ClefSetting::Both && p >= 60);
            const int staff = treble ? TrebleStaff : BassStaff;
            put(q, staff, givenNote(staff, p, true));
            break;
        }
        case ExerciseKind::Progression:
            progression(q, i);
            break;
        case ExerciseKind::MajorScales:
        case ExerciseKind::MinorScales:
            scaleStep(q, i);
            break;
        }
        return q;
    }

    static void put(Question& q, int voice, const QuestionVoice& v)
    {
        q.voices[static_cast<std::size_t>(voice - 1)] = v;
    }

    int low(int staff) const
    {
        if (singleClef_)
            return singleLow_;
        return staff == TrebleStaff ? ranges_.trebleLow : ranges_.bassLow;
    }
    int high(int staff) const
    {
        if (singleClef_)
            return singleHigh_;
        return staff == TrebleStaff ? ranges_.trebleHigh : ranges_.bassHigh;
    }

    // A single note's reach: as drawn, but the grand staff's outer sides
    // go to four ledger lines and the space beyond when that is chosen.
    int noteLow(int staff) const
    {
        if (!singleClef_ && staff == BassStaff && rangeOf(staff).below == music::MaxLedgerLines)
            return staffReach(music::Clef::Bass).low;
        return low(staff);
    }
    int noteHigh(int staff) const
    {
        if (!singleClef_ && staff == TrebleStaff && rangeOf(staff).above == music::MaxLedgerLines)
            return staffReach(music::Clef::Treble).high;
        return high(staff);
    }
    const LedgerRange& rangeOf(int staff) const
    {
        return settings_.noteRange[static_cast<std::size_t>(staff - 1)];
    }
    // Both staves put each question on one of them at random.
    int chooseStaff()
    {
        // A single staff is the upper voice's.
        if (settings_.clef == ClefSetting::Treble || singleClef_)
            return TrebleStaff;
        if (settings_.clef == ClefSetting::Bass)
            return BassStaff;
        return random_.between(1, 2);
    }

    static QuestionVoice givenNote(int staff, int pitch, bool inKeyOnly)
    {
        return {.kind = ItemKind::Note, .staff = staff, .pitch = pitch, .inKeyOnly = inKeyOnly};
    }

    QuestionVoice note(int staff, bool inKeyOnly)
    {
        // Some questions may be notes outside the key: a black key with a
        // sharp or a flat, either way (never E♯ or C♭), a white key with
        // its natural sign.
        const bool outside = inKeyOnly && settings_.outsideKeyShare > 0 &&
                             random_.between(1, 100) <= settings_.outsideKeyShare;
        for (;;) {
            const int p = random_.between(noteLow(staff), noteHigh(staff));
            const bool wanted =
                outside ? !music::inScale(key_, p) : !inKeyOnly || music::inScale(key_, p);
            // A black key outside the key may be written either way: both
            // spellings must keep within the range.
            const bool eitherWay =
                outside && music::BlackKeys[static_cast<std::size_t>(music::pitchClassOf(p))] == 1;
            const bool fits = eitherWay ? inNoteRange(staff, music::spellWithSigns(p, true)) &&
                                              inNoteRange(staff, music::spellWithSigns(p, false))
                                        : inNoteRange(staff, music::spellInKey(key_, p));
            if (!wanted || !fits)
                continue;
            QuestionVoice v = givenNote(staff, p, inKeyOnly && !outside);
            if (eitherWay)
                v.spelling = random_.between(0, 1) == 1 ? 1 : -1;
            return v;
        }
    }

    // Whether the note, spelled as it sounds, needs no more ledger lines
    // than the player chose for its staff. Every staff reaches at least
    // the spaces just above and below it, so some note always does. A
    // single staff's clef may sound an octave below what it shows.
    bool inNoteRange(int staff, music::SpelledPitch spelled) const
    {
        const LedgerRange& range = rangeOf(staff);
        if (!singleClef_ && range.above == AnyLedgerLines && range.below == AnyLedgerLines)
            return true;
        const music::Clef clef = singleClef_            ? *singleClef_
                                 : staff == TrebleStaff ? music::Clef::Treble
                                                        : music::Clef::Bass;
        const auto lines = [](std::int8_t chosen) {
            return chosen == AnyLedgerLines ? music::MaxLedgerLines : int{chosen};
        };
        spelled.octave -= music::clefInfo(clef).soundingOctaves; // as written
        return music::withinLedgerLines(clef, spelled, lines(range.above), lines(range.below));
    }

    int intervalKind()
    {
        int kind = 0;
        do
            kind = random_.between(1, music::IntervalKindCount);
        while (!settings_.intervalFilter.test(static_cast<std::size_t>(kind)));
        return kind;
    }

    static QuestionVoice givenInterval(int staff, int kind, int root)
    {
        return {.kind = ItemKind::Interval, .staff = staff, .pitch = root, .intervalKind = kind};
    }

    // A root of the key's scale whose upper note can be written and which
    // keeps both notes on the staff.
    QuestionVoice interval(int staff, int kind)
    {
        const int semitones = music::IntervalKinds[static_cast<std::size_t>(kind)].semitones;
        for (;;) {
            const int r = random_.between(low(staff), high(staff));
            if (!music::inScale(key_, r) || !music::intervalWritable(key_, kind, r))
                continue;
            if (r >= low(staff) && r + semitones <= high(staff))
                return givenInterval(staff, kind, r);
        }
    }

    QuestionVoice chord(int staff)
    {
        int kind = 0;
        int inversion = 0;
        do {
            kind = random_.between(1, music::ChordKindCount);
            inversion = kind >= 7 ? random_.between(0, 3) : random_.between(0, 2);
        } while (!settings_.chordFilter.test(static_cast<std::size_t>(kind)));
        return chordOn(staff, kind, inversion, -1);
    }

    // A root of the key's scale whose degree carries the kind (and is
    // `degree`, unless -1), with every note on the staff.
    QuestionVoice chordOn(int staff, int kind, int inversion, int degree)
    {
        const auto fits = [&](int r) {
            const int g = music::stepAboveTonic(key_, r);
            return music::inScale(key_, r) &&
                   (degree == -1 ||
                    music::WhiteKeyNumbers[static_cast<std::size_t>(g)] == degree) &&
                   music::chordAllowed(g, kind);
        };
        const auto onStaff = [&](int r) {
            return allInRange(music::chordPitches(kind, inversion, r), low(staff), high(staff));
        };
        // Only an acceptable root ends the draws: make sure there is one.
        bool possible = false;
        for (int r = low(staff); r <= high(staff) && !possible; ++r)
            possible = fits(r) && onStaff(r);
        if (!possible)
            throw std::invalid_argument(
                "No " + std::string(music::ChordNames[static_cast<std::size_t>(kind)]) +
                " chord in this inversion fits this key and staff");
        for (;;) {
            const int r = random_.between(low(staff), high(staff));
            if (fits(r) && onStaff(r))
                return {.kind = ItemKind::Chord,
                        .staff = staff,
                        .pitch = r,
                        .chordKind = kind,
                        .inversion = inversion,
                        .degree = degree};
        }
    }

    // A chord of the progression's degree over a bass interval on its root.
    void progression(Question& q, std::int32_t i)
    {
        const auto row = static_cast<std::size_t>(settings_.progression);
        const int d =
            Progressions[row][static_cast<std::size_t>((i - 1) % ProgressionLengths[row])];
        const int r = random_.between(1, 4);
        int kind = 1;
        if (d == 1 || d == 4 || d == 5)
            kind = PrimaryChords[static_cast<std::size_t>(r)];
        else if (d == 2 || d == 3 || d == 6)
            kind = SecondaryChords[static_cast<std::size_t>(r)];
        const int inversion = kind >= 7 ? random_.between(0, 3) : random_.between(0, 2);
        const QuestionVoice chord = chordOn(TrebleStaff, kind, inversion, d);
        q.voices[0] = chord;
        q.degree = d;

        // The bass interval stands on the chord's root, in the highest
        // octave where it fits on the bass staff entirely below the chord.
        const std::array<int, 4> chordNotes = music::chordPitches(kind, inversion, chord.pitch);
        const int chordBass = chordNotes[static_cast<std::size_t>(inversion)];
        const auto& basses = BassIntervals[static_cast<std::size_t>(kind)];
        const int rowLength = BassIntervalCounts[static_cast<std::size_t>(kind)];
        int b = basses[static_cast<std::size_t>(random_.between(1, rowLength) - 1)];
        int e = chord.pitch;
        // Every bass row has a kind that fits below any chord the tables
        // make; the bound only guards against a table edited into one that
        // never fits.
        for (int tries = 0;; ++tries) {
            if (tries > 10000)
                throw std::logic_error("No bass interval fits below the chord");
            const int s = music::IntervalKinds[static_cast<std::size_t>(b)].semitones;
            if (e + s < ranges_.bassHigh && e + s < chordBass)
                break;
            e -= 12;
            if (e < ranges_.bassLow) {
                b = basses[static_cast<std::size_t>(random_.between(1, rowLength) - 1)];
                e = chord.pitch;
            }
        }
        q.voices[1] = givenInterval(BassStaff, b, e);
    }

    // Up and down the scale of the run's key (its relative minor for minor
    // scales), on the staves asked; a note out of a staff's reach goes to
    // the other staff, and on both staves a step out of reach is written
    // as an octave on the staff that holds both.
    void scaleStep(Question& q, std::int32_t i)
    {
        const bool minor = settings_.kind == ExerciseKind::MinorScales;
        const bool oneOctave = settings_.scaleVariant == 1;
        const std::span<const int> table =
            minor ? (oneOctave ? std::span<const int>(MinorOneOctave)
                               : std::span<const int>(MinorTwoOctaves))
                  : (oneOctave ? std::span<const int>(MajorOneOctave)
                               : std::span<const int>(MajorTwoOctaves));
        const int t = minor ? (key_ + 9) % 12 : key_;
        const bool inKeyOnly = settings_.noteOption != 0;
        const int step = table[static_cast<std::size_t>(i - 1) % table.size()];
        const int treblePitch = (oneOctave ? trebleTonic(t) : lowTrebleTonic(t)) + step;
        const int bassPitch = bassTonic(t) + step;
        switch (settings_.clef) {
        case ClefSetting::Treble:
            q.voices[0] = givenNote(treblePitch < ranges_.trebleLow ? BassStaff : TrebleStaff,
                                    treblePitch, inKeyOnly);
            break;
        case ClefSetting::Bass:
            q.voices[1] = givenNote(bassPitch > ranges_.bassHigh ? TrebleStaff : BassStaff,
                                    bassPitch, inKeyOnly);
            break;
        case ClefSetting::Both:
            if (treblePitch < ranges_.trebleLow) {
                q.voices[1] = givenInterval(BassStaff, music::IntervalKindCount, bassPitch);
            } else if (bassPitch > ranges_.bassHigh) {
                q.voices[0] = givenInterval(TrebleStaff, music::IntervalKindCount, bassPitch);
            } else {
                q.voices[0] = givenNote(TrebleStaff, treblePitch, inKeyOnly);
                q.voices[1] = givenNote(BassStaff, bassPitch, inKeyOnly);
            }
            break;
        case ClefSetting::Alto:
        case ClefSetting::Tenor:
        case ClefSetting::Treble8vb:
        case ClefSetting::Bass8vb:
            q.voices[0] = givenNote(TrebleStaff, singleTonic(t, table) + step, inKeyOnly);
            break;
        }
    }

    // The tonic whose scale lies most evenly about a single staff's middle
    // line, within the staff's reach.
    int singleTonic(int t, std::span<const int> table) const
    {
        const music::ClefInfo& info = music::clefInfo(*singleClef_);
        const int middle = info.middleLine.pitch() + 12 * info.soundingOctaves;
        const int span = *std::max_element(table.begin(), table.end());
        int best = -1;
        for (int tonic = t; tonic + span <= singleHigh_; tonic += 12) {
            if (tonic < singleLow_)
                continue;
            if (best == -1 ||
                std::abs(tonic + span / 2 - middle) < std::abs(best + span / 2 - middle))
                best = tonic;
        }
        if (best == -1)
            throw std::logic_error("No scale of this length fits the staff");
        return best;
    }

    const RunSettings& settings_;
    const int key_;
    const StaffRanges ranges_;
    const std::optional<music::Clef> singleClef_;
    int singleLow_ = 0;
    int singleHigh_ = 0;
    RunRandom random_;
};

} // namespace

PitchReach staffReach(music::Clef clef)
{
    const music::ClefInfo& info = music::clefInfo(clef);
    const int middle = info.middleLine.diatonicIndex();
    const int steps = music::highestStepWith(music::MaxLedgerLines);
    const int octaves = 12 * info.soundingOctaves;
    return {
        std::max(music::naturalAt(middle - steps).pitch() + octaves - 1, music::LowestPianoKey),
        std::min(music::naturalAt(middle + steps).pitch() + octaves + 1, music::HighestPianoKey)};
}

bool withinSingleStaff(music::Clef clef, int key, int pitch, int above, int below)
{
    const int written = pitch - 12 * music::clefInfo(clef).soundingOctaves;
    return music::withinLedgerLines(clef, music::spellInKey(key, written), above, below);
}

int RunRandom::between(int low, int high)
{
    if (high < low)
        std::swap(low, high);
    return low + std::uniform_int_distribution<int>(0, high - low)(engine_);
}

std::vector<int> QuestionVoice::pitches() const
{
    std::vector<int> p;
    switch (kind) {
    case ItemKind::Note:
        p.push_back(pitch);
        break;
    case ItemKind::Interval:
        p.push_back(pitch);
        p.push_back(pitch + music::IntervalKinds[static_cast<std::size_t>(intervalKind)].semitones);
        break;
    case ItemKind::Chord:
        for (const int n : music::chordPitches(chordKind, inversion, pitch))
            if (n != -1)
                p.push_back(n);
        break;
    case ItemKind::None:
        break;
    }
    std::sort(p.begin(), p.end());
    return p;
}

std::vector<int> Question::pitches() const
{
    std::vector<int> all;
    for (const QuestionVoice& v : voices)
        for (const int p : v.pitches())
            all.push_back(p);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::vector<Question> generateQuestions(const RunSettings& settings, std::uint32_t seed,
                                        const StaffRanges& ranges)
{
    return Generator(settings, seed, ranges).run();
}

} // namespace practice
