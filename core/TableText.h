// A whole table as a text file: TSV, or CSV when its name says so, in the
// layout tarnela-calc --table reads and a spreadsheet writes. Plain C++; no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "SpreadsheetBlock.h"

namespace tarnela {

struct TableTextFormat {
    char delimiter = '\t';
    bool csv = false;  // a quote inside an unquoted cell is a misplaced one
};

// The format a file's name asks for: CSV for a name ending in ".csv" (its
// delimiter ';' beside a decimal comma, ',' otherwise), TSV for any other.
TableTextFormat TableFormatOfName(std::string_view name, char decimalSeparator);

// A cell as the readers take it back: in quotes, as spreadsheets quote, when it
// holds the delimiter or a line end, or a quote where a reader would take it
// for one (anywhere in CSV, at the start in TSV).
void AppendTableCell(std::string& out, std::string_view cell, const TableTextFormat& format);

// The rows as lines ending in '\n', cells between delimiters, each written by
// AppendTableCell.
std::string WriteTableText(const Block& block, const TableTextFormat& format);

// The rows of a file's text, each cell made a field text as the spreadsheet
// shows it (CellToFieldText, CellSource::File); a byte order mark at the start
// is dropped. Nothing, with the problem in Russian, when a quote is misplaced.
std::optional<Block> ReadTableText(std::string_view text, const TableTextFormat& format,
                                   char decimalSeparator, std::string& problem);

}  // namespace tarnela
