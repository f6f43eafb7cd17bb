// What a paste of a table takes from the clipboard. Word processors and web
// pages put a table there as one cell per line (no TABs) beside an HTML
// <table>; the cells then come from the HTML, read by Qt's own HTML reading.
#pragma once

#include <QClipboard>
#include <QString>

class QMimeData;

namespace tarnela {

// The text of a paste: the plain text when it has a TAB or the clipboard
// holds no HTML table; otherwise the HTML table's cells as a spreadsheet
// copies them (TAB between cells, a line end after each row, every row as
// long as the longest, a cell spanning several as the first of them).
QString TableTextOf(const QMimeData* mime);
QString ClipboardTableText(QClipboard::Mode mode = QClipboard::Clipboard);

// Puts a worked calculation on the clipboard: its text, and beside it as
// text/html its first line over a table of the steps (each line's parts
// between " = " in columns), so that a word processor pastes a table.
void CopyWorkedCalculation(const QString& worked);
QString WorkedCalculationHtml(const QString& worked);

}  // namespace tarnela
