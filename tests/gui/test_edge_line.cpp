// The edges along the toolbar and the status bar are filled, not stroked:
// pixel for pixel they must be the one-pixel pen line they replace, at the
// normal scale and at higher ones, wherever the window puts them.
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "EdgeLine.h"
#include "MainLayout.h"
#include "Pictures.h"

namespace {

// The stroke as the edges were first drawn.
class StrokedLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor(tarnela::mainlayout::kEdgeColour), 1));
        const int y = height() / 2;
        painter.drawLine(QPoint(0, y), QPoint(width(), y));
    }
};

// The parent drawn into an image of the given scale.
QImage Render(QWidget& parent, qreal scale) { return RenderAt(parent, scale, Qt::white); }

// Whether some pixel of the image has the colour.
bool Shows(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == (colour | 0xFF000000u)) return true;
    return false;
}

}  // namespace

class EdgeLineTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheStroke_data()
    {
        QTest::addColumn<QRect>("place");
        // As the window has them (a 2-2 window: top and bottom of the
        // toolbar, top of the status bar), and odd ones.
        QTest::newRow("toolbar top") << QRect(0, 0, 418, 1);
        QTest::newRow("toolbar bottom") << QRect(0, 29, 418, 1);
        QTest::newRow("status bar top") << QRect(0, 279, 418, 1);
        QTest::newRow("one pixel") << QRect(3, 5, 1, 1);
        QTest::newRow("two high") << QRect(7, 11, 57, 2);
        QTest::newRow("three high") << QRect(1, 2, 33, 3);
        QTest::newRow("five high") << QRect(0, 13, 40, 5);
    }
    void sameAsTheStroke()
    {
        QFETCH(QRect, place);
        QWidget filledParent, strokedParent;
        for (QWidget* parent : {&filledParent, &strokedParent})
            parent->resize(place.right() + 9, place.bottom() + 9);
        tarnela::EdgeLine filled(&filledParent);
        StrokedLine stroked(&strokedParent);
        filled.setGeometry(place);
        stroked.setGeometry(place);
        for (qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
            const QImage expected = Render(strokedParent, scale);
            // At whole scales the line is there to compare (at some fractional
            // ones a one-pixel box rounds to no row of its own).
            if (scale == std::floor(scale)) QVERIFY(Shows(expected, tarnela::mainlayout::kEdgeColour));
            QVERIFY2(Render(filledParent, scale) == expected,
                     qPrintable(QStringLiteral("at %1x").arg(scale)));
        }
    }
};

QTEST_MAIN(EdgeLineTest)
#include "test_edge_line.moc"
