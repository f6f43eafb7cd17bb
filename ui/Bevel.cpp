#include "Bevel.h"

#include <QPainter>

void TBevel::setShape(Shape shape)
{
    shape_ = shape;
    update();
}

// Painted by hand: a style sheet would do the same, but would put the whole
// window under the style sheet machinery for two lines.
void TBevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Mid);
    const QColor light = shadow.lighter();
    if (shape_ == Shape::LeftLine) {
        p.fillRect(0, 0, 1, height(), shadow);
        p.fillRect(1, 0, 1, height(), light);
    } else {
        p.fillRect(0, height() - 2, width(), 1, shadow);
        p.fillRect(0, height() - 1, width(), 1, light);
    }
}
