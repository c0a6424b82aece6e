#pragma once

// What the end-to-end tests and the screenshot tool know of the practice window from its layout
// tables: where each control is in pixels at a given scale, and which characters of a passage
// show the highlight at its most telling.

#include "formlayout.h"
#include "keyboardlayout.h"
#include "twips.h"
#include "xsession.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace riderar::x11 {

/// Twips to pixels at a scale, which may be fractional: then to the nearest whole pixel.
inline Rect pixelRect(int left, int top, int width, int height, double scale)
{
    const auto scaled = [scale](int twips) {
        return static_cast<int>(std::lround(twipsToPixels(twips) * scale));
    };
    return {scaled(left), scaled(top), scaled(width), scaled(height)};
}

inline const KeySpec &keySpec(std::int16_t index)
{
    for (const KeySpec &row : keySpecs) {
        if (row.array == KeyArray::Keys && row.index == index)
            return row;
    }
    throw std::out_of_range("no key button with index " + std::to_string(index));
}

/// Where a frame's or control's client area starts within the window, in twips.
inline std::pair<int, int> containerOrigin(std::string_view container)
{
    if (container.empty())
        return {0, 0};
    for (const FrameSpec &frame : frameSpecs) {
        if (frame.name == container) {
            const auto [left, top] = containerOrigin(frame.container);
            return {left + frame.left, top + frame.top};
        }
    }
    throw std::out_of_range("no frame " + std::string(container));
}

inline const ControlSpec &controlSpec(std::string_view name)
{
    for (const ControlSpec &row : controlSpecs) {
        if (row.name == name)
            return row;
    }
    throw std::out_of_range("no control " + std::string(name));
}

/// A control's rectangle in the window, in pixels at the scale given.
inline Rect controlPlace(std::string_view name, double scale)
{
    const ControlSpec &row = controlSpec(name);
    const auto [left, top] = containerOrigin(row.container);
    return pixelRect(left + row.left, top + row.top, row.width, row.height, scale);
}

/// The block under the next character to type is navy, its character white. Neither the
/// passage (black on light yellow and their blends, as much green as red) nor the caret, which
/// inverts the light yellow it covers to (0, 0, 127), has a pixel of exactly that colour.
inline constexpr Rgb highlightNavy{0, 0, 128};
inline bool isHighlight(Rgb p)
{
    return p == highlightNavy;
}

/// A place in a passage where the highlight is worth a look, as a position in the passage's
/// lines joined by one "\n" each, which is how xdotool types them.
struct HighlightTarget
{
    std::string what;
    std::size_t at;
};

/// The first space, the end of the first line (where Enter is due), the first wide letter ("m"
/// if there is one) and the first narrow one ("l" if there is one), in the order they come.
/// Fewer than four where the passage has no letter of a kind.
inline std::vector<HighlightTarget> highlightTargets(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';
    std::vector<HighlightTarget> targets{{"a space", text.find(' ')},
                                         {"a line end", lines.at(0).size()}};
    for (const auto &[what, letters] :
         {std::pair{"a wide letter", "mwMW"}, std::pair{"a narrow letter", "litjI"}}) {
        std::size_t at = std::string::npos;
        for (const char *letter = letters; *letter && at == std::string::npos; ++letter)
            at = text.find(*letter);
        if (at != std::string::npos)
            targets.push_back({what + std::string(" '") + text[at] + "'", at});
    }
    std::sort(targets.begin(), targets.end(),
              [](const HighlightTarget &a, const HighlightTarget &b) { return a.at < b.at; });
    return targets;
}

} // namespace riderar::x11
