/*
 * Keeps a base bitmap plus an ordered list of layers, each with a visible flag and a float
 * location, and composes them into one output bitmap. Layers come only from addLayer and leave
 * through freeLayer or clearLayers. Each layer stores its position, which freeLayer renumbers. Any
 * change to a layer's bitmap, place or visibility, or to the density, calls Changed, which fires
 * onChange_ only while updateCount_ is zero. OwnedLayer links one handle and one layer both ways:
 * resetting a handle frees its layer, and a layer destroyed first empties its handle.
 */
#include "gfx/Image32.h"

#include "gfx/Bitmap32List.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gfx {

namespace {

// Far-off (or NaN) locations are pinned well outside any picture, so the
// conversion to int stays defined.
int nearestPixel(float v)
{
    constexpr float Far = 1e9f;
    // NaN fails every comparison and lands here. Other values round half up: 2.5 gives 3 and -2.5
    // gives -2.
    if (!(v > -Far))
        return -static_cast<int>(Far);
    if (v > Far)
        return static_cast<int>(Far);
    return static_cast<int>(std::floor(v + 0.5f));
}

} // namespace

// --- BitmapLayer ---------------------------------------------------------

BitmapLayer::~BitmapLayer()
{
    // Emptying the owning handle keeps it from later freeing a layer that no longer exists.
    if (owner_ != nullptr)
        owner_->layer_ = nullptr;
}

int BitmapLayer::index() const { return static_cast<int>(index_); }

void BitmapLayer::setBitmap(const Bitmap32& source)
{
    bitmap_.assign(source);
    image_->Changed();
}

void BitmapLayer::setLocation(const FloatRect& r)
{
    location_ = r;
    image_->Changed();
}

bool BitmapLayer::visible() const { return image_->shown_[index_] != 0; }

void BitmapLayer::setVisible(bool v)
{
    image_->shown_[index_] = v ? 1 : 0;
    image_->Changed();
}

// --- Image32 -------------------------------------------------------------

Image32::~Image32()
{
    // Layers may still be held by OwnedLayer handles; destroying them here
    // empties those handles. No notification: the control is going away.
    onChange_ = nullptr;
    layers_.clear();
    shown_.clear();
}

void Image32::EndUpdate()
{
    if (updateCount_ == 0)
        throw std::logic_error("Image32::EndUpdate without BeginUpdate");
    --updateCount_;
}

void Image32::Changed()
{
    if (updateCount_ == 0 && onChange_)
        onChange_();
}

BitmapLayer& Image32::addLayer()
{
    // The constructor is private to the image, so make_unique cannot reach it.
    layers_.push_back(std::unique_ptr<BitmapLayer>(new BitmapLayer(*this)));
    // shown_ runs in parallel with layers_, and new layers start visible. Each layer records its
    // position so visible() and indexOf can find its entry.
    shown_.push_back(1);
    auto& layer = *layers_.back();
    layer.index_ = layers_.size() - 1;
    Changed();
    return layer;
}

void Image32::freeLayer(BitmapLayer& layer)
{
    const int at = indexOf(layer);
    if (at < 0)
        throw std::invalid_argument("Layer does not belong to this image");
    const auto pos = static_cast<std::size_t>(at);
    layers_.erase(layers_.begin() + at);
    shown_.erase(shown_.begin() + at);
    // Erasing shifts later layers down by one, so their stored positions are renumbered to match.
    for (std::size_t i = pos; i < layers_.size(); ++i)
        layers_[i]->index_ = i;
    Changed();
}

void Image32::clearLayers()
{
    if (layers_.empty())
        return;
    layers_.clear();
    shown_.clear();
    Changed();
}

BitmapLayer& Image32::layer(int index)
{
    if (index < 0 || index >= layerCount())
        throw ListError(index);
    return *layers_[static_cast<std::size_t>(index)];
}

const BitmapLayer& Image32::layer(int index) const
{
    if (index < 0 || index >= layerCount())
        throw ListError(index);
    return *layers_[static_cast<std::size_t>(index)];
}

int Image32::indexOf(const BitmapLayer& layer) const
{
    // A layer counts as this image's only when it names this image and the entry at its stored
    // position is this very layer.
    if (layer.image_ != this || layer.index_ >= layers_.size() ||
        layers_[layer.index_].get() != &layer)
        return -1;
    return static_cast<int>(layer.index_);
}

void Image32::setDensity(int density)
{
    if (density < 1 || density > 3)
        throw std::invalid_argument("Picture density must be 1, 2 or 3");
    if (density == density_)
        return;
    density_ = density;
    Changed();
}

void Image32::compose(Bitmap32& out) const
{
    const auto scale = static_cast<float>(density_);
    out.setSize(bitmap_.width(), bitmap_.height());
    std::copy(bitmap_.bits().begin(), bitmap_.bits().end(), out.bits().begin());
    const auto first = shown_.begin();
    // Only layers flagged shown are drawn, in list order, so later layers cover earlier ones.
    // Locations are multiplied by density to get pixels.
    for (auto it = std::find(first, shown_.end(), 1); it != shown_.end();
         it = std::find(it + 1, shown_.end(), 1)) {
        const BitmapLayer& layer = *layers_[static_cast<std::size_t>(it - first)];
        if (layer.bitmap_.empty())
            continue;
        layer.bitmap_.drawTo(out, nearestPixel(layer.location_.left * scale),
                             nearestPixel(layer.location_.top * scale));
    }
}

void setSprite(BitmapLayer& layer, const Bitmap32& sprite, float left, float top, bool visible)
{
    layer.setBitmap(sprite);
    layer.bitmap().setDrawMode(DrawMode::Blend);
    layer.bitmap().setMasterAlpha(255);
    layer.setVisible(visible);
    const auto density = static_cast<float>(layer.image().density());
    // The layer spans the sprite's pixel size divided by density: a 40-pixel-wide sprite on a
    // density-2 image spans 20 units.
    layer.setLocation({left, top, left + static_cast<float>(sprite.width()) / density,
                       top + static_cast<float>(sprite.height()) / density});
}

// --- OwnedLayer -----------------------------------------------------------

OwnedLayer::OwnedLayer(BitmapLayer& layer)
{
    // A layer can have only one handle at a time.
    if (layer.owner_ != nullptr)
        throw std::logic_error("Layer already has an owner");
    attach(&layer);
}

OwnedLayer::OwnedLayer(OwnedLayer&& other) noexcept
{
    BitmapLayer* layer = other.layer_;
    other.attach(nullptr);
    attach(layer);
}

OwnedLayer& OwnedLayer::operator=(OwnedLayer&& other) noexcept
{
    if (this != &other) {
        // The handle frees its current layer before taking over the other handle's layer.
        reset();
        BitmapLayer* layer = other.layer_;
        other.attach(nullptr);
        attach(layer);
    }
    return *this;
}

void OwnedLayer::reset()
{
    if (layer_ == nullptr)
        return;
    BitmapLayer* layer = layer_;
    // The handle is emptied before freeLayer destroys the layer, so the layer's destructor finds
    // no owner to clear.
    attach(nullptr);
    layer->image().freeLayer(*layer);
}

void OwnedLayer::attach(BitmapLayer* layer)
{
    // Clears the old layer's back pointer and keeps layer_ and the new layer's owner_ pointing at
    // each other.
    if (layer_ != nullptr)
        layer_->owner_ = nullptr;
    layer_ = layer;
    if (layer_ != nullptr)
        layer_->owner_ = this;
}

} // namespace gfx
