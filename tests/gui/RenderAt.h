// A widget drawn, children and all, into an image of a device pixel ratio,
// over a ground of one colour: pictures to compare bit for bit.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

inline QImage RenderAt(QWidget& widget, qreal scale, const QColor& ground)
{
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    widget.render(&image);
    return image;
}
