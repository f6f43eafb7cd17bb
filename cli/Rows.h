// One batch row from its cells to its output line: the cells echoed, then the
// result, the message and the operand, in TSV or CSV.
#pragma once

#include "BatchOptions.h"
#include "Schemes.h"
#include "SpreadsheetCell.h"
#include "TableText.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnela::cli {

// A batch's options with what they resolve to.
struct Layout {
    explicit Layout(const BatchOptions& given)
        : options(given), def(&GetScheme(given.scheme)), delimiter(given.csv ? given.delimiter : '\t')
    {
    }
    // The columns came from --columns: no header line in or out.
    bool Headerless() const { return !options.columns.empty(); }

    BatchOptions options;
    const SchemeDef* def;
    char delimiter;                    // between cells, in and out: TAB in TSV
    std::vector<int> operandOfColumn;  // the operand of each input column, -1 for one only echoed
};

// "AA, A, BB, B": the query operands of a scheme.
std::string QueryNames(const SchemeDef& def);

// The layout of these column names, or a message naming the culprit.
std::string ResolveColumns(const std::vector<std::string>& names, Layout& layout);

// How the batch splits its records into cells: spreadsheet quoting in CSV and
// TSV alike; in TSV a quote inside a cell is text, as it always was.
RecordRules BatchRecordRules(const Layout& layout);

// A cell as written in CSV: in quotes when it holds the delimiter, a quote or a
// line end.
inline void AppendCsvCell(std::string& out, std::string_view text, char delimiter)
{
    AppendTableCell(out, text, {delimiter, true});
}

// A cell echoed in the batch's format: CSV as above; TSV as it is, in quotes
// only when it holds a TAB or a line end or begins with a quote.
void AppendCell(std::string& out, std::string_view text, const Layout& layout);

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
    void AnswerRecord(const RecordCells& cells, std::string& out);
    // The row's added cells and then extras (cells beyond the columns, as
    // written), after its first `cells` cells.
    void AppendTail(std::size_t cells, std::string_view extras, std::string& out);
    void AppendAnswer(std::size_t cells, std::string& out);
    void AnswerInTable(std::string& out);
    void AppendMessage(std::string_view message, std::string& out) const;

    const Layout& layout_;
    const std::size_t columns_;
    std::vector<std::string_view> texts_;  // the operands' texts in reading order
    std::vector<std::string> fieldTexts_;  // texts_ read as spreadsheet cells, when they differ
    const RecordRules rules_;
    RecordCells cells_;
    std::string cellText_;   // the picked cell's names
    std::string extraText_;  // a quoted row's cells beyond the columns
};

}  // namespace tarnela::cli
