#pragma once

// Note names as a player reads and says them, in three naming styles
// (English letters, German letters with -is/-es, fixed-do solfège), and
// reading a name a player typed or a button sent back into a letter and an
// alteration, judged against the written note.

#include "music/Pitch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace music {

enum class NamingStyle : std::uint8_t { English = 0, German = 1, Solfege = 2 };

constexpr std::array<NamingStyle, 3> NamingStyles{NamingStyle::English, NamingStyle::German,
                                                  NamingStyle::Solfege};

// The word the settings file keeps a style by: "English", "German",
// "Solfege". Reading it back is exact; any other text is no style.
std::string_view namingStyleKey(NamingStyle style);
std::optional<NamingStyle> namingStyleFromKey(std::string_view key);

// The style as a menu shows it, in UTF-8: "English (C D E)",
// "German (C D E … H)", "Solfège (Do Re Mi)".
std::string_view namingStyleLabel(NamingStyle style);

struct NameForm {
    // Append the octave in scientific numbering (C4 is middle C) in every
    // style: "C♯4", "Cis4", "Do♯4". The octave is the letter's, so B♯3
    // sounds as C4.
    bool withOctave = false;
    // Signs as Unicode (♯ ♭ 𝄪 𝄫) or as ASCII (# b ## bb). German names
    // spell their alteration in letters and use neither.
    bool unicode = true;
};

// The written note's name in the style, in UTF-8: "C♯", "D♭", "F𝄪" in
// English; "Cis", "Es", "As", "B" (B♭), "H" (B), "Heses" (B𝄫) in German;
// "Do♯", "Si♭" in solfège.
std::string noteName(const SpelledPitch& written, NamingStyle style, NameForm form = {});

// A note named by a player. Without an alteration the name is read the way
// a musician reads a letter under a key signature: as the signature alters
// it. An explicit alteration (a natural, 0, included) stands as given.
struct NamedNote {
    Letter letter = Letter::C;
    std::optional<int> alteration;
    bool operator==(const NamedNote&) const = default;
};

// Reads a note name in the style, ignoring case and surrounding spaces:
// English "F#", "F♯", "Bb", "Cx", "Fn", "F♮"; German "Fis", "Es", "As",
// "Heses", "H" (B, explicitly natural), "B" (always B♭); solfège "Sol#",
// "Si♭", "Do". Signs may be ASCII or Unicode; "n" or "♮" after a name marks
// it natural. No octave is read. Anything else, mixed signs ("C#b") or more
// than a triple sign, is no name.
std::optional<NamedNote> parseNoteName(std::string_view text, NamingStyle style);

// The alteration the named note has under key signature index s (0..11):
// the one given, or else what the signature gives its letter. Throws
// std::out_of_range for s outside 0..11.
int resolvedAlteration(const NamedNote& answer, int keySignature);

// True when the answer names the written note: its letter and the
// alteration it is written with, the signature's included. Spelling
// counts, not sound: F♯ does not name a written G♭. The octave is not
// judged.
bool nameMatches(const NamedNote& answer, const SpelledPitch& written, int keySignature);

} // namespace music
