#include "fingers.h"

#include <algorithm>

namespace riderar {

namespace {

// A key of the left hand is shifted with the right little finger, and the other way round.
Finger shiftFor(Finger finger)
{
    return finger < Finger::Thumb ? Finger::RightLittle : Finger::LeftLittle;
}

} // namespace

std::optional<Fingering> fingeringOf(char16_t character)
{
    if (character == u'\n')
        character = u'\r';
    const auto &keys = fingertable::fingerKeys;
    if (const auto plain =
            std::find_if(keys.begin(), keys.end(),
                         [character](const FingerKey &key) { return key.plain == character; });
        plain != keys.end())
        return Fingering{std::nullopt, plain->finger};
    if (const auto shifted = std::find_if(keys.begin(), keys.end(),
                                          [character](const FingerKey &key) {
                                              return key.shifted != 0 && key.shifted == character;
                                          });
        shifted != keys.end())
        return Fingering{shiftFor(shifted->finger), shifted->finger};
    return std::nullopt;
}

} // namespace riderar
