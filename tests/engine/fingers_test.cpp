/*
 * Checks fingeringOf against the usual touch-typing chart. An unshifted character gets a finger
 * and no Shift finger. A shifted character pairs the other hand's little finger on Shift with the
 * finger of the character's own key. Characters that are not on the keyboard get no fingering. The
 * fingerKeys table must place each printable ASCII character on exactly one key.
 */
#include "fingers.h"

#include <gtest/gtest.h>

#include <set>

namespace riderar {
namespace {

// No Shift finger: the std::nullopt first member marks an unshifted key.
constexpr Fingering plain(Finger finger)
{
    return {std::nullopt, finger};
}

constexpr Fingering shifted(Finger shift, Finger finger)
{
    return {shift, finger};
}

TEST(Fingers, EachCharacterHasTheFingerOfTheUsualTouchTypingChart)
{
    struct Case
    {
        char16_t character;
        Fingering expected;
    };
    const Case cases[] = {
        // The home row and the keys above and below it.
        {u'a', plain(Finger::LeftLittle)},
        {u'w', plain(Finger::LeftRing)},
        {u'c', plain(Finger::LeftMiddle)},
        {u'g', plain(Finger::LeftIndex)},
        {u'5', plain(Finger::LeftIndex)},
        {u'6', plain(Finger::RightIndex)},
        {u'n', plain(Finger::RightIndex)},
        {u'i', plain(Finger::RightMiddle)},
        {u'.', plain(Finger::RightRing)},
        {u';', plain(Finger::RightLittle)},
        {u'\'', plain(Finger::RightLittle)},
        {u'\\', plain(Finger::RightLittle)},
        {u'`', plain(Finger::LeftLittle)},
        {u' ', plain(Finger::Thumb)},
        {u'\r', plain(Finger::RightLittle)},
        {u'\n', plain(Finger::RightLittle)},
        // Shift with the little finger of the other hand.
        {u'A', shifted(Finger::RightLittle, Finger::LeftLittle)},
        {u'T', shifted(Finger::RightLittle, Finger::LeftIndex)},
        {u'Y', shifted(Finger::LeftLittle, Finger::RightIndex)},
        {u'!', shifted(Finger::RightLittle, Finger::LeftLittle)},
        {u'(', shifted(Finger::LeftLittle, Finger::RightRing)},
        {u'?', shifted(Finger::LeftLittle, Finger::RightLittle)},
        {u'"', shifted(Finger::LeftLittle, Finger::RightLittle)},
        {u'~', shifted(Finger::RightLittle, Finger::LeftLittle)},
    };
    for (const Case &c : cases) {
        const auto fingering = fingeringOf(c.character);
        // The assertion stops the case before the optional is dereferenced. The int cast prints
        // the character code.
        ASSERT_TRUE(fingering) << int(c.character);
        EXPECT_EQ(*fingering, c.expected) << int(c.character);
    }
}

TEST(Fingers, NoKeyTypesACharacterOutsideTheKeyboard)
{
    // Covers a Latin-1 letter, a CJK character, NUL and DEL, none of which has a key.
    for (const char16_t character : {u'é', u'中', u'\0', u'\x7f'})
        EXPECT_FALSE(fingeringOf(character)) << int(character);
}

TEST(Fingers, EveryPrintableCharacterIsOnExactlyOneKey)
{
    std::multiset<char16_t> typed;
    for (const FingerKey &key : fingertable::fingerKeys) {
        typed.insert(key.plain);
        // A shifted value of 0 means the key has no shifted character, so it is not counted.
        if (key.shifted != 0)
            typed.insert(key.shifted);
    }
    // Space (0x20) through tilde (0x7E). A count of exactly 1 catches a missing character as well
    // as one placed on two keys.
    for (char16_t character = u' '; character <= u'~'; ++character)
        EXPECT_EQ(typed.count(character), 1u) << int(character);
}

} // namespace
} // namespace riderar
