#pragma once

// The relative luminance of an 8-bit sRGB colour, as the accessibility guidelines reckon it,
// from a table the compiler makes: the maths library's pow would be paged in, with its tables,
// at the first focus ring for this alone (0.2 MiB more of the window's resident memory).

#include <array>

namespace riderar {

namespace luminancetable {

/// a^(1/5) for 0 < a <= 1, by Newton's method from above.
constexpr double fifthRoot(double a)
{
    double y = 1.0;
    for (int step = 0; step < 64; ++step) {
        const double square = y * y;
        y = (4.0 * y + a / (square * square)) / 5.0;
    }
    return y;
}

/// One channel of 0..255 on the linear scale: the sRGB curve, whose power 2.4 is x² · (x²)^(1/5).
constexpr double linearChannel(int channel)
{
    const double c = channel / 255.0;
    if (c <= 0.04045)
        return c / 12.92;
    const double square = ((c + 0.055) / 1.055) * ((c + 0.055) / 1.055);
    return square * fifthRoot(square);
}

inline constexpr std::array<double, 256> linearChannels = [] {
    std::array<double, 256> table{};
    for (int channel = 0; channel < 256; ++channel)
        table[static_cast<std::size_t>(channel)] = linearChannel(channel);
    return table;
}();

} // namespace luminancetable

/// 0 for black to 1 for white; each channel 0..255.
constexpr double relativeLuminance(int red, int green, int blue)
{
    const auto &linear = luminancetable::linearChannels;
    return 0.2126 * linear[static_cast<std::size_t>(red & 0xff)] +
           0.7152 * linear[static_cast<std::size_t>(green & 0xff)] +
           0.0722 * linear[static_cast<std::size_t>(blue & 0xff)];
}

} // namespace riderar
