// The two workbook formats behind Workbook.h, each over an open zip.
#pragma once

#include "SheetRows.h"
#include "XmlStream.h"
#include "ZipArchive.h"

#include <string>
#include <vector>

namespace tarnela::read {

enum class Outcome { Ok, Damaged, Encrypted, TooLarge, NoSheet, Unreadable };

struct FormatResult {
    Outcome outcome = Outcome::Ok;
    std::string detail;               // for Damaged: what is wrong
    std::vector<std::string> sheets;  // the sheets' names, in order
};

// Lists the sheets, and when sheet is not null reads that one (an empty name:
// the first) through rows.
FormatResult ReadXlsx(ZipArchive& zip, const std::string* sheet, char decimalSeparator, const SheetRowFn& rows);
FormatResult ReadOds(ZipArchive& zip, const std::string* sheet, char decimalSeparator, const SheetRowFn& rows);

// Streams an entry through an XML handler; Ok also when the handler stopped
// the parse without a problem.
FormatResult ParseEntry(ZipArchive& zip, const std::string& name, XmlStream& stream);

}  // namespace tarnela::read
