/*
 * Spells MIDI pitches as written notes by the key's side, sharps or flats. It gives what a
 * signature does to a letter, and checks that an interval above a root spelled in a key stays
 * within triple flat to double sharp.
 */
#include "music/Clef.h"
#include "music/Intervals.h"
#include "music/Key.h"
#include "music/NoteNames.h"

#include <stdexcept>
#include <string>

namespace music {

std::string spelledName(const SpelledPitch& p)
{
    return noteName(p, NamingStyle::English, {.withOctave = true, .unicode = false});
}

// Sharp keys test the pitch class a semitone above the letter's natural, and flat keys the one
// below: for B (11), a flat key tests 10.
int signatureAlteration(int s, Letter letter)
{
    const KeyRecord& key = KeyTable.at(static_cast<std::size_t>(s));
    const int natural = NaturalSemitones[static_cast<std::size_t>(letter)];
    // A sharp key raises the letters whose sharp it holds, a flat key
    // lowers those whose flat it holds (G flat major's C flat included).
    if (SharpKeys[static_cast<std::size_t>(s)] == 1)
        return key.altered[static_cast<std::size_t>((natural + 1) % 12)] == 1 ? 1 : 0;
    return key.altered[static_cast<std::size_t>((natural + 11) % 12)] == 1 ? -1 : 0;
}

SpelledPitch spellInKey(int s, int pitch)
{
    if (s < 0 || s >= SignatureCount)
        throw std::out_of_range("spellInKey: signature index " + std::to_string(s));
    // The letter's octave is one above the sounding B's: pitch 71 (B4) becomes C♭5, whose pitch()
    // is 12·6 + 0 − 1 = 71.
    if (s == GFlatMajor && pitchClassOf(pitch) == 11)
        return {Letter::C, -1, octaveOf(pitch) + 1};
    return spellWithSigns(pitch, SharpKeys[static_cast<std::size_t>(s)] == 1);
}

SpelledPitch spellWithSigns(int pitch, bool sharps)
{
    const int pc = pitchClassOf(pitch);
    const int letter = (sharps ? SharpLetters[static_cast<std::size_t>(pc)]
                               : FlatLetters[static_cast<std::size_t>(pc)]) -
                       1;
    const SpelledPitch natural{static_cast<Letter>(letter), 0, octaveOf(pitch)};
    return {natural.letter, pitch - natural.pitch(), natural.octave};
}

bool intervalWritable(int s, int kind, int root)
{
    const IntervalKind& k = IntervalKinds.at(static_cast<std::size_t>(kind));
    const SpelledPitch upper = spellAbove(spellInKey(s, root), k.semitones, k.number);
    return upper.alteration >= -3 && upper.alteration <= 2;
}

} // namespace music
