// The toolbar's pictures, compiled into the program as pixels: the build
// decodes resources/toolbar/*.png with the program's own reader
// (tarnela-png2pixels), so that start-up decodes nothing.
#pragma once

#include <QIcon>
#include <QStringView>
#include <QtGlobal>

namespace tarnela {

struct ToolbarPicture {
    const char16_t* name;  // the file's name without ".png"
    int width, height;
    const quint32* pixels;  // ARGB32, straight alpha, row after row
};
extern const ToolbarPicture kToolbarPictures[];
extern const int kToolbarPictureCount;

// The picture of that name ("inter10", "about") as an icon; a null icon for
// a name there is no picture of.
QIcon ToolbarIcon(QStringView name);

}  // namespace tarnela
