#include "Fonts.h"

#include <QFontDatabase>
#include <QHash>

namespace tarnela {

namespace {

// Whether `family` is installed, asked once per family: each question costs
// the font configuration's substitution rules a pass.
bool Installed(const QString& family)
{
    static QHash<QString, bool> installed;
    auto known = installed.constFind(family);
    if (known == installed.constEnd()) known = installed.insert(family, QFontDatabase::hasFamily(family));
    return *known;
}

}  // namespace

QFont FormFont(const QString& family, int pixelSize)
{
    QFont font;
    if (Installed(family)) {
        font = QFont(family);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStretch(QFont::Condensed);
    }
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace tarnela
