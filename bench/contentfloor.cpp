// riderar-content-floor: a window of the practice window's size with one label holding every
// caption the practice window shows, Chinese and Latin, in the window's font (the one every
// caption is drawn in but the scores' digits). Any window that shows these captions pays for
// fontconfig, a Latin face and a Chinese one; bench/measure.py reads the program against this
// floor as well as against the bare one, so that what the program adds to the text it must
// show stands apart from the text itself. One label of rich text could hold the digits' font
// too, but would lay its text out through a document, which costs more than the text and which
// nothing in the window does.
//
// With --passage-fonts it also shows a "0" in each of the two sizes of the passage's sans-serif
// face (the passage box and echo at 9.75 points, the scores at 18), which the practice window
// loads at its first paint as well: the floor of a window that asks for the same fonts.

#include "floorwindow.h"
#include "fonts.h"
#include "formlayout.h"
#include "keyboardlayout.h"
#include "twips.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include <string_view>

namespace {

QString qText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The captions of the frames, the controls and the key buttons, as the window shows them: a
// button's access-key mark is not shown, and a picture's caption is its file.
QString everyCaption()
{
    QStringList captions;
    for (const riderar::FrameSpec &row : riderar::frameSpecs)
        captions.append(qText(row.caption));
    for (const riderar::ControlSpec &row : riderar::controlSpecs) {
        if (row.kind != riderar::ControlKind::Picture && !row.caption.empty())
            captions.append(qText(row.caption).remove(QLatin1Char('&')));
    }
    for (const riderar::KeySpec &row : riderar::keySpecs)
        captions.append(qText(row.caption));
    return captions.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool passageFonts = QApplication::arguments().contains(QStringLiteral("--passage-fonts"));
    QLabel window;
    window.setFont(riderar::windowFont());
    window.setTextFormat(Qt::PlainText);
    window.setWordWrap(true);
    window.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window.setText(everyCaption());
    QLabel small(QStringLiteral("0"), &window);
    QLabel large(QStringLiteral("0"), &window);
    if (passageFonts) {
        small.setFont(riderar::sansSerifFont(riderar::smallFontPoints));
        large.setFont(riderar::sansSerifFont(riderar::largeFontPoints));
        large.move(0, small.sizeHint().height());
    } else {
        small.hide();
        large.hide();
    }
    return riderar::runFloor(window, QStringLiteral("Riderar content floor"));
}
