#include "shell/WindowScale.h"

#include "resources/SpritePack.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace shell {

std::string scaleFactorFor(const std::string& current, int percent)
{
    if (percent == 100)
        return {};
    // Qt reads the variable as a plain number and takes anything else as 1.
    // Read and written without the locale, which may use a decimal comma.
    double base = 1;
    const char* end = current.data() + current.size();
    double given = 0;
    const auto [stop, error] = std::from_chars(current.data(), end, given);
    if (error == std::errc() && stop == end && given > 0 && std::isfinite(given))
        base = given;
    std::array<char, 32> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), base * percent / 100.0);
    return std::string(text.data(), written.ptr);
}

int packScaleFor(double devicePixelRatio)
{
    // A ratio a hair over a whole number (1.0000001 from a scaled screen
    // size) is that number.
    const double scale = std::ceil(devicePixelRatio - 1e-3);
    if (!(scale > 1))
        return 1;
    return scale >= resources::MaxPackScale ? resources::MaxPackScale : static_cast<int>(scale);
}

} // namespace shell
