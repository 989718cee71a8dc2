// What each built-in skin shows, measured on a copy of the main window:
// readable text on every kind of control, whole captions, the panels' own
// colour, and twelve looks that differ.

#include "MirrorWindow.h"
#include "Rendering.h"
#include "skin/SkinManager.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace skin {
namespace {

using skintest::inkOf;
using skintest::mostCommonColour;
using skintest::shownImage;
using skintest::textOf;

// Turns a built-in skin name into a gtest parameter name. It cuts off the " (internal)" suffix and
// replaces every character that is not a letter or digit with '_'. For example, "Snow Leopard
// (internal)" becomes "Snow_Leopard".
std::string caseName(int index)
{
    std::string name = builtInSkinName(index);
    // A name without the suffix gives npos, and substr then keeps the whole name.
    name = name.substr(0, name.find(" (internal)"));
    // The cast avoids passing a negative char to isalnum, which is undefined.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// One control whose text is checked, a caption for failure messages, and the least contrast ratio
// its text must reach.
struct TextRow {
    const char* what;
    QWidget* control;
    // 4.5 for live text; the disabled button only needs 2.0, since it is meant to look fainter.
    double minimumContrast;
};

// Parameterized by built-in skin index; each test gets a fresh window and manager.
class SkinLook : public ::testing::TestWithParam<int> {
protected:
    // As the program does it: the skin comes in with the window.
    void SetUp() override
    {
        // The skin is named before it is activated, so the first sheet the window gets is the one
        // under test. Showing then polishes it in and colours the panels last, as the program
        // does. The ASSERT stops the test when the window never showed, since every grab would
        // then be empty.
        manager.setSkinName(builtInSkinName(GetParam()));
        manager.setActive(true);
        ASSERT_TRUE(mirror.show());
    }

    std::vector<TextRow> textRows()
    {
        return {
            {"Change skin button", mirror.skinButton, 4.5},
            {"Playing button", mirror.startButton, 4.5},
            {"small Reset button", mirror.resetTableButton, 4.5},
            {"disabled Statistics button", mirror.statisticsButton, 2.0},
            {"question label", mirror.questionLabel, 4.5},
            {"italic explanation label", mirror.explanationLabel, 4.5},
            {"label of the Statistics window", mirror.keyTitle, 4.5},
            {"label in a panel", mirror.questionCountLabel, 4.5},
            {"text box", mirror.tableBox, 4.5},
        };
    }

    // mirror must be declared before manager, because manager is built from mirror.window and must
    // be destroyed first.
    skintest::MirrorWindow mirror;
    SkinManager manager{mirror.window};
};

TEST_P(SkinLook, TextStandsOutFromItsBackgroundOnEveryControl)
{
    for (const TextRow& row : textRows()) {
        // The failure message names the control and both colours measured.
        const skintest::Ink ink = inkOf(*row.control);
        EXPECT_GE(ink.ratio, row.minimumContrast)
            << row.what << ": text " << ink.text.name().toStdString() << " on "
            << ink.background.name().toStdString();
    }
}

// The roomy button, 200×60 pixels, sits in an empty stretch of the main window; its caption's
// drawn extent is the full size a caption should show.
TEST_P(SkinLook, ButtonCaptionsShowWholeWithRoomToSpare)
{
    // The same caption on a button with room to spare shows in full; a
    // caption wider or taller than a button's inside is cut there.
    QPushButton roomy(&mirror.window);
    roomy.setGeometry(350, 100, 200, 60);
    // It is created after the window was shown, so it must be shown itself.
    roomy.show();
    for (QPushButton* button : {mirror.skinButton, mirror.startButton, mirror.resetTableButton,
                                mirror.statisticsButton}) {
        const std::string caption = button->text().toStdString();
        roomy.setText(button->text());
        roomy.setFont(button->font());
        // The same enabled state, so the disabled caption is compared with a disabled one.
        roomy.setEnabled(button->isEnabled());
        const QSize full = inkOf(roomy).extent.size();
        const QSize shown = inkOf(*button).extent.size();
        // One pixel's difference is allowed for antialiasing at the edges.
        EXPECT_GE(shown.width(), full.width() - 1) << caption;
        EXPECT_GE(shown.height(), full.height() - 1) << caption;

        // And with a pixel to spare either side, for a desktop font a little
        // wider than this one.
        QStyleOptionButton option;
        // initFrom takes the button's state, palette and direction, and the text lets the style
        // size the contents rectangle for this caption.
        option.initFrom(button);
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // + 2 asks for one spare pixel on each side of the caption's advance.
        EXPECT_GE(inside.width(),
                  QFontMetrics(button->font()).horizontalAdvance(button->text()) + 2)
            << caption;
    }
}

TEST_P(SkinLook, ADisabledButtonLooksFainterThanAnEnabledOne)
{
    QPushButton& button = *mirror.statisticsButton;
    const QImage disabled = shownImage(button);
    const double disabledRatio = inkOf(button).ratio;
    button.setEnabled(true);
    const QImage enabled = shownImage(button);
    const double enabledRatio = inkOf(button).ratio;
    // Puts the button back the way the window set it.
    button.setEnabled(false);

    EXPECT_NE(disabled, enabled);
    EXPECT_LT(disabledRatio, enabledRatio);
}

TEST_P(SkinLook, PanelsKeepTheirOwnColour)
{
    for (QFrame* panel : {mirror.buttonBar, mirror.countPanel}) {
        // show() set the panels' colour after the skin came in, and the most common pixel must
        // still be that exact colour.
        const QColor shown = mostCommonColour(shownImage(*panel));
        EXPECT_EQ(shown, skintest::PanelColour)
            << panel->objectName().toStdString() << " shows " << shown.name().toStdString();
    }
}

TEST_P(SkinLook, TheWindowsWearTheSkin)
{
    // Window background with no control on it, in the main window and in
    // the Statistics window.
    QWidget& main = mirror.window;
    // Both rectangles hold no control, so only the window background is compared, with and without
    // the skin.
    const auto backgrounds = [&] {
        return std::array{main.grab(QRect(600, 100, 90, 300)).toImage(),
                          mirror.statisticsWindow->grab(QRect(220, 100, 90, 190)).toImage()};
    };
    const auto skinned = backgrounds();
    manager.setActive(false);
    const auto plain = backgrounds();
    // Switches the skin back on, leaving the manager as SetUp made it.
    manager.setActive(true);

    EXPECT_NE(skinned[0], plain[0]) << "main window";
    EXPECT_NE(skinned[1], plain[1]) << "Statistics window";
}

TEST_P(SkinLook, FontsStayAsTheWindowSetsThem)
{
    const std::vector<std::pair<QWidget*, int>> pixelSizes = {
        {mirror.skinButton, 11}, {mirror.questionLabel, 15}, {mirror.questionCountLabel, 16},
        {mirror.keyTitle, 32},   {mirror.tableBox, 11},
    };
    for (const auto& [control, pixels] : pixelSizes) {
        // Checks the font the control asked for and the size the font system resolved, so a sheet
        // changing either is caught.
        EXPECT_EQ(control->font().pixelSize(), pixels) << textOf(*control).toStdString();
        EXPECT_EQ(QFontInfo(control->font()).pixelSize(), pixels) << textOf(*control).toStdString();
    }
    EXPECT_TRUE(mirror.questionCountLabel->font().bold());
    EXPECT_TRUE(mirror.explanationLabel->font().italic());
}

// One instance per skin index from 0 to SkinCount - 1, each named by caseName.
INSTANTIATE_TEST_SUITE_P(BuiltIn, SkinLook, ::testing::Range(0, SkinCount),
                         [](const auto& row) { return caseName(row.param); });

// One window and manager, switching skins in place. The Change skin button must differ between
// every pair of skins, 66 pairs for twelve skins.
TEST(SkinLooks, NoTwoSkinsDrawAButtonAlike)
{
    skintest::MirrorWindow mirror;
    SkinManager manager(mirror.window);
    manager.setActive(true);
    ASSERT_TRUE(mirror.show());

    std::vector<QImage> buttons;
    for (int i = 0; i < SkinCount; ++i) {
        manager.setSkinName(builtInSkinName(i));
        buttons.push_back(shownImage(*mirror.skinButton));
    }
    for (int i = 0; i < SkinCount; ++i)
        for (int j = i + 1; j < SkinCount; ++j)
            EXPECT_NE(buttons[static_cast<std::size_t>(i)], buttons[static_cast<std::size_t>(j)])
                << builtInSkinName(i) << " and " << builtInSkinName(j);
}

} // namespace
} // namespace skin
