// Pictures for tests that compare them bit for bit: a widget drawn into an
// image, and where two images part.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// The widget drawn, children and all, into an image of a device pixel ratio,
// over a ground of one colour.
inline QImage RenderAt(QWidget& widget, qreal scale, const QColor& ground)
{
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    widget.render(&image);
    return image;
}

// Where two images first differ, for a failure message; empty when they are
// the same, pixel for pixel.
inline QString FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("at %1,%2: %3 and %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
    return QString();
}
