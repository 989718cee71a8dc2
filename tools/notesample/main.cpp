// Renders the notation sample sheets into a folder, drawn by the real items
// on the real staff with the shipped sprite pack, for checking by eye:
//
//   notes-sample.png      a chromatic run over each staff in six keys
//   intervals-sample.png  every interval kind on a stem-up and a stem-down
//                         root, in C, E and F major, on both staves
//   chords-sample.png     every chord kind in every inversion in C major,
//                         and the diminished seventh on C flat in G flat major
//   session-sample.png    the main window's staff during two runs
//
//   tessaly-notesample <data folder> <output folder>

#include "engine/PracticeRun.h"
#include "engine/testing/RunProbe.h"
#include "gfx/Image32.h"
#include "notation/ChordItem.h"
#include "notation/IntervalItem.h"
#include "notation/KeySignature.h"
#include "notation/NoteItem.h"
#include "notation/Staff.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "resources/SpritePack.h"
#include "shell/QtBitmap.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace notation;

// Each row spreads its items from this x to LastX, so the first note head sits right of the widest
// key signature the sample uses.
constexpr float FirstX = 115; // clear of a six-accidental signature
// Chords and intervals stagger their signs further left.
constexpr float FirstStackX = 165;
// The x of the last item in a full row; renderRow never spaces items so far apart that the last
// would pass it.
constexpr float LastX = 560;

// A horizontal slice of the composed staff picture kept for one sample row, with the clef whose
// staff it shows.
struct Band {
    int clef;
    int top; // the part of the staff picture to keep
    int height;
};
// The treble row keeps picture rows 5 through 154 and the bass row rows 120 through 259,
// overlapping so both bands have room for ledger-line notes.
constexpr Band TrebleBand{TrebleClef, 5, 150};
constexpr Band BassBand{BassClef, 120, 140};
// Any clef other than TrebleClef gets the bass band.
const Band& bandOf(int clef) { return clef == TrebleClef ? TrebleBand : BassBand; }

// Places one item at x on the staff and returns what owns its layers.
using Placer = std::function<std::shared_ptr<void>(Staff&, float x)>;

// One staff picture (layout 1) with the key's signature and the items spread
// evenly from FirstX.
QImage renderRow(const gfx::Bitmap32List& sprites, int key, const Band& band,
                 const std::vector<Placer>& items, float firstX = FirstX)
{
    platform::testing::FakeClock clock; // no real pauses between random draws
    gfx::Image32 image;
    Staff staff(image, sprites, clock, 1, 2);
    KeySignature signature(staff);
    signature.show(staff, key);
    // Gaps shrink to fit the row but never exceed 110 px: 18 notes from 115 to 560 give 445 / 17,
    // about 26.2 px apart, while 2 items give min(110, 445) = 110. One item gets 0, which also
    // avoids dividing by size() - 1 = 0.
    const float spacing =
        items.size() > 1 ? std::min(110.0f, (LastX - firstX) / static_cast<float>(items.size() - 1))
                         : 0;
    // The owners returned by the placers are held until compose, so every item's layers are still
    // on the staff when the picture is built; null owners from placers that found nothing are kept
    // too and leave a gap.
    std::vector<std::shared_ptr<void>> keep;
    for (std::size_t i = 0; i < items.size(); ++i)
        keep.push_back(items[i](staff, firstX + spacing * static_cast<float>(i)));
    gfx::Bitmap32 out;
    image.compose(out);
    // copy() crops the whole staff picture to the band's rows, keeping the full width.
    return shell::toQImage(out).copy(0, band.top, out.width(), band.height);
}

using Rows = std::vector<std::pair<QString, QImage>>;

// Stacks the rows top to bottom, each under an 18 px caption strip, on a sheet as wide as the
// widest row; reports and returns false if the file cannot be written.
bool saveSheet(const Rows& rows, const std::string& path)
{
    constexpr int Caption = 18;
    int width = 0;
    int height = 0;
    for (const auto& [caption, row] : rows) {
        width = std::max(width, row.width());
        height += Caption + row.height();
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    // Rows narrower than the sheet leave white to their right instead of undefined pixels.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    int y = 0;
    for (const auto& [caption, row] : rows) {
        // The caption is inset 8 px on each side and centred vertically in its strip.
        painter.drawText(QRect(8, y + 2, width - 16, Caption - 2), Qt::AlignLeft | Qt::AlignVCenter,
                         caption);
        painter.drawImage(0, y + Caption, row);
        y += Caption + row.height();
    }
    painter.end();
    // QImage::save picks the format from the file's suffix, here PNG.
    if (!sheet.save(QString::fromStdString(path))) {
        std::fprintf(stderr, "Cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The note's name as spelled in `key`, followed by its octave number, for the row captions.
QString pitchName(int key, int pitch)
{
    return QString::fromUtf8(noteNameIn(key, pitchClassOf(pitch)).data()) +
           QString::number(octaveOf(pitch));
}

// `s` is the key number handed to the signature and the items; `name` is only for captions.
struct Key {
    int s;
    const char* name;
};

// --- Notes -------------------------------------------------------------------------

Placer notePlacer(int key, int clef, int pitch)
{
    // The lambda captures by value, so each placer stays valid after the loop that made it. The
    // item is drawn where the staff puts new notes, then moved by staff.noteLeft - x to bring it
    // to x.
    return [=](Staff& staff, float x) {
        auto n = std::make_shared<NoteItem>(staff, key, clef, pitch, false);
        n->draw(staff, true);
        n->move(staff, staff.noteLeft - x);
        return std::shared_ptr<void>(n);
    };
}

Rows noteRows(const gfx::Bitmap32List& sprites)
{
    const std::vector<Key> keys{{0, "C major"},      {7, "G major"},  {5, "F major"},
                                {1, "D flat major"}, {11, "B major"}, {6, "G flat major"}};
    Rows rows;
    for (const Key& k : keys) {
        for (int clef : {TrebleClef, BassClef}) {
            // Treble pitches 53 to 88 in rows of 18 give 53–70 and 71–88; bass pitches 36 to 67 in
            // rows of 16 give 36–51 and 52–67, so each key yields four rows.
            const int first = clef == TrebleClef ? 53 : 36;
            const int last = clef == TrebleClef ? 88 : 67;
            const int perRow = clef == TrebleClef ? 18 : 16;
            for (int low = first; low <= last; low += perRow) {
                const int high = std::min(low + perRow - 1, last);
                std::vector<Placer> items;
                for (int p = low; p <= high; ++p)
                    items.push_back(notePlacer(k.s, clef, p));
                rows.emplace_back(QStringLiteral("%1, %2 clef, %3 to %4")
                                      .arg(k.name, clef == TrebleClef ? "treble" : "bass",
                                           pitchName(k.s, low), pitchName(k.s, high)),
                                  renderRow(sprites, k.s, bandOf(clef), items));
            }
        }
    }
    return rows;
}

// --- Intervals ---------------------------------------------------------------------

// The first root from `from` upwards (at most `to`) that carries the kind.
std::optional<int> intervalRoot(Staff& staff, int key, int clef, int kind, int from, int to)
{
    // Building an IntervalItem throws std::invalid_argument when the root cannot carry the kind,
    // so each root is tried in turn and the probe item is discarded once one succeeds.
    for (int r = from; r <= to; ++r) {
        try {
            IntervalItem probe(staff, key, clef, kind, r);
            return r;
        } catch (const std::invalid_argument&) {
        }
    }
    return std::nullopt;
}

Placer intervalPlacer(int key, int clef, int kind, bool down)
{
    return [=](Staff& staff, float x) -> std::shared_ptr<void> {
        const bool treble = clef == TrebleClef;
        // `down` draws the root from the upper range (treble 72–88, bass 51–67), otherwise from
        // the lower one (treble 60–71, bass 43–50).
        const std::optional<int> root =
            down ? intervalRoot(staff, key, clef, kind, treble ? 72 : 51, treble ? 88 : 67)
                 : intervalRoot(staff, key, clef, kind, treble ? 60 : 43, treble ? 71 : 50);
        // Returning a null owner leaves this kind's slot in the row empty instead of failing the
        // whole sheet.
        if (!root)
            return nullptr;
        auto i = std::make_shared<IntervalItem>(staff, key, clef, kind, *root);
        i->draw(staff, true);
        i->move(staff, staff.noteLeft - x);
        return i;
    };
}

Rows intervalRows(const gfx::Bitmap32List& sprites)
{
    const std::vector<Key> keys{{0, "C major"}, {4, "E major"}, {5, "F major"}};
    Rows rows;
    for (const Key& k : keys)
        for (int clef : {TrebleClef, BassClef})
            for (bool down : {false, true})
                for (int first : {1, 9}) {
                    // Kinds 1–8 fill one row and 9–15 the next; with three keys, two clefs and
                    // both stem directions that makes 24 rows.
                    const int last = first == 1 ? 8 : 15;
                    std::vector<Placer> items;
                    for (int kind = first; kind <= last; ++kind)
                        items.push_back(intervalPlacer(k.s, clef, kind, down));
                    rows.emplace_back(
                        QStringLiteral("%1, %2 clef, stems %3: %4 to %5")
                            .arg(k.name, clef == TrebleClef ? "treble" : "bass",
                                 down ? "down" : "up",
                                 QString::fromUtf8(
                                     IntervalNames[static_cast<std::size_t>(first)].data()),
                                 QString::fromUtf8(
                                     IntervalNames[static_cast<std::size_t>(last)].data())),
                        renderRow(sprites, k.s, bandOf(clef), items, FirstStackX));
                }
    return rows;
}

// --- Chords ------------------------------------------------------------------------

// The root is always random: build until it lies in low..high.
Placer chordPlacer(int key, int clef, int kind, int inversion, int degree, int low, int high)
{
    return [=](Staff& staff, float x) -> std::shared_ptr<void> {
        // A chord whose root falls outside low..high is dropped when `c` goes out of scope on
        // continue; after 2000 rejections the slot stays empty.
        for (int n = 0; n < 2000; ++n) {
            auto c = std::make_shared<ChordItem>(staff, key, clef, kind, inversion, degree);
            if (c->getRoot() < low || c->getRoot() > high)
                continue;
            c->draw(staff, true);
            c->move(staff, staff.noteLeft - x);
            return c;
        }
        return nullptr;
    };
}

// The first scale degree 1..7 that carries the kind.
int degreeFor(int kind)
{
    // Semitones above the tonic of the seven major-scale degrees; the first degree whose step
    // allows the kind is used, and -1 when none does.
    constexpr int Steps[] = {0, 2, 4, 5, 7, 9, 11};
    for (int d = 1; d <= 7; ++d)
        if (chordAllowed(Steps[d - 1], kind))
            return d;
    return -1;
}

Rows chordRows(const gfx::Bitmap32List& sprites)
{
    Rows rows;
    // Two chord kinds share each row, each shown in root position and every inversion.
    for (int first = 1; first <= ChordKindCount; first += 2) {
        std::vector<Placer> items;
        QString names;
        for (int kind = first; kind <= first + 1; ++kind) {
            // Kinds with four notes get root position plus three inversions; the others get root
            // position plus two.
            const int inversions = ChordKinds[static_cast<std::size_t>(kind)].count == 4 ? 4 : 3;
            for (int inversion = 0; inversion < inversions; ++inversion)
                items.push_back(
                    chordPlacer(0, TrebleClef, kind, inversion, degreeFor(kind), 60, 71));
            names += (kind == first ? "" : ", ") +
                     QString::fromUtf8(ChordNames[static_cast<std::size_t>(kind)].data());
        }
        rows.emplace_back(
            QStringLiteral("C major, treble clef, root position and inversions: %1").arg(names),
            renderRow(sprites, 0, TrebleBand, items, FirstStackX));
    }
    for (int clef : {TrebleClef, BassClef}) {
        std::vector<Placer> items;
        // Setting low and high equal forces the root to exactly pitch 59 on treble or 47 on bass,
        // the C flat of the caption.
        const int low = clef == TrebleClef ? 59 : 47;
        for (int inversion = 0; inversion < 4; ++inversion)
            items.push_back(chordPlacer(GFlatMajor, clef, 11, inversion, -1, low, low));
        rows.emplace_back(QStringLiteral("G flat major, %1 clef: Fully-Dim Seventh on C flat, "
                                         "root position and inversions")
                              .arg(clef == TrebleClef ? "treble" : "bass"),
                          renderRow(sprites, GFlatMajor, bandOf(clef), items, FirstStackX));
    }
    return rows;
}

// --- A run in progress ----------------------------------------------------------------

// The main window's staff during a run: questions scrolling, the pointer on
// the asked one, a right and a wrong mark, the eye on the next question, and
// for the chord progression the roman numerals.
QImage sessionPicture(const gfx::Bitmap32List& sprites, std::uint8_t kind, std::int32_t subKind,
                      int ticks)
{
    platform::testing::FakeClock clock;
    gfx::Image32 image;
    // Unlike renderRow this staff uses layout 2 and the signature shows key 2, the D major of the
    // captions.
    Staff staff(image, sprites, clock, 2, 2);
    KeySignature signature(staff);
    signature.show(staff, 2);
    platform::testing::RecordingMessageBoxes messages;
    engine::PracticeRun session(staff, messages);
    practice::KindFilter none;
    // The run's kind and progression come in as plain numbers and are cast to the settings' types
    // unchecked.
    session.prepareRun(practice::RunSettings{.kind = static_cast<practice::ExerciseKind>(kind),
                                             .key = 2,
                                             .clef = practice::ClefSetting::Both,
                                             .intervalFilter = none,
                                             .chordFilter = none,
                                             .progression = subKind,
                                             .scaleVariant = 1});
    session.enterFirstQuestion();
    // Each advance() is one tick of the run, so `ticks` decides how far the questions have
    // scrolled in the picture.
    for (int t = 0; t < ticks; ++t)
        session.advance();
    // Mark the oldest two as answered, right and wrong, as the judge would.
    session.setPointerMark(session.firstOnStaff(), engine::RightSprite);
    session.setPointerMark(session.firstOnStaff() + 1, engine::WrongSprite);
    // Presses pitch 60 as if from a MIDI keyboard against the asked question, so the picture shows
    // the key response of a run in progress.
    engine::RunProbe::keys(session).press(60, practice::KeySource::Midi, 0,
                                          session.askedQuestion());
    session.setPointerMark(session.firstOnStaff() + 1, engine::WrongSprite); // eye on the next
    gfx::Bitmap32 out;
    image.compose(out);
    return shell::toQImage(out);
}

Rows sessionRows(const gfx::Bitmap32List& sprites)
{
    Rows rows;
    // Kind 6 with progression 0 after 30 ticks gives the scale run; kind 5 with progression 3
    // after 40 ticks gives the progression with its numerals.
    rows.emplace_back(QStringLiteral("D major, both staves, a scale run after 30 ticks"),
                      sessionPicture(sprites, 6, 0, 30));
    rows.emplace_back(QStringLiteral("D major, progression II-V-I after 40 ticks"),
                      sessionPicture(sprites, 5, 3, 40));
    return rows;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tessaly-notesample <data folder> <output folder>\n");
        return 2;
    }
    // Held in an optional so that a constructor that throws on an unreadable pack can be caught
    // and reported with exit code 1.
    std::optional<resources::SpritePack> pack;
    try {
        pack.emplace(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const auto& sprites = pack->imgVorlanta;
    const std::string out = argv[2];
    // The && chain stops at the first sheet that cannot be saved, so later sheets are not rendered
    // or written.
    const bool ok = saveSheet(noteRows(sprites), out + "/notes-sample.png") &&
                    saveSheet(intervalRows(sprites), out + "/intervals-sample.png") &&
                    saveSheet(chordRows(sprites), out + "/chords-sample.png") &&
                    saveSheet(sessionRows(sprites), out + "/session-sample.png");
    return ok ? 0 : 1;
}
