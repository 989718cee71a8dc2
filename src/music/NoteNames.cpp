#include "music/NoteNames.h"

#include "music/Key.h"

#include <cstdlib>

namespace music {

namespace {

// The signs in UTF-8, spelled as bytes so that no compiler's source or
// execution character set can change them.
constexpr std::string_view SharpSign = "\xE2\x99\xAF";           // ♯ U+266F
constexpr std::string_view FlatSign = "\xE2\x99\xAD";            // ♭ U+266D
constexpr std::string_view NaturalSign = "\xE2\x99\xAE";         // ♮ U+266E
constexpr std::string_view DoubleSharpSign = "\xF0\x9D\x84\xAA"; // 𝄪 U+1D12A
constexpr std::string_view DoubleFlatSign = "\xF0\x9D\x84\xAB";  // 𝄫 U+1D12B

constexpr std::array<std::string_view, 3> StyleKeys{"English", "German", "Solfege"};
constexpr std::array<std::string_view, 3> StyleLabels{"English (C D E)",
                                                      "German (C D E \xE2\x80\xA6 H)",
                                                      "Solf\xC3\xA8"
                                                      "ge (Do Re Mi)"};

constexpr std::array<std::string_view, LetterCount> Syllables{"Do",  "Re", "Mi", "Fa",
                                                              "Sol", "La", "Si"};

// Beyond a triple sign a name is taken for a typing slip.
constexpr int MaxSigns = 3;

constexpr std::size_t indexOf(Letter letter) { return static_cast<std::size_t>(letter); }

void appendSigns(std::string& name, int alteration, bool unicode)
{
    const int count = std::abs(alteration);
    const bool sharp = alteration > 0;
    if (!unicode) {
        name.append(static_cast<std::size_t>(count), sharp ? '#' : 'b');
        return;
    }
    // A triple sign is written as a single one before a double one.
    if (count % 2 == 1)
        name += sharp ? SharpSign : FlatSign;
    for (int i = 0; i < count / 2; ++i)
        name += sharp ? DoubleSharpSign : DoubleFlatSign;
}

// German adds "is" per sharp and "es" per flat; E and A, being vowels,
// take only "s" for the first flat. B natural is H, and B flat alone keeps
// the letter B; B's other alterations are built on H (His, Heses).
std::string germanName(Letter letter, int alteration)
{
    if (letter == Letter::B && alteration == -1)
        return "B";
    std::string name(1, letter == Letter::B ? 'H' : LetterNames[indexOf(letter)]);
    for (int i = 0; i < alteration; ++i)
        name += "is";
    for (int i = 0; i < -alteration; ++i)
        name += (i == 0 && (letter == Letter::E || letter == Letter::A)) ? "s" : "es";
    return name;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view Space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(Space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Space) - first + 1);
}

// ASCII letters lowered; the bytes of the Unicode signs are left alone.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool consume(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// How many times `unit` repeats to make up all of `text`; 0 if it does not.
int repeats(std::string_view text, std::string_view unit)
{
    int count = 0;
    while (consume(text, unit))
        ++count;
    return text.empty() ? count : 0;
}

struct SignsRead {
    bool valid = false;
    std::optional<int> alteration;
};

// The signs after an English letter or a solfège syllable: none, a
// natural, or sharps or flats of one kind, ASCII or Unicode.
SignsRead readSigns(std::string_view text)
{
    if (text.empty())
        return {true, std::nullopt};
    if (text == "n" || text == NaturalSign)
        return {true, 0};
    struct Sign {
        std::string_view text;
        int alteration;
    };
    constexpr std::array<Sign, 7> Signs{{{"#", 1},
                                         {SharpSign, 1},
                                         {"x", 2},
                                         {DoubleSharpSign, 2},
                                         {"b", -1},
                                         {FlatSign, -1},
                                         {DoubleFlatSign, -2}}};
    int alteration = 0;
    while (!text.empty()) {
        const Sign* found = nullptr;
        for (const Sign& sign : Signs)
            if (consume(text, sign.text)) {
                found = &sign;
                break;
            }
        if (found == nullptr || (alteration != 0 && (alteration > 0) != (found->alteration > 0)))
            return {};
        alteration += found->alteration;
    }
    if (std::abs(alteration) > MaxSigns)
        return {};
    return {true, alteration};
}

std::optional<NamedNote> withSigns(Letter letter, std::string_view signs)
{
    const SignsRead read = readSigns(signs);
    if (!read.valid)
        return std::nullopt;
    return NamedNote{letter, read.alteration};
}

std::optional<Letter> letterOf(char c)
{
    for (std::size_t l = 0; l < LetterNames.size(); ++l)
        if (LetterNames[l] - 'A' + 'a' == c)
            return static_cast<Letter>(l);
    return std::nullopt;
}

std::optional<NamedNote> parseEnglish(std::string_view text)
{
    const std::optional<Letter> letter = letterOf(text.front());
    if (!letter)
        return std::nullopt;
    return withSigns(*letter, text.substr(1));
}

std::optional<NamedNote> parseSolfege(std::string_view text)
{
    for (std::size_t l = 0; l < Syllables.size(); ++l)
        if (consume(text, lowered(Syllables[l])))
            return withSigns(static_cast<Letter>(l), text);
    return std::nullopt;
}

std::optional<NamedNote> parseGerman(std::string_view text)
{
    const char first = text.front();
    std::string_view rest = text.substr(1);
    // B is always B flat, whatever the signature; B natural is H.
    if (first == 'b')
        return rest.empty() ? std::optional<NamedNote>{{Letter::B, -1}} : std::nullopt;
    const bool isH = first == 'h';
    const std::optional<Letter> letter = isH ? Letter::B : letterOf(first);
    if (!letter)
        return std::nullopt;
    if (rest.empty())
        return NamedNote{*letter, isH ? std::optional<int>{0} : std::nullopt};
    if (rest == "n" || rest == NaturalSign)
        return NamedNote{*letter, 0};

    int alteration = repeats(rest, "is");
    if (alteration == 0) {
        // The first flat of a vowel letter is a lone "s" (Es, As); H takes
        // no single flat, that note being B.
        int flats = 0;
        if (*letter == Letter::E || *letter == Letter::A) {
            if (!consume(rest, "s"))
                return std::nullopt;
            flats = 1;
            if (!rest.empty()) {
                const int more = repeats(rest, "es");
                if (more == 0)
                    return std::nullopt;
                flats += more;
            }
        } else {
            flats = repeats(rest, "es");
            if (flats == 0 || (isH && flats < 2))
                return std::nullopt;
        }
        alteration = -flats;
    }
    if (std::abs(alteration) > MaxSigns)
        return std::nullopt;
    return NamedNote{*letter, alteration};
}

} // namespace

std::string_view namingStyleKey(NamingStyle style)
{
    return StyleKeys.at(static_cast<std::size_t>(style));
}

std::optional<NamingStyle> namingStyleFromKey(std::string_view key)
{
    for (NamingStyle style : NamingStyles)
        if (namingStyleKey(style) == key)
            return style;
    return std::nullopt;
}

std::string_view namingStyleLabel(NamingStyle style)
{
    return StyleLabels.at(static_cast<std::size_t>(style));
}

std::string noteName(const SpelledPitch& written, NamingStyle style, NameForm form)
{
    std::string name;
    switch (style) {
    case NamingStyle::English:
        name = std::string(1, LetterNames[indexOf(written.letter)]);
        appendSigns(name, written.alteration, form.unicode);
        break;
    case NamingStyle::German:
        name = germanName(written.letter, written.alteration);
        break;
    case NamingStyle::Solfege:
        name = std::string(Syllables[indexOf(written.letter)]);
        appendSigns(name, written.alteration, form.unicode);
        break;
    }
    if (form.withOctave)
        name += std::to_string(written.octave);
    return name;
}

std::optional<NamedNote> parseNoteName(std::string_view text, NamingStyle style)
{
    const std::string lower = lowered(trimmed(text));
    if (lower.empty())
        return std::nullopt;
    switch (style) {
    case NamingStyle::English:
        return parseEnglish(lower);
    case NamingStyle::German:
        return parseGerman(lower);
    case NamingStyle::Solfege:
        return parseSolfege(lower);
    }
    return std::nullopt;
}

int resolvedAlteration(const NamedNote& answer, int keySignature)
{
    // The signature is looked up even when the answer gives its alteration,
    // so that a key out of range is refused either way.
    const int fromSignature = signatureAlteration(keySignature, answer.letter);
    return answer.alteration.value_or(fromSignature);
}

bool nameMatches(const NamedNote& answer, const SpelledPitch& written, int keySignature)
{
    return answer.letter == written.letter &&
           resolvedAlteration(answer, keySignature) == written.alteration;
}

} // namespace music
