// Note names in each naming style, read back from what a player types, and
// judged against the written note the way a musician reads it under a key
// signature.

#include "music/NoteNames.h"
#include "music/Key.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using music::Letter;
using music::NamedNote;
using music::NameForm;
using music::NamingStyle;
using music::SpelledPitch;

constexpr NameForm Ascii{.withOctave = false, .unicode = false};
constexpr NameForm Unicode{.withOctave = false, .unicode = true};

// Each row holds one written pitch and its expected name in every style and form. German has one
// column because its names spell accidentals as syllables and read the same in both forms. German
// B with no sign is B flat and H is B natural, so the B rows run Heses, B, H, His, Hisis as the
// alteration goes from −2 to 2.
TEST(NoteNames, AreWrittenInEachStyle)
{
    // The written pitch is given as letter, alteration and octave. The alteration counts
    // semitones, negative for flats, so −2 is a double flat and 2 a double sharp.
    struct Case {
        SpelledPitch written;
        const char* english;
        const char* englishAscii;
        const char* german;
        const char* solfege;
        const char* solfegeAscii;
    };
    const Case cases[] = {
        {{Letter::C, 0, 4}, "C", "C", "C", "Do", "Do"},
        {{Letter::C, 1, 4}, "C♯", "C#", "Cis", "Do♯", "Do#"},
        {{Letter::D, -1, 4}, "D♭", "Db", "Des", "Re♭", "Reb"},
        {{Letter::E, -1, 4}, "E♭", "Eb", "Es", "Mi♭", "Mib"},
        {{Letter::E, 1, 4}, "E♯", "E#", "Eis", "Mi♯", "Mi#"},
        {{Letter::F, -1, 4}, "F♭", "Fb", "Fes", "Fa♭", "Fab"},
        {{Letter::G, -1, 4}, "G♭", "Gb", "Ges", "Sol♭", "Solb"},
        {{Letter::G, 1, 4}, "G♯", "G#", "Gis", "Sol♯", "Sol#"},
        {{Letter::A, -1, 4}, "A♭", "Ab", "As", "La♭", "Lab"},
        {{Letter::A, 1, 4}, "A♯", "A#", "Ais", "La♯", "La#"},
        {{Letter::B, -1, 4}, "B♭", "Bb", "B", "Si♭", "Sib"},
        {{Letter::B, 0, 4}, "B", "B", "H", "Si", "Si"},
        {{Letter::B, 1, 4}, "B♯", "B#", "His", "Si♯", "Si#"},
        {{Letter::C, -1, 4}, "C♭", "Cb", "Ces", "Do♭", "Dob"},
        {{Letter::C, 2, 4}, "C𝄪", "C##", "Cisis", "Do𝄪", "Do##"},
        {{Letter::D, -2, 4}, "D𝄫", "Dbb", "Deses", "Re𝄫", "Rebb"},
        {{Letter::E, -2, 4}, "E𝄫", "Ebb", "Eses", "Mi𝄫", "Mibb"},
        {{Letter::A, -2, 4}, "A𝄫", "Abb", "Ases", "La𝄫", "Labb"},
        {{Letter::B, -2, 4}, "B𝄫", "Bbb", "Heses", "Si𝄫", "Sibb"},
        {{Letter::B, 2, 4}, "B𝄪", "B##", "Hisis", "Si𝄪", "Si##"},
        // A triple flat, as an interval above a flat can be spelled.
        {{Letter::G, -3, 4}, "G♭𝄫", "Gbbb", "Geseses", "Sol♭𝄫", "Solbbb"},
    };
    // spelledName labels each failure by the pitch itself, so the message does not depend on the
    // style under test.
    for (const Case& c : cases) {
        const std::string what = music::spelledName(c.written);
        EXPECT_EQ(music::noteName(c.written, NamingStyle::English, Unicode), c.english) << what;
        EXPECT_EQ(music::noteName(c.written, NamingStyle::English, Ascii), c.englishAscii) << what;
        EXPECT_EQ(music::noteName(c.written, NamingStyle::German, Unicode), c.german) << what;
        // German is checked against the same string in both forms, since its names never use sign
        // characters.
        EXPECT_EQ(music::noteName(c.written, NamingStyle::German, Ascii), c.german) << what;
        EXPECT_EQ(music::noteName(c.written, NamingStyle::Solfege, Unicode), c.solfege) << what;
        EXPECT_EQ(music::noteName(c.written, NamingStyle::Solfege, Ascii), c.solfegeAscii) << what;
    }
}

// With withOctave set, the octave number follows the name in every style, with C4 as middle C.
TEST(NoteNames, CountOctavesFromMiddleCFourInEveryStyle)
{
    struct Case {
        SpelledPitch written;
        NamingStyle style;
        bool unicode;
        const char* name;
    };
    // The octave follows the letter, not the sound. B sharp 3 sounds like C4 but is written His3.
    // C flat 5 sounds like B4 but is written Cb5.
    const Case cases[] = {
        {{Letter::C, 1, 4}, NamingStyle::English, true, "C♯4"},
        {{Letter::C, 1, 4}, NamingStyle::English, false, "C#4"},
        {{Letter::C, 1, 4}, NamingStyle::German, true, "Cis4"},
        {{Letter::C, 1, 4}, NamingStyle::Solfege, true, "Do♯4"},
        {{Letter::C, 0, 4}, NamingStyle::Solfege, false, "Do4"},
        // The octave is the letter's, not the sound's.
        {{Letter::B, 1, 3}, NamingStyle::German, true, "His3"},
        {{Letter::C, -1, 5}, NamingStyle::English, false, "Cb5"},
        {{Letter::B, -1, 2}, NamingStyle::German, false, "B2"},
        {{Letter::A, 0, 0}, NamingStyle::Solfege, true, "La0"},
        {{Letter::E, -1, 6}, NamingStyle::German, true, "Es6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(music::noteName(c.written, c.style, {.withOctave = true, .unicode = c.unicode}),
                  c.name);
}

// namingStyleKey must round-trip through namingStyleFromKey for every style. Keys are matched
// exactly: changed case ("english"), an accent ("Solfège"), a trailing space ("German ") or an
// unknown word all give nullopt. Labels are display text and differ from keys; the Solfège label
// carries the accent that its key omits.
TEST(NamingStyles, KeepTheirKeyInTheSettingsAndRefuseOthers)
{
    for (NamingStyle style : music::NamingStyles)
        EXPECT_EQ(music::namingStyleFromKey(music::namingStyleKey(style)), style)
            << music::namingStyleKey(style);
    EXPECT_EQ(music::namingStyleKey(NamingStyle::English), "English");
    EXPECT_EQ(music::namingStyleKey(NamingStyle::German), "German");
    EXPECT_EQ(music::namingStyleKey(NamingStyle::Solfege), "Solfege");
    for (const char* unknown : {"", "english", "Solfège", "German ", "Italian", "0"})
        EXPECT_EQ(music::namingStyleFromKey(unknown), std::nullopt) << unknown;

    EXPECT_EQ(music::namingStyleLabel(NamingStyle::English), "English (C D E)");
    EXPECT_EQ(music::namingStyleLabel(NamingStyle::German), "German (C D E … H)");
    EXPECT_EQ(music::namingStyleLabel(NamingStyle::Solfege), "Solfège (Do Re Mi)");
}

// The alteration is optional. It is left unset when the player typed a bare letter, so the key
// signature decides it later. An explicit natural sign gives 0, which is not the same as unset.
struct ParseCase {
    NamingStyle style;
    const char* text;
    Letter letter;
    std::optional<int> alteration;
};

// Examples from the table. In English "bb" is B flat (the letter, then a flat) while "b" alone is
// B with no alteration. "x", "##", "𝄪" and "♯♯" all read as a double sharp, and "n" or "♮" reads
// as a natural. In German, case is ignored ("FIS"), the contracted "es" and "as" are E flat and A
// flat, "B" is B flat and "h" is B natural. Surrounding spaces are trimmed, as "  a  " shows.
TEST(ParsingNames, ReadsWhatAPlayerTypesInEachStyle)
{
    constexpr auto E = NamingStyle::English;
    constexpr auto G = NamingStyle::German;
    constexpr auto S = NamingStyle::Solfege;
    constexpr std::optional<int> Unset;
    const ParseCase cases[] = {
        {E, "C", Letter::C, Unset},  {E, "f#", Letter::F, 1},        {E, "F♯", Letter::F, 1},
        {E, "Bb", Letter::B, -1},    {E, "bb", Letter::B, -1},       {E, "b", Letter::B, Unset},
        {E, "B♭", Letter::B, -1},    {E, "Fn", Letter::F, 0},        {E, "F♮", Letter::F, 0},
        {E, "Cx", Letter::C, 2},     {E, "C##", Letter::C, 2},       {E, "C𝄪", Letter::C, 2},
        {E, "C♯♯", Letter::C, 2},    {E, "Ebb", Letter::E, -2},      {E, "E𝄫", Letter::E, -2},
        {E, "Gbbb", Letter::G, -3},  {E, "  a  ", Letter::A, Unset}, {G, "c", Letter::C, Unset},
        {G, "fis", Letter::F, 1},    {G, "FIS", Letter::F, 1},       {G, "Cisis", Letter::C, 2},
        {G, "des", Letter::D, -1},   {G, "Deses", Letter::D, -2},    {G, "es", Letter::E, -1},
        {G, "Eses", Letter::E, -2},  {G, "eis", Letter::E, 1},       {G, "as", Letter::A, -1},
        {G, "Ases", Letter::A, -2},  {G, "ais", Letter::A, 1},       {G, "h", Letter::B, 0},
        {G, "b", Letter::B, -1},     {G, "B", Letter::B, -1},        {G, "His", Letter::B, 1},
        {G, "Heses", Letter::B, -2}, {G, "Ces", Letter::C, -1},      {G, "F♮", Letter::F, 0},
        {G, "fn", Letter::F, 0},     {S, "do", Letter::C, Unset},    {S, "Re", Letter::D, Unset},
        {S, "sol#", Letter::G, 1},   {S, "SOL", Letter::G, Unset},   {S, "Si♭", Letter::B, -1},
        {S, "sib", Letter::B, -1},   {S, "la𝄪", Letter::A, 2},       {S, "mi♮", Letter::E, 0},
        {S, "Fan", Letter::F, 0},
    };
    // Comparing NamedNote values checks the letter and the optional alteration together, so unset
    // and 0 count as different.
    for (const ParseCase& c : cases)
        EXPECT_EQ(music::parseNoteName(c.text, c.style), (NamedNote{c.letter, c.alteration}))
            << music::namingStyleKey(c.style) << " \"" << c.text << '"';
}

// Empty or blank text is refused, as are mixed signs ("C#b", "Cn#"), four signs ("C####"), a
// repeated natural ("C♮♮") and an octave ("C4"). Letters from another style are refused too: "H"
// and "Do" in English, "C" in Solfège. In German, "Ees" and "Aes" are refused because only the
// contracted forms are read. "Hes", "Bes" and "Bis" are refused because the German B already names
// B flat. The ASCII signs "#" and "b" are refused in German, although "fn" and "F♮" are read.
TEST(ParsingNames, RefusesWhatIsNoNameInTheStyle)
{
    struct Case {
        NamingStyle style;
        const char* text;
    };
    constexpr auto E = NamingStyle::English;
    constexpr auto G = NamingStyle::German;
    constexpr auto S = NamingStyle::Solfege;
    const Case cases[] = {
        {E, ""},      {E, "  "},     {E, "X"},     {E, "C#b"},  {E, "C♯♭"},  {E, "H"},
        {E, "Cis"},   {E, "C####"},  {E, "Cn#"},   {E, "C♮♮"},  {E, "C 4"},  {E, "C4"},
        {E, "Do"},    {G, ""},       {G, "Ciss"},  {G, "Cs"},   {G, "Ees"},  {G, "Aes"},
        {G, "Hes"},   {G, "Bes"},    {G, "Bis"},   {G, "Bn"},   {G, "C#"},   {G, "Fb"},
        {G, "Cises"}, {G, "Esis"},   {G, "Asses"}, {G, "X"},    {G, "Do"},   {S, ""},
        {S, "So"},    {S, "Ti"},     {S, "C"},     {S, "Dob#"}, {S, "Sols"}, {S, "Fis"},
        {S, "Doo"},   {S, "Re####"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(music::parseNoteName(c.text, c.style), std::nullopt)
            << music::namingStyleKey(c.style) << " \"" << c.text << '"';
}

// This sweeps every style, letter, alteration from −2 to 2 and both forms. Key 0 is C major, where
// a bare letter stays natural. For example, German "B" for B flat parses to an explicit flat, and
// the loop checks that it matches only the written alteration −1.
TEST(ParsingNames, ReadsBackEveryNameTheProgramWrites)
{
    // In C major a letter alone is natural, so every name written for a
    // note must name that note, and no other spelling of its letter.
    for (NamingStyle style : music::NamingStyles)
        for (int l = 0; l < music::LetterCount; ++l)
            for (int alteration = -2; alteration <= 2; ++alteration)
                for (bool unicode : {true, false}) {
                    const SpelledPitch written{static_cast<Letter>(l), alteration, 4};
                    const std::string name =
                        music::noteName(written, style, {.withOctave = false, .unicode = unicode});
                    const std::optional<NamedNote> read = music::parseNoteName(name, style);
                    ASSERT_TRUE(read.has_value()) << name;
                    // Every other alteration of the same letter must fail to match. This shows the
                    // parsed name pins down a single spelling.
                    for (int other = -2; other <= 2; ++other)
                        EXPECT_EQ(music::nameMatches(*read, {written.letter, other, 4}, 0),
                                  other == alteration)
                            << name << " against alteration " << other;
                }
}

// The key constants are the signature numbers that nameMatches takes. A bare letter takes the
// alteration the signature gives it, while an explicit sign, natural included, overrides the
// signature. For example, in D major "F" matches F sharp and not F natural, but "Fn" matches F
// natural. The octave is never compared.
TEST(JudgingNames, ReadsALetterAloneAsTheSignatureAltersIt)
{
    constexpr int CMajor = 0;
    constexpr int DMajor = 2;
    constexpr int EFlatMajor = 3;
    constexpr int FMajor = 5;
    constexpr int GFlatMajor = 6;
    constexpr int BMajor = 11;
    struct Case {
        NamingStyle style;
        const char* answer;
        int key;
        SpelledPitch written;
        bool matches;
    };
    constexpr auto E = NamingStyle::English;
    constexpr auto G = NamingStyle::German;
    constexpr auto S = NamingStyle::Solfege;
    const Case cases[] = {
        {E, "C", CMajor, {Letter::C, 0, 4}, true},
        {E, "C", CMajor, {Letter::C, 0, 2}, true}, // any octave
        {E, "C#", CMajor, {Letter::C, 1, 4}, true},
        {E, "C", CMajor, {Letter::C, 1, 4}, false},
        {E, "D", CMajor, {Letter::C, 0, 4}, false},
        // D major sharpens F and C.
        {E, "F", DMajor, {Letter::F, 1, 4}, true},
        {E, "F#", DMajor, {Letter::F, 1, 4}, true},
        {E, "F", DMajor, {Letter::F, 0, 4}, false},
        {E, "Fn", DMajor, {Letter::F, 0, 4}, true},
        {E, "F♮", DMajor, {Letter::F, 0, 4}, true},
        {E, "F♮", DMajor, {Letter::F, 1, 4}, false},
        {E, "G", DMajor, {Letter::G, 0, 4}, true},
        {S, "Do", DMajor, {Letter::C, 1, 5}, true},
        {G, "F", DMajor, {Letter::F, 1, 4}, true},
        {G, "Fis", DMajor, {Letter::F, 1, 4}, true},
        {G, "Fn", DMajor, {Letter::F, 0, 4}, true},
        // E flat major flattens B, E and A.
        {E, "B", EFlatMajor, {Letter::B, -1, 4}, true},
        {E, "E", EFlatMajor, {Letter::E, -1, 4}, true},
        {E, "A", EFlatMajor, {Letter::A, -1, 4}, true},
        {E, "A", EFlatMajor, {Letter::A, 0, 4}, false},
        {E, "An", EFlatMajor, {Letter::A, 0, 4}, true},
        {E, "D", EFlatMajor, {Letter::D, 0, 4}, true},
        {S, "Si", EFlatMajor, {Letter::B, -1, 4}, true},
        {G, "E", EFlatMajor, {Letter::E, -1, 4}, true},
        {G, "Es", EFlatMajor, {Letter::E, -1, 4}, true},
        // G flat major writes C flat.
        {E, "C", GFlatMajor, {Letter::C, -1, 5}, true},
        {E, "C", GFlatMajor, {Letter::C, 0, 5}, false},
        // German B is B flat and H is B natural, whatever the signature.
        {G, "B", CMajor, {Letter::B, -1, 4}, true},
        {G, "B", CMajor, {Letter::B, 0, 4}, false},
        {G, "B", FMajor, {Letter::B, -1, 4}, true},
        {G, "B", BMajor, {Letter::B, -1, 4}, true},
        {G, "B", BMajor, {Letter::B, 0, 4}, false},
        {G, "H", CMajor, {Letter::B, 0, 4}, true},
        {G, "H", FMajor, {Letter::B, 0, 4}, true},
        {G, "H", FMajor, {Letter::B, -1, 4}, false},
        {G, "H", EFlatMajor, {Letter::B, 0, 4}, true},
        // English B is a letter like any other.
        {E, "B", FMajor, {Letter::B, -1, 4}, true},
        {E, "B", FMajor, {Letter::B, 0, 4}, false},
        // Spelling counts, not sound.
        {E, "F#", CMajor, {Letter::G, -1, 4}, false},
        {E, "Gb", CMajor, {Letter::F, 1, 4}, false},
        {E, "F", GFlatMajor, {Letter::E, 1, 4}, false},
        {E, "B", GFlatMajor, {Letter::C, -1, 4}, false},
        {G, "Fis", DMajor, {Letter::G, -1, 4}, false},
        {G, "H", CMajor, {Letter::C, -1, 5}, false},
        {S, "Sol♭", CMajor, {Letter::F, 1, 4}, false},
    };
    // Every answer in the table is meant to parse. ASSERT_TRUE stops the test before *answer is
    // dereferenced if one does not.
    for (const Case& c : cases) {
        const std::optional<NamedNote> answer = music::parseNoteName(c.answer, c.style);
        ASSERT_TRUE(answer.has_value()) << c.answer;
        EXPECT_EQ(music::nameMatches(*answer, c.written, c.key), c.matches)
            << music::namingStyleKey(c.style) << " \"" << c.answer << "\" in key " << c.key
            << " for written " << music::spelledName(c.written);
    }
}

// resolvedAlteration fills in a bare letter from the key: C in key 11 (B major) resolves to 1, a
// sharp. An explicit 0 stays 0. Keys outside 0–11 throw out_of_range even when the alteration is
// already given (−1 here), and nameMatches checks the key the same way.
TEST(JudgingNames, RefuseKeysOutOfRangeEvenForAGivenAlteration)
{
    EXPECT_EQ(music::resolvedAlteration({Letter::C, std::nullopt}, 11), 1);
    EXPECT_EQ(music::resolvedAlteration({Letter::C, 0}, 11), 0);
    EXPECT_THROW(music::resolvedAlteration({Letter::C, std::nullopt}, 12), std::out_of_range);
    EXPECT_THROW(music::resolvedAlteration({Letter::C, 1}, -1), std::out_of_range);
    EXPECT_THROW(music::nameMatches({Letter::C, 0}, {Letter::C, 0, 4}, 12), std::out_of_range);
}

} // namespace
