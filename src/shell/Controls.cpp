/*
 * Builds the program's controls in fixed pixel places, in fonts derived from the desktop's body
 * font. fitText is the core: FitLabel and FitButton call it through shown() at every paint and
 * tool-tip event. They draw the narrower font or the elided text it returns, and showsToolTip then
 * shows the whole text. bodyFont sets the minimum size and uiFont scales design sizes from it. The
 * make functions create widgets owned by their parent. makeButton can grow a button's height, and
 * widenToText can grow a text box's width.
 */
#include "shell/Controls.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

// Narrower than this a text gets hard to read; it is elided instead.
constexpr int MinimumStretch = 85;

// QFontInfo reports the size the font actually resolved to, so a font given in pixels still yields
// a point size.
double pointsOf(const QFont& font) { return QFontInfo(font).pointSizeF(); }

// Returns true only when it showed the whole text itself. When the text fits, or the widget has
// its own tool tip, it returns false and the base class's event handling runs.
bool showsToolTip(QWidget& widget, QEvent& event, const FittedText& shown, const QString& whole)
{
    if (event.type() != QEvent::ToolTip || shown.whole || !widget.toolTip().isEmpty())
        return false;
    QToolTip::showText(static_cast<QHelpEvent&>(event).globalPos(), whole, &widget);
    return true;
}

} // namespace

QFont bodyFont()
{
    QFont font = QApplication::font();
    // Said in points even when the desktop gives pixels, so that it scales
    // with the screen's resolution.
    font.setPointSizeF(std::max(pointsOf(font), MinimumPoints));
    return font;
}

QFont uiFont(double points, bool bold, bool italic)
{
    QFont font = bodyFont();
    // With a 12-point body font the scale is 12 / 9 = 1.33, so uiFont(15) asks for 20 points; with
    // a 9-point body font it stays at 15.
    const double scale = font.pointSizeF() / MinimumPoints;
    font.setPointSizeF(std::max(points * scale, MinimumPoints));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

FittedText fitText(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    if (advance <= width)
        return {text, font, true};
    // A stretch of 0 means the font's default, counted here as 100.
    const int normal = font.stretch() > 0 ? font.stretch() : 100;
    // The search starts at the stretch proportional to the overflow and steps down one by one,
    // re-measuring each time because width does not shrink exactly in proportion. Text 200 px wide
    // in 180 px starts at 90 and stops after 85. If the proportional start is already below 85,
    // the loop never runs. A negative width counts as 0.
    for (int stretch = normal * std::max(width, 0) / advance;
         stretch >= normal * MinimumStretch / 100; --stretch) {
        QFont narrow = font;
        narrow.setStretch(stretch);
        if (QFontMetrics(narrow).horizontalAdvance(text) <= width)
            return {text, narrow, true};
    }
    // Elision keeps the original font; whole is false, which is what makes the owner show a tool
    // tip.
    return {metrics.elidedText(text, Qt::ElideRight, std::max(width, 0)), font, false};
}

// --- FitLabel --------------------------------------------------------------------

bool FitLabel::fits() const
{
    // Only plain, unwrapped, single-line text is fitted. Rich text, auto-detected rich text,
    // wrapped text and multi-line text are reported whole in the label's own font.
    return !wordWrap() && textFormat() != Qt::RichText &&
           !(textFormat() == Qt::AutoText && Qt::mightBeRichText(text())) &&
           !text().contains(QLatin1Char('\n'));
}

FittedText FitLabel::shown() const
{
    if (!fits())
        return {text(), font(), true};
    const int m = margin();
    // The space for text is the contents width minus the margin on both sides and the indent; a
    // negative indent counts as none here.
    return fitText(text(), font(), contentsRect().width() - 2 * m - std::max(indent(), 0));
}

bool FitLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && showsToolTip(*this, *event, shown(), text()))
        return true;
    return QLabel::event(event);
}

void FitLabel::paintEvent(QPaintEvent* event)
{
    const FittedText line = shown();
    // Whole text in the unchanged font, including every unfitted label, is painted by QLabel
    // itself, so rich and wrapped text keep its rendering.
    if (line.whole && line.font == font()) {
        QLabel::paintEvent(event);
        return;
    }
    // Otherwise this repeats what QLabel paints for plain text: the frame, then the fitted line
    // inside the margins and indent, with the alignment mirrored for right-to-left layouts.
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(line.font);
    const int m = margin();
    QRect inside = contentsRect().adjusted(m, m, -m, -m);
    inside.setLeft(inside.left() + std::max(indent(), 0));
    style()->drawItemText(&painter, inside,
                          static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), line.text, foregroundRole());
}

// --- FitButton -------------------------------------------------------------------

FittedText FitButton::shown() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The caption's room is the style's contents rectangle for this button, so icons and padding
    // the style adds are left out.
    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pixel to spare either side: styles draw the caption that close.
    return fitText(text(), font(), inside.width() - 2);
}

bool FitButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && showsToolTip(*this, *event, shown(), text()))
        return true;
    return QPushButton::event(event);
}

void FitButton::paintEvent(QPaintEvent*)
{
    const FittedText caption = shown();
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = caption.text;
    // The option's font metrics are replaced as well; otherwise the style would lay out the
    // caption with the button's own font.
    option.fontMetrics = QFontMetrics(caption.font);
    painter.setFont(caption.font);
    painter.drawControl(QStyle::CE_PushButton, option);
}

// --- Making controls ----------------------------------------------------------------

QPushButton* makeButton(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height)
{
    // Said outright: under a skin a control made later does not inherit it.
    return makeButton(parent, caption, left, top, width, height, parent->font());
}

// The parent takes ownership of the button.
QPushButton* makeButton(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height, const QFont& font)
{
    auto* button = new FitButton(caption, parent);
    button->setFont(font);
    button->setGeometry(left, top, width, height);
    // Taller where a large desktop font needs it, so the caption is not cut
    // at the top and bottom.
    QStyleOptionButton option;
    option.initFrom(button);
    // With contents 20 px high and a 24 px line, the button is made 4 px taller; its width stays
    // as designed.
    const int inside =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).height();
    const int line = button->fontMetrics().height();
    if (inside < line)
        button->resize(width, height + line - inside);
    return button;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height,
                  const QFont& font)
{
    auto* label = new FitLabel(text, parent);
    label->setFont(font);
    // A height smaller than one line of the font is raised to that line.
    label->setGeometry(left, top, width, std::max(height, QFontMetrics(font).height()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QFrame* makePanel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromUtf8(name));
    panel->setGeometry(left, top, width, height);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    return panel;
}

QPlainTextEdit* makeTextBox(QWidget* parent, const char* name, int left, int top, int width,
                            int height, const QFont& font)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(left, top, width, height);
    box->setFont(font);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return box;
}

void widenToText(QPlainTextEdit& box, int minWidth, int maxWidth)
{
    // Each tab moves x to the next multiple of the tab distance: with tabs every 80 px, a part
    // ending at 95 px continues from 160. A tab distance of 0 makes tabs add nothing.
    const QFontMetricsF metrics(box.font());
    const qreal tab = box.tabStopDistance();
    qreal widest = 0;
    const QStringList lines = box.toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        qreal x = 0;
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            x += metrics.horizontalAdvance(parts[i]);
            if (i + 1 < parts.size() && tab > 0)
                x = (std::floor(x / tab) + 1) * tab;
        }
        widest = std::max(widest, x);
    }
    // The text's margins, the frame and, when the lines outnumber the
    // height, the vertical scroll bar beside them.
    const qreal margins = 2 * box.document()->documentMargin() + 2 * box.frameWidth() + 2;
    // The text is judged too tall for the box, and so needing a vertical scroll bar, when its
    // lines times the line spacing plus the margins exceed the box's height.
    const bool tall =
        static_cast<qreal>(lines.size()) * metrics.lineSpacing() + margins > box.height();
    const int scrollBar = tall ? box.verticalScrollBar()->sizeHint().width() : 0;
    const int needed = static_cast<int>(std::ceil(widest + margins)) + scrollBar;
    // The upper bound is raised to minWidth when maxWidth is smaller, because std::clamp requires
    // hi not below lo; only the width changes.
    box.resize(std::clamp(needed, minWidth, std::max(minWidth, maxWidth)), box.height());
}

void embedIn(QWidget& window, QWidget& main)
{
    window.setParent(&main);
    // Qt::Widget makes the window an ordinary child of `main` instead of a top-level window, and
    // the geometry is main's client rectangle at the time of the call.
    window.setWindowFlags(Qt::Widget);
    window.setGeometry(main.rect());
    window.setAttribute(Qt::WA_StyledBackground);
    window.setAutoFillBackground(true);
    window.setFont(bodyFont());
    window.hide();
}

} // namespace shell
