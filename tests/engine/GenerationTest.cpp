/*
 * Tests that preparing a practice run produces the expected questions (single notes, intervals,
 * chords, scales, progressions and drills), each in the right voice, on the right staff and within
 * the right pitch range. Every test derives from the SessionFixture-based Generation fixture,
 * calls its prepare helper with a kind, clef and key plus optional filters, then reads back voice
 * slots, marks and question lists. A stepping clock and a recording listener check when preparing
 * progress is reported. A parametrised suite walks the scale tables, and the last test matches
 * every drawn slot's pitch set against the run's generated questions.
 */
#include "SessionFixture.h"

#include <algorithm>
#include <set>

namespace engine {
namespace {

// A clock whose every reading is `stepMs` later than the last: preparing a
// run on it takes as long as it reads the time.
class SlowClock final : public platform::Clock {
public:
    // Each reading of timeOfDayMs advances the clock by stepMs, so code that polls the time to
    // measure elapsed preparing sees it grow with every poll.
    explicit SlowClock(std::int64_t stepMs)
        : stepMs_(stepMs)
    {
    }
    // The date stays fixed, so only the time of day moves.
    platform::DateTime now() const override { return 46'023.0; }
    // ms_ is mutable so this const reading can advance it. With a 5 ms step from 250 ms before
    // 86,400,000, the fiftieth reading reaches 86,400,000 and later readings exceed it.
    std::int64_t timeOfDayMs() const override { return ms_ += stepMs_; }
    // A sleep moves the clock forward by the requested amount instead of blocking.
    void sleepMs(int ms) override { ms_ += ms; }

private:
    std::int64_t stepMs_;
    mutable std::int64_t ms_ = 86'400'000 - 250; // crosses midnight on the way
};

// Voices are numbered 1 (treble) and 2 (bass), and questions are indexed from 1, as item is used
// throughout these tests.
class Generation : public SessionFixture {
protected:
    // The pitch of the note in `voice` of question i.
    int pitchAt(int voice, int i) const { return item(voice, i).note()->getPitch(); }
};

// What a run tells of its preparing: the percentages, then -1 for ready.
class PreparingHeard final : public practice::RunListener {
public:
    void runPreparing(std::int32_t percent) override { heard.push_back(percent); }
    // -1 marks the run being ready, and it sits below every percentage, so a history can be
    // checked as percentages followed by one ready marker.
    void runPrepared(const practice::RunSettings&, std::uint32_t) override { heard.push_back(-1); }
    std::vector<std::int32_t> heard;
};

TEST_F(Generation, PreparingIsToldOnlyWhenItTakesLong)
{
    PreparingHeard quick;
    session->addListener(quick);
    prepare(1, 2, 3);
    // On the fixture's clock preparing finishes at once, so only the ready marker is heard.
    EXPECT_EQ(quick.heard, std::vector<std::int32_t>{-1}) << "a quick run tells no progress";
    // Detached so that later runs on the fixture's session add nothing to this history.
    session->removeListener(quick);

    // Every reading of the time 5 ms later: the telling starts once 100 ms
    // have passed, counts up to 100% and ends with the run ready.
    SlowClock slow(5);
    gfx::Image32 slowImage;
    // The slow run gets its own image and staff built on the stepping clock, so the fixture's
    // session and clock are left untouched.
    notation::Staff slowStaff{slowImage, testsupport::shippedSprites(), slow, 2, 2};
    PracticeRun s(slowStaff, messages);
    PreparingHeard heard;
    s.addListener(heard);
    s.prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::NotesInKey, .key = 3});
    const std::vector<std::int32_t>& history = heard.heard;
    // At least one percentage, then 100, then the ready marker.
    ASSERT_GE(history.size(), 3u);
    EXPECT_NE(history.front(), 1) << "nothing in the first 100 ms";
    EXPECT_EQ(history[history.size() - 2], 100);
    EXPECT_EQ(history.back(), -1);
    // The ready marker is left out of the sorted check because -1 would break the ascending order.
    EXPECT_TRUE(std::is_sorted(history.begin(), history.end() - 1));
}

TEST_F(Generation, WhiteKeyNotesOnTheTrebleStaff)
{
    // Key 7 is requested, but the run ends up in key 0, as the next line checks.
    prepare(0, 0, 7); // kind 0 is always C major
    EXPECT_EQ(session->runKey(), 0);
    EXPECT_EQ(session->questionCount(), 100u);
    for (int i = 1; i <= 100; ++i) {
        const VoiceSlot& s = item(1, i);
        ASSERT_EQ(s.kind(), practice::ItemKind::Note) << i;
        EXPECT_EQ(s.keysNeeded, 1);
        EXPECT_FALSE(s.onScreen);
        const int p = s.note()->getPitch();
        // 53..88 is the white-key range of the session's treble staff, from F3 up to E6.
        EXPECT_GE(p, 53);
        EXPECT_LE(p, 88);
        // BlackKeys is indexed by pitch class. A 0 entry means a white key, so for example p = 61
        // (index 1) would fail.
        EXPECT_EQ(notation::BlackKeys[static_cast<std::size_t>(p % 12)], 0) << p;
        // A single note's pitch set holds exactly that note's bit.
        EXPECT_EQ(s.pitchSet, notation::pitchBit(p));
        EXPECT_EQ(item(2, i).kind(), practice::ItemKind::None);
    }
    // The fixture clock records every sleep, so an empty list means preparing never waited.
    EXPECT_TRUE(clock.sleeps().empty()) << "preparing never pauses";
    // Every question has its hidden pointer at the entry x.
    for (int i = 1; i <= 100; ++i) {
        const MarkSlot& m = session->pointerMarkOf(i);
        ASSERT_TRUE(m.layer);
        EXPECT_FALSE(m.layer->visible());
        // The hidden pointer starts at the staff's note-entry x, at the top of the image.
        EXPECT_EQ(m.layer->location().left, staff.noteLeft);
        EXPECT_EQ(m.layer->location().top, 0);
    }
}

TEST_F(Generation, BothStavesPutEachQuestionInOneVoiceOnItsOwnStaff)
{
    prepare(1, 2, 4);
    std::set<int> voices;
    for (int i = 1; i <= 100; ++i) {
        const VoiceSlot& treble = item(1, i);
        const VoiceSlot& bass = item(2, i);
        // Comparing the two "is a note" flags with NE works as an exclusive or: exactly one staff
        // holds each question.
        ASSERT_NE(treble.kind() == practice::ItemKind::Note,
                  bass.kind() == practice::ItemKind::Note)
            << i;
        const int voice = treble.kind() == practice::ItemKind::Note ? 1 : 2;
        voices.insert(voice);
        // A note's clef number matches its voice: 1 for treble, 2 for bass.
        EXPECT_EQ(item(voice, i).note()->record().clef, voice);
    }
    // Over 100 questions both staves must get used.
    EXPECT_EQ(voices.size(), 2u);
}

TEST_F(Generation, TheDrillMayAskEveryNoteOfTheKeyOnItsStavesAndNoOther)
{
    struct Row {
        std::int32_t key;
        practice::ClefSetting clef;
        std::size_t count;
        int low;
        int high;
        int foreign; // a pitch of the range outside the key
    };
    // The session's treble staff reaches E6 (88); the bass staff is C2..G4.
    // A single clef's staff goes to the space beyond four ledger lines: the
    // alto clef from D2 to B5; the bass clef 8vb sounds E0..C4 but stops
    // at the piano's A0.
    for (const Row& r : {Row{0, practice::ClefSetting::Treble, 21, 53, 88, 54},
                         Row{2, practice::ClefSetting::Bass, 19, 37, 67, 65},
                         Row{0, practice::ClefSetting::Both, 31, 36, 88, 61},
                         Row{0, practice::ClefSetting::Alto, 27, 38, 83, 61},
                         Row{3, practice::ClefSetting::Tenor, 27, 34, 79, 66},
                         Row{0, practice::ClefSetting::Bass8vb, 24, 21, 60, 22}}) {
        // Worked row: key 0 on the treble staff gives the white keys F3 (53) to E6 (88), that is 4
        // + 7 + 7 + 3 = 21 candidates, and F#3 (54) must be absent.
        const std::vector<std::int32_t> c = session->drillCandidates(r.key, r.clef);
        ASSERT_EQ(c.size(), r.count) << r.key;
        EXPECT_EQ(c.front(), r.low);
        EXPECT_EQ(c.back(), r.high);
        EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
        EXPECT_EQ(std::count(c.begin(), c.end(), r.foreign), 0) << r.foreign;
    }
}

TEST_F(Generation, TheDrillAsksItsNotesInOrderEachOnTheStaffThatReadsIt)
{
    // Each pitch is repeated in turn to fill the 100-question drill.
    const std::vector<std::int32_t> notes{59, 60, 40, 84};
    practice::RunSettings run{
        .kind = practice::ExerciseKind::WeakSpots, .key = 0, .clef = practice::ClefSetting::Both};
    for (int i = 0; i < 100; ++i)
        run.drillPitches.push_back(notes[static_cast<std::size_t>(i) % notes.size()]);
    session->prepareRun(run);
    ASSERT_EQ(session->questionCount(), 100u);
    for (int i = 1; i <= 100; ++i) {
        const int pitch = notes[static_cast<std::size_t>(i - 1) % notes.size()];
        // For example, 59 goes to the bass staff (voice 2) and 60 to the treble staff.
        const int voice = pitch >= 60 ? 1 : 2; // middle C and up on the treble staff
        ASSERT_EQ(item(voice, i).kind(), practice::ItemKind::Note) << i;
        // 3 - voice selects the other staff, which must stay empty.
        EXPECT_EQ(item(3 - voice, i).kind(), practice::ItemKind::None) << i;
        EXPECT_EQ(pitchAt(voice, i), pitch);
        EXPECT_EQ(item(voice, i).note()->record().clef, voice);
    }

    // A note outside the key, or a drill of the wrong length, is refused
    // before anything of the prepared run is touched.
    practice::RunSettings foreign = run;
    // 61 is a black key, so it lies outside key 0.
    foreign.drillPitches[7] = 61;
    EXPECT_THROW(session->prepareRun(foreign), practice::RunSetupError);
    practice::RunSettings beyond = run;
    beyond.clef = practice::ClefSetting::Treble;
    EXPECT_THROW(session->prepareRun(beyond), practice::RunSetupError)
        << "40 is below the treble staff";
    practice::RunSettings shortRun = run;
    shortRun.drillPitches.pop_back();
    EXPECT_THROW(session->prepareRun(shortRun), practice::RunSetupError);
    // Question 2 still holds 60 from the run prepared above, which shows that the refused settings
    // changed nothing.
    EXPECT_EQ(pitchAt(1, 2), 60);

    // On a single clef every note is the staff's own, low or high.
    const std::vector<std::int32_t> altoNotes{38, 60, 83, 41};
    practice::RunSettings alto = run;
    alto.clef = practice::ClefSetting::Alto;
    for (int i = 0; i < 100; ++i)
        alto.drillPitches[static_cast<std::size_t>(i)] = altoNotes[static_cast<std::size_t>(i) % 4];
    session->prepareRun(alto);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(pitchAt(1, i), altoNotes[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(item(1, i).note()->record().clef, notation::SingleClef);
        EXPECT_EQ(item(2, i).kind(), practice::ItemKind::None);
    }
}

TEST_F(Generation, AnIntervalFilterOfOneKindGivesOnlyThatKind)
{
    for (const std::uint8_t clef : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        // The slot is taken from whichever staff holds the interval, because the clef setting
        // varies over 0, 1 and 2.
        prepare(2, clef, 9, kinds({8}));
        for (int i = 1; i <= 100; ++i) {
            const VoiceSlot& s =
                item(1, i).kind() == practice::ItemKind::Interval ? item(1, i) : item(2, i);
            ASSERT_EQ(s.kind(), practice::ItemKind::Interval);
            EXPECT_EQ(s.interval()->getKind(), 8);
            // An interval needs two keys pressed.
            EXPECT_EQ(s.keysNeeded, 2);
        }
    }
}

TEST_F(Generation, SeventhChordsUseEveryInversionAndNeedFourKeys)
{
    prepare(3, 0, 2, {}, kinds({9}));
    std::set<int> inversions;
    for (int i = 1; i <= 100; ++i) {
        const VoiceSlot& s = item(1, i);
        ASSERT_EQ(s.kind(), practice::ItemKind::Chord);
        EXPECT_EQ(s.chord()->getKind(), 9);
        EXPECT_EQ(s.chord()->record().count, 4);
        EXPECT_EQ(s.keysNeeded, 4);
        inversions.insert(s.chord()->record().inversion);
    }
    // Across 100 questions, each of the four inversions of a seventh chord must appear.
    EXPECT_EQ(inversions, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(Generation, MixedRunsHoldNotesIntervalsAndChords)
{
    prepare(4, 1, 0, kinds({4}), kinds({1}));
    std::set<practice::ItemKind> kindsSeen;
    for (int i = 1; i <= 100; ++i) {
        // With clef 1 every question lands in voice 2, so voice 2 is never empty.
        ASSERT_NE(item(2, i).kind(), practice::ItemKind::None);
        kindsSeen.insert(item(2, i).kind());
    }
    EXPECT_EQ(kindsSeen,
              (std::set<practice::ItemKind>{practice::ItemKind::Note, practice::ItemKind::Interval,
                                            practice::ItemKind::Chord}));
}

struct ScaleCase {
    const char* name;
    std::uint8_t kind;
    std::int32_t key, countVariant;
    std::uint32_t count;
    std::vector<int> firstPitches;
    int lastPitch;
};
// Lets the test framework print a row by its name instead of its bytes.
void PrintTo(const ScaleCase& row, std::ostream* os) { *os << row.name; }

class Scales : public Generation, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(Scales, WalkTheTableAndEndOnTheTonic)
{
    const ScaleCase& c = GetParam();
    // The trailing arguments are progression 0 and the scale variant, which in these rows is 1 or
    // 2.
    prepare(c.kind, 0, c.key, {}, {}, 0, c.countVariant);
    ASSERT_EQ(session->questionCount(), c.count);
    for (std::size_t i = 0; i < c.firstPitches.size(); ++i)
        EXPECT_EQ(pitchAt(1, static_cast<int>(i) + 1), c.firstPitches[i]) << "question " << i + 1;
    // Whatever the count, the last question is the starting tonic again, for example 60 for C
    // major over one octave.
    EXPECT_EQ(pitchAt(1, static_cast<int>(c.count)), c.lastPitch);
    // Only the minor-scale kind (7) switches the score mode.
    EXPECT_EQ(session->mode(),
              c.kind == 7 ? practice::ScoreMode::MinorScales : practice::ScoreMode::Main);
}

INSTANTIATE_TEST_SUITE_P(
    Generation, Scales,
    ::testing::Values(ScaleCase{"CMajorOneOctave",
                                6,
                                0,
                                1,
                                99,
                                {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60},
                                60},
                      ScaleCase{
                          "AMinorOneOctave", 7, 0, 1, 99, {69, 71, 72, 74, 76, 77, 79, 81, 79}, 69},
                      ScaleCase{"CMajorTwoOctaves", 6, 0, 2, 85, {48, 50, 52, 53, 55}, 48}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Generation, LowScaleNotesGoToTheBassStaffInTheTrebleVoice)
{
    // C major over two octaves starts on 48. Questions 1 to 3 (48, 50, 52) go on the bass clef,
    // and question 4 (53) moves to the treble clef, all within voice 1.
    prepare(6, 0, 0, {}, {}, 0, 2);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(item(1, i).note()->record().clef, notation::BassClef) << i;
    EXPECT_EQ(item(1, 4).note()->record().clef, notation::TrebleClef);
    for (int i = 1; i <= 85; ++i)
        EXPECT_EQ(item(2, i).kind(), practice::ItemKind::None);
}

TEST_F(Generation, ScalesOnBothStavesTurnIntoOctavesWhereANoteWouldLeaveItsStaff)
{
    // Clef 2 places the scale on both staves, with the bass voice starting on A2 (45) and the
    // treble voice an octave higher (57).
    prepare(6, 2, 9, {}, {}, 0, 2); // A major, two octaves
    int octaves = 0;
    for (int i = 1; i <= 85; ++i) {
        // The 28 steps climb two octaves (0..24) and come back down to 2, and then the pattern
        // repeats through question 85.
        const int step = std::array{0,  2,  4,  5,  7,  9,  11, 12, 14, 16, 17, 19, 21, 23,
                                    24, 23, 21, 19, 17, 16, 14, 12, 11, 9,  7,  5,  4,  2}
            [static_cast<std::size_t>(i - 1) % 28];
        const int bass = 45 + step;
        // 67 is the top of the bass staff. For example, step 23 gives 68, so that question becomes
        // a treble-staff octave rooted on the bass pitch.
        if (bass > 67) {
            ++octaves;
            ASSERT_EQ(item(1, i).kind(), practice::ItemKind::Interval) << i;
            // Interval kind 15 is the octave these questions turn into.
            EXPECT_EQ(item(1, i).interval()->getKind(), 15);
            EXPECT_EQ(item(1, i).interval()->record().clef, notation::TrebleClef);
            EXPECT_EQ(item(1, i).interval()->record().root, bass);
            EXPECT_EQ(item(2, i).kind(), practice::ItemKind::None);
        } else {
            ASSERT_EQ(item(1, i).kind(), practice::ItemKind::Note) << i;
            ASSERT_EQ(item(2, i).kind(), practice::ItemKind::Note) << i;
            EXPECT_EQ(pitchAt(1, i), 57 + step);
            EXPECT_EQ(pitchAt(2, i), bass);
        }
    }
    // The two-octave climb must reach above the bass staff at least once.
    EXPECT_GT(octaves, 0);
}

TEST_F(Generation, ProgressionTwoFiveOneWithLabelsAndBassBelowTheChord)
{
    // Progression 3 gives 51 questions, that is 17 rounds of II, V and I.
    prepare(5, 0, 0, {}, {}, 3);
    ASSERT_EQ(session->questionCount(), 51u);
    constexpr int Degrees[] = {2, 5, 1};
    for (int i = 1; i <= 51; ++i) {
        const int degree = Degrees[(i - 1) % 3];
        const VoiceSlot& chord = item(1, i);
        const VoiceSlot& bass = item(2, i);
        ASSERT_EQ(chord.kind(), practice::ItemKind::Chord) << i;
        ASSERT_EQ(bass.kind(), practice::ItemKind::Interval) << i;
        // WhiteKeyNumbers maps a pitch class to its scale degree in C. For example, a root of D
        // gives 2 and a root of G gives 5.
        EXPECT_EQ(notation::WhiteKeyNumbers[static_cast<std::size_t>(
                      notation::pitchClassOf(chord.chord()->getRoot()))],
                  degree);
        EXPECT_EQ(chord.chord()->record().clef, notation::TrebleClef);
        const auto& r = bass.interval()->record();
        EXPECT_EQ(r.clef, notation::BassClef);
        EXPECT_EQ(notation::pitchClassOf(r.root), notation::pitchClassOf(chord.chord()->getRoot()));
        // elements[1] is the upper note of the bass interval, which must stay on the bass staff
        // and below the chord's lowest note.
        const int upper = r.elements[1].pitch;
        EXPECT_LT(upper, 67);
        EXPECT_LT(upper, chord.chord()->getBass());
        const MarkSlot& label = session->degreeLabelOf(i);
        // The label sprite is 51 plus the degree, so degree 5 uses sprite 56.
        EXPECT_EQ(label.spriteIndex, 51 + degree);
        ASSERT_TRUE(label.layer);
        EXPECT_EQ(label.layer->location().top, 255);
        EXPECT_EQ(label.layer->location().left, staff.noteLeft - 10);
        EXPECT_FALSE(label.layer->visible());
    }
}

TEST_F(Generation, ADebugProgressionStopsAfterItsFirstQuestionWithADiagnostic)
{
    // With debug value 1, the progression stops after its first question and posts a single
    // diagnostic message.
    session->setDebugValue(1);
    prepare(5, 0, 0, {}, {}, 1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].find("*************"), std::string::npos);
    EXPECT_EQ(item(1, 1).kind(), practice::ItemKind::Chord);
    EXPECT_EQ(item(1, 2).kind(), practice::ItemKind::None);
}

TEST_F(Generation, TheStaffDrawsTheQuestionsTheRunGenerated)
{
    struct Case {
        std::uint8_t kind, clef;
        std::int32_t key;
        std::int32_t progression, scaleVariant;
    };
    // The cases cover kinds 0 to 7 with a variety of clefs and keys, plus a progression and scale
    // variants where the kind uses them.
    const Case cases[] = {{0, 2, 0, 0, 0},  {1, 1, 9, 0, 0}, {2, 2, 3, 0, 0}, {3, 0, 6, 0, 0},
                          {4, 2, 11, 0, 0}, {5, 0, 4, 3, 0}, {6, 2, 2, 0, 2}, {7, 1, 5, 0, 1}};
    for (const Case& c : cases) {
        // The fixture clock is moved forward between cases, so each run is prepared at a different
        // time.
        clock.advanceMs(17);
        prepare(c.kind, c.clef, c.key, kinds({1, 4, 8, 12, 15}), kinds({1, 2, 9, 11}),
                c.progression, c.scaleVariant);
        const auto& questions = session->questions();
        ASSERT_EQ(questions.size(), session->questionCount());
        for (std::size_t i = 0; i < questions.size(); ++i)
            for (int voice = 1; voice <= 2; ++voice) {
                // The question's voices are indexed from 0, while item numbers voices from 1.
                const practice::QuestionVoice& v = questions[i].voices[voice - 1];
                const VoiceSlot& drawn = item(voice, static_cast<int>(i + 1));
                ASSERT_EQ(drawn.kind(), v.kind) << "kind " << int(c.kind) << ", question " << i + 1;
                // The expected pitch set is built from the generated pitches, so every drawn slot
                // must match exactly what the run generated.
                music::PitchSet expected = 0;
                for (const int p : v.pitches())
                    music::includePitch(expected, p);
                EXPECT_EQ(drawn.pitchSet, expected)
                    << "kind " << int(c.kind) << ", question " << i + 1 << ", voice " << voice;
            }
    }
}

} // namespace
} // namespace engine
