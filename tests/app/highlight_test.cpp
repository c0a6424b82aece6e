// How the next character to type and the focus show, read from the pixels the window draws.

#include "formfixture.h"

#include "../contrast.h"
#include "keyboardlayout.h"
#include "luminance.h"

#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <string>
#include <vector>

namespace riderar::testing {
namespace {

const QColor navy(0, 0, 128);
constexpr int minimumBlockWidth = 6;
// White on navy is about 16 to 1; the brightest pixel of a letter's strokes keeps 7 to 1.
constexpr double strokeContrast = 7.0;
constexpr double focusContrast = 3.0;

double luminance(const QColor &c)
{
    return relativeLuminance(c.red(), c.green(), c.blue());
}

/// The smallest rectangle around the pixels of exactly this colour.
QRect boundsOf(const QImage &picture, const QColor &colour)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != wanted)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

/// How far the brightest pixel inside the rectangle stands out from navy.
double brightestContrast(const QImage &image, const QRect &rect)
{
    double brightest = luminance(navy);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            brightest = std::max(brightest, luminance(image.pixelColor(x, y)));
    }
    return contrastRatio(brightest, luminance(navy));
}

/// The pixels a focus mark changes, and how many of them stand out from what they cover.
struct MarkPixels
{
    int changed = 0;
    int contrasting = 0;
};

MarkPixels markPixels(const QImage &unfocused, const QImage &focused)
{
    MarkPixels mark;
    for (int y = 0; y < unfocused.height(); ++y) {
        for (int x = 0; x < unfocused.width(); ++x) {
            const QColor was = unfocused.pixelColor(x, y), is = focused.pixelColor(x, y);
            if (was == is)
                continue;
            ++mark.changed;
            mark.contrasting += contrastRatio(luminance(was), luminance(is)) >= focusContrast;
        }
    }
    return mark;
}

class HighlightTest : public FormTest
{
protected:
    /// Where a character's cell lies in the viewport: its left and right edges and its line.
    struct Cell
    {
        int left = 0, right = 0, top = 0, height = 0;
    };

    Cell cellAt(int documentPos) const
    {
        QTextCursor cursor(passageBox()->document());
        cursor.setPosition(documentPos);
        const QRect before = passageBox()->cursorRect(cursor);
        cursor.setPosition(documentPos + 1);
        const QRect after = passageBox()->cursorRect(cursor);
        return {before.left(), after.left(), before.top(), before.height()};
    }

    QImage boxImage() const { return passageBox()->viewport()->grab().toImage(); }
};

// The window's luminance comes from a table made without the maths library; it must give what
// the sRGB curve gives, channel by channel, for the focus ring to take the right colour.
TEST(FocusRingLuminance, MatchesTheSrgbCurveForEveryLevelOfEachChannel)
{
    for (int level = 0; level < 256; ++level) {
        EXPECT_NEAR(riderar::relativeLuminance(level, 0, 0), relativeLuminance(level, 0, 0), 1e-12)
            << "red " << level;
        EXPECT_NEAR(riderar::relativeLuminance(0, level, 0), relativeLuminance(0, level, 0), 1e-12)
            << "green " << level;
        EXPECT_NEAR(riderar::relativeLuminance(0, 0, level), relativeLuminance(0, 0, level), 1e-12)
            << "blue " << level;
    }
    EXPECT_NEAR(riderar::relativeLuminance(255, 255, 255), 1.0, 1e-12);
}

TEST_F(HighlightTest, EveryPositionOfEveryPassageShowsABlockAtLeastSixPixelsWideAndALineTall)
{
    form->focusPassage();
    int lineEnds = 0;
    for (int level = 0; level < 3; ++level) {
        for (int number = 0; number < 10; ++number) {
            const Text passage = form->state().passages[level][number];
            form->setPassageText(passage);
            for (int p = 0; p + 1 < static_cast<int>(passage.size()); ++p) {
                if (passage[static_cast<std::size_t>(p)] == u'\n')
                    continue; // the engine never selects from between CR and LF
                form->setPassageSelStart(static_cast<std::int16_t>(p));
                form->setPassageSelLength(1);
                const QImage image = boxImage();
                const QRect block = boundsOf(image, navy);
                const int documentPos = passageBox()->documentPosition(p);
                const Cell cell = cellAt(documentPos);
                const std::string where = "level " + std::to_string(level) + " passage " +
                                          std::to_string(number) + " position " + std::to_string(p);
                ASSERT_GE(block.width(), minimumBlockWidth) << where;
                EXPECT_NEAR(block.height(), cell.height, 1) << where;
                EXPECT_NEAR(block.top(), cell.top, 1) << where;
                const char16_t c = passage[static_cast<std::size_t>(p)];
                if (c == u'\r') {
                    ++lineEnds;
                    // After the line's last character, with the return sign in white.
                    EXPECT_GE(block.left(), cell.left - 1) << where;
                    EXPECT_GE(brightestContrast(image, block), strokeContrast) << where;
                } else {
                    EXPECT_LE(block.left(), cell.left) << where;
                    EXPECT_GE(block.right() + 1, cell.right) << where;
                    if (c != u' ') {
                        EXPECT_GE(brightestContrast(image, block), strokeContrast)
                            << where << " '" << static_cast<char>(c) << "'";
                    }
                }
            }
        }
    }
    EXPECT_EQ(lineEnds, 30 * 3);
}

// Whichever way the focus comes, here by the mouse, for which the toolkit's style shows no mark.
TEST_F(HighlightTest, EveryControlThatTakesTheFocusShowsAMarkStandingOutByThreeToOne)
{
    std::vector<QWidget *> focusable;
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (widget->focusPolicy() != Qt::NoFocus && widget != passageBox() &&
            widget->parentWidget() != passageBox())
            focusable.push_back(widget);
    }
    // 72 keys, three push buttons, three option buttons and the picture.
    ASSERT_EQ(focusable.size(), 72u + 3 + 3 + 1);
    key(97)->setBackColour(QColor(225, 25, 25)); // a lit key is marked as clearly

    for (QWidget *widget : focusable) {
        const std::string name = widget->objectName().toStdString();
        form->focusPassage();
        const QImage before = widget->grab().toImage();
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(widget->hasFocus()) << name;
        const QImage after = widget->grab().toImage();
        const MarkPixels mark = markPixels(before, after);
        // As many pixels as a line round the control at least, each one standing out.
        EXPECT_GE(mark.contrasting, 2 * (widget->width() + widget->height())) << name;
        EXPECT_EQ(mark.contrasting, mark.changed) << name << ": part of the mark is faint";
    }
}

TEST_F(HighlightTest, TheWarningBoxOkButtonShowsTheSameMark)
{
    MarkPixels mark;
    int outline = 0;
    QTimer::singleShot(0, form.get(), [&] {
        auto *box = form->findChild<QMessageBox *>(QStringLiteral("WarningBox"));
        ASSERT_NE(box, nullptr);
        auto *ok = box->findChild<QPushButton *>();
        ASSERT_NE(ok, nullptr);
        ok->setFocus(Qt::OtherFocusReason);
        QTest::qWait(20);
        const QImage focused = ok->grab().toImage();
        ok->clearFocus();
        QTest::qWait(20);
        const QImage unfocused = ok->grab().toImage();
        box->accept();
        mark = markPixels(unfocused, focused);
        outline = 2 * (ok->width() + ok->height());
    });
    form->showMessageBox(u"prompt", u"title", 0);
    // A ring round the button at least, and the style's own faint mark under it does not count
    // against it: most of what changes stands out.
    EXPECT_GE(mark.contrasting, outline);
    EXPECT_GE(mark.contrasting * 10, mark.changed * 9)
        << mark.contrasting << " of " << mark.changed;
}

} // namespace
} // namespace riderar::testing
