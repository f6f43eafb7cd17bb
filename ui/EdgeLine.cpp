#include "EdgeLine.h"

#include <QPainter>

#include "MainLayout.h"

namespace tarnela {

// Filled as the rectangle a one-pixel pen covers from (0, y) to (width, y),
// half a pixel around the line and past its ends: the same pixels as that
// stroke at every scale, in one span a row instead of a pen walked pixel by
// pixel.
void EdgeLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int y = height() / 2;
    painter.fillRect(QRectF(-0.5, y - 0.5, width() + 1, 1), QColor(mainlayout::kEdgeColour));
}

}  // namespace tarnela
