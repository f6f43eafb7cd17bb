// One batch row from its cells to its output line: the cells echoed, then the
// result, the message and the operand, in TSV or CSV.
#pragma once

#include "Schemes.h"
#include "WholeTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnela::cli {

struct Layout {
    const SchemeDef* def = nullptr;
    std::vector<int> operandOfColumn;  // the operand of each input column
    char decimalSeparator = ',';
    bool csv = false;
    char delimiter = '\t';
    bool headerless = false;  // the columns came from --columns
    const WholeTable* table = nullptr;  // --table: the columns are queries, one more output cell
};

// "AA, A, BB, B": the query operands of a scheme.
std::string QueryNames(const SchemeDef& def);

// The layout of these column names, or a message naming the culprit.
std::string ResolveColumns(const std::vector<std::string>& names, Layout& layout);

// The cells of one CSV record, with quotes taken off and "" made one quote.
struct CsvCells {
    std::string text;               // the cells' texts one after another
    std::vector<std::size_t> ends;  // where each cell's text ends in text
    std::size_t badCell = 0;        // first cell (from 1) with a misplaced quote, 0 if none

    std::size_t size() const { return ends.size(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i ? ends[i - 1] : 0;
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// Parses the record at p (the rules of CsvStep): a quote opens a quoted cell
// only at the start of a cell, and a closing quote must be followed by the
// delimiter or the line end. Returns the position after the record's line end
// (or end).
const char* ParseCsvRecord(const char* p, const char* end, char delimiter, CsvCells& cells);

// A cell as written in CSV: in quotes when it holds the delimiter, a quote or a
// line end.
void AppendCsvCell(std::string& out, std::string_view text, char delimiter);

// Answers rows for one worker; keeps its scratch space between chunks.
class RowWriter {
public:
    explicit RowWriter(const Layout& layout);

    // Every record of [begin, end) gets its output line in out; returns how many.
    // The kScanSlack bytes after any position before end must be readable.
    std::size_t AnswerAll(const char* begin, const char* end, std::string& out);

    // The line of a record that was too long to read.
    void AnswerOverlong(std::string& out) const;

private:
    void AnswerCsvRecord(const CsvCells& cells, std::string& out);
    void AppendTail(std::size_t cells, bool extraNonEmpty, std::string& out);
    void AnswerInTable(std::string& out);
    void AppendMessage(std::string_view message, std::string& out) const;

    const Layout& layout_;
    const std::size_t columns_;
    std::vector<std::string_view> texts_;  // the operands' texts in reading order
    CsvCells csv_;
    std::string cellText_;  // the picked cell's names
};

}  // namespace tarnela::cli
