#include "FieldEdit.h"

#include <QDragEnterEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>

namespace tarnela {

namespace {

// QLineEdit's own margins around the line of text inside the contents.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;
// More than any difference between a glyph's box as the font gives it and as
// QFontMetrics takes it.
constexpr qreal kInkSlack = 1;

// A cue that text drawing takes as it is: no line breaks, tabs, '&' or
// length variants, nothing right to left, no trailing spaces.
bool PlainCue(const QString& cue)
{
    for (QChar c : cue)
        if (!c.isPrint() || c == u'&') return false;
    return !cue.back().isSpace() && !cue.isRightToLeft();
}

// Whether the ink of a laid-out line stays inside the font's line, by a
// margin, going by the boxes of the glyphs it was shaped into.
bool InkWithinLine(const QTextLine& line)
{
    const qreal top = kInkSlack - line.ascent(), bottom = line.descent() - kInkSlack;
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF box = font.boundingRect(glyphs[i]);
            const qreal baseline = positions[i].y() - line.ascent();
            if (baseline + box.top() < top || baseline + box.bottom() > bottom) return false;
        }
    }
    return true;
}

}  // namespace

bool FieldEdit::ShowsCueOnly() const
{
    const QString cue = placeholderText();
    return text().isEmpty() && !cue.isEmpty() && !hasFocus() && !dragOver_ && inputMask().isEmpty() &&
           !isClearButtonEnabled() && actions().isEmpty() && layoutDirection() == Qt::LeftToRight &&
           !(alignment() & Qt::AlignJustify) && font().pixelSize() > 0 && PlainCue(cue);
}

void FieldEdit::paintEvent(QPaintEvent* event)
{
    if (ShowsCueOnly())
        PaintCue();
    else
        QLineEdit::paintEvent(event);
}

// What QLineEdit paints for an empty field out of focus: the frame, then the
// cue in the placeholder colour, elided to the line and aligned in it as
// QPainter::drawText aligns a single line (the empty text and its hidden
// caret add nothing).
void FieldEdit::PaintCue()
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    painter.setClipRect(contents);

    const QString cue = placeholderText();
    const QFontMetrics metrics = fontMetrics();
    QTextLayout layout(cue, painter.font());
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();

    // QLineEdit makes the line as tall as the font's rounded height or the
    // cue's bounding box, whichever is taller; the box spans the font's
    // ascent and descent and any ink beyond them. Only a cue whose ink comes
    // near their edges is measured as QLineEdit measures it.
    const int boxHeight =
        InkWithinLine(line) ? qRound(line.ascent() + line.descent()) : metrics.boundingRect(cue).height();
    const int lineHeight = std::max(metrics.height(), boxHeight);
    const Qt::Alignment align = alignment();
    const Qt::Alignment vertical = align & Qt::AlignVertical_Mask;
    int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    if (vertical == Qt::AlignBottom)
        top = contents.y() + contents.height() - lineHeight - kVerticalMargin;
    else if (vertical == Qt::AlignTop)
        top = contents.y() + kVerticalMargin;
    const QRect lineRect(contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin,
                         lineHeight);

    painter.setPen(palette().placeholderText().color());
    if (line.naturalTextWidth() > lineRect.width()) {
        // Too long: QLineEdit elides it, and so does this.
        painter.drawText(lineRect, static_cast<int>(align),
                         metrics.elidedText(cue, Qt::ElideRight, lineRect.width()));
        return;
    }
    // Placed as QPainter::drawText places a single line: its box by the
    // natural width, the glyphs by the advance.
    const QRectF box(lineRect);
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    const qreal advance = line.horizontalAdvance();
    qreal boundsX = 0, textX = 0, y = 0;
    if (align & Qt::AlignBottom)
        y = box.height() - height;
    else if (align & Qt::AlignVCenter)
        y = (box.height() - height) / 2;
    if (align & Qt::AlignRight) {
        boundsX = box.width() - width;
        textX = box.width() - advance;
    } else if (align & Qt::AlignHCenter) {
        boundsX = (box.width() - width) / 2;
        textX = (box.width() - advance) / 2;
    }
    // A line that overflows its box is cut at it.
    if (!box.contains(QRectF(box.x() + boundsX, box.y() + y, width, height)))
        painter.setClipRect(box, Qt::IntersectClip);
    line.draw(&painter, QPointF(box.x() + textX, box.y() + y));
}

void FieldEdit::dragEnterEvent(QDragEnterEvent* event)
{
    dragOver_ = true;
    QLineEdit::dragEnterEvent(event);
}

void FieldEdit::dragMoveEvent(QDragMoveEvent* event)
{
    dragOver_ = true;
    QLineEdit::dragMoveEvent(event);
}

void FieldEdit::dragLeaveEvent(QDragLeaveEvent* event)
{
    dragOver_ = false;
    QLineEdit::dragLeaveEvent(event);
}

void FieldEdit::dropEvent(QDropEvent* event)
{
    dragOver_ = false;
    QLineEdit::dropEvent(event);
}

}  // namespace tarnela
