#pragma once

// The finger that types each key of the on-screen keyboard, in the usual touch-typing
// assignment: the hands rest on the home row, a s d f and j k l ;, each finger types the keys
// above and below its own, the index fingers the two columns nearest the middle as well, the
// thumbs the space bar, and the right little finger everything right of ; up to Enter and
// Backspace. A capital or a shifted sign is typed with Shift held by the little finger of the
// other hand. F4 says it, and the tests check it against the keyboard.

#include <array>
#include <cstdint>
#include <optional>

namespace riderar {

enum class Finger : std::uint8_t
{
    LeftLittle,
    LeftRing,
    LeftMiddle,
    LeftIndex,
    Thumb,
    RightIndex,
    RightMiddle,
    RightRing,
    RightLittle
};
inline constexpr std::size_t fingerCount = 9;

/// A key: the character it types, the one it types with Shift (none: 0), and its finger.
struct FingerKey
{
    char16_t plain;
    char16_t shifted;
    Finger finger;
};

namespace fingertable {
inline constexpr Finger LL = Finger::LeftLittle;
inline constexpr Finger LR = Finger::LeftRing;
inline constexpr Finger LM = Finger::LeftMiddle;
inline constexpr Finger LI = Finger::LeftIndex;
inline constexpr Finger TH = Finger::Thumb;
inline constexpr Finger RI = Finger::RightIndex;
inline constexpr Finger RM = Finger::RightMiddle;
inline constexpr Finger RR = Finger::RightRing;
inline constexpr Finger RL = Finger::RightLittle;

// Row by row, left to right. Charts differ on the 6, which stands over the gap between T and Y:
// here the right index finger takes it, so that each index finger keeps two columns on every
// row (4 5 / r t / f g / v b and 6 7 / y u / h j / n m), and the left hand does not reach
// across to a key over the right hand's column.
// clang-format off
inline constexpr std::array<FingerKey, 52> fingerKeys{{
    {u'\x1b', 0, LL}, // Esc
    {u'`', u'~', LL}, {u'1', u'!', LL}, {u'2', u'@', LR}, {u'3', u'#', LM}, {u'4', u'$', LI},
    {u'5', u'%', LI}, {u'6', u'^', RI}, {u'7', u'&', RI}, {u'8', u'*', RM}, {u'9', u'(', RR},
    {u'0', u')', RL}, {u'-', u'_', RL}, {u'=', u'+', RL}, {u'\b', 0, RL}, // Backspace
    {u'\t', 0, LL}, // Tab
    {u'q', u'Q', LL}, {u'w', u'W', LR}, {u'e', u'E', LM}, {u'r', u'R', LI}, {u't', u'T', LI},
    {u'y', u'Y', RI}, {u'u', u'U', RI}, {u'i', u'I', RM}, {u'o', u'O', RR}, {u'p', u'P', RL},
    {u'[', u'{', RL}, {u']', u'}', RL},
    {u'a', u'A', LL}, {u's', u'S', LR}, {u'd', u'D', LM}, {u'f', u'F', LI}, {u'g', u'G', LI},
    {u'h', u'H', RI}, {u'j', u'J', RI}, {u'k', u'K', RM}, {u'l', u'L', RR}, {u';', u':', RL},
    {u'\'', u'"', RL}, {u'\r', 0, RL}, // Enter
    {u'z', u'Z', LL}, {u'x', u'X', LR}, {u'c', u'C', LM}, {u'v', u'V', LI}, {u'b', u'B', LI},
    {u'n', u'N', RI}, {u'm', u'M', RI}, {u',', u'<', RM}, {u'.', u'>', RR}, {u'/', u'?', RL},
    {u'\\', u'|', RL}, // at the end of the bottom row on this keyboard
    {u' ', 0, TH},
}};
// clang-format on
} // namespace fingertable

/// The fingers for typing a character: the one on Shift first, where Shift is held.
struct Fingering
{
    std::optional<Finger> shift;
    Finger finger;

    bool operator==(const Fingering &) const = default;
};

/// How \a character is typed; none for a character no key of the keyboard types. The line end
/// (CR or LF) is Enter.
std::optional<Fingering> fingeringOf(char16_t character);

} // namespace riderar
