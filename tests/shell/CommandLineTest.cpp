/*
 * Tests readCommandLine against a table of argument lists. Each row checks whether the program
 * should go on running, its exit status, a piece of the text it prints, and the exercise, key and
 * clef it chose. The program's name is put in front of each row's arguments before parsing, so
 * rows list only what follows it. A separate test checks StartChoice::over, which lays a start
 * choice over a remembered practice choice.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell {
namespace {

// One table row. An empty optional means the command line must leave that choice unset, which
// every failing row expects for all three.
struct ArgumentCase {
    const char* name;
    QStringList arguments; // after the program's name
    bool run;
    int exitCode;
    const char* says; // in standard output, or in standard error when it fails
    std::optional<practice::ExerciseKind> kind;
    std::optional<std::int32_t> key;
    std::optional<practice::ClefSetting> clef;
};
// Lets gtest show a failing row by its name rather than by its raw bytes.
void PrintTo(const ArgumentCase& row, std::ostream* os) { *os << row.name; }

class Arguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, GiveTheirChoiceOrTheirMessageAndExitStatus)
{
    const ArgumentCase& c = GetParam();
    // readCommandLine is given the full list with the program's name first, as a real command line
    // would be.
    QStringList arguments{QStringLiteral("tessaly-notes")};
    arguments += c.arguments;
    const CommandLine read = readCommandLine(arguments);
    EXPECT_EQ(read.run, c.run);
    EXPECT_EQ(read.exitCode, c.exitCode);
    // Status 2 marks a usage error, so the expected words are searched for in the error text.
    // Status 0 rows, including help and version, search the normal output. A row whose text is ""
    // always passes this check, because find of an empty string returns 0.
    const std::string& text = c.exitCode == 2 ? read.error : read.out;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    // A usage error must print only its message to standard error and nothing to standard output.
    if (c.exitCode == 2) {
        EXPECT_TRUE(read.out.empty());
    }
    EXPECT_EQ(read.choice.kind, c.kind);
    EXPECT_EQ(read.choice.key, c.key);
    EXPECT_EQ(read.choice.clef, c.clef);
}

using practice::ClefSetting;
using practice::ExerciseKind;
// Option names shared by the rows below; some rows use the "--name=value" form spelled out
// instead.
const QString Ex = QStringLiteral("--exercise");
const QString Key = QStringLiteral("--key");
const QString Staff = QStringLiteral("--staff");

// Each instance is named after its row through the lambda below, so row names must be unique and
// made of letters, digits or underscores. The QtsOwnOptionsAreLeftToQt row expects Qt options such
// as -platform and -reverse to pass without an error while --staff is still read.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgumentCase{"Nothing", {}, true, 0, "", {}, {}, {}},
        ArgumentCase{"AllThree",
                     {Ex, QStringLiteral("chords"), Key, QStringLiteral("Eb"), Staff,
                      QStringLiteral("bass")},
                     true,
                     0,
                     "",
                     ExerciseKind::Chords,
                     3,
                     ClefSetting::Bass},
        ArgumentCase{"EqualsFormAndAnyCase",
                     {QStringLiteral("--exercise=Minor-Scales"), QStringLiteral("--key=f#")},
                     true,
                     0,
                     "",
                     ExerciseKind::MinorScales,
                     6,
                     {}},
        ArgumentCase{"QtsOwnOptionsAreLeftToQt",
                     {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                      QStringLiteral("-reverse"), Staff, QStringLiteral("both")},
                     true,
                     0,
                     "",
                     {},
                     {},
                     ClefSetting::Both},
        ArgumentCase{"Help", {QStringLiteral("--help")}, false, 0, "--exercise <KIND>", {}, {}, {}},
        ArgumentCase{
            "HelpNamesTheExercises", {QStringLiteral("-h")}, false, 0, "minor-scales", {}, {}, {}},
        ArgumentCase{
            "Version", {QStringLiteral("--version")}, false, 0, "Tessaly - Notes v", {}, {}, {}},
        ArgumentCase{"UnknownExercise",
                     {Ex, QStringLiteral("scales")},
                     false,
                     2,
                     "unknown exercise 'scales'; the exercises are: notes-in-c,",
                     {},
                     {},
                     {}},
        ArgumentCase{"UnknownKey",
                     {Key, QStringLiteral("H")},
                     false,
                     2,
                     "unknown key 'H'; the keys are: C, Db, D,",
                     {},
                     {},
                     {}},
        ArgumentCase{"SharpOfNoBlackKey",
                     {Key, QStringLiteral("E#")},
                     false,
                     2,
                     "unknown key 'E#'",
                     {},
                     {},
                     {}},
        ArgumentCase{"UnknownStaff",
                     {Staff, QStringLiteral("soprano")},
                     false,
                     2,
                     "the staves are: treble, bass, both, alto, tenor, treble8vb, bass8vb",
                     {},
                     {},
                     {}},
        ArgumentCase{
            "MissingValue", {Ex}, false, 2, "Missing value after '--exercise'", {}, {}, {}},
        ArgumentCase{"UnknownOption",
                     {QStringLiteral("--tempo"), QStringLiteral("3")},
                     false,
                     2,
                     "Unknown option 'tempo'",
                     {},
                     {},
                     {}},
        ArgumentCase{"StrayArgument",
                     {QStringLiteral("chords")},
                     false,
                     2,
                     "unexpected argument 'chords'",
                     {},
                     {},
                     {}}),
    [](const auto& row) { return std::string(row.param.name); });

// Only the key is set on the start choice. The result therefore takes key 9 from the start choice
// and keeps kind Intervals, clef Both and progression 4 from the remembered choice, showing each
// field is replaced on its own rather than the whole choice.
TEST(CommandLine, ChoicesGoOverTheRememberedOnesOneByOne)
{
    app::PracticeChoice remembered;
    remembered.kind = ExerciseKind::Intervals;
    remembered.key = 5;
    remembered.clef = ClefSetting::Both;
    remembered.progression = 4;
    StartChoice start;
    start.key = 9;
    const app::PracticeChoice used = start.over(remembered);
    EXPECT_EQ(used.kind, ExerciseKind::Intervals);
    EXPECT_EQ(used.key, 9);
    EXPECT_EQ(used.clef, ClefSetting::Both);
    EXPECT_EQ(used.progression, 4);
}

} // namespace
} // namespace shell
