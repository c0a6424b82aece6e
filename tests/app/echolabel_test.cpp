#include "echolabel.h"
#include "passages.h"

#include "casename.h"
#include "formfixture.h"

#include <functional>
#include <string>

namespace riderar::testing {
namespace {

Text repeated(std::u16string_view piece, int times)
{
    Text text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

Text builtInProse()
{
    Text prose;
    for (const PassageLines &passage : builtInPassages) {
        for (const auto &line : passage.lines)
            prose += textFromAscii(line) + u' ';
    }
    return prose;
}

struct EchoCase
{
    const char *what;
    std::function<Text()> echo;
};

// Echoes longer than the label shows, each with what makes its first lines break where they do.
const EchoCase echoCases[] = {
    {"prose", [] { return builtInProse(); }},
    {"typed lines", [] { return repeated(u"Generally speaking, those born\r\n", 40); }},
    {"prose then a held exclamation mark",
     [] { return u"the quick brown fox " + repeated(u"!", 30000); }},
    {"a held colon from the start", [] { return repeated(u":", 5000); }},
    {"a long word between lines",
     [] { return u"ab " + repeated(u"x", 2000) + u" then " + builtInProse(); }},
    {"a long word ending in a hyphen",
     [] { return repeated(u"a", 900) + u"-" + repeated(u"b", 900) + u" c " + builtInProse(); }},
    {"a long word with a line break",
     [] { return u"one " + repeated(u"?", 700) + u"\r\n" + builtInProse(); }},
    {"lone carriage returns and line feeds",
     [] { return repeated(u"one\rtwo\nthree four five six seven ", 60); }},
    {"empty lines", [] { return repeated(u"\r\n", 3) + repeated(u"x y\r\n\r\n", 50); }},
    {"narrow characters", [] { return repeated(u"i.l| ", 2000); }},
    {"words of every length",
     [] {
         Text text;
         for (int length = 1; length < 400; length += 7)
             text += repeated(u"w", length) + u' ';
         return text;
     }},
    {"long runs of spaces", [] { return repeated(u"word" + repeated(u" ", 300), 20); }},
    {"combining accents", [] { return u"a" + repeated(u"\u0301", 1500) + u" " + builtInProse(); }},
    {"Chinese", [] { return repeated(u"中文输入", 800); }},
};

class EchoLabelTest : public FormTest, public ::testing::WithParamInterface<EchoCase>
{
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        echo = control<EchoLabel>(QStringLiteral("TypeDataIN"));
        // A plain label like the echo, given the whole text to lay out.
        reference = new QLabel(echo->parentWidget());
        reference->setGeometry(echo->geometry());
        reference->setFont(echo->font());
        reference->setPalette(echo->palette());
        reference->setTextFormat(Qt::PlainText);
        reference->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reference->setWordWrap(true);
        reference->lower();
    }

    void expectShownAsByTheWholeLayout(const Text &text)
    {
        reference->setText(EchoLabel::onScreen(text));
        const QImage shown = echo->grab().toImage();
        const QImage whole = reference->grab().toImage();
        ASSERT_EQ(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(form->echo(), text);
    }

    EchoLabel *echo = nullptr;
    QLabel *reference = nullptr;
};

TEST_P(EchoLabelTest, ShowsTheLinesThatAWholeLayoutShows)
{
    const Text text = GetParam().echo();
    form->setEcho(text);
    expectShownAsByTheWholeLayout(text);
    // Only the lines that show were laid out.
    EXPECT_LT(echo->text().size(), EchoLabel::onScreen(text).size() / 2);
    EXPECT_TRUE(EchoLabel::onScreen(text).startsWith(echo->text()));
}

TEST_P(EchoLabelTest, ShowsTheSameLinesWhenTheEchoGrowsOrShrinksAtItsEnd)
{
    const Text text = GetParam().echo();
    form->setEcho(Text());
    for (std::size_t length = text.size() - 40; length <= text.size(); ++length)
        form->setEcho(text.substr(0, length));
    expectShownAsByTheWholeLayout(text);
    for (std::size_t length = text.size(); length > text.size() - 30; --length)
        form->setEcho(text.substr(0, length));
    expectShownAsByTheWholeLayout(text.substr(0, text.size() - 29));
}

INSTANTIATE_TEST_SUITE_P(Echoes, EchoLabelTest, ::testing::ValuesIn(echoCases), ByWhat());

// Short echoes, where the whole text shows, as the user types a line and takes some back.
TEST_F(FormTest, AShortEchoShowsWhole)
{
    auto *echo = control<EchoLabel>(QStringLiteral("TypeDataIN"));
    for (const Text &text : {Text(u"a"), Text(u"Thank you\r\nGreat"), Text(u"x\ry\nz"), Text()}) {
        form->setEcho(text);
        EXPECT_EQ(echo->text(), EchoLabel::onScreen(text));
        EXPECT_EQ(form->echo(), text);
    }
}

} // namespace
} // namespace riderar::testing
