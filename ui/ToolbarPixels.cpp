/*
 * Turns a picture compiled into the program as raw pixels into an icon, found by name.
 */
#include "ToolbarPixels.h"

#include <QImage>
#include <QPixmap>

namespace tarnela {

QIcon ToolbarIcon(QStringView name)
{
    QIcon icon;
    for (int i = 0; i < kToolbarPictureCount; ++i) {
        const ToolbarPicture& picture = kToolbarPictures[i];
        if (name != QStringView(picture.name)) continue;
        // Rows are width * 4 bytes apart; no match leaves the icon null.
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                           picture.width * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
        break;
    }
    return icon;
}

}  // namespace tarnela
