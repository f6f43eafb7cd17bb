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

}  // namespace tarnela
