/*
 * Converts a whole table between a block of cell texts and TSV or CSV text. TableFormatOfName
 * chooses the format from a file name. WriteTableText joins the rows, with AppendTableCell quoting
 * each cell where needed. ReadTableText splits the text into records with ReadRecord, turns each
 * cell into a field text, and stops at the first misplaced quote.
 */
#include "TableText.h"

#include "SpreadsheetCell.h"
#include "WholeTable.h"

namespace tarnela {

TableTextFormat TableFormatOfName(std::string_view name, char decimalSeparator)
{
    TableTextFormat format;
    // Only a lowercase ".csv" ending counts, so "T.CSV" is read as TSV. With a decimal comma, ','
    // would clash with the numbers, hence ';'.
    if (name.size() >= 4 && name.substr(name.size() - 4) == ".csv") {
        format.csv = true;
        format.delimiter = decimalSeparator == ',' ? ';' : ',';
    }
    return format;
}

void AppendTableCell(std::string& out, std::string_view cell, const TableTextFormat& format)
{
    const char ends[] = {format.delimiter, '\n', '\r'};
    const bool quoted = cell.find_first_of(std::string_view(ends, sizeof ends)) != cell.npos ||
                        (format.csv ? cell.find('"') != cell.npos : cell.starts_with('"'));
    if (!quoted) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        // Quotes inside a cell are doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string WriteTableText(const Block& block, const TableTextFormat& format)
{
    std::string text;
    for (const auto& row : block) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += format.delimiter;
            AppendTableCell(text, row[i], format);
        }
        // Every row, the last one included, ends in '\n'; an empty row becomes an empty line.
        text += '\n';
    }
    return text;
}

std::optional<Block> ReadTableText(std::string_view text, const TableTextFormat& format,
                                   char decimalSeparator, std::string& problem)
{
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    RecordRules rules;
    rules.delimiter = format.delimiter;
    rules.quoteInCellIsText = !format.csv;
    Block block;
    RecordCells cells;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        p = ReadRecord(p, end, rules, cells);
        if (cells.badCell) {
            // badCell is 1-based (0 means none), and the row is the number of records already
            // kept, counted from 0.
            const CellRef cell{static_cast<int>(block.size()), static_cast<int>(cells.badCell) - 1};
            problem = "Ячейка " + CellName(cell) +
                      (cells.unclosed ? ": кавычка не закрыта." : ": кавычка не на месте.");
            return std::nullopt;
        }
        auto& row = block.emplace_back();
        row.reserve(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            row.push_back(CellToFieldText(cells[i], decimalSeparator, CellSource::File));
    }
    return block;
}

}  // namespace tarnela
