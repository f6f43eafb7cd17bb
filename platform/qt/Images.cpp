#include "Images.h"

#include <QImageReader>
#include <QPixmap>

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

}  // namespace tarnela
