/*
 * Opens the main window at desktop body fonts of 6, 9 and 12 points. It checks the practice panel
 * for every exercise, and the Statistics and Info windows, as they are shown. Text must never drop
 * below MinimumPoints, and a single line must fit its room or be elided with the whole text
 * reachable as a tool tip. Headings must stay larger than body text. DesktopFont swaps the
 * application font before any window opens and restores it afterwards, and Fitting tests the
 * fitting label, the fitting button and widenToText on a bare holder widget.
 */
#include "MainWindowFixture.h"
#include "shell/Controls.h"
#include "shell/InfoWindow.h"
#include "shell/MidiPanel.h"
#include "shell/PracticePanel.h"
#include "shell/StatisticsWindow.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <optional>

namespace shell {
namespace {

using namespace shell::testing;

// QFontInfo reports the size of the font actually matched, not the size that was asked for.
double pointsOf(const QFont& font) { return QFontInfo(font).pointSizeF(); }
double pointsOf(const QWidget* widget) { return pointsOf(widget->font()); }

// Tries each kind of text control in turn and returns the first text found. A list reports only
// its first item, and any other widget gives an empty string, which textControls treats as showing
// no text.
QString textOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(widget))
        return box->toPlainText();
    if (const auto* list = qobject_cast<const QListWidget*>(widget))
        return list->count() > 0 ? list->item(0)->text() : QString();
    return {};
}

std::string nameOf(const QWidget* widget)
{
    // Failure messages name a control by its object name plus at most the first 40 characters of
    // its text.
    return widget->objectName().toStdString() + " \"" + textOf(widget).left(40).toStdString() +
           "\"";
}

// The controls of `root` that show the player text, as they stand now.
std::vector<QWidget*> textControls(QWidget& root)
{
    std::vector<QWidget*> found;
    // findChildren walks every descendant, so controls nested inside panels are included;
    // isVisibleTo drops those hidden relative to root even when root itself is not on screen.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || textOf(widget).isEmpty())
            continue;
        found.push_back(widget);
    }
    return found;
}

// One line of text as a label or button shows it, and the room it has.
struct Line {
    QString whole;
    FittedText shown;
    QRect room;
};

// Only labels without word wrap and push buttons count as one line. For the fitting subclasses the
// text and font come from shown(), while a plain control is taken to show its own text whole in
// its own font; anything else gives nullopt and is skipped by the line checks.
std::optional<Line> lineOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->wordWrap())
            return std::nullopt;
        const auto* fit = dynamic_cast<FitLabel*>(label);
        return Line{label->text(),
                    fit != nullptr ? fit->shown() : FittedText{label->text(), label->font(), true},
                    label->contentsRect()};
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The room of a button is its contents rectangle as the style computes it, inside the
        // bevel and padding, not the whole button geometry.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const auto* fit = dynamic_cast<FitButton*>(button);
        return Line{button->text(),
                    fit != nullptr ? fit->shown()
                                   : FittedText{button->text(), button->font(), true},
                    inside};
    }
    return std::nullopt;
}

// What a tool tip asked of `widget` now shows; empty when none shows.
QString toolTipShown(QWidget& widget)
{
    // Any tip still up from an earlier control is hidden first, so the isVisible check below
    // reflects only this request.
    QToolTip::hideText();
    const QPoint at = widget.rect().center();
    // A synthetic tool tip request at the widget's center, carrying the local and global positions
    // a real hover would give.
    QHelpEvent ask(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &ask);
    // A widget without a tip to show ignores the question.
    const QString shown = ask.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    // Hidden again so the next control starts with no tip showing.
    QToolTip::hideText();
    return shown;
}

// The main window opened on a desktop whose body font has the point size
// of the parameter, with the Statistics and Info windows looked at too.
class DesktopFont : public MainWindowTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The desktop font is saved before it is replaced, so TearDown can put it back and the
        // next parameter does not inherit this size.
        desktop_ = QApplication::font();
        QFont font = desktop_;
        font.setPointSizeF(GetParam());
        QApplication::setFont(font);

        // Scores to show: C major, treble, note naming, played.
        scores::ScoreTable table{};
        scores::ScoreRecord& r = table[1][0][1];
        r.rightTotal = 30;
        r.wrongTotal = 10;
        r.bestTime = 95;
        // All 12 note slots get the same counts, so every note row of the table has figures to
        // show.
        for (int p = 0; p < 12; ++p)
            r.noteStats.items[static_cast<std::size_t>(p)] = {7, 1, 8};
        // Written to the temp folder in SetUp, so the scores are on disk before any test opens the
        // window.
        writeBytes(folder / "keyscore.dat", scores::encodeScores(table));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        QApplication::setFont(desktop_);
    }

    // Every text control of the main window (panels included) and of the
    // Statistics and Info windows, each window shown in turn.
    template <typename Check> void forEachTextControl(shell::MainWindow& w, Check check)
    {
        // Controls inside the Statistics or Info window are skipped here; those windows are
        // checked below while they are shown.
        for (QWidget* control : textControls(w))
            if (!w.statisticsWindow()->isAncestorOf(control) &&
                !w.infoWindow()->isAncestorOf(control))
                check(control);
        // The practice panel shows other controls for other exercises.
        const app::PracticeChoice shown = w.controls().practicePanel->choice();
        for (const practice::ExerciseKind kind : app::AllExercises) {
            app::PracticeChoice choice = shown;
            choice.kind = kind;
            w.controls().practicePanel->setChoice(choice);
            for (QWidget* control : textControls(*w.controls().practicePanel))
                check(control);
        }
        w.controls().practicePanel->setChoice(shown);
        // Each window is opened by its button, checked while visible, and closed by its own close
        // button, so the next one opens from the same state.
        click(w.controls().statisticsButton);
        EXPECT_TRUE(w.statisticsWindow()->isVisible());
        for (QWidget* control : textControls(*w.statisticsWindow()))
            check(control);
        click(w.statisticsWindow()->closeButton());
        click(w.controls().infoButton);
        EXPECT_TRUE(w.infoWindow()->isVisible());
        for (QWidget* control : textControls(*w.infoWindow()))
            check(control);
        click(w.infoWindow()->closeButton());
    }

private:
    QFont desktop_;
};

TEST_P(DesktopFont, NoTextIsSmallerThanNinePoints)
{
    shell::MainWindow& w = open();
    int seen = 0;
    forEachTextControl(w, [&](QWidget* control) {
        ++seen;
        EXPECT_GE(pointsOf(control), MinimumPoints) << nameOf(control);
        // A fitting control may draw with a font other than its widget font, so the font it draws
        // with is checked too.
        if (const auto line = lineOf(control)) {
            EXPECT_GE(pointsOf(line->shown.font), MinimumPoints) << nameOf(control);
        }
    });
    EXPECT_GT(seen, 30); // the windows were looked at, not an empty list
}

TEST_P(DesktopFont, EveryLineFitsItsRoomOrIsElidedWithTheWholeTextAsToolTip)
{
    shell::MainWindow& w = open();
    forEachTextControl(w, [&](QWidget* control) {
        const auto line = lineOf(control);
        if (!line)
            return;
        SCOPED_TRACE(nameOf(control));
        // Width and height are measured in the font the text is actually drawn in, which may be
        // narrower than the widget's own font.
        const QFontMetrics shown(line->shown.font);
        EXPECT_LE(shown.horizontalAdvance(line->shown.text), line->room.width());
        EXPECT_LE(shown.height(), line->room.height()) << "a line high";
        // A label must also end inside its parent's contents rectangle, or the parent would cut
        // off its bottom.
        if (qobject_cast<QLabel*>(control) != nullptr) {
            EXPECT_LE(control->geometry().bottom(),
                      control->parentWidget()->contentsRect().bottom())
                << "cut off by what holds it";
        }
        // At parameters up to MinimumPoints the body is held at MinimumPoints, so everything must
        // show whole; only the larger desktop font may force elision.
        if (GetParam() <= MinimumPoints) {
            // The design's texts all show whole on a usual desktop.
            EXPECT_TRUE(line->shown.whole) << line->shown.text.toStdString();
        } else if (!line->shown.whole) {
            EXPECT_TRUE(line->shown.text.endsWith(QChar(0x2026)));
            // A control with a tip of its own must mention the whole text somewhere in it; one
            // without must raise a tip equal to the whole text.
            if (control->toolTip().isEmpty())
                EXPECT_EQ(toolTipShown(*control), line->whole);
            else
                EXPECT_TRUE(control->toolTip().contains(line->whole));
        }
    });
}

TEST_P(DesktopFont, HeadingsStayLargerThanTheBodyText)
{
    shell::MainWindow& w = open();
    const double body = pointsOf(w.controls().tipLabel);
    // The body size is clamped from below: a desktop size under MinimumPoints is raised to it, and
    // a larger one is kept as is.
    EXPECT_DOUBLE_EQ(body, std::max(GetParam(), MinimumPoints));
    for (QLabel* big :
         {w.controls().scoreLabel, w.controls().timeLabel, w.controls().questionCountLabel,
          w.controls().questionLabel, w.statisticsWindow()->controls().keyTitle})
        EXPECT_GT(pointsOf(big), body) << nameOf(big);
    // The key title of the Statistics window must outrank even the score label.
    EXPECT_GT(pointsOf(w.statisticsWindow()->controls().keyTitle),
              pointsOf(w.controls().scoreLabel));
}

// Statistics and Info speak in the desktop's body font, in full: what does
// not fit a box is scrolled to.
TEST_P(DesktopFont, StatisticsAndInfoTextIsTheBodyFontAndReachable)
{
    shell::MainWindow& w = open();
    // Each window is opened and closed once so its boxes hold their text before they are read.
    click(w.controls().statisticsButton);
    click(w.statisticsWindow()->closeButton());
    click(w.controls().infoButton);
    click(w.infoWindow()->closeButton());
    for (QPlainTextEdit* box :
         {w.statisticsWindow()->controls().timeScoreBox, w.statisticsWindow()->controls().tableBox,
          w.infoWindow()->usageBox(), w.infoWindow()->aboutBox(), w.infoWindow()->namesBox()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->toPlainText().isEmpty());
        // Families are compared through QFontInfo, so the resolved family counts, not just the
        // requested name.
        EXPECT_EQ(QFontInfo(box->font()).family(), QFontInfo(QApplication::font()).family());
        EXPECT_FALSE(box->font().bold());
        EXPECT_DOUBLE_EQ(pointsOf(box), std::max(GetParam(), MinimumPoints));
        // Scroll bars may appear when needed, so text that overflows a box stays reachable.
        EXPECT_NE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_NE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    for (QWidget* shown :
         {static_cast<QWidget*>(w.statisticsWindow()), static_cast<QWidget*>(w.infoWindow())})
        EXPECT_EQ(QFontInfo(shown->font()).family(), QFontInfo(QApplication::font()).family());
}

// Names the instances At6pt, At9pt and At12pt by truncating each point size to an integer.
INSTANTIATE_TEST_SUITE_P(Points, DesktopFont, ::testing::Values(6.0, 9.0, 12.0),
                         [](const auto& row) {
                             return "At" + std::to_string(static_cast<int>(row.param)) + "pt";
                         });

// On a usual desktop the Info texts and the time-and-score lines show whole
// without scrolling.
TEST_F(MainWindowTest, InfoAndTimeScoreShowWholeWithoutScrolling)
{
    shell::MainWindow& w = open();
    const auto expectWhole = [](QPlainTextEdit* box) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_TRUE(box->isVisible());
        // A maximum of 0 on both bars means there is nothing to scroll.
        QApplication::processEvents(); // the scroll bars as the player sees them
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
    };
    click(w.controls().infoButton);
    expectWhole(w.infoWindow()->usageBox());
    expectWhole(w.infoWindow()->aboutBox());
    expectWhole(w.infoWindow()->namesBox());
    click(w.infoWindow()->closeButton());
    click(w.controls().statisticsButton);
    expectWhole(w.statisticsWindow()->controls().timeScoreBox);
}

// The longest texts the program puts in later show whole on a usual desktop.
TEST_F(MainWindowTest, TextsPutInLaterShowWhole)
{
    shell::MainWindow& w = open();
    // Each pair sets a label to the longest text the test expects it to receive; the MIDI status
    // label is tried with two texts.
    const std::vector<std::pair<QLabel*, QString>> texts = {
        {w.controls().waitLabel, QStringLiteral("100%")},
        {w.controls().questionCountLabel, QStringLiteral("100 / 100")},
        {w.controls().timeLabel, QStringLiteral("999 sec.")},
        {w.controls().midiPanel->status, QStringLiteral("Disconnected: waiting for it")},
        {w.controls().midiPanel->status, QStringLiteral("Not listening to a keyboard")},
    };
    for (const auto& [label, text] : texts) {
        SCOPED_TRACE(text.toStdString());
        label->setText(text);
        const auto* fit = dynamic_cast<FitLabel*>(label);
        ASSERT_NE(fit, nullptr);
        EXPECT_TRUE(fit->shown().whole);
        EXPECT_LE(QFontMetrics(fit->shown().font).horizontalAdvance(text),
                  label->contentsRect().width());
    }
}

// --- The fitting label and button ------------------------------------------------

class Fitting : public ::testing::Test {
protected:
    // Members initialise in declaration order, so holder exists before the label is made; as its
    // parent, holder also deletes it.
    QWidget holder;
    FitLabel* label = new FitLabel(&holder);
    void SetUp() override
    {
        holder.resize(400, 100);
        label->setFont(uiFont(9));
        // A fixed 120 by 20 pixel box that the tests below shrink or widen as needed.
        label->setGeometry(0, 0, 120, 20);
        holder.show();
    }
    int advance(const FittedText& line) const
    {
        return QFontMetrics(line.font).horizontalAdvance(line.text);
    }
};

// The score table with interval names, as the Statistics window fills it:
// the box grows to its widest line instead of scrolling sideways, and only
// as far as it may.
TEST_F(Fitting, ATextBoxGrowsToItsWidestTabbedLine)
{
    // The box is designed 159 pixels wide at x 10. The holder is widened to 600 so that a
    // 580-pixel box at x 10 still fits inside it.
    QPlainTextEdit* box = makeTextBox(&holder, "box", 10, 0, 159, 90, bodyFont());
    holder.resize(600, 100);
    box->show();
    const auto sideways = [&] {
        QApplication::processEvents();
        return box->horizontalScrollBar()->maximum();
    };
    // Short tabbed lines already fit, so widening leaves the designed 159 pixels untouched.
    box->setPlainText(QStringLiteral("NOTES\n\nC\t: 33.33%\nD\t: 0.00%"));
    widenToText(*box, 159, 580);
    EXPECT_EQ(box->width(), 159) << "short lines keep the designed width";
    EXPECT_EQ(sideways(), 0);

    const QString intervals = QStringLiteral(
        "INTERVALS\n\nMinor Second\t: 50.00%\nAugmented Fourth\t: 100.00%\nDiminished "
        "Fifth\t: 12.50%\nMajor Seventh\t: 0.00%\nPerfect Octave\t: 87.50%\nMinor Sixth\t: "
        "25.00%\nMajor Sixth\t: 75.00%");
    box->setPlainText(intervals);
    // Precondition: without this, the widening below would have nothing to prove.
    ASSERT_GT(sideways(), 0) << "the designed box is too narrow for these names";
    widenToText(*box, 159, 580);
    EXPECT_GT(box->width(), 159);
    EXPECT_EQ(sideways(), 0) << "widened to " << box->width();

    // With a ceiling of 170 the box stops there, even though the interval names need more room.
    widenToText(*box, 159, 170);
    EXPECT_EQ(box->width(), 170) << "never past the room it has";
}

TEST_F(Fitting, ALongTextIsElidedWithTheWholeTextAsToolTip)
{
    const QString whole = QStringLiteral("A translation much longer than the label it goes in");
    label->setText(whole);
    const FittedText shown = label->shown();
    EXPECT_FALSE(shown.whole);
    EXPECT_TRUE(shown.text.endsWith(QChar(0x2026))) << shown.text.toStdString();
    // With the ellipsis dropped, what remains is a prefix of the whole text.
    EXPECT_TRUE(whole.startsWith(shown.text.chopped(1)));
    EXPECT_LE(advance(shown), label->width());
    EXPECT_GE(pointsOf(shown.font), MinimumPoints);
    EXPECT_EQ(label->text(), whole); // what the program put in stays
    EXPECT_EQ(toolTipShown(*label), whole);

    // A tool tip of its own wins.
    label->setToolTip(QStringLiteral("Own tip"));
    EXPECT_EQ(toolTipShown(*label), QStringLiteral("Own tip"));
    label->setToolTip(QString());

    // Given room, the same text shows whole and needs no tool tip.
    label->resize(QFontMetrics(label->font()).horizontalAdvance(whole) + 2, 20);
    EXPECT_TRUE(label->shown().whole);
    EXPECT_EQ(label->shown().text, whole);
    EXPECT_EQ(toolTipShown(*label), QString());
}

TEST_F(Fitting, ATextALittleTooWideIsNarrowedNotCut)
{
    const QString text = QStringLiteral("Change skin");
    const int full = QFontMetrics(label->font()).horizontalAdvance(text);
    label->setText(text);
    // Three pixels short of the full width: the label shows the text whole in a narrower font
    // rather than eliding it.
    label->resize(full - 3, 20);
    const FittedText shown = label->shown();
    EXPECT_TRUE(shown.whole);
    EXPECT_EQ(shown.text, text);
    EXPECT_LE(advance(shown), label->width());
    EXPECT_DOUBLE_EQ(pointsOf(shown.font), pointsOf(label->font())); // narrower, not smaller
}

// The label draws what shown() says: the same pixels as a plain label given
// the elided text.
TEST_F(Fitting, TheLabelDrawsTheFittedText)
{
    label->setText(QStringLiteral("A translation much longer than the label it goes in"));
    // A plain QLabel with the same font, alignment and size shows the elided text; grabbing both
    // labels must give identical images.
    QLabel plain(label->shown().text, &holder);
    plain.setFont(label->font());
    plain.setAlignment(label->alignment());
    plain.setGeometry(0, 40, label->width(), label->height());
    plain.show();
    EXPECT_EQ(label->grab().toImage(), plain.grab().toImage());
}

TEST_F(Fitting, AButtonCaptionTooWideForItsInsideShowsWholeInTheToolTip)
{
    FitButton button(QStringLiteral("A caption far too long for it"), &holder);
    button.setFont(uiFont(9));
    // At 75 by 25 pixels, the room inside the bevel is too small for the caption, so it is elided.
    button.setGeometry(0, 40, 75, 25);
    button.show();
    const FittedText shown = button.shown();
    EXPECT_FALSE(shown.whole);
    EXPECT_LE(advance(shown), 75);
    EXPECT_EQ(toolTipShown(button), button.text());
}

} // namespace
} // namespace shell
