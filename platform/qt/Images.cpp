#include "Images.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace tarnela {

QImage ReadPng(const QString& fileName) {
    QImageReader reader(fileName, "png");
    // With the format fixed and detection off, no plugin is consulted.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon PngIcon(const QStringList& fileNames) {
    QIcon icon;
    for (const QString& name : fileNames) {
        const QImage image = ReadPng(name);
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

namespace {

// Hands every question to the icon of the files, which it reads on the first.
class LazyPngIconEngine : public QIconEngine {
public:
    explicit LazyPngIconEngine(QStringList fileNames) : fileNames_(std::move(fileNames)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("tarnela-lazy-png"); }
    QIconEngine* clone() const override { return new LazyPngIconEngine(*this); }

private:
    QStringList fileNames_;
    QIcon icon_;
    bool read_ = false;

    const QIcon& Icon() {
        if (!read_) {
            icon_ = PngIcon(fileNames_);
            read_ = true;
        }
        return icon_;
    }
};

}  // namespace

QIcon LazyPngIcon(const QStringList& fileNames) { return QIcon(new LazyPngIconEngine(fileNames)); }

}  // namespace tarnela
