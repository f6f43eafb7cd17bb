// Table files of the table window on the disk: the one place the window reads
// a table file from and writes one to.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "SpreadsheetBlock.h"

namespace tarnela {

// What tells a file changed since it was read or written.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = -1;  // ms since the epoch
    bool Exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path);

struct TableFileContents {
    std::optional<Block> cells;  // field texts, row by row; nothing on failure
    QString error;               // why not, in Russian, naming the file
    FileStamp stamp;             // of the file as read
    bool workbook = false;       // the file is a workbook, not text
};

// Files larger than this are refused, as tarnela-calc refuses them.
inline constexpr qint64 kMaxTableFileBytes = 64 << 20;

// Reads a table file of any kind the window opens: text in UTF-8, UTF-16 or
// windows-1251 as tarnela-calc reads it; TSV, or CSV for a name ending in
// ".csv" (TableFormatOfName); a workbook (told by its bytes, whatever its
// name) through the core's workbook reader, the sheet named ("" for the
// first) as tarnela-calc --table reads it. Every way into the window from a
// file (the dialog, recent files, a drop, the restore at start) comes
// through here.
TableFileContents ReadTableFile(const QString& path, char decimalSeparator, const QString& sheet = QString());

// Whether the file is a workbook by its first bytes, or by a name a
// spreadsheet gives its own files: one never to be written over with text.
bool IsWorkbookFile(const QString& path);

// The names of the workbook's sheets, in order (none for a file that does not
// start as a workbook); "" or why not, as above.
QString ReadWorkbookSheets(const QString& path, QStringList& names);

// Writes the rows (WriteTableText in the format of the name) to a temporary
// file beside path, flushes it to the disk and renames it over path, so that
// a failure leaves the old file whole. Empty on success, else why not.
QString WriteTableFile(const QString& path, const Block& block, char decimalSeparator);

// An errno in the program's own words ("" for one it has none for).
QString ErrnoWords(int error);

}  // namespace tarnela
