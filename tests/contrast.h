#pragma once

// Contrast as the accessibility guidelines reckon it, from the colours of two pixels: 1 to 1
// for the same colour, 21 to 1 for black and white.

#include <algorithm>
#include <cmath>

namespace riderar::testing {

inline double relativeLuminance(int red, int green, int blue)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

template <typename Colour> double luminanceOf(const Colour &c)
{
    return relativeLuminance(c.red, c.green, c.blue);
}

inline double contrastRatio(double luminanceA, double luminanceB)
{
    const auto [darker, lighter] = std::minmax(luminanceA, luminanceB);
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace riderar::testing
