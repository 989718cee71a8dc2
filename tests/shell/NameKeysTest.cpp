// The computer keyboard's keys: the piano rows found by where a key lies,
// the same on QWERTY, QWERTZ and AZERTY keyboards, and the letter keys of
// the note exercises, which name a note by the letter printed on them.

#include "shell/ComputerKeyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace shell {
namespace {

using music::Letter;
using music::NamedNote;
using music::NamingStyle;

// One key of the piano rows: where it lies (its X11 key code) and what
// each layout prints on it, with the pitch it plays.
struct RowKey {
    // computerKeyPitch gets this together with the printed key code, and the cases below show the
    // scan code wins when the two disagree.
    std::uint32_t scanCode;
    // These are Qt key codes, and they differ only where a layout moves a key: Z, Y and W at code
    // 52, and the AZERTY digit row, which prints accents and punctuation.
    int qwerty, qwertz, azerty;
    // The expected pitch number: 60 at code 52, rising by one per entry up to 84 at code 31.
    int pitch;
};
// The entries are in pitch order. The lower row Z to M, with S, D, G, H and J as its black keys,
// plays 60 to 71. The upper row Q to I, with 2, 3, 5, 6 and 7 as its black keys, plays 72 to 84.
constexpr std::array<RowKey, 25> RowKeys{{
    {52, Qt::Key_Z, Qt::Key_Y, Qt::Key_W, 60},
    {39, Qt::Key_S, Qt::Key_S, Qt::Key_S, 61},
    {53, Qt::Key_X, Qt::Key_X, Qt::Key_X, 62},
    {40, Qt::Key_D, Qt::Key_D, Qt::Key_D, 63},
    {54, Qt::Key_C, Qt::Key_C, Qt::Key_C, 64},
    {55, Qt::Key_V, Qt::Key_V, Qt::Key_V, 65},
    {42, Qt::Key_G, Qt::Key_G, Qt::Key_G, 66},
    {56, Qt::Key_B, Qt::Key_B, Qt::Key_B, 67},
    {43, Qt::Key_H, Qt::Key_H, Qt::Key_H, 68},
    {57, Qt::Key_N, Qt::Key_N, Qt::Key_N, 69},
    {44, Qt::Key_J, Qt::Key_J, Qt::Key_J, 70},
    {58, Qt::Key_M, Qt::Key_M, Qt::Key_Comma, 71},
    {24, Qt::Key_Q, Qt::Key_Q, Qt::Key_A, 72},
    {11, Qt::Key_2, Qt::Key_2, Qt::Key_Eacute, 73},
    {25, Qt::Key_W, Qt::Key_W, Qt::Key_Z, 74},
    {12, Qt::Key_3, Qt::Key_3, Qt::Key_QuoteDbl, 75},
    {26, Qt::Key_E, Qt::Key_E, Qt::Key_E, 76},
    {27, Qt::Key_R, Qt::Key_R, Qt::Key_R, 77},
    {14, Qt::Key_5, Qt::Key_5, Qt::Key_ParenLeft, 78},
    {28, Qt::Key_T, Qt::Key_T, Qt::Key_T, 79},
    {15, Qt::Key_6, Qt::Key_6, Qt::Key_Minus, 80},
    {29, Qt::Key_Y, Qt::Key_Z, Qt::Key_Y, 81},
    {16, Qt::Key_7, Qt::Key_7, Qt::Key_Egrave, 82},
    {30, Qt::Key_U, Qt::Key_U, Qt::Key_U, 83},
    {31, Qt::Key_I, Qt::Key_I, Qt::Key_I, 84},
}};

// Each scan code is paired with all three printed key codes and must give the same pitch, so where
// the key lies decides and the printed letter does not.
TEST(PianoRows, PlayByWhereTheKeyLiesOnEveryLayout)
{
    for (const RowKey& k : RowKeys) {
        // Failures are tagged with the scan code because the three layouts' expectations share it.
        SCOPED_TRACE(k.scanCode);
        for (const int printed : {k.qwerty, k.qwertz, k.azerty})
            EXPECT_EQ(computerKeyPitch(printed, k.scanCode), k.pitch);
        // With no scan code the key code is read as a US keyboard prints it.
        EXPECT_EQ(computerKeyPitch(k.qwerty), k.pitch);
    }
    // A key that lies off the rows plays nothing, whatever it prints: the
    // AZERTY Q lies where a US keyboard has A, the QWERTZ Z where it has Y.
    EXPECT_EQ(computerKeyPitch(Qt::Key_Q, 38), -1);
    // Code 47 lies off the rows, so this M plays nothing, although the M at code 58 plays 71.
    EXPECT_EQ(computerKeyPitch(Qt::Key_M, 47), -1);
    // The scan code overrides the letter: a Z at code 29 plays 81, the pitch of the US Y key, not
    // 60.
    EXPECT_EQ(computerKeyPitch(Qt::Key_Z, 29), 81);
    // A Y at code 52, the QWERTZ case, plays the 60 of the US Z.
    EXPECT_EQ(computerKeyPitch(Qt::Key_Y, 52), 60);
    // With no scan code, A is read at its US place, and it is not among the row keys.
    EXPECT_EQ(computerKeyPitch(Qt::Key_A), -1);
    // A key that is not a letter fails the same way when its scan code lies off the rows.
    EXPECT_EQ(computerKeyPitch(Qt::Key_Space, 65), -1);
}

// Each case gives a key with its modifiers, the sign chosen earlier by a sign key, and the note
// expected, or nullopt when the key names nothing.
struct NameKey {
    const char* name;
    NamingStyle style;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    // This comes from a sign key pressed before the letter. Shift on the letter overrides it, as
    // in ShiftOverridesThePendingSign, and the German B key ignores it.
    NameSign pending;
    // An accidental of AsTheKey leaves the sign open, while 0, 1 and -1 give natural, sharp and
    // flat.
    std::optional<NamedNote> named;
};
// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const NameKey& row, std::ostream* os) { *os << row.name; }

class LetterKeys : public ::testing::TestWithParam<NameKey> {};

TEST_P(LetterKeys, NameTheLetterPrintedOnThem)
{
    const NameKey& k = GetParam();
    // Scan code 0 means no position is given.
    EXPECT_EQ(namedByKey({k.qtKey, 0, k.modifiers}, k.pending, k.style), k.named);
    // Where the key lies does not matter for a name: an AZERTY A lies
    // where the piano's upper row begins.
    EXPECT_EQ(namedByKey({k.qtKey, 24, k.modifiers}, k.pending, k.style), k.named);
}

constexpr auto None = NameSign::None;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Plain = Qt::NoModifier;
// Named after the test below, where an open accidental is read as the key has it.
constexpr std::optional<int> AsTheKey = std::nullopt;

// The last lambda names each case by its name field, giving reports such as
// NameKeys/LetterKeys.NameTheLetterPrintedOnThem/GermanHIsBNatural.
INSTANTIATE_TEST_SUITE_P(
    NameKeys, LetterKeys,
    ::testing::Values(
        NameKey{"EnglishLetterAlone", NamingStyle::English, Qt::Key_F, Plain, None,
                NamedNote{Letter::F, AsTheKey}},
        NameKey{"EnglishShiftIsSharp", NamingStyle::English, Qt::Key_F, Shift, None,
                NamedNote{Letter::F, 1}},
        NameKey{"EnglishCtrlIsFlat", NamingStyle::English, Qt::Key_E, Ctrl, None,
                NamedNote{Letter::E, -1}},
        NameKey{"EnglishPendingNatural", NamingStyle::English, Qt::Key_C, Plain, NameSign::Natural,
                NamedNote{Letter::C, 0}},
        NameKey{"EnglishPendingSharp", NamingStyle::English, Qt::Key_A, Plain, NameSign::Sharp,
                NamedNote{Letter::A, 1}},
        NameKey{"ShiftOverridesThePendingSign", NamingStyle::English, Qt::Key_G, Shift,
                NameSign::Flat, NamedNote{Letter::G, 1}},
        NameKey{"EnglishBIsTheLetterB", NamingStyle::English, Qt::Key_B, Plain, None,
                NamedNote{Letter::B, AsTheKey}},
        NameKey{"EnglishHNamesNothing", NamingStyle::English, Qt::Key_H, Plain, None, std::nullopt},
        NameKey{"NotALetterOfANote", NamingStyle::English, Qt::Key_Z, Plain, None, std::nullopt},
        NameKey{"AltNamesNothing", NamingStyle::English, Qt::Key_F, Qt::AltModifier, None,
                std::nullopt},
        NameKey{"GermanHIsBNatural", NamingStyle::German, Qt::Key_H, Plain, None,
                NamedNote{Letter::B, 0}},
        NameKey{"GermanHWithAFlatIsB", NamingStyle::German, Qt::Key_H, Plain, NameSign::Flat,
                NamedNote{Letter::B, -1}},
        NameKey{"GermanShiftHIsHis", NamingStyle::German, Qt::Key_H, Shift, None,
                NamedNote{Letter::B, 1}},
        NameKey{"GermanBIsBFlat", NamingStyle::German, Qt::Key_B, Plain, None,
                NamedNote{Letter::B, -1}},
        NameKey{"GermanBStaysBFlat", NamingStyle::German, Qt::Key_B, Shift, NameSign::Natural,
                NamedNote{Letter::B, -1}},
        NameKey{"GermanLetterAlone", NamingStyle::German, Qt::Key_F, Plain, None,
                NamedNote{Letter::F, AsTheKey}},
        NameKey{"GermanCtrlE", NamingStyle::German, Qt::Key_E, Ctrl, None,
                NamedNote{Letter::E, -1}},
        NameKey{"SolfegeByTheLetterG", NamingStyle::Solfege, Qt::Key_G, Plain, None,
                NamedNote{Letter::G, AsTheKey}},
        NameKey{"SolfegeShiftD", NamingStyle::Solfege, Qt::Key_D, Shift, None,
                NamedNote{Letter::D, 1}},
        NameKey{"SolfegeHNamesNothing", NamingStyle::Solfege, Qt::Key_H, Plain, None,
                std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// Only four keys set a pending sign: # and + give sharp, - gives flat, and N gives natural.
// Letters, = and digits give None.
TEST(SignKeys, ChooseTheSignOfTheNextLetter)
{
    EXPECT_EQ(signKeyOf(Qt::Key_NumberSign), NameSign::Sharp);
    EXPECT_EQ(signKeyOf(Qt::Key_Plus), NameSign::Sharp);
    EXPECT_EQ(signKeyOf(Qt::Key_Minus), NameSign::Flat);
    EXPECT_EQ(signKeyOf(Qt::Key_N), NameSign::Natural);
    for (const int other : {Qt::Key_B, Qt::Key_F, Qt::Key_Equal, Qt::Key_3, Qt::Key_Underscore})
        EXPECT_EQ(signKeyOf(other), NameSign::None) << other;
}

// The buttons pass a Letter rather than a Qt key. The German seventh button, Letter::B, gives B
// natural by default and follows a pending flat or sharp. English and solfège leave its accidental
// open.
TEST(NameButtons, TheSeventhIsHNaturalInGermanAndAsTheKeyHasItElsewhere)
{
    EXPECT_EQ(namedByLetter(Letter::B, None, NamingStyle::German), (NamedNote{Letter::B, 0}));
    EXPECT_EQ(namedByLetter(Letter::B, NameSign::Flat, NamingStyle::German),
              (NamedNote{Letter::B, -1}));
    EXPECT_EQ(namedByLetter(Letter::B, NameSign::Sharp, NamingStyle::German),
              (NamedNote{Letter::B, 1}));
    for (const NamingStyle style : {NamingStyle::English, NamingStyle::Solfege})
        EXPECT_EQ(namedByLetter(Letter::B, None, style), (NamedNote{Letter::B, AsTheKey}));
    // For F every style agrees: no sign leaves the accidental open, and a pending natural gives 0.
    for (const NamingStyle style : music::NamingStyles) {
        EXPECT_EQ(namedByLetter(Letter::F, None, style), (NamedNote{Letter::F, AsTheKey}));
        EXPECT_EQ(namedByLetter(Letter::F, NameSign::Natural, style), (NamedNote{Letter::F, 0}));
    }
}

TEST(NameButtons, AreOfferedWhereEveryQuestionIsASingleNote)
{
    using practice::ClefSetting;
    using practice::ExerciseKind;
    // Every exercise kind is tried with every clef. Note exercises always offer name buttons,
    // scales offer them only with a single clef rather than Both, and other kinds never do.
    for (const ExerciseKind kind : app::AllExercises)
        for (const ClefSetting clef : {ClefSetting::Treble, ClefSetting::Bass, ClefSetting::Both}) {
            // Only the kind and the clef are set; the rest of the choice keeps its defaults.
            app::PracticeChoice choice;
            choice.kind = kind;
            choice.clef = clef;
            const bool notes = kind == ExerciseKind::NotesInC || kind == ExerciseKind::NotesInKey ||
                               kind == ExerciseKind::WeakSpots;
            const bool scale =
                kind == ExerciseKind::MajorScales || kind == ExerciseKind::MinorScales;
            EXPECT_EQ(asksSingleNotes(choice), notes || (scale && clef != ClefSetting::Both))
                << app::exerciseId(kind) << " " << app::staffId(clef);
        }
}

} // namespace
} // namespace shell
