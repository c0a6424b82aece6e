#pragma once

// The score displays: what the engine counts, the label of the layout's table that shows it
// (its frame's caption names it on the screen and in Chinese speech) and the English words said
// for it. The window finds its labels here, F2 says the scores in this order, and the tests take
// theirs from it. A new score is a row here, a display in the engine, and its frame and label in
// the layout.

#include "practicecontrols.h"

#include <array>
#include <string_view>

namespace riderar {

struct ScoreSpec
{
    ScoreDisplay display;
    std::string_view control;    ///< the label in the layout's control table
    std::u16string_view english; ///< what is said for it in English; %1 is the value shown
};

inline constexpr std::array<ScoreSpec, scoreDisplayCount> scoreSpecs{{
    {ScoreDisplay::WordsPerMin, "ShowWordsPerMin", u"speed %1 words per minute"},
    {ScoreDisplay::CorrectWords, "ShowCorrectWords", u"correct words %1"},
    {ScoreDisplay::IncorrectWords, "ShowIncorrectWords", u"corrected words %1"},
    {ScoreDisplay::WordCount, "ShowWordCount", u"words typed %1"},
    {ScoreDisplay::Accuracy, "ShowAccuracy", u"accuracy %1 percent"},
}};

/// Every display of the engine has one row, so each has a label and is said.
constexpr bool everyDisplayOnce()
{
    std::array<int, scoreDisplayCount> rowsPerDisplay{};
    for (const ScoreSpec &row : scoreSpecs)
        ++rowsPerDisplay[static_cast<std::size_t>(row.display)];
    for (const int count : rowsPerDisplay) {
        if (count != 1)
            return false;
    }
    return true;
}
static_assert(everyDisplayOnce(), "each score display needs exactly one row");

/// The row of the display that the layout's control \a name is, or null.
constexpr const ScoreSpec *scoreSpecOf(std::string_view name)
{
    for (const ScoreSpec &row : scoreSpecs) {
        if (row.control == name)
            return &row;
    }
    return nullptr;
}

} // namespace riderar
