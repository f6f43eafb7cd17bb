// A one-pixel line in the edge colour across the middle of its box, the very
// stroke a plain horizontal frame draws (the same at every scale): the edges
// along the main window's toolbar and status bar.
#pragma once

#include <QWidget>

namespace tarnela {

class EdgeLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarnela
