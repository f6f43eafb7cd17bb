// Spreadsheet workbooks (.xlsx, .ods) read into the cell blocks that the TSV
// and CSV readers give, so that every later rule applies to them unchanged.
// Plain C++; the zip container through libzip, the XML through expat.
//
// A sheet comes out as rows of cell texts: a number as it is stored (the
// shortest digits that give the stored double, with the decimal separator
// asked for), dates and times as their serial numbers, a formula as its cached
// value, text as text; repeated rows and cells expanded, merged ones as
// stored (the covered cells empty), trailing empty rows and cells dropped.
#pragma once

#include "SpreadsheetBlock.h"
#include "WorkbookSignature.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnela {

// Nothing larger is inflated: the parts read, by the zip directory's sizes,
// and the sheet's cells, counted as their TSV text, each stay within it.
constexpr std::size_t kMaxWorkbookBytes = 64u << 20;

// Where the workbook is: the file at path, or (when bytes is not empty) the
// bytes themselves.
struct WorkbookSource {
    std::string path;
    std::string_view bytes;
};

struct SheetRequest {
    std::string sheet;  // empty: the first
    char decimalSeparator = ',';
};

// One row at a time, in order; false stops the reading (not an error).
using WorkbookRowFn = std::function<bool(std::span<const std::string>)>;

// Reads the sheet through row. An empty string, or the Russian message of
// why the workbook cannot be read (it does not name the file: the caller
// does), e.g. "книга зашифрована паролем…".
std::string ReadWorkbookRows(const WorkbookSource& source, const SheetRequest& request, const WorkbookRowFn& row);

// The sheet as a block (ParseBlock's type), or a message as above.
std::string ReadWorkbookBlock(const WorkbookSource& source, const SheetRequest& request, Block& block);

// A sheet's cell as the field text a table takes, as ReadTableText makes a
// TSV file's cells (CellToFieldText, CellSource::File); a stored number
// passes unchanged. The text is in cell or, when changed, in scratch.
std::string_view WorkbookFieldText(const std::string& cell, char decimalSeparator, std::string& scratch);

// The sheet as a block of field texts (WorkbookFieldText), as ReadTableText
// gives a TSV file's, or a message as above.
std::string ReadWorkbookFields(const WorkbookSource& source, const SheetRequest& request, Block& block);

// The names of the sheets, in order, or a message as above.
std::string ListWorkbookSheets(const WorkbookSource& source, std::vector<std::string>& names);

}  // namespace tarnela
