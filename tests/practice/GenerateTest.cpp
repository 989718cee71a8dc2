// A run's questions as values: what each exercise asks, from settings and a
// seed, with no staff, sprites or clock.

#include "practice/Generate.h"
#include "music/Clef.h"
#include "music/Intervals.h"
#include "music/Key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>

namespace practice {
namespace {

// Sets one bit for each listed kind number, which is the form the interval and chord filters are
// tested in below.
KindFilter kinds(std::initializer_list<int> ks)
{
    KindFilter f;
    for (const int k : ks)
        f.set(static_cast<std::size_t>(k));
    return f;
}

constexpr StaffRanges Ranges{}; // the main window's: treble F3..E6, bass C2..G4

// front and back are used as the lowest and highest pitch, which assumes pitches() is in rising
// order. An empty voice is never on its staff.
bool onItsStaff(const QuestionVoice& v)
{
    const std::vector<int> p = v.pitches();
    const int low = v.staff == TrebleStaff ? Ranges.trebleLow : Ranges.bassLow;
    const int high = v.staff == TrebleStaff ? Ranges.trebleHigh : Ranges.bassHigh;
    return !p.empty() && p.front() >= low && p.back() <= high;
}

TEST(Generate, TheSameSettingsAndSeedGiveTheSameQuestions)
{
    const RunSettings run{.kind = ExerciseKind::Mixed,
                          .key = 4,
                          .clef = ClefSetting::Both,
                          .intervalFilter = kinds({3, 8, 12}),
                          .chordFilter = kinds({1, 2, 9})};
    // Equal settings and seed give equal questions, and the next seed gives different ones.
    const auto a = generateQuestions(run, 1234, Ranges);
    EXPECT_EQ(a, generateQuestions(run, 1234, Ranges));
    EXPECT_NE(a, generateQuestions(run, 1235, Ranges));
    // This mixed run holds 100 questions, each on exactly one staff: voices[0] for treble and
    // voices[1] for bass.
    ASSERT_EQ(a.size(), 100u);
    std::set<ItemKind> seen;
    for (const Question& q : a) {
        const int used = static_cast<int>(q.voices[0].kind != ItemKind::None) +
                         static_cast<int>(q.voices[1].kind != ItemKind::None);
        ASSERT_EQ(used, 1) << "one staff per question";
        const QuestionVoice& v = q.voices[0].kind != ItemKind::None ? q.voices[0] : q.voices[1];
        EXPECT_EQ(v.staff, q.voices[0].kind != ItemKind::None ? TrebleStaff : BassStaff);
        EXPECT_TRUE(onItsStaff(v));
        seen.insert(v.kind);
        if (v.kind == ItemKind::Interval) {
            EXPECT_TRUE(run.intervalFilter.test(static_cast<std::size_t>(v.intervalKind)));
        }
        if (v.kind == ItemKind::Chord) {
            EXPECT_TRUE(run.chordFilter.test(static_cast<std::size_t>(v.chordKind)));
        }
        if (v.kind != ItemKind::Note) { // notes of a mixed run may leave the key
            // Intervals and chords are checked by their pitch field against key 4.
            EXPECT_TRUE(music::inScale(run.key, v.pitch));
        }
    }
    // All three item kinds must appear within the 100 questions for seed 1234.
    EXPECT_EQ(seen.size(), 3u) << "notes, intervals and chords all come";
}

TEST(Generate, NotesStayInTheirKeyOnlyWhenAsked)
{
    // With noteOption 1, NotesInKey notes stay in the key. With 0, at least some notes of the
    // seed-99 run fall outside it.
    for (const std::uint8_t option : {std::uint8_t{1}, std::uint8_t{0}}) {
        const RunSettings run{.kind = ExerciseKind::NotesInKey,
                              .key = 1,
                              .clef = ClefSetting::Bass,
                              .noteOption = option};
        int outside = 0;
        for (const Question& q : generateQuestions(run, 99, Ranges)) {
            // With ClefSetting::Bass only voices[1] carries the note.
            ASSERT_EQ(q.voices[1].kind, ItemKind::Note);
            EXPECT_TRUE(onItsStaff(q.voices[1]));
            outside += music::inScale(1, q.voices[1].pitch) ? 0 : 1;
        }
        if (option != 0) {
            EXPECT_EQ(outside, 0);
        } else {
            EXPECT_GT(outside, 0);
        }
    }
    // Notes in C are in C whatever key the settings carry.
    const RunSettings inC{.kind = ExerciseKind::NotesInC, .key = 6, .clef = ClefSetting::Treble};
    // Key 6 is ignored here, and every pitch must fit the C scale.
    for (const Question& q : generateQuestions(inC, 5, Ranges))
        EXPECT_TRUE(music::inScale(0, q.voices[0].pitch)) << q.voices[0].pitch;
}

TEST(Generate, NotesStayWithinTheLedgerLinesChosenForTheirStaff)
{
    // Over many seeds and keys, every note needs no more ledger lines than
    // its staff allows, and the notes reach the edge of what is allowed.
    struct Case {
        ExerciseKind kind;
        ClefSetting clef;
        LedgerRange treble, bass;
    };
    // Each case gives the most ledger lines allowed above and below the treble and the bass staff.
    // {} leaves noteRange at its default for that staff.
    const Case cases[] = {
        {ExerciseKind::NotesInKey, ClefSetting::Both, {0, 0}, {0, 0}},
        {ExerciseKind::NotesInKey, ClefSetting::Both, {2, 1}, {1, 3}},
        {ExerciseKind::NotesInC, ClefSetting::Treble, {3, 0}, {}},
        {ExerciseKind::Mixed, ClefSetting::Bass, {}, {0, 2}},
        // Only one side limited: the other goes as far as the staff is drawn.
        {ExerciseKind::NotesInKey, ClefSetting::Treble, {AnyLedgerLines, 1}, {}},
        // Four: above the treble staff and below the bass staff only.
        {ExerciseKind::NotesInKey, ClefSetting::Both, {4, 4}, {4, 4}},
    };
    for (const Case& c : cases) {
        std::map<int, std::pair<int, int>> reached; // staff: most lines above, below
        for (int key = 0; key < music::SignatureCount; ++key)
            for (std::uint32_t seed = 1; seed <= 20; ++seed) {
                RunSettings run{.kind = c.kind,
                                .key = key,
                                .clef = c.clef,
                                .intervalFilter = kinds({3, 8}),
                                .chordFilter = kinds({1})};
                run.noteRange = {c.treble, c.bass};
                for (const Question& q : generateQuestions(run, seed, Ranges))
                    for (const QuestionVoice& v : q.voices) {
                        if (v.kind != ItemKind::Note)
                            continue;
                        const music::Clef clef =
                            v.staff == TrebleStaff ? music::Clef::Treble : music::Clef::Bass;
                        // NotesInC is spelled in C whatever key the settings carry.
                        const int spellingKey = c.kind == ExerciseKind::NotesInC ? 0 : key;
                        const int lines =
                            music::ledgerLinesFor(clef, music::spellInKey(spellingKey, v.pitch));
                        // The pair starts at {0, 0}, so a staff whose notes never leave it records
                        // zero lines each way.
                        auto& [above, below] = reached[v.staff];
                        above = std::max(above, lines);
                        below = std::max(below, -lines);
                    }
            }
        for (const auto& [staff, lines] : reached) {
            const LedgerRange& range = staff == TrebleStaff ? c.treble : c.bass;
            // The drawn staves reach three ledger lines each way, but the
            // bass staff only two below (C2); four above the treble staff
            // and below the bass staff when chosen.
            const auto allowed = [](std::int8_t n, int drawn) {
                // AnyLedgerLines takes the drawn limit, and any other value is capped by it. For
                // example, bass below 3 with 2 drawn gives min(3, 2) = 2.
                return n == AnyLedgerLines ? drawn : std::min(int{n}, drawn);
            };
            const bool treble = staff == TrebleStaff;
            EXPECT_EQ(lines.first, allowed(range.above, treble && range.above == 4 ? 4 : 3))
                << "staff " << staff;
            EXPECT_EQ(lines.second, allowed(range.below, treble             ? 3
                                                         : range.below == 4 ? 4
                                                                            : 2))
                << "staff " << staff;
        }
        // Each case must have produced at least one note.
        EXPECT_FALSE(reached.empty());
    }
}

TEST(Generate, ASingleClefsNotesReachFourLedgerLinesOrTheRangeChosen)
{
    // Notes on a single staff are written where its clef puts them (the
    // octave clefs an octave above the sound): within four ledger lines,
    // or the range chosen, reaching its edges; none lower than a piano
    // goes (the bass clef 8vb stops at A0, on its third line below).
    struct Case {
        ClefSetting setting;
        LedgerRange range;
        int above, below; // the most ledger lines the notes reach
    };
    const Case cases[] = {
        {ClefSetting::Alto, {}, 4, 4},      {ClefSetting::Tenor, {1, 2}, 1, 2},
        {ClefSetting::Treble8vb, {}, 4, 4}, {ClefSetting::Treble8vb, {0, 0}, 0, 0},
        {ClefSetting::Bass8vb, {}, 4, 3},
    };
    for (const Case& c : cases) {
        // Every setting here names one clef, so singleClefOf is dereferenced without a check.
        const music::Clef clef = *singleClefOf(c.setting);
        int above = 0, below = 0;
        for (int key = 0; key < music::SignatureCount; ++key)
            for (std::uint32_t seed = 1; seed <= 10; ++seed) {
                RunSettings run{.kind = ExerciseKind::NotesInKey, .key = key, .clef = c.setting};
                // Only noteRange[0] is set, because a single clef's notes sit in voices[0], as the
                // asserts below require.
                run.noteRange[0] = c.range;
                for (const Question& q : generateQuestions(run, seed, Ranges)) {
                    ASSERT_EQ(q.voices[0].kind, ItemKind::Note);
                    ASSERT_EQ(q.voices[1].kind, ItemKind::None);
                    const int pitch = q.voices[0].pitch;
                    ASSERT_GE(pitch, music::LowestPianoKey);
                    // The written pitch is the sounding pitch minus 12 per sounding octave, so a
                    // clef with soundingOctaves -1 writes sounding 48 as 60.
                    const int written = pitch - 12 * music::clefInfo(clef).soundingOctaves;
                    const music::SpelledPitch spelled = music::spellInKey(key, written);
                    const int steps = music::stepsAboveMiddleLine(clef, spelled);
                    // Positions are checked in staff steps against the bounds for the expected
                    // line counts, not only by counting ledger lines.
                    ASSERT_LE(steps, music::highestStepWith(c.above)) << pitch;
                    ASSERT_GE(steps, music::lowestStepWith(c.below)) << pitch;
                    const int lines = music::ledgerLinesFor(clef, spelled);
                    above = std::max(above, lines);
                    below = std::max(below, -lines);
                }
            }
        EXPECT_EQ(above, c.above) << static_cast<int>(c.setting);
        EXPECT_EQ(below, c.below) << static_cast<int>(c.setting);
    }
}

TEST(Generate, NotesOutsideTheKeyComeAtTheChosenShareSpelledAsAMusicianWould)
{
    // Over many runs in every key: the share of notes outside the key is
    // the one chosen; a black key outside it is written with a sharp or a
    // flat, both over a run, never on a letter the signature alters and
    // never as E sharp, B sharp, F flat or C flat.
    for (const int share : {0, 15, 33}) {
        // outsideKeyShare is a percentage, compared below with 100 * outside / total.
        int outside = 0, total = 0, sharps = 0, flats = 0;
        for (int key = 0; key < music::SignatureCount; ++key)
            for (std::uint32_t seed = 1; seed <= 8; ++seed) {
                RunSettings run{.kind = ExerciseKind::NotesInKey,
                                .key = key,
                                .clef = ClefSetting::Both,
                                .outsideKeyShare = static_cast<std::uint8_t>(share)};
                for (const Question& q : generateQuestions(run, seed, Ranges))
                    for (const QuestionVoice& v : q.voices) {
                        if (v.kind != ItemKind::Note)
                            continue;
                        ++total;
                        if (music::inScale(key, v.pitch)) {
                            // In-key notes carry spelling 0. Outside the key, spelling is non-zero
                            // exactly on black keys, and its sign picks a sharp (positive) or a
                            // flat.
                            EXPECT_EQ(v.spelling, 0);
                            continue;
                        }
                        ++outside;
                        // BlackKeys is indexed by pitch class.
                        const bool black =
                            music::BlackKeys[static_cast<std::size_t>(v.pitch % 12)] == 1;
                        EXPECT_EQ(v.spelling != 0, black) << v.pitch;
                        if (!black)
                            continue;
                        (v.spelling > 0 ? sharps : flats) += 1;
                        const music::SpelledPitch written =
                            music::spellWithSigns(v.pitch, v.spelling > 0);
                        // The chosen letter must be one the signature leaves natural, so a single
                        // sign spells the note.
                        EXPECT_EQ(music::signatureAlteration(key, written.letter), 0)
                            << "key " << key << ", " << music::spelledName(written);
                        EXPECT_EQ(std::abs(written.alteration), 1);
                        const bool sharpWhite =
                            written.alteration > 0 && (written.letter == music::Letter::E ||
                                                       written.letter == music::Letter::B);
                        const bool flatWhite =
                            written.alteration < 0 && (written.letter == music::Letter::F ||
                                                       written.letter == music::Letter::C);
                        EXPECT_FALSE(sharpWhite || flatWhite) << music::spelledName(written);
                    }
            }
        const double got = 100.0 * outside / total;
        // Over every key with eight seeds, the measured share must lie within 3 points of the
        // setting: 15 allows 12 to 18.
        EXPECT_NEAR(got, share, 3.0) << "share " << share;
        if (share > 0) {
            // Each sign must take more than an eighth of all outside notes, white keys included,
            // so neither sign is dropped.
            EXPECT_GT(sharps, outside / 8) << "share " << share;
            EXPECT_GT(flats, outside / 8) << "share " << share;
        }
    }
}

TEST(Generate, ASingleClefServesOnlyTheNoteExercisesAndScales)
{
    for (const ExerciseKind kind : {ExerciseKind::NotesInC, ExerciseKind::NotesInKey})
        EXPECT_NO_THROW((RunSettings{.kind = kind, .clef = ClefSetting::Tenor}.validate()));
    for (const ExerciseKind kind : {ExerciseKind::MajorScales, ExerciseKind::MinorScales})
        EXPECT_NO_THROW(
            (RunSettings{.kind = kind, .clef = ClefSetting::Tenor, .scaleVariant = 1}.validate()));
    RunSettings drill{.kind = ExerciseKind::WeakSpots, .clef = ClefSetting::Alto};
    // The drill is given 100 pitches before validating.
    drill.drillPitches.assign(100, 60);
    EXPECT_NO_THROW(drill.validate());
    RunSettings run{
        .kind = ExerciseKind::Intervals, .clef = ClefSetting::Alto, .intervalFilter = kinds({3})};
    // Intervals refuse a single clef with RunSetupError.
    EXPECT_THROW(run.validate(), RunSetupError);
    // A value equal to ClefSettingCount lies outside the settings and is refused too.
    run.clef = static_cast<ClefSetting>(ClefSettingCount);
    EXPECT_THROW(run.validate(), RunSetupError);
}

TEST(Generate, ANoteRangeBeyondFourLedgerLinesIsRefused)
{
    RunSettings run{.kind = ExerciseKind::NotesInC};
    // A limit of 5 or -2 is refused, and 4 is accepted.
    run.noteRange[1].below = 5;
    EXPECT_THROW(run.validate(), RunSetupError);
    run.noteRange[1].below = -2;
    EXPECT_THROW(run.validate(), RunSetupError);
    run.noteRange[1].below = 4;
    EXPECT_NO_THROW(run.validate());
}

TEST(Generate, IntervalsAreWrittenWithSignsThereAre)
{
    // B major offers A sharp, which carries no augmented sixth (F triple
    // sharp); every other root of its scale does.
    const RunSettings run{.kind = ExerciseKind::Intervals,
                          .key = 11,
                          .clef = ClefSetting::Treble,
                          .intervalFilter = kinds({12})};
    for (std::uint32_t seed = 0; seed < 20; ++seed)
        for (const Question& q : generateQuestions(run, seed, Ranges)) {
            // No question in 20 seeds may stand on pitch class 10, the A sharp root.
            EXPECT_NE(q.voices[0].pitch % 12, 10);
            EXPECT_TRUE(onItsStaff(q.voices[0]));
        }
}

TEST(Generate, AProgressionFollowsItsDegreesOverABassBelowTheChord)
{
    // Progression 5 in key 7. The run has as many questions as questionCountOf reports.
    const RunSettings run{.kind = ExerciseKind::Progression, .key = 7, .progression = 5};
    const auto questions = generateQuestions(run, 77, Ranges);
    ASSERT_EQ(questions.size(), questionCountOf(run));
    const auto& row = Progressions[5];
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        // Question i asks degree i modulo the progression's length, so the progression repeats
        // across the run.
        EXPECT_EQ(q.degree, row[i % static_cast<std::size_t>(ProgressionLengths[5])]);
        const QuestionVoice& chord = q.voices[0];
        const QuestionVoice& bass = q.voices[1];
        ASSERT_EQ(chord.kind, ItemKind::Chord);
        ASSERT_EQ(bass.kind, ItemKind::Interval);
        EXPECT_EQ(chord.degree, q.degree);
        // The chord's pitch, taken as a step above key 7's tonic, must map through WhiteKeyNumbers
        // to the degree asked.
        EXPECT_EQ(music::WhiteKeyNumbers[static_cast<std::size_t>(
                      music::stepAboveTonic(run.key, chord.pitch))],
                  q.degree);
        EXPECT_TRUE(onItsStaff(chord));
        EXPECT_TRUE(onItsStaff(bass));
        EXPECT_EQ(music::pitchClassOf(bass.pitch), music::pitchClassOf(chord.pitch))
            << "the bass stands on the chord's root";
        // The bass's highest pitch lies below the chord's lowest, and strictly under the top of
        // the bass staff.
        EXPECT_LT(bass.pitches().back(), chord.pitches().front());
        EXPECT_LT(bass.pitches().back(), Ranges.bassHigh);
    }
}

TEST(Generate, ScalesGoUpAndDownOnTheStavesAsked)
{
    // D major over two octaves on both staves: the tonic of each half, and
    // the steps out of the treble staff's reach written as bass octaves.
    const RunSettings run{
        .kind = ExerciseKind::MajorScales, .key = 2, .clef = ClefSetting::Both, .scaleVariant = 2};
    const auto questions = generateQuestions(run, 0, Ranges);
    // Two octaves of D major up and down on both staves come to 85 questions.
    ASSERT_EQ(questions.size(), 85u);
    // The first question is the tonic in two octaves, 38 and 50, written as a bass interval.
    // Question 14 puts 62 and 74 as one note on each staff.
    EXPECT_EQ(questions[0].pitches(), (std::vector<int>{38, 50}));
    EXPECT_EQ(questions[0].voices[1].kind, ItemKind::Interval);
    EXPECT_EQ(questions[14].pitches(), (std::vector<int>{62, 74}));
    EXPECT_EQ(questions[14].voices[0].kind, ItemKind::Note);
    EXPECT_EQ(questions[14].voices[1].kind, ItemKind::Note);
    for (const Question& q : questions)
        for (const int p : q.pitches())
            EXPECT_TRUE(music::inScale(2, p)) << p;
    // A minor scale in the relative minor: E minor in G major's signature.
    const RunSettings minor{.kind = ExerciseKind::MinorScales,
                            .key = 7,
                            .clef = ClefSetting::Treble,
                            .scaleVariant = 1};
    // The minor scale in key 7 starts on 64, as a single treble note.
    EXPECT_EQ(generateQuestions(minor, 0, Ranges)[0].pitches(), std::vector<int>{64});
}

TEST(Generate, AScaleOnASingleClefLiesAboutItsMiddleLineInEveryKey)
{
    // One staff holds the whole scale, up and down from the tonic, centred
    // on the clef's middle line as far as whole octaves allow, and never
    // beyond four ledger lines.
    const std::array<int, 14> majorSteps{0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
    for (const ClefSetting setting :
         {ClefSetting::Alto, ClefSetting::Tenor, ClefSetting::Treble8vb, ClefSetting::Bass8vb}) {
        const music::ClefInfo& info = music::clefInfo(*singleClefOf(setting));
        // middle is the sounding pitch of the clef's middle line.
        const int middle = info.middleLine.pitch() + 12 * info.soundingOctaves;
        for (const ExerciseKind kind : {ExerciseKind::MajorScales, ExerciseKind::MinorScales})
            for (const int octaves : {1, 2})
                for (int key = 0; key < music::SignatureCount; ++key) {
                    const RunSettings run{
                        .kind = kind, .key = key, .clef = setting, .scaleVariant = octaves};
                    const auto questions = generateQuestions(run, 3, Ranges);
                    const int tonic = questions[0].voices[0].pitch;
                    // A minor tonic lies 9 semitones above the key's pitch class: key 7 gives (7 +
                    // 9) % 12 = 4, matching the 64 above.
                    const int tonicClass = kind == ExerciseKind::MinorScales ? (key + 9) % 12 : key;
                    ASSERT_EQ(music::pitchClassOf(tonic), tonicClass);
                    // A scale spans 12 semitones per octave, so tonic + 6 * octaves is its
                    // midpoint, and that midpoint must lie within 6 semitones of the middle line.
                    EXPECT_LE(std::abs(tonic + 6 * octaves - middle), 6)
                        << static_cast<int>(setting) << " key " << key;
                    for (std::size_t i = 0; i < questions.size(); ++i) {
                        const QuestionVoice& v = questions[i].voices[0];
                        ASSERT_EQ(v.kind, ItemKind::Note);
                        ASSERT_EQ(questions[i].voices[1].kind, ItemKind::None);
                        EXPECT_TRUE(music::inScale(key, v.pitch)) << v.pitch;
                        // Only one-octave major scales have their exact order checked, against
                        // majorSteps repeating every 14 questions.
                        if (kind == ExerciseKind::MajorScales && octaves == 1) {
                            EXPECT_EQ(v.pitch, tonic + majorSteps[i % majorSteps.size()]);
                        }
                        const music::SpelledPitch written =
                            music::spellInKey(key, v.pitch - 12 * info.soundingOctaves);
                        EXPECT_LE(std::abs(music::ledgerLinesFor(*singleClefOf(setting), written)),
                                  music::MaxLedgerLines)
                            << v.pitch;
                    }
                }
    }
}

TEST(Generate, TheDrillAsksItsNotesInOrderOnTheStaffAPianistReadsThemOn)
{
    RunSettings run{.kind = ExerciseKind::WeakSpots, .clef = ClefSetting::Both};
    for (int i = 0; i < 100; ++i)
        run.drillPitches.push_back(i % 2 == 0 ? 60 : 59);
    const auto questions = generateQuestions(run, 0, Ranges);
    // 60 is asked on the treble staff as a plain note with inKeyOnly set. The next pitch, 59, goes
    // on the bass staff in voices[1].
    EXPECT_EQ(questions[0].voices[0],
              (QuestionVoice{
                  .kind = ItemKind::Note, .staff = TrebleStaff, .pitch = 60, .inKeyOnly = true}));
    EXPECT_EQ(questions[1].voices[1].pitch, 59);
    EXPECT_EQ(questions[1].voices[1].staff, BassStaff);
}

TEST(Generate, AChordThatFitsNowhereIsRefused)
{
    // A staff reaching from C4 to E flat 4 holds no major triad.
    const RunSettings run{
        .kind = ExerciseKind::Chords, .clef = ClefSetting::Treble, .chordFilter = kinds({1})};
    // A treble range of 60 to 63 holds no major triad, so generateQuestions throws
    // std::invalid_argument instead of returning questions.
    EXPECT_THROW(generateQuestions(run, 0, StaffRanges{.trebleLow = 60, .trebleHigh = 63}),
                 std::invalid_argument);
}

} // namespace
} // namespace practice
