// Pictures compiled into the program, decoded by libpng (the library Qt's own
// PNG reader is built on) without Qt's image reader. Left to itself, that
// reader loads every installed image format plugin, and the libraries behind
// them (TIFF, WebP, MNG, JPEG, ...), to ask whether one of them wants the
// file; even with the format named it reads the metadata of every plugin on
// each image. For PNG files of our own that is start-up time spent on nothing.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <QStringList>

namespace tarnela {

// The picture in the PNG file `fileName`; a null image if it cannot be read.
QImage ReadPng(const QString& fileName);

// An icon made of PNG files, one per size.
QIcon PngIcon(const QStringList& fileNames);
// The same, read when it is first drawn or measured rather than now: for
// pictures that may never be shown.
QIcon LazyPngIcon(const QStringList& fileNames);

}  // namespace tarnela
