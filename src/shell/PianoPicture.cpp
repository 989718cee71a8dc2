/*
 * Maps points of the four-octave keyboard picture to keys and keeps the picture's overlays: one
 * highlight layer and one amber stuck mark per key, each added to the image as a layer when first
 * needed and dropped by resetting it. A mouse press hit-tests the point, highlights the key while
 * a question is asked and passes the key to the session. The release toggles the key in the
 * collected answer and hands that answer to the session once it holds as many keys as the question
 * asks. Computer-keyboard keys reach showPitch through the listener calls, and every pitch folds
 * onto the picture's 48 keys by pitch class and a clamped octave.
 */
#include "shell/PianoPicture.h"

#include "resources/Bmp.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <algorithm>
#include <bit>
#include <span>
#include <stdexcept>

namespace shell {

namespace {

// Each octave spans 140 pixels, so x / 140 picks the octave (0..3 after clamping) and x % 140 the
// position within it.
constexpr int OctaveWidth = 140;
constexpr int UpperZoneBottom = 42; // last row of the black keys

// An entry covers the positions after the previous entry's lastX up to its own; entries stay
// sorted by lastX, and the last ends at 139 so every r in 0..139 matches one.
struct ZoneKey {
    int lastX; // within the octave
    PianoKey key;
};

// Black keys and the white parts between them.
constexpr std::array<ZoneKey, 12> UpperZone{{{10, {0, 1, 45, 0}},
                                             {23, {1, 2, 44, 11}},
                                             {35, {2, 4, 46, 21}},
                                             {48, {3, 8, 44, 36}},
                                             {59, {4, 16, 47, 41}},
                                             {70, {5, 32, 48, 61}},
                                             {83, {6, 64, 44, 71}},
                                             {93, {7, 128, 49, 81}},
                                             {106, {8, 256, 44, 94}},
                                             {116, {9, 512, 50, 101}},
                                             {128, {10, 1024, 44, 117}},
                                             {139, {11, 2048, 51, 121}}}};
// White keys only.
constexpr std::array<ZoneKey, 7> LowerZone{{{20, {0, 1, 45, 0}},
                                            {40, {2, 4, 46, 21}},
                                            {60, {4, 16, 47, 41}},
                                            {80, {5, 32, 48, 61}},
                                            {100, {7, 128, 49, 81}},
                                            {120, {9, 512, 50, 101}},
                                            {139, {11, 2048, 51, 121}}}};

// Takes the first entry whose lastX reaches r and shifts its left edge by the octave's base.
// Example: x = 300, y = 20 gives base 280 and r = 20; the first upper entry with lastX at least 20
// ends at 23, so pitch class 1 with left 280 + 11 = 291.
template <std::size_t N> PianoKey lookUp(const std::array<ZoneKey, N>& zone, int r, int base)
{
    for (const ZoneKey& z : zone)
        if (r <= z.lastX)
            return {z.key.pitchClass, z.key.bit, z.key.sprite, base + z.key.left};
    return {}; // r is at most 139
}

} // namespace

// Negative classes wrap first: -3 becomes ((-3 % 12) + 12) % 12 = 9, giving x = 140 + 110 = 250
// and y = 60, which pianoHitTest reads in the lower zone at r = 110 as pitch class 9.
PianoPoint pianoPointOf(int pitchClass)
{
    static constexpr std::array<int, 12> X = {10, 17, 30, 42, 50, 70, 77, 90, 100, 110, 122, 130};
    const auto pc = static_cast<std::size_t>(((pitchClass % 12) + 12) % 12);
    const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    return {140 + X[pc], black ? 10 : 60};
}

PianoKey pianoHitTest(int x, int y)
{
    // Points left of or past the picture clamp to columns 0 and 559; y needs no clamp, since only
    // its side of row 42 matters.
    x = std::clamp(x, 0, 4 * OctaveWidth - 1);
    const int base = OctaveWidth * (x / OctaveWidth);
    const int r = x % OctaveWidth;
    return y <= UpperZoneBottom ? lookUp(UpperZone, r, base) : lookUp(LowerZone, r, base);
}

PianoPicture::PianoPicture(gfx::Image32& image, const gfx::Bitmap32List& sprites)
    : image_(image),
      sprites_(sprites)
{
}

namespace {

// The key of the picture a hit names: its octave from its left edge.
int keyIndexOf(const PianoKey& key) { return (key.left / OctaveWidth) * 12 + key.pitchClass; }

} // namespace

// A key that already has a layer reuses it, so pressing a lit key again only places the same
// sprite again instead of stacking layers.
void PianoPicture::highlight(const PianoKey& key)
{
    gfx::UpdateBracket bracket(image_);
    // keyIndexOf stays in 0..47 for any key the hit test returns, its left edge being below 560;
    // left 291 gives 2 * 12 + 1 = 25.
    gfx::OwnedLayer& h = highlights_[static_cast<std::size_t>(keyIndexOf(key))];
    if (!h)
        h = gfx::OwnedLayer(image_.addLayer());
    gfx::setSprite(*h, sprites_.bitmap(key.sprite), static_cast<float>(key.left), 0, true);
}

// Indices outside the picture are ignored; after the reset, highlight adds a fresh layer the next
// time the key is lit.
void PianoPicture::unhighlight(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= KeyCount)
        return;
    gfx::UpdateBracket bracket(image_);
    highlights_[static_cast<std::size_t>(keyIndex)].reset();
}

bool PianoPicture::collected(int pitch) const
{
    return std::find(collected_.begin(), collected_.end(), pitch) != collected_.end();
}

// Counts only the highlight layers, not the amber stuck marks.
std::int32_t PianoPicture::highlightCount() const
{
    return static_cast<std::int32_t>(
        std::count_if(highlights_.begin(), highlights_.end(), [](const auto& h) { return !!h; }));
}

// Only a non-empty answer left from another question is dropped, and clear then takes away every
// highlight and stuck mark as well.
void PianoPicture::followQuestion(const engine::PracticeRun& session)
{
    if (!collected_.empty() && session.askedQuestion() != collectedFor_)
        clear();
}

// Example: a press at (300, 20) hits pitch class 1 with left 291, key 25, so pressed_ becomes 48 +
// 25 = 73.
void PianoPicture::press(engine::PracticeRun& session, int x, int y)
{
    const PianoKey key = pianoHitTest(x, y);
    pressed_ = LowestPitch + keyIndexOf(key);
    // Between questions a key is only heard; while one is asked it is part
    // of the answer too.
    pressedForAnswer_ = session.questionAsked();
    if (pressedForAnswer_) {
        // Runs before highlight, so keys left from an earlier question are gone before the new key
        // lights.
        followQuestion(session);
        highlight(key);
    }
    // The session gets the key whether or not a question is asked.
    session.pressPianoKey(static_cast<std::uint8_t>(pressed_));
}

void PianoPicture::release(engine::PracticeRun& session, int, int)
{
    if (pressed_ >= 0)
        session.releasePianoKey(static_cast<std::uint8_t>(pressed_));
    // Once the run's last question has been answered the pointer stays on
    // it, but the session takes no more answers and the keys stay as they
    // are.
    if (!session.questionAsked() || pressed_ < 0 || !pressedForAnswer_) {
        pressed_ = -1;
        return;
    }
    // A key released a second time leaves the answer and loses its highlight; a new key keeps the
    // highlight its press gave it.
    if (collected(pressed_)) {
        std::erase(collected_, pressed_); // taken back
        unhighlight(pressed_ - LowestPitch);
    } else {
        collected_.push_back(pressed_);
    }
    pressed_ = -1;
    collectedFor_ = session.askedQuestion();
    // A question asking no notes never gets an answer from the piano. Example: a three-note
    // question returns here with two keys collected and their highlights stay; the third key sends
    // the answer.
    const int needed = session.askedNoteCount();
    if (needed == 0 || static_cast<int>(collected_.size()) < needed)
        return;
    // The answer is copied before clear empties collected_, and clear runs before answerKeys, so
    // the highlights are gone when the session judges it.
    const std::vector<int> answer = collected_;
    clear();
    session.answerKeys(answer);
}

namespace {

// The picture's key for `pitch`: its four octaves start at C3, other octaves
// fold into it.
int keyIndexOfPitch(int pitch)
{
    // Example: pitch 60 gives 60 / 12 - 4 = 1 and key 12; pitch 20 clamps its octave to 0 and
    // gives key 8; pitch 127 clamps to octave 3 and gives 36 + 7 = 43.
    const int pc = ((pitch % 12) + 12) % 12;
    return std::clamp(pitch / 12 - 4, 0, 3) * 12 + pc;
}

// A highlight sprite in deep amber, twice as opaque: the key stands out
// from the ones being played.
gfx::Bitmap32 amberOf(const gfx::Bitmap32& sprite)
{
    // Every pixel with any alpha takes the same colour and twice its alpha, capped at 255: 100
    // becomes 200, 180 becomes 255; fully clear pixels stay clear.
    gfx::Bitmap32 amber = sprite;
    for (gfx::Color32& c : amber.bits())
        if (gfx::alphaOf(c) != 0)
            c = gfx::color32(230, 125, 0, std::min(255u, gfx::alphaOf(c) * 2));
    amber.setDrawMode(gfx::DrawMode::Blend);
    amber.setMasterAlpha(255);
    return amber;
}

} // namespace

void PianoPicture::showPitch(int pitch, bool shown)
{
    const int pc = ((pitch % 12) + 12) % 12;
    const int keyIndex = keyIndexOfPitch(pitch);
    const int octave = keyIndex / 12;
    if (!shown) {
        // A key the mouse collected keeps its highlight.
        if (!collected(LowestPitch + keyIndex))
            unhighlight(keyIndex);
        return;
    }
    // Shifting by (octave - 1) * 140 moves the second octave's point into the key's own octave,
    // octave 0 going back 140 pixels, so the hit test yields the key index keyIndexOfPitch gave.
    const PianoPoint p = pianoPointOf(pc); // in the second octave
    highlight(pianoHitTest(p.x + (octave - 1) * OctaveWidth, p.y));
}

void PianoPicture::keyPressed(int pitch, practice::KeySource source)
{
    // Keys from other sources leave the picture unchanged.
    if (source == practice::KeySource::ComputerKeyboard)
        showPitch(pitch, true);
}

void PianoPicture::keyReleased(int pitch, practice::KeySource source)
{
    if (source == practice::KeySource::ComputerKeyboard)
        showPitch(pitch, false);
}

void PianoPicture::showStuck(const std::bitset<128>& pitches)
{
    // Several pitches can fold onto one key (36 and 48 both land on key 0), so wanted holds keys,
    // not pitches.
    std::bitset<KeyCountBits> wanted;
    for (std::size_t p = 0; p < pitches.size(); ++p)
        if (pitches.test(p))
            wanted.set(static_cast<std::size_t>(keyIndexOfPitch(static_cast<int>(p))));
    // An unchanged set returns before any layer is touched.
    if (wanted == stuckShown_)
        return;
    gfx::UpdateBracket bracket(image_);
    for (std::size_t k = 0; k < KeyCountBits; ++k) {
        // Only keys whose mark changes are touched; a mark already shown keeps its layer.
        if (wanted.test(k) == stuckShown_.test(k))
            continue;
        gfx::OwnedLayer& mark = stuck_[k];
        if (!wanted.test(k)) {
            mark.reset();
            continue;
        }
        const int octave = static_cast<int>(k) / 12;
        const PianoPoint point = pianoPointOf(static_cast<int>(k) % 12);
        // Placed as in showPitch: the second octave's point shifted to key k's octave.
        const PianoKey key = pianoHitTest(point.x + (octave - 1) * OctaveWidth, point.y);
        mark = gfx::OwnedLayer(image_.addLayer());
        // setSprite places the layer at the key's left edge with the plain sprite, and setBitmap
        // then swaps in its amber copy.
        gfx::setSprite(*mark, sprites_.bitmap(key.sprite), static_cast<float>(key.left), 0, true);
        mark->setBitmap(amberOf(sprites_.bitmap(key.sprite)));
    }
    stuckShown_ = wanted;
}

// pressed_ is reset too, so a release after clear sends no key release to the session and returns
// early.
void PianoPicture::clear()
{
    gfx::UpdateBracket bracket(image_);
    for (gfx::OwnedLayer& h : highlights_)
        h.reset();
    for (gfx::OwnedLayer& h : stuck_)
        h.reset();
    stuckShown_.reset();
    collected_.clear();
    collectedFor_ = -1;
    pressed_ = -1;
}

gfx::Bitmap32 pianoBitmap(int scale)
{
    const QString name = scale <= 1 ? QStringLiteral(":/tessaly/piano.bmp")
                                    : QStringLiteral(":/tessaly/piano@%1x.bmp").arg(scale);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QCoreApplication::translate("shell::PianoPicture",
                                        "The piano picture is missing from the program")
                .toStdString());
    const QByteArray bytes = file.readAll();
    gfx::Bitmap32 picture = resources::decodeBmp(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
    // The decoded picture must be 561 x 71 times the scale, e.g. 1122 x 142 at scale 2, or loading
    // fails with a translated message.
    if (picture.width() != 561 * scale || picture.height() != 71 * scale)
        throw std::runtime_error(
            QCoreApplication::translate("shell::PianoPicture",
                                        "The piano picture of the program has the wrong size")
                .toStdString());
    return picture;
}

} // namespace shell
