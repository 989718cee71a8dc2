#pragma once

// Listening to rendered sound by its numbers: how loud, and at what pitch.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tessaly::listening {

inline double rms(const std::vector<float>& samples, std::size_t from = 0,
                  std::size_t count = static_cast<std::size_t>(-1))
{
    const std::size_t end = std::min(
        samples.size(), count == static_cast<std::size_t>(-1) ? samples.size() : from + count);
    if (from >= end)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - from));
}

// The fundamental frequency of `samples` by normalized autocorrelation: the
// first lag whose correlation comes near the strongest (so an octave below
// is not taken for the tone), refined between its neighbours. 0 for
// silence.
inline double fundamentalHz(const std::vector<float>& samples, double sampleRate,
                            double lowestHz = 40.0, double highestHz = 2000.0)
{
    const std::size_t n = samples.size();
    const auto minLag = static_cast<std::size_t>(sampleRate / highestHz);
    const auto maxLag = std::min(n / 2, static_cast<std::size_t>(sampleRate / lowestHz));
    if (rms(samples) < 1e-6 || minLag >= maxLag)
        return 0.0;
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag; lag <= maxLag + 1 && lag < n; ++lag) {
        double sum = 0.0;
        double energyA = 0.0;
        double energyB = 0.0;
        for (std::size_t i = 0; i + lag < n; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i + lag];
            energyA += static_cast<double>(samples[i]) * samples[i];
            energyB += static_cast<double>(samples[i + lag]) * samples[i + lag];
        }
        r[lag] = sum / std::sqrt(energyA * energyB + 1e-20);
    }
    const double best = *std::max_element(r.begin() + static_cast<std::ptrdiff_t>(minLag),
                                          r.begin() + static_cast<std::ptrdiff_t>(maxLag));
    std::size_t lag = minLag;
    while (lag < maxLag && r[lag] < 0.9 * best)
        ++lag;
    while (lag < maxLag && r[lag + 1] > r[lag])
        ++lag;
    const double left = r[lag - 1];
    const double middle = r[lag];
    const double right = r[lag + 1];
    const double denominator = left - 2.0 * middle + right;
    const double shift = denominator != 0.0 ? 0.5 * (left - right) / denominator : 0.0;
    return sampleRate / (static_cast<double>(lag) + shift);
}

} // namespace tessaly::listening
