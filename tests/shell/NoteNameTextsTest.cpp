// Notes named to the player in the style chosen: the statistics' note
// table and the captions of the name buttons, in English, German and
// solfège, with and without octave numbers.

#include "shell/NoteNameTexts.h"
#include "shell/StatisticsTexts.h"

#include <gtest/gtest.h>

#include <array>

namespace shell {
namespace {

using music::Letter;
using music::NamingStyle;

struct Named {
    const char* name;
    music::SpelledPitch written;
    std::array<const char*, 3> names; // English, German, solfège
};
void PrintTo(const Named& row, std::ostream* os) { *os << row.name; }

class NoteNamesShown : public ::testing::TestWithParam<Named> {};

TEST_P(NoteNamesShown, InEveryStyleWithTheOctaveOnlyWhenChosen)
{
    for (const NamingStyle style : music::NamingStyles) {
        const QString name =
            QString::fromUtf8(GetParam().names.at(static_cast<std::size_t>(style)));
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(noteNameText(GetParam().written, {style, false}), name);
        EXPECT_EQ(noteNameText(GetParam().written, {style, true}),
                  name + QString::number(GetParam().written.octave));
    }
}

INSTANTIATE_TEST_SUITE_P(
    NoteNames, NoteNamesShown,
    ::testing::Values(Named{"MiddleC", {Letter::C, 0, 4}, {"C", "C", "Do"}},
                      Named{"FSharp", {Letter::F, 1, 4}, {"F\u266F", "Fis", "Fa\u266F"}},
                      Named{"EFlat", {Letter::E, -1, 3}, {"E\u266D", "Es", "Mi\u266D"}},
                      Named{"BFlat", {Letter::B, -1, 2}, {"B\u266D", "B", "Si\u266D"}},
                      Named{"BNatural", {Letter::B, 0, 5}, {"B", "H", "Si"}},
                      Named{"CFlatAboveB", {Letter::C, -1, 5}, {"C\u266D", "Ces", "Do\u266D"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NameButtons, ReadAsTheStyleNamesTheLetters)
{
    const std::array<std::array<const char*, 7>, 3> captions{
        {{"C", "D", "E", "F", "G", "A", "B"},
         {"C", "D", "E", "F", "G", "A", "H"},
         {"Do", "Re", "Mi", "Fa", "Sol", "La", "Si"}}};
    for (const NamingStyle style : music::NamingStyles)
        for (int l = 0; l < music::LetterCount; ++l)
            EXPECT_EQ(
                letterButtonText(static_cast<Letter>(l), style),
                QString::fromLatin1(
                    captions.at(static_cast<std::size_t>(style)).at(static_cast<std::size_t>(l))));
}

// The statistics count a note by pitch class, spelled as the key writes it:
// its names follow the style and never carry an octave.
TEST(NoteTable, NamesTheNotesOfTheKeyInTheStyle)
{
    struct Table {
        std::int32_t key;
        std::array<const char*, 3> text; // English, German, solfège
    };
    scores::ScoreRecord record;
    record.noteStats[6] = {3, 1, 4};  // F sharp or G flat
    record.noteStats[10] = {1, 0, 1}; // A sharp or B flat
    record.noteStats[11] = {0, 2, 2}; // B, or C flat in G flat major
    for (const Table& t :
         {Table{2,
                {"F\u266F\t: 75.00%\r\nA\u266F\t: 100.00%\r\nB\t: 0.00%\r\n",
                 "Fis\t: 75.00%\r\nAis\t: 100.00%\r\nH\t: 0.00%\r\n",
                 "Fa\u266F\t: 75.00%\r\nLa\u266F\t: 100.00%\r\nSi\t: 0.00%\r\n"}},
          Table{6,
                {"G\u266D\t: 75.00%\r\nB\u266D\t: 100.00%\r\nC\u266D\t: 0.00%\r\n",
                 "Ges\t: 75.00%\r\nB\t: 100.00%\r\nCes\t: 0.00%\r\n",
                 "Sol\u266D\t: 75.00%\r\nSi\u266D\t: 100.00%\r\nDo\u266D\t: 0.00%\r\n"}}})
        for (const NamingStyle style : music::NamingStyles)
            for (const bool octaves : {false, true}) {
                SCOPED_TRACE(std::to_string(t.key) + " " +
                             std::string(music::namingStyleKey(style)));
                EXPECT_EQ(noteTableText(record, t.key, {style, octaves}),
                          "NOTES\r\n\r\n" +
                              QString::fromUtf8(t.text.at(static_cast<std::size_t>(style))));
            }
}

} // namespace
} // namespace shell
