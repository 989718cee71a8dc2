/*
 * Shows a player's progress in one scope (exercise, key, staff and pace). It draws charts per day
 * of accuracy, median response time, questions and eye–hand span, plus a heat map of the pitches
 * asked on a grand staff and keyboard, and a table of interval and chord kinds. showScope sets the
 * scope. refresh then asks history::progressOf for that scope over the range and pace in the
 * boxes, and hands the figures to the charts, the heat map and the table. The heat map and the
 * table share heatColour: hue for accuracy and paleness for median speed. Export writes the
 * scope's answers, or the whole history, as CSV through a temporary file.
 */
#include "shell/ProgressWindow.h"

#include "shell/NoteNameTexts.h"
#include "shell/PracticeTexts.h"

#include "app/PracticeChoice.h"
#include "music/Pitch.h"
#include "notation/ChordItem.h"
#include "notation/IntervalItem.h"
#include "notation/Staff.h"

#include <QAction>
#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <system_error>

namespace shell {

namespace {

using history::Figures;

// Medians at or under FastMs keep the full colour; at SlowMs and beyond
// they are as pale as MostPale.
constexpr double FastMs = 1000;
// Medians between FastMs and SlowMs pale in proportion; palenessOf clamps outside them.
constexpr double SlowMs = 5000;
constexpr double MostPale = 0.7;

// Moves each channel the fraction `paleness` of the way to 255. At 0.7, a channel of 100 becomes
// 100 + 155 × 0.7 = 208.5, which rounds to 209.
QColor paled(const QColor& c, double paleness)
{
    const auto towardWhite = [paleness](int v) {
        return static_cast<int>(std::lround(v + (255 - v) * paleness));
    };
    return QColor(towardWhite(c.red()), towardWhite(c.green()), towardWhite(c.blue()));
}

// The hue runs from 0 (red) at accuracy 0 to one third (green) at accuracy 1. The clamp keeps any
// accuracy outside 0..1 on those ends.
QColor accuracyColour(double accuracy)
{
    return QColor::fromHsvF(static_cast<float>(std::clamp(accuracy, 0.0, 1.0) / 3.0), 0.85f, 0.92f);
}

// Figures without a median get the palest shade. Otherwise paleness is linear: a 3000 ms median
// gives (3000 − 1000) / 4000 = 0.5, times MostPale, which is 0.35.
double palenessOf(const Figures& f)
{
    if (!f.hasMedian())
        return MostPale;
    return std::clamp((f.medianMs - FastMs) / (SlowMs - FastMs), 0.0, 1.0) * MostPale;
}

// One decimal, so 2345 ms shows as "2.3 s".
QString secondsText(double ms)
{
    return QCoreApplication::translate("shell::ProgressWindow", "%1 s")
        .arg(QString::number(ms / 1000.0, 'f', 1));
}

// Accuracy rounded to a whole percent, so 7 of 9 right shows as "78 %".
QString percentText(const Figures& f)
{
    return QCoreApplication::translate("shell::ProgressWindow", "%1 %")
        .arg(QString::number(std::lround(f.accuracy() * 100)));
}

// The x of a day on the charts: its number.
double chartX(std::int64_t day) { return static_cast<double>(day); }

// Day numbers count days from the Unix epoch, which is day 0.
QDate dateOf(std::int64_t day) { return QDate(1970, 1, 1).addDays(day); }

// --- The heat map's geometry ------------------------------------------------
// 5 px a diatonic step; the treble staff's lines are E4..F5, the bass
// staff's G2..A3. Pitches from middle C up go on the treble staff.
constexpr int StepPx = 5;
// The x where the first note column begins; the clefs fill the room from SystemLeft up to it.
constexpr int Left = 88;
constexpr int SystemLeft = Left - 46; // the staves' first column; the clefs lie after it
constexpr int ClefAbove = 18;         // rows of a clef above its staff's top line
// One column for each shown pitch, in ascending order.
constexpr int ColumnWidth = 22;
constexpr int TrebleTopLineY = 48;   // F5
constexpr int BassTopLineY = 128;    // A3
// Steps are numbered as spellPitch numbers them, 7 × octave + letter − 1 with C as letter 1. F5 is
// 7 × 5 + 4 − 1 = 38 and E4 is 28 + 3 − 1 = 30, eight steps or four line gaps apart.
constexpr int TrebleTopStep = 38;    // F5
constexpr int TrebleBottomStep = 30; // E4
constexpr int BassTopStep = 26;      // A3
constexpr int BassBottomStep = 18;   // G2
// The keyboard's top below the staves; lower when notes below C2 are shown.
constexpr int LowestKeyboardTop = 214;
constexpr int WhiteWidth = 14;
constexpr int WhiteHeight = 64;
constexpr int BlackWidth = 9;
constexpr int BlackHeight = 40;
// The legend's top lies the height of the white keys plus 14 px below the keyboard's top.
constexpr int LegendBelowKeyboard = WhiteHeight + 14;
constexpr int LegendHeight = 44;
constexpr int LowestShown = notation::BassTableLow;     // C2
constexpr int HighestShown = notation::TrebleTableHigh; // E6: the session's treble staff reaches it
// Notes asked beyond those, shown when they were asked: four ledger lines
// above the treble staff and the space beyond (A♯6), the bass clef 8vb's
// lowest (A0).
constexpr int FarthestLow = music::LowestPianoKey;
constexpr int FarthestHigh = 94;

bool onTreble(int pitch) { return pitch >= 60; }

// A pitch is black when its pitch class is marked 1 in notation::BlackKeys.
bool isBlack(int pitch)
{
    return notation::BlackKeys[static_cast<std::size_t>(notation::pitchClassOf(pitch))] == 1;
}

} // namespace

// Figures never asked get their own colour. Otherwise the hue tells accuracy and the paleness
// speed, so a slow perfect pitch and a fast one differ only in paleness.
QColor heatColour(const Figures& f)
{
    if (f.asked == 0)
        return NeverAskedColour;
    return paled(accuracyColour(f.accuracy()), palenessOf(f));
}

// For 7 of 10 right with a 2345 ms median this gives "name: 7 of 10 right (70 %), median 2.3 s".
// Figures that were asked but have no median end in ", never answered" instead.
QString figuresText(const QString& name, const Figures& f)
{
    if (f.asked == 0)
        return QCoreApplication::translate("shell::ProgressWindow", "%1: never asked").arg(name);
    const QString text =
        QCoreApplication::translate("shell::ProgressWindow", "%1: %2 of %3 right (%4)")
            .arg(name, QString::number(f.right), QString::number(f.asked), percentText(f));
    return text + (f.hasMedian()
                       ? QCoreApplication::translate("shell::ProgressWindow", ", median %1")
                             .arg(secondsText(f.medianMs))
                       : QCoreApplication::translate("shell::ProgressWindow", ", never answered"));
}

// Singular for exactly one probe. The median questions ahead show one decimal, and the tempo a
// whole number per minute.
QString spanText(const history::SpanDay& day)
{
    const QString probes =
        day.probes == 1
            ? QCoreApplication::translate("shell::ProgressWindow", "1 probe")
            : QCoreApplication::translate("shell::ProgressWindow", "%1 probes").arg(day.probes);
    return QCoreApplication::translate("shell::ProgressWindow", "%1 questions · %2 at %3/min (%4)")
        .arg(QString::number(day.medianQuestions, 'f', 1), secondsText(day.medianMs),
             QString::number(std::lround(day.medianTempo)), probes);
}

// Places a pitch on the heat map's staff as key s spells it. step is the diatonic position the
// geometry above uses. sign is the accidental drawn before the head: 0 none, 1 sharp, −1 flat, 2
// natural. written and name come from the music library's spelling. The key is clamped into the
// signature table, so any index can be used.
SpelledPitch spellPitch(std::int32_t key, int pitch)
{
    using namespace notation;
    const auto s = static_cast<std::size_t>(std::clamp(key, 0, SignatureCount - 1));
    const int pc = pitchClassOf(pitch);
    // Sharp keys spell through SharpLetters and the rest through FlatLetters; both give a letter
    // number for a pitch class, with C as 1.
    const bool sharps = SharpKeys[s] == 1;
    int letter = sharps ? SharpLetters[static_cast<std::size_t>(pc)]
                        : FlatLetters[static_cast<std::size_t>(pc)];
    int octave = octaveOf(pitch);
    // G flat major writes B as C flat, on the C above.
    if (s == GFlatMajor && pc == 11) {
        // Pitch class 11, written as C flat, takes C's letter but the octave of the next pitch up.
        // B3 becomes step 7 × 4 + 1 − 1 = 28, one step above the 27 a written B3 would have.
        letter = 1;
        octave = octaveOf(pitch + 1);
    }
    SpelledPitch spelled;
    // Seven steps an octave, so middle C in octave 4 is step 28.
    spelled.step = 7 * octave + letter - 1;
    // As a note of the exercises: none in the scale; a flat key writes a
    // foreign pitch as a flat, a sharp key as a sharp, or a natural where
    // the signature alters the letter.
    if ((ScaleMasks[s] >> pc & 1u) == 0) {
        // Looks at the pitch class one above in a sharp key and one below in a flat key. When the
        // signature alters that neighbour, the foreign pitch is the plain letter the signature
        // alters, so it takes a natural. In a key whose signature sharps F, pitch class 5 looks at
        // 6, finds it altered and gets sign 2.
        const int neighbour = pitchClassOf(sharps ? pc + 1 : pc - 1);
        spelled.sign = KeyTable[s].altered[static_cast<std::size_t>(neighbour)] == 1 ? 2
                       : sharps                                                      ? 1
                                                                                     : -1;
    }
    // Only step and sign are worked out here; the written spelling and its name come from the
    // music library.
    spelled.written = music::spellInKey(static_cast<int>(s), pitch);
    spelled.name = QString::fromStdString(music::spelledName(spelled.written));
    return spelled;
}

// --- NoteHeatMap --------------------------------------------------------------

NoteHeatMap::NoteHeatMap(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heatMap"));
    setMouseTracking(true);
    // The minimum follows sizeHint, which grows with the number of shown pitches.
    setMinimumSize(sizeHint());
}

// Picks the pitches that get a column: every scale pitch within the staff's range, plus any pitch
// from FarthestLow to FarthestHigh that was asked at least once. The range runs from
// TrebleTableLow for "treble" and up to BassTableHigh for "bass", and otherwise from LowestShown
// to HighestShown. pitches_ is filled in ascending order, and headRect, keyboardLeftPitch and the
// keyboard loops rely on that order.
void NoteHeatMap::setFigures(std::int32_t key, const std::string& staff,
                             const std::map<int, Figures>& pitches)
{
    key_ = key;
    figures_ = pitches;
    const int low = staff == "treble" ? notation::TrebleTableLow : LowestShown;
    const int high = staff == "bass" ? notation::BassTableHigh : HighestShown;
    // A key outside the signature table is clamped into it, as spellPitch does.
    const auto mask = notation::ScaleMasks[static_cast<std::size_t>(
        std::clamp(key, 0, notation::SignatureCount - 1))];
    pitches_.clear();
    for (int p = FarthestLow; p <= FarthestHigh; ++p) {
        const bool inScale = (mask >> notation::pitchClassOf(p) & 1u) != 0;
        const auto asked = pitches.find(p);
        if ((inScale && p >= low && p <= high) ||
            (asked != pitches.end() && asked->second.asked > 0))
            pitches_.push_back(p);
    }
    // The size changes with the columns, so the minimum, the layout and the painting are all
    // renewed.
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

QSize NoteHeatMap::sizeHint() const
{
    // There are at least 31 columns and room for 32 white keys, and the width is never under 420
    // px, so a short range still fills the space.
    const int columns = std::max<int>(static_cast<int>(pitches_.size()), 31);
    const int staffWidth = Left + columns * ColumnWidth + 8;
    // The highest pitch's white index plus 2 covers that key and the extra white key the painting
    // adds after it.
    const int whites = pitches_.empty() ? 0 : whiteKeyIndex(pitches_.back()) + 2;
    const int keyboardWidth = Left + std::max(whites, 32) * WhiteWidth + 8;
    return {std::max({staffWidth, keyboardWidth, 420}),
            keyboardTop() + LegendBelowKeyboard + LegendHeight};
}

// A pitch never asked gets a default-built Figures.
history::Figures NoteHeatMap::figuresOf(int pitch) const
{
    const auto found = figures_.find(pitch);
    return found != figures_.end() ? found->second : Figures{};
}

// Each diatonic step is StepPx lower. On the treble staff F5 (38) sits on the top line at 48, and
// E4 (30) at 48 + 8 × 5 = 88, the bottom line.
int NoteHeatMap::headCentreY(int pitch) const
{
    const int step = spellPitch(key_, pitch).step;
    if (onTreble(pitch))
        return TrebleTopLineY + (TrebleTopStep - step) * StepPx;
    return BassTopLineY + (BassTopStep - step) * StepPx;
}

// A pitch without a column gets an empty rect. The 13 × 10 head sits in its column, 3 px right of
// the middle.
QRect NoteHeatMap::headRect(int pitch) const
{
    const auto at = std::find(pitches_.begin(), pitches_.end(), pitch);
    if (at == pitches_.end())
        return {};
    const int centreX =
        Left + static_cast<int>(at - pitches_.begin()) * ColumnWidth + ColumnWidth / 2 + 3;
    return {centreX - 6, headCentreY(pitch) - 5, 13, 10};
}

int NoteHeatMap::keyboardTop() const
{
    // Below the lowest head and its ledger line.
    if (pitches_.empty())
        return LowestKeyboardTop;
    return std::max(LowestKeyboardTop, headCentreY(pitches_.front()) + 16);
}

// The keyboard starts on a white key, so this steps down from the lowest shown pitch past any
// black keys. With no pitches it starts at middle C.
int NoteHeatMap::keyboardLeftPitch() const
{
    int low = pitches_.empty() ? 60 : pitches_.front();
    while (isBlack(low))
        --low;
    return low;
}

// Counts the white keys from the keyboard's first up to, but not including, `pitch`. For a black
// key that is the index of the white key after it, so its x is the line between its two
// neighbours, which the black key straddles.
int NoteHeatMap::whiteKeyIndex(int pitch) const
{
    int index = 0;
    for (int p = keyboardLeftPitch(); p < pitch; ++p)
        index += isBlack(p) ? 0 : 1;
    return index;
}

// A rect is given for each shown pitch, and for any other key from the first one up to one past
// the highest pitch; all others get an empty rect. A black key is centred on its boundary x. A
// white key's rect is only its part below the black keys.
QRect NoteHeatMap::keyRect(int pitch) const
{
    if (std::find(pitches_.begin(), pitches_.end(), pitch) == pitches_.end() &&
        (pitches_.empty() || pitch < keyboardLeftPitch() || pitch > pitches_.back() + 1))
        return {};
    const int x = Left + whiteKeyIndex(pitch) * WhiteWidth;
    if (isBlack(pitch))
        return {x - BlackWidth / 2, keyboardTop(), BlackWidth, BlackHeight};
    // Below the black keys a white key is its own.
    return {x, keyboardTop() + BlackHeight, WhiteWidth, WhiteHeight - BlackHeight};
}

// Heads are tried first, each with 3 px of slack around it. Then, within the keyboard's rows,
// black keys are tried before white ones because they are drawn over them. A white key is hit
// anywhere across its width and height wherever no black key covers it.
std::optional<int> NoteHeatMap::pitchAt(QPoint at) const
{
    for (const int p : pitches_)
        if (headRect(p).adjusted(-3, -3, 3, 3).contains(at))
            return p;
    if (pitches_.empty() || at.y() < keyboardTop() || at.y() >= keyboardTop() + WhiteHeight)
        return std::nullopt;
    const int low = keyboardLeftPitch();
    const int high = pitches_.back();
    // Black keys lie over the white ones.
    for (int p = low; p <= high; ++p)
        if (isBlack(p) && keyRect(p).contains(at))
            return p;
    for (int p = low; p <= high; ++p) {
        if (isBlack(p))
            continue;
        const int x = Left + whiteKeyIndex(p) * WhiteWidth;
        if (at.x() >= x && at.x() < x + WhiteWidth)
            return p;
    }
    return std::nullopt;
}

// The tool tip for the pitch under the point, named in the current note naming; it is empty where
// there is no pitch.
QString NoteHeatMap::toolTipAt(QPoint at) const
{
    const std::optional<int> pitch = pitchAt(at);
    if (!pitch)
        return {};
    return figuresText(noteNameText(spellPitch(key_, *pitch).written, naming_), figuresOf(*pitch));
}

// Tool tip text is worked out from the point each time one is asked for. An empty text hides any
// shown tip, and the event counts as handled either way.
bool NoteHeatMap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void NoteHeatMap::setClefs(const QImage& staffPicture)
{
    // The trainer's own staff picture: its treble staff's top line is row
    // 80, its bass staff's row 180, and the clefs lie between its brace and
    // column 46.
    constexpr int PictureTreble = 80;
    constexpr int PictureBass = 180;
    constexpr int ClefLeft = 11;
    constexpr int ClefWidth = 34;
    constexpr int ClefBelow =
        30; // rows below the top line the bass clef, or the treble's tail, reach
    // A denser picture (device pixel ratio 2 or 3) is cut at its own pixels.
    const int k = std::max(1, static_cast<int>(std::lround(staffPicture.devicePixelRatio())));
    // The picture is cut at k times these coordinates; at k = 2 the treble clef starts at column
    // 22, row 2 × (80 − 18) = 124. A picture too small for both cuts leaves both clefs null, and
    // paintEvent then writes "Treble" and "Bass" instead.
    if (staffPicture.width() < k * (ClefLeft + ClefWidth) ||
        staffPicture.height() < k * (PictureBass + 8 * StepPx + ClefBelow)) {
        trebleClef_ = bassClef_ = QImage();
    } else {
        // Each cut starts ClefAbove rows above its staff's top line and spans the staff's 8 steps.
        // The treble cut reaches ClefBelow rows further for the clef's tail; the bass cut reaches
        // only 4.
        trebleClef_ = staffPicture.copy(k * ClefLeft, k * (PictureTreble - ClefAbove),
                                        k * ClefWidth, k * (ClefAbove + 8 * StepPx + ClefBelow));
        bassClef_ = staffPicture.copy(k * ClefLeft, k * (PictureBass - ClefAbove), k * ClefWidth,
                                      k * (ClefAbove + 8 * StepPx + 4));
        // Marked with the picture's density, so they paint at their logical size.
        trebleClef_.setDevicePixelRatio(k);
        bassClef_.setDevicePixelRatio(k);
    }
    update();
}

// Paints in layers: a white ground, the two staves with their clefs or names, each column's head
// with its ledger lines and accidental, then the keyboard and the legend.
void NoteHeatMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // The staff lines end after the last column, and are one column long when no pitch is shown.
    const int right = Left + std::max<int>(static_cast<int>(pitches_.size()), 1) * ColumnWidth;
    const QColor ink(40, 40, 40);

    // The staves.
    // Lines one pixel high on the pixel rows of the staff's lines, as the
    // trainer's staff has them.
    painter.setPen(QPen(ink, 1));
    // Half a pixel down puts a 1 px line on exactly one pixel row instead of across two.
    const auto row = [](int y) { return y + 0.5; };
    // The lines lie two steps, 10 px, apart: treble at 48..88, bass at 128..168.
    for (int line = 0; line < 5; ++line) {
        for (const int top : {TrebleTopLineY, BassTopLineY})
            painter.drawLine(QLineF(SystemLeft, row(top + line * 2 * StepPx), right,
                                    row(top + line * 2 * StepPx)));
    }
    // The left bar joins the treble's top line to the bass's bottom line at 128 + 40, one row more
    // to meet it.
    painter.drawLine(
        QLineF(SystemLeft + 0.5, TrebleTopLineY, SystemLeft + 0.5, BassTopLineY + 8 * StepPx + 1));
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    if (!trebleClef_.isNull() && !bassClef_.isNull()) {
        painter.drawImage(QPoint(SystemLeft + 4, TrebleTopLineY - ClefAbove), trebleClef_);
        painter.drawImage(QPoint(SystemLeft + 4, BassTopLineY - ClefAbove), bassClef_);
    } else {
        painter.drawText(QRect(SystemLeft + 2, TrebleTopLineY, Left - SystemLeft - 6, 8 * StepPx),
                         Qt::AlignCenter,
                         QCoreApplication::translate("shell::ProgressWindow", "Treble"));
        painter.drawText(QRect(SystemLeft + 2, BassTopLineY, Left - SystemLeft - 6, 8 * StepPx),
                         Qt::AlignCenter,
                         QCoreApplication::translate("shell::ProgressWindow", "Bass"));
    }

    QFont signs = font();
    signs.setPixelSize(14);
    for (const int p : pitches_) {
        const QRect head = headRect(p);
        const SpelledPitch spelled = spellPitch(key_, p);
        // Ledger lines from the staff out to the note.
        const int top = onTreble(p) ? TrebleTopStep : BassTopStep;
        // Above the top line, ledger lines fall on every second step up to the note's step. G5
        // (39) gets none; A5 (40) gets one at 48 − 2 × 5 = 38.
        const int bottom = onTreble(p) ? TrebleBottomStep : BassBottomStep;
        const int lineTop = onTreble(p) ? TrebleTopLineY : BassTopLineY;
        painter.setPen(QPen(ink, 1));
        for (int step = top + 2; step <= spelled.step; step += 2) {
            const double y = row(lineTop - (step - top) * StepPx);
            painter.drawLine(QLineF(head.left() - 4, y, head.right() + 4, y));
        }
        // Below the bottom line the same way, with y counted from the top line. C4 (28) on the
        // treble gets one line at 48 + (38 − 28) × 5 = 98.
        for (int step = bottom - 2; step >= spelled.step; step -= 2) {
            const double y = row(lineTop + (top - step) * StepPx);
            painter.drawLine(QLineF(head.left() - 4, y, head.right() + 4, y));
        }
        painter.setBrush(heatColour(figuresOf(p)));
        painter.drawEllipse(head);
        // Sign 1 draws a sharp, −1 a flat and any other nonzero value a natural, just left of the
        // head.
        if (spelled.sign != 0) {
            painter.setFont(signs);
            const QString sign = spelled.sign == 1    ? QStringLiteral("\u266F")
                                 : spelled.sign == -1 ? QStringLiteral("\u266D")
                                                      : QStringLiteral("\u266E");
            painter.drawText(QRect(head.left() - 11, head.top() - 6, 10, 20), Qt::AlignCenter,
                             sign);
        }
    }

    // The keyboard: white keys, then the black ones over them.
    if (!pitches_.empty()) {
        const int low = keyboardLeftPitch();
        const int high = pitches_.back();
        painter.setPen(QPen(ink, 1));
        for (int p = low; p <= high + 1; ++p) {
            if (isBlack(p))
                continue;
            const Figures f = figuresOf(p);
            painter.setBrush(f.asked > 0 ? heatColour(f) : QColor(Qt::white));
            painter.drawRect(Left + whiteKeyIndex(p) * WhiteWidth, keyboardTop(), WhiteWidth,
                             WhiteHeight);
        }
        for (int p = low; p <= high; ++p) {
            if (!isBlack(p))
                continue;
            const Figures f = figuresOf(p);
            painter.setBrush(f.asked > 0 ? heatColour(f) : QColor(50, 50, 50));
            painter.drawRect(keyRect(p));
        }
    }

    // The legend: accuracy by hue, speed by paleness.
    const int legendTop = keyboardTop() + LegendBelowKeyboard;
    // A hue bar from accuracy 0 to 1 in five stops, then swatches of fully right figures at 1, 3
    // and 5 s to show paleness: full colour, paled by 0.35, and paled by 0.7.
    painter.setFont(small);
    painter.setPen(ink);
    QLinearGradient hue(Left, 0, Left + 160, 0);
    for (int i = 0; i <= 4; ++i)
        hue.setColorAt(i / 4.0, accuracyColour(i / 4.0));
    painter.setBrush(hue);
    painter.drawRect(Left, legendTop, 160, 12);
    painter.drawText(Left, legendTop + 26,
                     QCoreApplication::translate("shell::ProgressWindow", "0 % right"));
    painter.drawText(Left + 118, legendTop + 26, QStringLiteral("100 %"));
    int x = Left + 190;
    for (const double ms : {FastMs, 3000.0, SlowMs}) {
        Figures f;
        f.asked = f.right = f.timed = 1;
        f.medianMs = ms;
        painter.setBrush(heatColour(f));
        painter.drawRect(x, legendTop, 24, 12);
        // The last swatch is labelled "5 s+", since medians slower than SlowMs are no paler.
        painter.drawText(x - 4, legendTop + 26,
                         ms == SlowMs ? QCoreApplication::translate("shell::ProgressWindow", "5 s+")
                                      : secondsText(ms));
        x += 44;
    }
    painter.drawText(x, legendTop + 10,
                     QCoreApplication::translate("shell::ProgressWindow", "slower = paler"));
    painter.setBrush(NeverAskedColour);
    painter.drawRect(x, legendTop + 16, 24, 12);
    painter.drawText(x + 30, legendTop + 26,
                     QCoreApplication::translate("shell::ProgressWindow", "never asked"));
}

// --- The charts' day axis ------------------------------------------------------

double chartPadDays(std::int64_t firstDay, std::int64_t lastDay)
{
    // Half a day keeps the first and the last day off the edges; over a
    // long range half a day is less than a marker, so a fiftieth of the
    // range (a plot some 230 pixels wide gives 4.6 of them) keeps the edge
    // markers whole.
    const auto days = static_cast<double>(std::max<std::int64_t>(lastDay - firstDay, 0) + 1);
    // A year of 365 days is padded by 7.3 days, and a week by the half-day floor.
    return std::max(0.5, days / 50.0);
}

// Chooses the day axis labels by the range's length: every day up to MaxDailyTicks days, Mondays
// up to MaxWeeklyDays, otherwise the firsts of months. A reversed range gets no ticks.
std::vector<DayTick> dayTicks(std::int64_t firstDay, std::int64_t lastDay)
{
    std::vector<DayTick> ticks;
    if (lastDay < firstDay)
        return ticks;
    const std::int64_t days = lastDay - firstDay + 1;
    const QDate first = dateOf(firstDay);
    const QDate last = dateOf(lastDay);
    const auto dayOf = [](const QDate& date) { return QDate(1970, 1, 1).daysTo(date); };
    if (days <= MaxDailyTicks) {
        // Every day, by its number: the axis's title names the months.
        for (QDate d = first; d <= last; d = d.addDays(1))
            ticks.push_back({dayOf(d), QString::number(d.day())});
        return ticks;
    }
    // Qt's dayOfWeek runs from 1 for Monday to 7 for Sunday, so (8 − w) % 7 days reaches the next
    // Monday, or 0 when the first day is a Monday. A Wednesday (3) moves on 5 days.
    if (days <= MaxWeeklyDays) {
        // Whole weeks: every Monday.
        for (QDate d = first.addDays((8 - first.dayOfWeek()) % 7); d <= last; d = d.addDays(7))
            ticks.push_back({dayOf(d), d.toString(QStringLiteral("d MMM"))});
        return ticks;
    }
    // Months: the first of every one, or of every second, third, sixth or
    // twelfth, so that no more than MaxMonthTicks are labelled.
    const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
    int step = 1;
    // Takes the smallest of 1, 2, 3, 6 and 12 that keeps the labels within MaxMonthTicks. If none
    // does, 12 stays and whole years are added until the count fits.
    for (const int s : {1, 2, 3, 6, 12}) {
        step = s;
        if ((months + s - 1) / s <= MaxMonthTicks)
            break;
    }
    while ((months + step - 1) / step > MaxMonthTicks)
        step += 12;
    // On month steps the firsts of January, April, July or October; on
    // whole years every January.
    QDate d(first.year(), first.month(), 1);
    if (d < first)
        d = d.addMonths(1);
    // Moves on to the first month whose distance from January is a multiple of the step, capped at
    // 12. With step 3 and a start in May, that is July.
    while ((d.month() - 1) % std::min(step, 12) != 0)
        d = d.addMonths(1);
    // Steps of a year or more label only the year.
    const bool years = step >= 12;
    for (; d <= last; d = d.addMonths(step))
        ticks.push_back({dayOf(d), years ? d.toString(QStringLiteral("yyyy"))
                                         : d.toString(QStringLiteral("MMM yy"))});
    return ticks;
}

// A single date when both ends are one day, a reversed range being taken as its first day alone;
// otherwise the year is shown on the first date only when the two years differ.
QString rangeText(std::int64_t firstDay, std::int64_t lastDay)
{
    const QDate first = dateOf(firstDay);
    const QDate last = dateOf(std::max(firstDay, lastDay));
    const QString end = last.toString(QStringLiteral("d MMM yyyy"));
    if (first == last)
        return end;
    if (first.year() != last.year())
        return first.toString(QStringLiteral("d MMM yyyy")) + QStringLiteral(" \u2013 ") + end;
    return first.toString(QStringLiteral("d MMM")) + QStringLiteral(" \u2013 ") + end;
}

// --- ProgressWindow -----------------------------------------------------------

namespace {

// Builds a chart with one line series attached to a category x axis and a value y axis. The series
// is handed back through `series`, parented to the chart, and the view is given the chart.
QChartView* makeChart(QWidget* parent, const char* name, const QString& title, QLineSeries*& series,
                      const QString& unit, const char* labelFormat)
{
    auto* chart = new QChart();
    chart->setTitle(title);
    chart->legend()->hide();
    series = new QLineSeries(chart);
    series->setPointsVisible(true);
    chart->addSeries(series);
    // Labels at the days themselves, not spread evenly over the range.
    auto* x = new QCategoryAxis(chart);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto* y = new QValueAxis(chart);
    y->setTitleText(unit);
    y->setLabelFormat(QString::fromUtf8(labelFormat));
    QFont labels = x->labelsFont();
    labels.setPixelSize(10);
    x->setLabelsFont(labels);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromUtf8(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 220);
    return view;
}

// Resets every axis attached to the series. The x axis is rebuilt from dayTicks, padded at both
// ends, and titled with the range. The y axis runs from 0 to yTop with five nice ticks.
void setAxes(QLineSeries* series, const history::ProgressFigures& f, double yTop)
{
    const auto axes = series->attachedAxes();
    for (QAbstractAxis* axis : axes) {
        if (auto* x = qobject_cast<QCategoryAxis*>(axis)) {
            const double pad = chartPadDays(f.firstDay, f.lastDay);
            // Categories are only appended, so the old labels are removed first.
            for (const QString& label : x->categoriesLabels())
                x->remove(label);
            const std::vector<DayTick> ticks = dayTicks(f.firstDay, f.lastDay);
            // A label gets the width of its category: the first one, which
            // begins at the start value, is given as much room as the others.
            const double step =
                ticks.size() > 1 ? chartX(ticks[1].day) - chartX(ticks[0].day) : 1.0;
            // With no ticks, the start is the padded left end of the range.
            x->setStartValue(ticks.empty() ? chartX(f.firstDay) - pad
                                           : chartX(ticks.front().day) - step);
            for (const DayTick& tick : ticks)
                x->append(tick.label, chartX(tick.day));
            x->setRange(chartX(f.firstDay) - pad, chartX(f.lastDay) + pad);
            x->setTitleText(rangeText(f.firstDay, f.lastDay));
        } else if (auto* y = qobject_cast<QValueAxis*>(axis)) {
            y->setRange(0, yTop);
            y->setTickCount(5);
            y->applyNiceNumbers(); // 0, 25, 50, ... rather than 0, 28, 56, ...
        }
    }
}

// Every character but an ASCII letter, a digit or '-' becomes '-', so "a b/c" turns into "a-b-c".
std::string safeName(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '-';
    return text;
}

} // namespace

// Builds and wires the controls; nothing is read from the store until showScope sets a scope.
// chooseSaveFile defaults to a save dialog and, being a member, can be given another chooser.
ProgressWindow::ProgressWindow(QWidget* parent, const history::HistoryStore& store,
                               platform::MessageBoxes& messages,
                               std::function<std::int64_t()> nowMs)
    : QWidget(parent, Qt::Window),
      store_(store),
      messages_(messages),
      nowMs_(std::move(nowMs))
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(tr("Progress"));
    chooseSaveFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, tr("Export the history"), suggested,
                                            tr("CSV files (*.csv)"));
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    scopeLabel = new QLabel(this);
    scopeLabel->setObjectName(QStringLiteral("scopeLabel"));
    QFont big = scopeLabel->font();
    big.setPixelSize(16);
    big.setBold(true);
    scopeLabel->setFont(big);
    top->addWidget(scopeLabel, 1);
    rangeBox = new QComboBox(this);
    rangeBox->setObjectName(QStringLiteral("rangeBox"));
    for (const QString& name : {tr("7 days"), tr("30 days"), tr("365 days"), tr("All")})
        rangeBox->addItem(name);
    // Starts on 30 days, which range() reads from index 1.
    rangeBox->setCurrentIndex(1);
    // The paces apart: a steady run's answers come at the tempo's beat, not
    // when the player is ready, and mixed with the others they would blur
    // both.
    paceBox = new QComboBox(this);
    paceBox->setObjectName(QStringLiteral("paceBox"));
    paceBox->addItem(tr("All paces"));
    // Each pace item carries the id that pace() returns. "All paces" carries none, which means no
    // pace filter.
    paceBox->addItem(tr("Adaptive"), QStringLiteral("adaptive"));
    paceBox->addItem(tr("Steady"), QStringLiteral("steady"));
    paceBox->addItem(tr("Wait for me"), QStringLiteral("wait"));
    top->addWidget(paceBox);
    top->addWidget(rangeBox);
    exportButton = new QPushButton(tr("Export…"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* menu = new QMenu(exportButton);
    exportWhole = menu->addAction(tr("Whole history…"));
    exportRange = menu->addAction(tr("Shown range…"));
    exportButton->setMenu(menu);
    top->addWidget(exportButton);
    layout->addLayout(top);

    auto* status = new QHBoxLayout();
    streakLabel = new QLabel(this);
    streakLabel->setObjectName(QStringLiteral("streakLabel"));
    status->addWidget(streakLabel);
    emptyLabel = new QLabel(this);
    emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    status->addWidget(emptyLabel, 1);
    layout->addLayout(status);

    auto* charts = new QHBoxLayout();
    accuracyView =
        makeChart(this, "accuracyChart", tr("Accuracy per day"), accuracySeries, tr("%"), "%.0f");
    timeView = makeChart(this, "timeChart", tr("Median response time per day"), timeSeries, tr("s"),
                         "%.1f");
    questionsView = makeChart(this, "questionsChart", tr("Questions per day"), questionsSeries,
                              QString(), "%.0f");
    spanView = makeChart(this, "spanChart", tr("Eye–hand span"), spanSeries, tr("questions ahead"),
                         "%.1f");
    for (QChartView* view : {accuracyView, timeView, questionsView, spanView})
        charts->addWidget(view);
    // What the span chart has to say while it has no probes, over its plot:
    // placed on the plot area whenever the chart lays it out again, once the
    // view has taken its new size (the chart tells of its new plot area
    // while the view still maps the old scene).
    spanEmptyLabel =
        new QLabel(tr("No read-ahead probes yet: tick Read ahead in a Steady run."), spanView);
    spanEmptyLabel->setObjectName(QStringLiteral("spanEmptyLabel"));
    spanEmptyLabel->setWordWrap(true);
    spanEmptyLabel->setAlignment(Qt::AlignCenter);
    spanEmptyLabel->setStyleSheet(
        QStringLiteral("background: rgba(255, 255, 255, 230); color: #202020; padding: 4px;"));
    connect(
        spanView->chart(), &QChart::plotAreaChanged, this,
        [this] {
            const QRect plot = spanView->mapFromScene(spanView->chart()->plotArea())
                                   .boundingRect()
                                   .adjusted(4, 4, -4, -4);
            // The label is no taller than the plot and only as tall as its wrapped text needs,
            // centred vertically on the plot.
            const int height =
                std::min(plot.height(), spanEmptyLabel->heightForWidth(plot.width()));
            spanEmptyLabel->setGeometry(plot.left(), plot.center().y() - height / 2, plot.width(),
                                        height);
        },
        Qt::QueuedConnection);
    layout->addLayout(charts, 1);

    auto* bottom = new QHBoxLayout();
    heatMap = new NoteHeatMap(this);
    bottom->addWidget(heatMap);
    kindsTable = new QTableWidget(0, 4, this);
    kindsTable->setObjectName(QStringLiteral("kindsTable"));
    kindsTable->setHorizontalHeaderLabels({tr("Kind"), tr("Asked"), tr("Right"), tr("Median")});
    kindsTable->verticalHeader()->hide();
    kindsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    kindsTable->setSelectionMode(QAbstractItemView::NoSelection);
    kindsTable->setMinimumWidth(330);
    bottom->addWidget(kindsTable, 1);
    layout->addLayout(bottom);

    // Changing the range or the pace fetches the figures again for the same scope.
    connect(rangeBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(paceBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // A point's figures in full: the chart draws only the questions.
    connect(spanSeries, &QLineSeries::hovered, this, [this](const QPointF& point, bool over) {
        // Points lie on whole day numbers, so rounding x finds the hovered point's day in
        // spanDays.
        const auto day = static_cast<std::int64_t>(std::llround(point.x()));
        const auto& days = figures_.spanDays;
        const auto found = std::find_if(days.begin(), days.end(),
                                        [day](const history::SpanDay& d) { return d.day == day; });
        if (over && found != days.end())
            QToolTip::showText(QCursor::pos(),
                               dateOf(day).toString(QStringLiteral("d MMM: ")) + spanText(*found),
                               spanView);
        else
            QToolTip::hideText();
    });
    connect(exportWhole, &QAction::triggered, this, [this] { exportAsked(true); });
    connect(exportRange, &QAction::triggered, this, [this] { exportAsked(false); });
    resize(1240, 680);
}

ProgressWindow::~ProgressWindow() = default;

// Index 1, and any index not listed, means 30 days.
history::ProgressRange ProgressWindow::range() const
{
    switch (rangeBox->currentIndex()) {
    case 0:
        return history::ProgressRange::Days7;
    case 2:
        return history::ProgressRange::Days365;
    case 3:
        return history::ProgressRange::All;
    default:
        return history::ProgressRange::Days30;
    }
}

// The "All paces" item's data is empty, so it gives no pace.
std::optional<std::string> ProgressWindow::pace() const
{
    const QString id = paceBox->currentData().toString();
    return id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
}

// The scope takes its pace from the box; refresh reads the box again each time.
void ProgressWindow::showScope(const std::string& exercise, std::int32_t key,
                               const std::string& staff)
{
    scope_ = {exercise, key, staff, pace()};
    refresh();
}

void ProgressWindow::setNoteNaming(const app::NoteNaming& naming)
{
    heatMap->setNoteNaming(naming);
}

// Recomputes the figures from the store for the scope, the range and the current time, then renews
// the title, streak, empty message, charts, heat map and kinds table. The later steps all read
// figures_, so it is set first.
void ProgressWindow::refresh()
{
    scope_.pace = pace();
    figures_ = history::progressOf(store_, scope_, range(), nowMs_());

    const std::optional<practice::ExerciseKind> kind = app::exerciseFromId(scope_.exercise);
    const std::optional<practice::ClefSetting> clef = app::staffFromId(scope_.staff);
    // A key outside the signature table is left out of the title and spelled as key 0 on the heat
    // map.
    const bool knownKey = scope_.key >= 0 && scope_.key < notation::SignatureCount;
    // An exercise or staff id the app does not know shows as the raw id.
    QString title = kind ? exerciseName(*kind) : QString::fromStdString(scope_.exercise);
    if (knownKey)
        title += QStringLiteral(" \u2014 ") +
                 keyLabel(scope_.key, kind.value_or(practice::ExerciseKind::NotesInKey));
    title += QStringLiteral(" \u2014 ") +
             (clef ? staffName(*clef) : QString::fromStdString(scope_.staff));
    scopeLabel->setText(title);

    streakLabel->setText(tr("Streak: %1 %2")
                             .arg(figures_.streakDays)
                             .arg(figures_.streakDays == 1 ? tr("day") : tr("days")));
    // Whether the scope has any answer at all under the given pace over all time, judged by
    // whether the store finds a latest day.
    const auto everPractised = [this](std::optional<std::string> pace) {
        history::ProgressScope scope = scope_;
        scope.pace = std::move(pace);
        return store_
            .latestDay(history::rangeFilter(scope, std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max()))
            .has_value();
    };
    // The empty message narrows the cause: no answers ever for the scope, none at this pace, or
    // none in the shown range.
    if (figures_.total.asked > 0)
        emptyLabel->clear();
    else if (!everPractised(std::nullopt))
        emptyLabel->setText(tr("No answers yet for this exercise, key and staff."));
    else if (scope_.pace && !everPractised(scope_.pace))
        emptyLabel->setText(tr("No answers yet at this pace."));
    else
        emptyLabel->setText(tr("No answers in the shown range."));

    fillCharts();
    // Notes in C are asked in C major whatever the key chosen.
    const std::int32_t spellingKey =
        kind == practice::ExerciseKind::NotesInC || !knownKey ? 0 : scope_.key;
    heatMap->setFigures(spellingKey, scope_.staff, figures_.pitches);
    fillKinds();
}

void ProgressWindow::fillCharts()
{
    // Walks every day of the range with one iterator over figures_.days, which must be in
    // ascending day order. A day with figures adds an accuracy point, a time point when it has a
    // median, and its count. A day without adds only a zero to the questions line, so the accuracy
    // and time lines skip it.
    QList<QPointF> accuracy, time, questions;
    double slowest = 0;
    int most = 0;
    auto day = figures_.days.begin();
    for (std::int64_t d = figures_.firstDay; d <= figures_.lastDay; ++d) {
        const auto x = static_cast<double>(chartX(d));
        if (day != figures_.days.end() && day->day == d) {
            const Figures& f = day->figures;
            accuracy.append({x, f.accuracy() * 100});
            if (f.hasMedian()) {
                time.append({x, f.medianMs / 1000});
                slowest = std::max(slowest, f.medianMs / 1000);
            }
            questions.append({x, static_cast<double>(f.asked)});
            most = std::max(most, f.asked);
            ++day;
        } else {
            questions.append({x, 0});
        }
    }
    accuracySeries->replace(accuracy);
    timeSeries->replace(time);
    questionsSeries->replace(questions);
    setAxes(accuracySeries, figures_, 100);
    // Time's top is 10 % over the slowest median, rounded up to a whole second, so 3.2 s gives 4.
    // The question count's top is a multiple of four over 10 %: 25 questions give ceil(27.5 / 4) ×
    // 4 = 28, and small counts give 4.
    setAxes(timeSeries, figures_, slowest > 0 ? std::ceil(slowest * 1.1) : 1);
    // Counts are whole: at least 0 to 4, in steps of a whole question, so
    // that a few questions (or none) never label the axis 0, 0, 1, 1.
    setAxes(questionsSeries, figures_, std::max(4.0, std::ceil(most * 1.1 / 4) * 4));
    fillSpanChart();
}

void ProgressWindow::fillSpanChart()
{
    QList<QPointF> span;
    double farthest = 0;
    for (const history::SpanDay& day : figures_.spanDays) {
        span.append({chartX(day.day), day.medianQuestions});
        farthest = std::max(farthest, day.medianQuestions);
    }
    // The span's top is 25 % over the farthest median, rounded up and at least 4; a farthest of 2
    // gives ceil(2.5) = 3, raised to 4.
    spanSeries->replace(span);
    // At least 0 to 4 questions, so that a span of one is not drawn at the top.
    setAxes(spanSeries, figures_, std::max(4.0, std::ceil(farthest * 1.25)));
    // The label covers the plot only while there are no probes in the range.
    spanEmptyLabel->setVisible(span.isEmpty());
}

// Lists intervals for interval and mixed exercises, and chords for chord, progression and mixed
// ones, in that order. Any other exercise hides the table. Names from index 1 on pair with figures
// keyed by i + 1, and kinds never asked still get a row of dashes.
void ProgressWindow::fillKinds()
{
    struct Family {
        const std::map<int, Figures>& figures;
        std::span<const std::string_view> names;
    };
    std::vector<Family> families;
    const std::string& e = scope_.exercise;
    if (e == "intervals" || e == "mixed")
        families.push_back({figures_.intervals, std::span(notation::IntervalNames).subspan(1)});
    if (e == "chords" || e == "progressions" || e == "mixed")
        families.push_back({figures_.chords, std::span(notation::ChordNames).subspan(1)});
    kindsTable->setVisible(!families.empty());
    kindsTable->setRowCount(0);
    for (const Family& family : families) {
        for (std::size_t i = 0; i < family.names.size(); ++i) {
            const auto found = family.figures.find(static_cast<int>(i + 1));
            const Figures f = found != family.figures.end() ? found->second : Figures{};
            const int row = kindsTable->rowCount();
            kindsTable->insertRow(row);
            const QStringList cells{
                QString::fromUtf8(family.names[i].data(),
                                  static_cast<qsizetype>(family.names[i].size())),
                QString::number(f.asked), f.asked > 0 ? percentText(f) : QStringLiteral("\u2014"),
                f.hasMedian() ? secondsText(f.medianMs) : QStringLiteral("\u2014")};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                // Every cell of a row takes the kind's heat colour, with dark text that reads on
                // any of them.
                item->setBackground(heatColour(f));
                item->setForeground(QColor(20, 20, 20));
                if (c > 0)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                kindsTable->setItem(row, c, item);
            }
        }
    }
    kindsTable->resizeColumnsToContents();
}

// Suggests "history.csv", or for the shown range a name built from the scope, with unusual
// characters replaced and the key clamped to 0..11. A cancelled chooser returns an empty name, and
// nothing is written.
void ProgressWindow::exportAsked(bool wholeHistory)
{
    const std::string suggested = wholeHistory
                                      ? "history.csv"
                                      : "history-" + safeName(scope_.exercise) + "-" +
                                            std::string(app::keyId(std::clamp(scope_.key, 0, 11))) +
                                            "-" + safeName(scope_.staff) + ".csv";
    const QString chosen = chooseSaveFile(QString::fromStdString(suggested));
    if (chosen.isEmpty())
        return;
    // Converting through UTF-16 keeps non-ASCII folder and file names intact in the path.
    exportCsv(std::filesystem::path(chosen.toStdU16String()), wholeHistory);
}

bool ProgressWindow::exportCsv(const std::filesystem::path& file, bool wholeHistory)
{
    // The range export uses the same fromMs..toMs the figures were computed for, so it matches
    // what the window shows.
    const std::vector<history::AnswerRow> rows =
        wholeHistory ? store_.answers()
                     : store_.answers(history::rangeFilter(scope_, figures_.fromMs, figures_.toMs));
    // Written beside the file and renamed over it, so a failure never
    // leaves half a file where an old one was.
    std::filesystem::path part = file;
    // The part file sits next to the target, so the rename stays within one folder.
    part += ".part";
    std::string why;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // A failed open leaves its reason in errno, and that message is what the player is shown.
        if (!out)
            why = std::error_code(errno, std::generic_category()).message();
        else {
            history::writeCsv(rows, out);
            // Flushed before the check, so a failed write shows up here, before the rename.
            out.flush();
            if (!out)
                why = std::error_code(errno, std::generic_category()).message();
        }
    }
    std::error_code error;
    if (why.empty()) {
        // Only a part file written without error replaces the target.
        std::filesystem::rename(part, file, error);
        if (error)
            why = error.message();
    }
    if (why.empty())
        return true;
    // On any failure the part file is removed, ignoring whether that works, and a message names
    // the file and the reason.
    std::filesystem::remove(part, error);
    messages_.showMessage(
        tr("The history could not be exported to %1 (%2).")
            .arg(QString::fromStdString(file.string()), QString::fromStdString(why))
            .toStdString());
    return false;
}

} // namespace shell
