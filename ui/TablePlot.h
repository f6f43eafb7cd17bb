// The plot of the table window: V against one argument, the other arguments
// at their queries. The broken line runs through the values at every node of
// that argument (each the engine's result there), the nodes are dots, the
// picked cell is shaded in the panels' colours, the query and its result are
// marked, and when solving, the line V = target and every root.
//
// Drawn by QPainter on a white sheet of its own, like the panels' fields:
// the same on a light or dark desktop, and the same picture on the screen, in
// a PNG and in an SVG.
#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QPainter;

namespace tarnela {

struct PlotData {
    QString axisTitle;  // the argument's label, else its name
    QString valueTitle = QStringLiteral("V");
    // What the other arguments are held at, for the description ("A = 2; BB = 10").
    QString heldAt;
    char decimalSeparator = ',';
    // The engine's value at each node of the axis, in table order; no value
    // where the engine gave none there.
    struct Point {
        double x = 0;
        std::optional<double> v;
    };
    std::vector<Point> points;
    int pickedInterval = -1;  // the picked cell: the index of its first node on the axis
    QRgb argumentColour = 0xFFFFE1;  // the picked cell's shade: the panels' colour of the argument
    QRgb valueColour = 0xE0E0E0;     // its nodes' dots: the result field's colour
    std::optional<double> queryX, queryV;  // the query and its result
    std::optional<double> target;          // solving: V sought
    struct Root {
        double low = 0, high = 0;  // high > low: every value between
    };
    std::vector<Root> roots;
    QString rootsText;  // as the result field shows them

    bool Empty() const { return points.empty(); }
};

// The colours of the plot's ink, each legible on its white sheet and on the
// shade of a picked cell (contrast 4.5:1 and more).
namespace plotink {
inline constexpr QRgb kSheet = 0xFFFFFF;
inline constexpr QRgb kText = 0x000000;
inline constexpr QRgb kGrid = 0xC8C8C8;  // only guides, never read alone
inline constexpr QRgb kLine = 0x1F4E9C;
inline constexpr QRgb kQuery = 0x1B6A2A;
inline constexpr QRgb kTarget = 0xA01D1D;
}  // namespace plotink

// Draws the plot into a rectangle of any painter (the widget, an image, an SVG).
void PaintPlot(QPainter& painter, const QRectF& area, const PlotData& data, const QFont& font);

// A sentence that says what the plot shows, for screen readers.
QString DescribePlot(const PlotData& data);

class TablePlot final : public QWidget {
    Q_OBJECT
public:
    explicit TablePlot(QWidget* parent = nullptr);

    void SetData(PlotData data);
    const PlotData& Data() const { return data_; }

    // The plot as a picture at the widget's size and the screen's scale.
    QImage Image() const;
    // Puts the picture on the clipboard (image/png among its types).
    void CopyImage() const;
    // Saves as PNG or SVG by the name's ending (".svg": SVG, else PNG);
    // false when the file cannot be written.
    bool SaveTo(const QString& path) const;
    // Asks where to save, then saves; a failure goes to the message sink.
    void SaveAs();
    void SetMessageSink(std::function<void(const QString&)> sink) { message_ = std::move(sink); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PlotData data_;
    std::function<void(const QString&)> message_;
};

}  // namespace tarnela
