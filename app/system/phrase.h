#pragma once

// The program's own words for a learner, in the two languages it speaks: Chinese on a Chinese
// desktop, English on any other. A screen reader's English voice cannot say Chinese words and
// spells them out as characters, so every word the program adds for a screen reader is a
// Phrase. The captions on the screen stay as the window shows them.

#include "qtext.h"

#include <QString>

#include <string_view>

namespace riderar {

struct Phrase
{
    std::u16string_view chinese;
    std::u16string_view english;

    /// The words in Chinese where \a chinese, else in English.
    QString in(bool chinese) const { return qText(chinese ? this->chinese : english); }
};

} // namespace riderar
