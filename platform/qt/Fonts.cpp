#include "Fonts.h"

#include <QFontDatabase>

namespace tarnela {

QFont FormFont(const QString& family, int pixelSize) {
    QFont font;
    if (QFontDatabase::hasFamily(family)) {
        font = QFont(family);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStretch(QFont::Condensed);
    }
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace tarnela
