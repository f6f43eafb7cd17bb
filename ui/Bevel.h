// A sunken line along one edge of its box, as the About box draws its
// separators: a line in the palette's mid colour with a lighter one beside it
// on the inner side.
#pragma once

#include <QWidget>

class TBevel : public QWidget {
public:
    enum class Shape { LeftLine, BottomLine };

    explicit TBevel(QWidget* parent = nullptr) : QWidget(parent) {}

    Shape shape() const { return shape_; }
    void setShape(Shape shape);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_ = Shape::BottomLine;
};
