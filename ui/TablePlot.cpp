/*
 * Draws a plot from PlotData with QPainter and wraps it in a focusable widget. PaintPlot is the
 * one drawing path: it collects the argument and value ranges, pads them, picks round ticks, fits
 * a frame inside the area and maps the data onto it. The widget's painting, Image (used for the
 * clipboard and PNG) and the SVG writer all call it with the widget's size and font. DescribePlot
 * turns the same data into the accessible description, and SetData refreshes that description
 * along with a repaint. Copying and saving are reached by Ctrl+C, which the widget claims from
 * window shortcuts while it has focus, and by a context menu; each such action runs through Guard.
 */
#include "TablePlot.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

#include "Application.h"

namespace tarnela {

namespace {

// A number as the plot writes it: few digits, the decimal mark of the window.
QString Num(double value, char separator, int digits = 6)
{
    // Magnitudes this small, such as a tick's rounding residue, would otherwise print in exponent
    // form, so they are treated as exact zero.
    if (std::fabs(value) < 1e-300) value = 0;  // no "-0"
    // The 'g' format keeps at most `digits` significant digits: 1234567 with 6 digits gives
    // "1.23457e+06", and 0.5 gives "0.5".
    QString text = QString::number(value, 'g', digits);
    // Only the dot that Qt writes is swapped, so 0.5 with ',' gives "0,5"; exponent signs and
    // digits are left alone.
    if (separator != '.') text.replace(u'.', QChar::fromLatin1(separator));
    return text;
}

// Round steps for about `count` ticks between low and high.
std::vector<double> Ticks(double low, double high, int count)
{
    std::vector<double> ticks;
    const double span = high - low;
    // A zero, negative, NaN or infinite span yields just the low end, so the loop below never runs
    // with a zero or NaN step.
    if (!(span > 0) || !std::isfinite(span)) return {low};
    // The ideal step; a count below 1 is treated as 1.
    const double raw = span / std::max(count, 1);
    // The largest power of ten not above raw: raw 0.37 gives 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // The step is the first of 1, 2, 2.5, 5 and 10 times that power that reaches raw. For example,
    // low 0, high 3.7 and count 10 give raw 0.37, power 0.1 and step 0.5, so the ticks are 0, 0.5,
    // and so on up to 3.5.
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    // Ticks start at the first multiple of the step not below low; the tiny slack past high keeps
    // a tick that lands on high despite rounding in the repeated addition.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

// A running minimum and maximum of finite values, empty until the first one is taken.
struct Range {
    double low = 0, high = 0;
    void Take(double v)
    {
        // NaN and infinities are skipped, so they never stretch an axis.
        if (!std::isfinite(v)) return;
        if (empty) {
            low = high = v;
            empty = false;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    // Room around the extremes; a single value gets a span of its own.
    void Pad()
    {
        const double span = high - low;
        // Pads each side by 6% of the span. A zero span pads by 10% of the value, or by 1 at zero:
        // low = high = 50 becomes 45 to 55, and 0 becomes -1 to 1.
        const double pad = span > 0 ? span * 0.06 : (std::fabs(low) > 0 ? std::fabs(low) * 0.1 : 1.0);
        low -= pad;
        high += pad;
    }
    bool empty = true;
};

}  // namespace

// Draws in layers: background, the empty-data notice, ranges, frame layout, the picked cell's
// shade, guides and scales, axis titles, then the clipped data marks and the legend. Every return
// restores the painter state saved at the start.
void PaintPlot(QPainter& painter, const QRectF& area, const PlotData& data, const QFont& font)
{
    using namespace plotink;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    // The sheet gets its fixed colour whatever the device, so screen, image and SVG share one
    // background.
    painter.fillRect(area, QColor(kSheet));
    const QFontMetricsF metrics(font, painter.device());
    const double line = metrics.height();
    // For example, a 28-pixel line height gives a unit of 2, which doubles every pen and dot.
    const double unit = std::max(1.0, line / 14.0);  // pen widths and dots grow with the font (scale)
    painter.setPen(QColor(kText));
    // Without points, only a centred notice is drawn.
    if (data.Empty()) {
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("График появится после расчёта."));
        painter.restore();
        return;
    }

    // xs covers every node, the query's argument and both ends of each root; vs covers the values
    // present, the query's result and the target.
    Range xs, vs;
    for (const auto& p : data.points) {
        xs.Take(p.x);
        if (p.v) vs.Take(*p.v);
    }
    if (data.queryX) xs.Take(*data.queryX);
    if (data.queryV) vs.Take(*data.queryV);
    if (data.target) vs.Take(*data.target);
    for (const auto& r : data.roots) {
        xs.Take(r.low);
        xs.Take(r.high);
    }
    // With no value at all, 0 anchors the value scale, and Pad widens it to -1 to 1.
    if (vs.empty) vs.Take(0);
    xs.Pad();
    vs.Pad();

    // Roughly one value tick per 2.5 line heights of the area, and at least 2.
    const std::vector<double> vTicks = Ticks(vs.low, vs.high, std::max(2, static_cast<int>(area.height() / (line * 2.5))));
    double labelWidth = 0;
    // The widest value label decides how much room is left of the frame.
    for (double t : vTicks) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Num(t, data.decimalSeparator)));
    // Margins: the label width plus 0.8 line on the left, 0.8 line on the right, 1.6 lines above
    // for the V title and legend, and 2.4 lines below for the argument's labels and title.
    const QRectF frame(area.left() + labelWidth + line * 0.8, area.top() + line * 1.6,
                       area.width() - labelWidth - line * 1.6, area.height() - line * 4.0);
    // An area too small for the frame gets only its background; the restore still balances the
    // save.
    if (frame.width() < line * 3 || frame.height() < line * 2) {
        painter.restore();
        return;
    }
    // Linear maps from data to frame coordinates, with Y rising from the frame's bottom; Pad has
    // left high above low on both axes.
    auto X = [&](double x) { return frame.left() + (x - xs.low) / (xs.high - xs.low) * frame.width(); };
    auto Y = [&](double v) { return frame.bottom() - (v - vs.low) / (vs.high - vs.low) * frame.height(); };

    // The picked cell: its stretch of the axis in the argument's panel colour.
    if (data.pickedInterval >= 0 && data.pickedInterval + 1 < static_cast<int>(data.points.size())) {
        // The interval runs from its first node to the next one; the check above keeps both
        // indices inside points, and min and fabs let a descending axis shade too.
        const double a = X(data.points[static_cast<std::size_t>(data.pickedInterval)].x);
        const double b = X(data.points[static_cast<std::size_t>(data.pickedInterval) + 1].x);
        painter.fillRect(QRectF(std::min(a, b), frame.top(), std::fabs(b - a), frame.height()),
                         QColor(data.argumentColour));
    }

    // Guides and the scales.
    const double maxXLabels = std::max(2.0, frame.width() / (metrics.horizontalAdvance(QStringLiteral("-0,00000")) * 1.4));
    // The tick count is capped by the frame width over a wide sample label times 1.4, so X labels
    // do not overlap.
    const std::vector<double> xTicks = Ticks(xs.low, xs.high, static_cast<int>(maxXLabels));
    painter.setPen(QPen(QColor(kGrid), unit * 0.8));
    for (double t : xTicks) painter.drawLine(QPointF(X(t), frame.top()), QPointF(X(t), frame.bottom()));
    for (double t : vTicks) painter.drawLine(QPointF(frame.left(), Y(t)), QPointF(frame.right(), Y(t)));
    painter.setPen(QPen(QColor(kText), unit));
    painter.setBrush(Qt::NoBrush);
    // The border is drawn after the guides so it lies over their ends.
    painter.drawRect(frame);
    for (double t : xTicks) {
        const QString text = Num(t, data.decimalSeparator);
        const double w = metrics.horizontalAdvance(text);
        // Each X label is centred under its tick, 0.3 line below the frame.
        painter.drawText(QPointF(X(t) - w / 2, frame.bottom() + line * 0.3 + metrics.ascent()), text);
    }
    for (double t : vTicks) {
        const QString text = Num(t, data.decimalSeparator);
        const double w = metrics.horizontalAdvance(text);
        // Value labels end 0.3 line left of the frame and are centred vertically on their guide.
        painter.drawText(QPointF(frame.left() - line * 0.3 - w, Y(t) + metrics.ascent() / 2 - metrics.descent() / 2),
                         text);
    }
    // The names of the axes: V above its scale, the argument under its own.
    painter.drawText(QPointF(area.left() + line * 0.2, area.top() + metrics.ascent() + line * 0.2),
                     data.valueTitle);
    {
        const QString title = data.axisTitle;
        const double w = metrics.horizontalAdvance(title);
        painter.drawText(QPointF(frame.center().x() - w / 2, frame.bottom() + line * 1.4 + metrics.ascent()), title);
    }

    painter.save();
    // Marks are clipped to the frame widened by six units, so dots and crosses on the edge stay
    // whole; this inner save is undone before the legend is drawn.
    painter.setClipRect(frame.adjusted(-unit * 6, -unit * 6, unit * 6, unit * 6));
    // V = target across the plot.
    if (data.target) {
        painter.setPen(QPen(QColor(kTarget), unit * 1.5, Qt::DashLine));
        painter.drawLine(QPointF(frame.left(), Y(*data.target)), QPointF(frame.right(), Y(*data.target)));
    }
    // The broken line, broken also where a node has no value.
    painter.setPen(QPen(QColor(kLine), unit * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // open says the path has a point to continue from; a node without a value resets it, so the
    // next valued node starts a new piece with moveTo.
    bool open = false;
    for (const auto& p : data.points) {
        if (!p.v) {
            open = false;
            continue;
        }
        const QPointF at(X(p.x), Y(*p.v));
        if (open)
            path.lineTo(at);
        else
            path.moveTo(at);
        open = true;
    }
    painter.drawPath(path);
    // The nodes; those of the picked cell filled in the result field's colour.
    const double dot = unit * 3.5;
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        const auto& p = data.points[i];
        if (!p.v) continue;
        // Both nodes that bound the picked interval get the value colour; every other node gets
        // the line colour.
        const bool picked = data.pickedInterval >= 0 && (static_cast<int>(i) == data.pickedInterval ||
                                                          static_cast<int>(i) == data.pickedInterval + 1);
        painter.setPen(QPen(QColor(kLine), unit * 1.5));
        painter.setBrush(picked ? QColor(data.valueColour) : QColor(kLine));
        painter.drawEllipse(QPointF(X(p.x), Y(*p.v)), dot, dot);
    }
    // The query and its result: a cross with guides to both scales.
    if (data.queryX && data.queryV) {
        // Drawn only when both the query argument and its result exist, with dotted guides to the
        // bottom and left edges.
        const QPointF at(X(*data.queryX), Y(*data.queryV));
        painter.setPen(QPen(QColor(kQuery), unit, Qt::DotLine));
        painter.drawLine(QPointF(at.x(), frame.bottom()), at);
        painter.drawLine(QPointF(frame.left(), at.y()), at);
        painter.setPen(QPen(QColor(kQuery), unit * 2.2));
        const double r = unit * 6;
        painter.drawLine(at + QPointF(-r, -r), at + QPointF(r, r));
        painter.drawLine(at + QPointF(-r, r), at + QPointF(r, -r));
    }
    // The roots: diamonds on V = target; a range of roots as a thick stretch.
    if (data.target)
        for (const auto& root : data.roots) {
            const double y = Y(*data.target);
            painter.setPen(QPen(QColor(kTarget), unit * 2));
            // A root with high above low is a whole range of roots, drawn as a thick flat-capped
            // stretch; a single root is a diamond filled with the sheet colour, with a dotted drop
            // line to the axis.
            if (root.high > root.low) {
                painter.setPen(QPen(QColor(kTarget), unit * 5, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(QPointF(X(root.low), y), QPointF(X(root.high), y));
                continue;
            }
            const double r = unit * 6;
            const QPointF at(X(root.low), y);
            painter.setBrush(QColor(kSheet));
            painter.drawPolygon(QPolygonF({at + QPointF(0, -r), at + QPointF(r, 0), at + QPointF(0, r), at + QPointF(-r, 0)}));
            painter.setPen(QPen(QColor(kTarget), unit, Qt::DotLine));
            painter.drawLine(QPointF(at.x(), frame.bottom()), at + QPointF(0, r));
        }
    painter.restore();

    // What the marks are, along the top.
    QString legend;
    // The legend prefers the target and its roots; without a target it shows the query with 9
    // digits, and with neither nothing is written.
    if (data.target)
        legend = QStringLiteral("%1 = %2: %3 = %4")
                     .arg(data.valueTitle, Num(*data.target, data.decimalSeparator), data.axisTitle,
                          data.rootsText.isEmpty() ? QStringLiteral("нет") : data.rootsText);
    else if (data.queryX && data.queryV)
        legend = QStringLiteral("%1 = %2: %3 = %4")
                     .arg(data.axisTitle, Num(*data.queryX, data.decimalSeparator, 9), data.valueTitle,
                          Num(*data.queryV, data.decimalSeparator, 9));
    if (!legend.isEmpty()) {
        painter.setPen(QColor(data.target ? kTarget : kQuery));
        // The legend is right-aligned to the frame, never starts before the V title plus a line's
        // gap, and is elided at the right when it does not fit.
        const double x = std::max(area.left() + metrics.horizontalAdvance(data.valueTitle) + line,
                                  frame.right() - metrics.horizontalAdvance(legend));
        painter.drawText(QPointF(x, area.top() + metrics.ascent() + line * 0.2),
                         metrics.elidedText(legend, Qt::ElideRight, frame.right() - x));
    }
    // Balances the save at the top.
    painter.restore();
}

// Builds the sentence in this order: titles, held arguments, node count, value range, picked cell,
// then target or query, matching what PaintPlot marks.
QString DescribePlot(const PlotData& data)
{
    if (data.Empty()) return QStringLiteral("График пуст: он появится после расчёта.");
    const char sep = data.decimalSeparator;
    Range vs;
    // Only nodes with a value are counted and ranged, since only those are drawn.
    int values = 0;
    for (const auto& p : data.points)
        if (p.v) {
            vs.Take(*p.v);
            ++values;
        }
    QString text = QStringLiteral("%1 в зависимости от %2").arg(data.valueTitle, data.axisTitle);
    if (!data.heldAt.isEmpty()) text += QStringLiteral(" при ") + data.heldAt;
    text += QStringLiteral(": ломаная через %1 узлов").arg(values);
    if (!vs.empty)
        text += QStringLiteral(", %1 от %2 до %3").arg(data.valueTitle, Num(vs.low, sep), Num(vs.high, sep));
    text += u'.';
    // The same bounds check that guards the shading in PaintPlot.
    if (data.pickedInterval >= 0 && data.pickedInterval + 1 < static_cast<int>(data.points.size()))
        text += QStringLiteral(" Ячейка: %1 от %2 до %3.")
                    .arg(data.axisTitle, Num(data.points[static_cast<std::size_t>(data.pickedInterval)].x, sep),
                         Num(data.points[static_cast<std::size_t>(data.pickedInterval) + 1].x, sep));
    if (data.target)
        text += QStringLiteral(" Линия %1 = %2; корни: %3.")
                    .arg(data.valueTitle, Num(*data.target, sep),
                         data.rootsText.isEmpty() ? QStringLiteral("нет") : data.rootsText);
    else if (data.queryX && data.queryV)
        text += QStringLiteral(" Запрос %1 = %2, %3 = %4.")
                    .arg(data.axisTitle, Num(*data.queryX, sep, 9), data.valueTitle, Num(*data.queryV, sep, 9));
    return text;
}

// Strong focus lets Tab and clicks reach the plot, which Ctrl+C and the focus frame depend on; the
// opaque attribute fits PaintPlot filling its whole rect.
TablePlot::TablePlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plot"));
    setAccessibleName(QStringLiteral("График"));
    // The description starts out as the empty-plot sentence.
    setAccessibleDescription(DescribePlot(data_));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TablePlot::SetData(PlotData data)
{
    data_ = std::move(data);
    // The description is rebuilt with every new data, so screen readers never read an old one.
    setAccessibleDescription(DescribePlot(data_));
    update();
}

QSize TablePlot::sizeHint() const
{
    const QFontMetrics m(font());
    // About 60 average characters by 14 lines; the minimum is half as wide and 8 lines tall.
    return {m.averageCharWidth() * 60, m.height() * 14};
}

QSize TablePlot::minimumSizeHint() const
{
    const QFontMetrics m(font());
    return {m.averageCharWidth() * 30, m.height() * 8};
}

void TablePlot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    PaintPlot(painter, rect(), data_, font());
    // The focus frame is drawn only on the widget, so Image and saved files never show it.
    if (hasFocus()) {
        // The focus shows as a frame in the ink's colour.
        painter.setPen(QPen(QColor(plotink::kLine), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

QImage TablePlot::Image() const
{
    // The image holds device pixels but is painted in logical units, so a scale of 2 gives a sharp
    // picture with twice the pixels each way.
    const qreal scale = devicePixelRatioF();
    QImage image(size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    PaintPlot(painter, QRectF(QPointF(0, 0), QSizeF(size())), data_, font());
    return image;
}

void TablePlot::CopyImage() const
{
    auto* mime = new QMimeData;
    // The image as PNG bytes of its own too: Qt offers image/png from the
    // image data, and the explicit type keeps it on every platform.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const QImage image = Image();
    image.save(&buffer, "PNG");
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool TablePlot::SaveTo(const QString& path) const
{
    // Only the ending decides the format: ".SVG" also gives SVG, and anything else gives PNG.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size());
        svg.setViewBox(QRect(QPoint(0, 0), size()));
        svg.setTitle(accessibleName());
        svg.setDescription(accessibleDescription());
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        PaintPlot(painter, QRectF(QPointF(0, 0), QSizeF(size())), data_, font());
        // An SVG counts as saved only when the painter ends cleanly and the file is not empty.
        return painter.end() && QFileInfo(path).size() > 0;
    }
    return Image().save(path, "PNG");
}

void TablePlot::SaveAs()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить график"), QStringLiteral("график.png"),
                                                QStringLiteral("PNG (*.png);;SVG (*.svg)"), &filter);
    if (path.isEmpty()) return;
    // A name without a suffix gets the chosen filter's suffix: SVG when the filter starts with it,
    // PNG otherwise.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.startsWith(QStringLiteral("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    // A failure is reported only when a sink has been set.
    if (!SaveTo(path) && message_) message_(QStringLiteral("Не удалось сохранить график в %1.").arg(path));
}

bool TablePlot::event(QEvent* event)
{
    // Ctrl+C is the plot's own while it has the focus, whatever the window's
    // shortcuts.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver Ctrl+C here as a key press instead of firing a
        // window shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TablePlot::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Guard([this] { CopyImage(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void TablePlot::contextMenuEvent(QContextMenuEvent* event)
{
    Guard([&] {
        // A new menu is built on each request and deletes itself when closed.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(QStringLiteral("Копировать изображение"), this, [this] {
            Guard([this] { CopyImage(); });
        });
        copy->setObjectName(QStringLiteral("nCopyPlot"));
        // Outside the menu, Ctrl+C itself reaches keyPressEvent.
        copy->setShortcut(QKeySequence::Copy);
        QAction* save = menu->addAction(QStringLiteral("Сохранить как…"), this, [this] {
            Guard([this] { SaveAs(); });
        });
        save->setObjectName(QStringLiteral("nSavePlot"));
        // popup returns at once; the menu lives on until it closes.
        menu->popup(event->globalPos());
    });
}

}  // namespace tarnela
