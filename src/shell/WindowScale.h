#pragma once

// The window's size and the pictures' density: the sizes the player may
// choose, the scale factor Qt is started with for one, and the sprite pack
// a screen's device pixel ratio takes.

#include "app/Settings.h"

#include <array>
#include <string>

namespace shell {

// The sizes the player may choose, in percent of the desktop's own scale.
using app::SizeChoices;

// The QT_SCALE_FACTOR that shows the window at `percent` of the size it has
// under `current` (the variable's value, empty when unset): the desktop's
// scale and a factor given by hand are kept and multiplied. Empty when
// nothing is to be set.
std::string scaleFactorFor(const std::string& current, int percent);

// The sprite pack density for a screen's device pixel ratio: rounded up (1.5
// takes the 2x pack, which the view scales down), at least 1, at most 3.
int packScaleFor(double devicePixelRatio);

} // namespace shell
