// A whole table read from a file for tarnela-calc --table: a workbook (.xlsx,
// .ods) when its bytes say so, else CSV when the name ends in ".csv", TSV
// otherwise; each cell read as a spreadsheet shows it.
#pragma once

#include "TextDecoder.h"
#include "WholeTable.h"

#include <optional>
#include <string>

namespace tarnela::cli {

// Tables larger than this are refused before they are read.
constexpr std::size_t kMaxTableBytes = 64u << 20;

struct TableFileOptions {
    Scheme scheme = Scheme::S10;
    char decimalSeparator = ',';
    char csvDelimiter = ';';  // for a .csv file
    TextEncoding encoding = TextEncoding::Auto;
    bool sayEncoding = false;  // say on stderr when the file is read as windows-1251
    std::string sheet{};      // of a workbook: empty for the first
};

// The table of the file, or nothing with the whole message (without the
// program's name) in message.
std::optional<WholeTable> LoadTableFile(const std::string& path, const TableFileOptions& options,
                                        std::string& message);

// Whether the file is read as CSV.
bool IsCsvTableName(std::string_view path);

}  // namespace tarnela::cli
