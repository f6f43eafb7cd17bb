/*
 * Decodes PNG files with libpng's simplified interface into ARGB32 QImages, turning to
 * QImageReader only for 16-bit images, and makes icons from them. PngIcon() decodes every file at
 * once and skips any that fail. LazyPngIcon() wraps the file list in an icon engine that calls
 * PngIcon() on the first question put to it, then answers from that icon.
 */
#include "Images.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSysInfo>

#include <png.h>

#include <utility>

namespace tarnela {

QImage ReadPng(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray data = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), static_cast<size_t>(data.size())))
        return QImage();
    if (png.format & PNG_FORMAT_FLAG_LINEAR) {
        // 16 bits a channel: libpng's simple interface takes those for linear
        // light and would convert them; Qt's reader does not. None of ours is.
        png_image_free(&png);
        // The fallback decodes the bytes already in memory, and with format detection off only the
        // PNG handler is asked.
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }
    // Straight (not premultiplied) alpha in the byte order of QImage's ARGB32,
    // as Qt's own reader delivers it.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    // A null image (allocation failed or impossible dimensions) leaves no buffer to decode into,
    // so libpng's state is freed and a null image returned.
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return QImage();
    }
    // The row stride is bytesPerLine(), so any padding at the end of QImage's rows is kept.
    if (!png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                               nullptr))
        return QImage();
    return image;
}

QIcon PngIcon(const QStringList& fileNames)
{
    QIcon icon;
    for (const QString& name : fileNames) {
        const QImage image = ReadPng(name);
        // Files that fail to decode are left out, so the icon has only the sizes that did decode;
        // if none did, the icon is null.
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

namespace {

// Hands every question to the icon of the files, which it reads on the first.
class LazyPngIconEngine : public QIconEngine {
public:
    explicit LazyPngIconEngine(QStringList fileNames) : fileNames_(std::move(fileNames)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Even this question triggers the read of the files.
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("tarnela-lazy-png"); }
    // The copy carries the file list, the icon and the read flag, so a clone made after the first
    // read does not read again.
    QIconEngine* clone() const override { return new LazyPngIconEngine(*this); }

private:
    QStringList fileNames_;
    QIcon icon_;
    bool read_ = false;

    // The read_ flag, not icon_.isNull(), marks the read as done, so files that all fail are not
    // read again on every call.
    const QIcon& Icon()
    {
        if (!read_) {
            icon_ = PngIcon(fileNames_);
            read_ = true;
        }
        return icon_;
    }
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon LazyPngIcon(const QStringList& fileNames) { return QIcon(new LazyPngIconEngine(fileNames)); }

}  // namespace tarnela
