/*
 * Turns clipboard contents into table text with TABs and line ends, and a worked calculation into
 * clipboard HTML. TableTextOf() keeps the plain text unless it lacks TABs and the HTML holds
 * "<table". Only then does Qt's document parse the HTML; the first table found depth-first is
 * copied into a Block, which WriteTableText() writes. WorkedCalculationHtml() goes the other way,
 * building a table from the lines of a calculation.
 */
#include "ClipboardTable.h"

#include <QGuiApplication>
#include <QStringList>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "SpreadsheetBlock.h"
#include "TableText.h"

#include <algorithm>

namespace tarnela {

namespace {

// Each child is checked and then searched before the next sibling, so a table nested in an earlier
// frame wins over a later sibling table.
QTextTable* FirstTable(QTextFrame* frame)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) return table;
        if (QTextTable* inner = FirstTable(child)) return inner;
    }
    return nullptr;
}

QString CellText(const QTextTableCell& cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    // Selects the cell's whole content, from its first position to its last.
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // Paragraphs and line breaks within a cell: one line of text.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u' ').replace(QChar::LineSeparator, u' ');
    // Removes the placeholder characters that stand for inline objects such as images.
    text.remove(QChar::ObjectReplacementCharacter);
    return text.trimmed();
}

}  // namespace

QString TableTextOf(const QMimeData* mime)
{
    if (!mime) return QString();
    const QString plain = mime->text();
    if (plain.contains(u'\t') || !mime->hasHtml()) return plain;
    const QString html = mime->html();
    if (!html.contains(QLatin1String("<table"), Qt::CaseInsensitive)) return plain;
    QTextDocument document;
    document.setHtml(html);
    QTextTable* table = FirstTable(document.rootFrame());
    if (!table) return plain;
    // One Block row per table row, each given table->columns() entries below, so all rows come out
    // the same length.
    Block block(static_cast<std::size_t>(table->rows()));
    for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A spanning cell's text stands in its first row and column only.
            const bool own = cell.row() == row && cell.column() == column;
            // With a cell spanning columns 0 and 1 of row 0, cellAt(0, 1) reports column 0, so
            // position (0, 1) gets an empty string.
            block[std::size_t(row)].push_back(own ? CellText(cell).toStdString() : std::string());
        }
    return QString::fromStdString(WriteTableText(block, TableTextFormat{}));
}

QString ClipboardTableText(QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard->mimeData(mode);
    // With no MIME data the clipboard's plain text is used as it stands.
    return mime ? TableTextOf(mime) : clipboard->text(mode);
}

QString WorkedCalculationHtml(const QString& worked)
{
    QStringList lines = worked.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) return QString();
    QString html = QStringLiteral("<html><body><p>") + lines.takeFirst().toHtmlEscaped() + QStringLiteral("</p>");
    qsizetype columns = 0;
    // Columns is the largest count of " = " parts on any line after the first: with "a = 5" and "b
    // = 2 + 3 = 5" it is 3.
    for (const QString& line : lines) columns = std::max(columns, line.split(QStringLiteral(" = ")).size());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    for (const QString& line : lines) {
        // Short lines are padded before their last part: with 3 columns, "a = 5" becomes "a", "",
        // "5".
        QStringList parts = line.split(QStringLiteral(" = "));
        // The result in the last column, the steps before it.
        while (parts.size() < columns) parts.insert(parts.size() - 1, QString());
        html += QStringLiteral("<tr>");
        for (const QString& part : parts) html += QStringLiteral("<td>") + part.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

void CopyWorkedCalculation(const QString& worked)
{
    // setMimeData() hands the object to the clipboard, which deletes it.
    auto* mime = new QMimeData;
    mime->setText(worked);
    mime->setHtml(WorkedCalculationHtml(worked));
    QGuiApplication::clipboard()->setMimeData(mime);
}

}  // namespace tarnela
