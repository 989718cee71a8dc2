// Filling a run with questions: notes, intervals, chords, a mix of them,
// chord progressions over a bass interval, and scales; then the hidden
// pointer marks and degree labels.

#include "engine/PracticeRun.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

using notation::BassClef;
using notation::TrebleClef;

// Turns a list of prepared questions into drawn staff items, one slot per voice and question, then
// builds one hidden pointer mark and one hidden degree label per question as image layers.
// storeQuestions walks the questions from 1 to itemCount and sends each voice to storeNote,
// storeInterval or storeChord. Each of those replaces the slot's item, draws it, and records its
// pitch set and how many keys answer it: one for a note, two for an interval, and for a chord four
// from kind 7 up, else three. createDegreeLabels reads each question's degree from questions_, so
// those questions must be stored first.
int keysNeededFor(int chordKind) { return chordKind >= 7 ? 4 : 3; }

} // namespace

// Adding a day before the modulo keeps the elapsed time right across midnight: a start at
// 86,399,950 and a reading of 50 give 100, which is just enough to report.
void PracticeRun::reportProgress(std::int32_t i)
{
    // Preparing takes well under a frame; it is told only when it ever
    // takes long enough for a player to wonder.
    constexpr std::int64_t DayMs = 86'400'000;
    const std::int64_t elapsed = (staff.clock().timeOfDayMs() - preparingSinceMs_ + DayMs) % DayMs;
    if (elapsed < 100)
        return;
    // Nearest whole percent, halves up.
    const auto percent = (200 * static_cast<std::int64_t>(i) + itemCount) / (2 * itemCount);
    listeners_.announce(&practice::RunListener::runPreparing, static_cast<std::int32_t>(percent));
}

void PracticeRun::storeNote(int voice, int i, int staffClef, int pitch, bool inKeyOnly,
                            int spelling)
{
    // Slots are addressed items[voice][i], with voice 1 or 2 and i counting from 1; release drops
    // the old item before the new one is built.
    VoiceSlot& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
    s.release();
    auto made =
        std::make_unique<notation::NoteItem>(staff, key, staffClef, pitch, inKeyOnly, spelling);
    // The reference is taken before the move, so the item can still be drawn and read once the
    // slot owns it.
    notation::NoteItem& item = *made;
    s.item = std::move(made);
    item.draw(staff, false);
    s.pitchSet = item.getPitchSet();
    s.keysNeeded = 1;
}

void PracticeRun::storeInterval(int voice, int i, int staffClef, int kind, int root)
{
    VoiceSlot& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
    s.release();
    auto made = std::make_unique<notation::IntervalItem>(staff, key, staffClef, kind, root);
    notation::IntervalItem& item = *made;
    s.item = std::move(made);
    item.draw(staff, false);
    s.pitchSet = item.getPitchSet();
    s.keysNeeded = 2;
}

void PracticeRun::storeChord(int voice, int i, int staffClef, int kind, int inversion, int degree,
                             int root)
{
    VoiceSlot& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
    s.release();
    auto made =
        std::make_unique<notation::ChordItem>(staff, key, staffClef, kind, inversion, degree, root);
    notation::ChordItem& item = *made;
    s.item = std::move(made);
    item.draw(staff, false);
    s.pitchSet = item.getPitchSet();
    s.keysNeeded = keysNeededFor(kind);
}

void PracticeRun::storeQuestions(const std::vector<practice::Question>& questions)
{
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(itemCount); ++i) {
        // Questions are 0-based while slots are 1-based, so question i sits at index i - 1; the
        // vector must hold at least itemCount entries.
        const practice::Question& q = questions[static_cast<std::size_t>(i - 1)];
        for (int voice = 1; voice <= 2; ++voice) {
            const practice::QuestionVoice& v = q.voices[static_cast<std::size_t>(voice - 1)];
            switch (v.kind) {
            case practice::ItemKind::Note:
                // A single staff's clef writes its notes where that clef
                // puts them.
                storeNote(voice, i, staff.singleClef() ? notation::SingleClef : v.staff, v.pitch,
                          v.inKeyOnly, v.spelling);
                break;
            case practice::ItemKind::Interval:
                storeInterval(voice, i, v.staff, v.intervalKind, v.pitch);
                break;
            case practice::ItemKind::Chord:
                storeChord(voice, i, v.staff, v.chordKind, v.inversion, v.degree, v.pitch);
                break;
            case practice::ItemKind::None:
                break;
            }
        }
        // In a progression debug run, the chord in voice 1 and the interval in voice 2 are shown
        // together, and filling stops after the first question.
        if (exerciseKind == practice::ExerciseKind::Progression && debugMode && debugValue < 2) {
            messages_.showMessage(items[1][static_cast<std::size_t>(i)].chord()->debugInfo() +
                                  "\r\n" + "*************" + "\r\n" +
                                  items[2][static_cast<std::size_t>(i)].interval()->debugInfo());
            return; // only question 1 exists then
        }
        reportProgress(i);
    }
}

std::vector<std::int32_t> PracticeRun::drillCandidates(std::int32_t inKey,
                                                       practice::ClefSetting onStaves) const
{
    std::vector<std::int32_t> pitches;
    if (inKey < 0 || inKey >= notation::SignatureCount)
        return pitches;
    // ScaleMasks keeps one bit per pitch class, and p is in the scale when bit p % 12 is set; for
    // example, p = 62 tests bit 2.
    const auto inScale = [&](int p) {
        return (notation::ScaleMasks[static_cast<std::size_t>(inKey)] >> (p % 12) & 1u) != 0;
    };
    // With a single-clef staff, a pitch in that clef's reach is kept when it is in the scale and
    // fits within the ledger-line limits.
    if (const std::optional<music::Clef> single = practice::singleClefOf(onStaves)) {
        // A single clef's staff: as far as its notes go.
        const practice::PitchReach reach = practice::staffReach(*single);
        for (int p = reach.low; p <= reach.high; ++p)
            if (inScale(p) && practice::withinSingleStaff(*single, inKey, p, music::MaxLedgerLines,
                                                          music::MaxLedgerLines))
                pitches.push_back(p);
        return pitches;
    }
    // Treble spans trebleLow..trebleHigh, Bass spans bassLow..bassHigh, and both staves span
    // bassLow..trebleHigh. The onStaff test then drops any pitch in a gap between the staves.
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

std::int32_t PracticeRun::progressionDegree(std::int32_t i) const
{
    return questions_.at(static_cast<std::size_t>(i - 1)).degree;
}

void PracticeRun::createPointerMarks()
{
    gfx::UpdateBracket bracket(staff.image());
    const gfx::Bitmap32& pointer = staff.picture(PointerSprite);
    for (std::uint32_t i = 1; i <= itemCount; ++i) {
        // Each mark gets its own layer, handed to an OwnedLayer, so resetting or replacing m.layer
        // frees that layer from the image.
        MarkSlot& m = pointerMarks[i];
        gfx::BitmapLayer& layer = staff.image().addLayer();
        m.layer = gfx::OwnedLayer(layer);
        gfx::setSprite(layer, pointer, staff.noteLeft, 0, false);
        m.spriteIndex = PointerSprite;
        m.left = staff.noteLeft;
        m.top = 0;
        m.shown = false;
    }
}

void PracticeRun::createDegreeLabels()
{
    gfx::UpdateBracket bracket(staff.image());
    for (std::uint32_t i = 1; i <= itemCount; ++i) {
        // Degree 1 maps to FirstNumeralSprite, degree 2 to the sprite after it, and so on.
        const int sprite = FirstNumeralSprite - 1 + progressionDegree(static_cast<std::int32_t>(i));
        MarkSlot& m = degreeLabels[i];
        gfx::BitmapLayer& layer = staff.image().addLayer();
        m.layer = gfx::OwnedLayer(layer);
        // Labels start hidden, 10 units left of the note column at top 255, and the fields below
        // record that same sprite and place.
        gfx::setSprite(layer, staff.picture(sprite), staff.noteLeft - 10, 255, false);
        m.spriteIndex = sprite;
        m.left = staff.noteLeft - 10;
        m.top = 255;
        m.shown = false;
    }
}

} // namespace engine
