#include "echolabel.h"
#include "passages.h"

#include "casename.h"
#include "formfixture.h"

#include <QImage>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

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
    // A label shows the first of the texts that U+009C separates that fits: one typed after a
    // text that does not fit starts a text that may.
    {"a string terminator after prose", [] { return builtInProse() + u"\u009c" + u"ab"; }},
    {"a short text after a string terminator",
     [] { return builtInProse().substr(0, 900) + u"\u009c" + repeated(u"x ", 30); }},
    // Words on no line of their own, a few lines past what shows, all in one run of text.
    {"a thousand characters of words", [] { return builtInProse().substr(0, 1000); }},
    {"words, then a character from another font at the end",
     [] { return builtInProse().substr(0, 1500) + u"\u4e2d\u6587"; }},
    // A line of right-to-left text wider than the label shows its start, at the right.
    {"a held right-to-left letter", [] { return repeated(u"\u05e9", 5000); }},
    {"right-to-left words, then a held letter",
     [] {
         return u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd " + repeated(u"\u05de", 3000);
     }},
    // A bracket that nothing closes pairs with nothing, until a closing one is typed.
    {"an unclosed bracket in text of both directions",
     [] { return u"(" + repeated(u"abc \u05d0\u05d1\u05d2 ", 300); }},
    {"an unclosed bracket in text of both directions, then its closer",
     [] { return u"(" + repeated(u"abc \u05d0\u05d1\u05d2 ", 300) + u")"; }},
    {"words, then an emoji in their run of text",
     [] { return builtInProse().substr(0, 1500) + u"\U0001F600"; }},
    {"words, then another script in the label's font",
     [] { return builtInProse().substr(0, 1500) + u"\u03b1\u03b2\u03b3 " + u"\u4e2d"; }},
};

class EchoLabelTest : public FormTest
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

    /// The widget's pixels as painted on a screen of the given scale.
    static QImage rendered(QWidget *widget, qreal scale)
    {
        QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        widget->render(&image);
        return image;
    }

    EchoLabel *echo = nullptr;
    QLabel *reference = nullptr;
};

class EchoCaseTest : public EchoLabelTest, public ::testing::WithParamInterface<EchoCase>
{};

TEST_P(EchoCaseTest, ShowsTheLinesThatAWholeLayoutShows)
{
    const Text text = GetParam().echo();
    form->setEcho(text);
    expectShownAsByTheWholeLayout(text);
    // Only the lines that show were laid out; of texts that U+009C separates, every one up to
    // the one that shows.
    if (text.find(u'\x9c') == Text::npos) {
        EXPECT_LT(echo->text().size(), EchoLabel::onScreen(text).size() / 2);
    }
    EXPECT_TRUE(EchoLabel::onScreen(text).startsWith(echo->text()));
}

TEST_P(EchoCaseTest, ShowsTheSameLinesWhenTheEchoGrowsOrShrinksAtItsEnd)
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

INSTANTIATE_TEST_SUITE_P(Echoes, EchoCaseTest, ::testing::ValuesIn(echoCases), ByWhat());

// Texts that a plain label shows in ways that are easy to get wrong, built from runs of
// characters drawn from these alphabets.
const std::u16string_view alphabets[] = {
    u"abcdefghijklmnopqrstuvwxyz ABCDEFGH",
    u"     ",
    u",!/)([ .;:?-'\"",
    u"中文输入法汉字日本語かなカナ한국어",
    u"e\u0301a\u0300o\u0308u\u0327\u0323",
    u"ภาษาไทยสวัสดีครับ",
    u"हिन्दीदेवनागरीक्षत्र",
    u"\u1100\u1161\u11a8\u1112\u1165\u11ab",
    u"\r\n\r\n\n\r",
    u"שלום עולם עברית",
    u"مرحبا بالعالم العربية",
    u"\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069",
    u"\u0080\u0085\u008a\u009c\u009f",
    u"\U0001F600\U0001F44D\U0001D400\U0001D41A\U0001D7FF",
};

/// One random text: runs from random alphabets, some of them single characters repeated past
/// the length of several lines.
Text randomText(std::mt19937 &random)
{
    const auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    Text text;
    const std::size_t runs = 1 + pick(12);
    for (std::size_t r = 0; r < runs; ++r) {
        const std::u16string_view alphabet = alphabets[pick(std::size(alphabets))];
        // A character is a code point: a surrogate pair is taken whole.
        const auto character = [&] {
            std::size_t at = pick(alphabet.size());
            if (QChar::isLowSurrogate(alphabet[at]))
                --at;
            return alphabet.substr(at, QChar::isHighSurrogate(alphabet[at]) ? 2 : 1);
        };
        if (pick(4) == 0) {
            const std::u16string_view c = character();
            for (std::size_t i = 250 + pick(200); i > 0; --i)
                text += c;
        } else {
            for (std::size_t i = 1 + pick(40); i > 0; --i)
                text += character();
        }
    }
    return text;
}

/// The text with every character outside printable ASCII escaped and long runs counted.
std::string escaped(const Text &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = 1;
        while (i + run < text.size() && text[i + run] == text[i])
            ++run;
        const char16_t c = text[i];
        char piece[16];
        if (c >= 0x20 && c < 0x7f && c != u'\\')
            std::snprintf(piece, sizeof piece, "%c", static_cast<char>(c));
        else
            std::snprintf(piece, sizeof piece, "\\u%04x", static_cast<unsigned>(c));
        out += piece;
        if (run >= 8) {
            out += "{x" + std::to_string(run) + "}";
            i += run;
        } else {
            ++i;
        }
    }
    return out;
}

/// The first and last pixel rows where two images of one size differ.
std::string differingRows(const QImage &a, const QImage &b)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y),
                        static_cast<std::size_t>(a.bytesPerLine())) != 0) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return "in rows " + std::to_string(first) + ".." + std::to_string(last) + " of " +
           std::to_string(a.height());
}

unsigned long fromEnvironment(const char *name, unsigned long otherwise)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? otherwise : value.toULong();
}

// Texts typed by hand for the cases that random texts reach too seldom.
const std::function<Text()> typedTexts[] = {
    [] { return u"one\r\n  " + repeated(u"x", 300) + u" two"; },
    [] { return repeated(u"x", 300) + u" , and more text here"; },
    [] { return repeated(u"x", 300) + u" ! and more text here"; },
    [] { return repeated(u"x", 300) + u" / and more text here"; },
    [] { return repeated(u"x", 300) + u" ) and more text here"; },
    [] { return u"ab " + repeated(u"y", 300) + u"( and more text here"; },
    [] { return u"ab " + repeated(u"y", 300) + u"[ and " + repeated(u"more ", 80); },
    [] { return u"שלום " + repeated(u"word ", 200); },
    // A solidus does not break from the Hebrew letters after it: one right-to-left line.
    [] { return repeated(u"/", 320) + repeated(u"\u05e9", 379); },
    [] { return u"مرحبا " + repeated(u"word ", 200); },
    [] { return u"\u202e" + repeated(u"abc def ", 100); },
    [] { return repeated(u"word ", 100) + u"\U0001F600" + repeated(u"word ", 100); },
    [] { return u"first\u009csecond\u009cthird " + repeated(u"x ", 300); },
    [] { return u"\r\n   " + repeated(u"#", 600); },
    // A character in another font, however far on in a run of text, makes the lines the run
    // reaches taller.
    [] { return repeated(u"word ", 300) + u"\U0001F600"; },
    [] {
        return repeated(u"\U0001F600", 384) + u"\u0915\u094D\u0937" + repeated(u"\U0001F44D", 447);
    },
    [] {
        return repeated(u"\u05E8", 354) + repeated(u" ", 24) + u"\u0644\u0631" +
               repeated(u"\U0001D41A", 302) + repeated(u" ", 407) + u"\u0E20\u0E32\u4E2D\u6587" +
               repeated(u")", 445) + repeated(u"\U0001F44D", 259) + u"\u1161\u1165";
    },
    // A space between right-to-left letters, however far apart, is ordered with them.
    [] {
        return u"\u0937\u0917\u0935 Hchbitu \u0627\u0639\u0628\u0628 " + repeated(u"\r", 373) +
               repeated(u"\u202C", 386) + repeated(u" ", 295) + u"\u05D1\u05E8\u05D5\u05E9";
    },
    // Spaces alone never fit, so the next text shows.
    [] { return repeated(u" ", 300) + u"\u009Cshown instead"; },
};

// Whether the echo shows, for every text, the pixels a plain label with the whole text shows,
// at 1x and at 2x.
TEST_F(EchoLabelTest, ShowsWhatAPlainLabelShowsForAnyText)
{
    const unsigned long seed = fromEnvironment("RIDERAR_ECHO_SEED", 20261213);
    const unsigned long count = fromEnvironment("RIDERAR_ECHO_TEXTS", 150);
    std::printf("echo texts: seed %lu, %lu random texts (RIDERAR_ECHO_SEED, RIDERAR_ECHO_TEXTS)\n",
                seed, count);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::vector<Text> texts;
    for (const auto &typed : typedTexts)
        texts.push_back(typed());
    for (unsigned long i = 0; i < count; ++i)
        texts.push_back(randomText(random));
    int failures = 0;
    for (const Text &text : texts) {
        form->setEcho(text);
        reference->setText(EchoLabel::onScreen(text));
        for (const qreal scale : {1.0, 2.0}) {
            const QImage shown = rendered(echo, scale);
            const QImage whole = rendered(reference, scale);
            if (shown != whole && ++failures <= 10)
                ADD_FAILURE() << "at " << scale << "x the echo differs "
                              << differingRows(shown, whole) << " for: " << escaped(text);
        }
    }
    EXPECT_EQ(failures, 0);
}

// Short echoes, where the whole text shows, as the user types a line and takes some back.
// What is typed last is where the echo keeps what it found: each text is typed to its end one
// character at a time, from a start that is laid out whole.
TEST_F(EchoLabelTest, ShowsWhatAPlainLabelShowsAsAnyTextIsTyped)
{
    const unsigned long seed = fromEnvironment("RIDERAR_ECHO_SEED", 20261213) + 1;
    const unsigned long count = fromEnvironment("RIDERAR_ECHO_TEXTS", 150) / 2;
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < count; ++i) {
        Text text = randomText(random);
        // Then another run, typed.
        const Text typed = randomText(random).substr(0, 24);
        form->setEcho(text);
        for (const char16_t c : typed) {
            text += c;
            form->setEcho(text);
        }
        reference->setText(EchoLabel::onScreen(text));
        const QImage shown = rendered(echo, 1.0);
        const QImage whole = rendered(reference, 1.0);
        if (shown != whole && ++failures <= 10)
            ADD_FAILURE() << "the echo differs " << differingRows(shown, whole)
                          << " for: " << escaped(text);
    }
    EXPECT_EQ(failures, 0);
}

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
