#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <initializer_list>
#include <utility>

namespace riderar {

/// A PNG file read by Qt's own PNG reader alone. Naming the format is not enough for
/// QImageReader: it still loads every image plugin to ask whether one of them reads the file.
QPixmap readPng(const QString &path);

/// An icon of PNG files of the given sizes, none of which is read before a size of the icon is
/// asked for: the window's first frame does not show its icon, and under Wayland and offscreen
/// nothing ever asks for it.
QIcon lazyPngIcon(std::initializer_list<std::pair<QString, QSize>> files);

} // namespace riderar
