#include "pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPaintDevice>
#include <QPainter>

#include <memory>

namespace riderar {

namespace {

// Knows the sizes of its files and reads them all, into an icon of plain pixmaps, the first
// time a pixmap is asked for; from then on that icon answers.
class LazyPngIconEngine : public QIconEngine
{
public:
    explicit LazyPngIconEngine(QList<std::pair<QString, QSize>> files) : m_files(std::move(files))
    {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize pixels = rect.size() * painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(pixels, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().actualSize(size, mode, state);
    }

    // The files are all of the normal, unchecked look, as QIcon::addPixmap files them.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (const auto &file : m_files)
                sizes.append(file.second);
        }
        return sizes;
    }

    QString key() const override { return QStringLiteral("LazyPngIconEngine"); }
    QIconEngine *clone() const override { return new LazyPngIconEngine(*this); }
    bool isNull() override { return m_files.isEmpty(); }

private:
    QIcon &decoded()
    {
        if (m_decoded.isNull()) {
            for (const auto &file : m_files)
                m_decoded.addPixmap(readPng(file.first));
        }
        return m_decoded;
    }

    QList<std::pair<QString, QSize>> m_files;
    QIcon m_decoded;
};

} // namespace

QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon lazyPngIcon(std::initializer_list<std::pair<QString, QSize>> files)
{
    // QIcon owns the engine it is given.
    return QIcon(std::make_unique<LazyPngIconEngine>(QList(files)).release());
}

} // namespace riderar
