/*
 * Turns batch rows into answers. The header or --columns names are first matched to the scheme's
 * operands, and each row is then echoed with answer cells added after its columns. ResolveColumns
 * fills layout.operandOfColumn, which RowWriter reads for every row. AnswerAll splits a chunk of
 * whole records with CellScanner, and hands any row holding a quote (or, in CSV, a lone CR) to
 * ReadRecord and AnswerRecord. Both paths put the row's cells into texts_, indexed by operand, and
 * AppendTail adds the answer from Calculate, AnswerSolveRow or the table, followed by the cells
 * beyond the columns.
 */
#include "Rows.h"

#include "CellScanner.h"
#include "Functions.h"
#include "HeaderNames.h"
#include "Output.h"
#include "Records.h"
#include "SolveCommand.h"
#include "SysUtils.h"

#include <cstdio>
#include <span>

namespace tarnela::cli {

// The queries are the last ranges.size() operands: for example, operands a, b, x with one range
// give "x".
std::string QueryNames(const SchemeDef& def)
{
    std::string names;
    for (std::size_t i = def.operands.size() - def.ranges.size(); i < def.operands.size(); ++i) {
        if (!names.empty()) names += ", ";
        names += def.operands[i];
    }
    return names;
}

// Returns an error message, or an empty string when the columns are accepted.
// layout.operandOfColumn gets one entry per name: the operand's index, or -1 for a header column
// that is only echoed.
std::string ResolveColumns(const std::vector<std::string>& names, Layout& layout)
{
    // Names in --columns are the program's own and are taken as written; a
    // header is read as people type it (HeaderNames.h), and its columns that
    // name no operand are only echoed.
    const bool strict = layout.Headerless();
    const std::string where = strict ? " в --columns" : " в заголовке";
    std::vector<bool> seen(layout.def->operands.size());
    const int firstQuery = static_cast<int>(layout.def->operands.size() - layout.def->ranges.size());
    // The name a column gives operand i: under --solve the sought one's is V.
    const int soughtQuery = layout.options.solveAxis < 0
                                ? -1
                                : layout.def->ranges[static_cast<std::size_t>(layout.options.solveAxis)].query;
    auto nameOf = [&](std::size_t i) {
        return static_cast<int>(i) == soughtQuery ? kResultName : layout.def->operands[i];
    };
    layout.operandOfColumn.clear();
    for (const std::string& name : names) {
        // --solve: V stands in the sought argument's column.
        const std::string operand = strict ? name : HeaderName(name);
        std::string sought;
        // Under --solve, a non-empty sought from SolveOperandIndex is itself the reason the name
        // is refused, and it is reported before the index is looked at.
        const int index = layout.options.solveAxis < 0
                              ? OperandIndex(*layout.def, operand)
                              : SolveOperandIndex(*layout.def, layout.options.solveAxis, operand, sought);
        if (!sought.empty()) return (strict ? "имя " : "столбец ") + Quoted(name) + where + ": " + sought;
        // In --columns an unknown name is an error; in a header it stays as a column with no
        // operand.
        if (index < 0) {
            if (strict)
                return "имя " + Quoted(name) + where + ": в схеме " + std::string(layout.def->name) +
                       " нет такого операнда";
            layout.operandOfColumn.push_back(-1);
            continue;
        }
        // With a table only queries may come from columns, since the table supplies every operand
        // before firstQuery.
        if (layout.options.table && index < firstQuery)
            return (strict ? "имя " : "столбец ") + Quoted(name) + where +
                   ": узлы и значения берутся из таблицы, задаются только запросы (" +
                   QueryNames(*layout.def) + ")";
        // Two columns for one operand are refused in both modes; the message names the operand as
        // a column would (V for the sought one).
        if (seen[index]) return "операнд " + Quoted(nameOf(static_cast<std::size_t>(index))) + " повторяется" + where;
        seen[index] = true;
        layout.operandOfColumn.push_back(index);
    }
    // --columns need not name every operand: an operand without a column keeps an empty text in
    // every row, because nothing sets its texts_ entry.
    if (strict) return {};
    // Every operand the rows need has its column.
    const std::size_t needed = layout.options.table ? static_cast<std::size_t>(firstQuery) : 0;
    std::string missing;
    std::string close;
    // The check covers every operand from needed on; with a table that starts at the first query.
    for (std::size_t i = needed; i < seen.size(); ++i) {
        if (seen[i]) continue;
        if (!missing.empty()) missing += ", ";
        missing += nameOf(i);
        // Columns that name no operand and that HeaderCloseTo finds near a missing name are
        // offered as suggestions; the find keeps a column from being listed twice when it is near
        // several.
        for (std::size_t c = 0; c < names.size(); ++c)
            if (layout.operandOfColumn[c] < 0 && HeaderCloseTo(names[c], nameOf(i)) &&
                close.find(Quoted(names[c])) == std::string::npos)
                close += (close.empty() ? "" : ", ") + Quoted(names[c]);
    }
    if (missing.empty()) return {};
    // The message names what is missing, then every operand the rows need, in scheme order.
    std::string message = "в заголовке нет столбца " + missing + " (схема " + std::string(layout.def->name) +
                          " ждёт " + [&] {
                              std::string all;
                              for (std::size_t i = needed; i < seen.size(); ++i)
                                  all += (i > needed ? ", " : "") + std::string(nameOf(i));
                              return all;
                          }() +
                          ")";
    if (!close.empty()) message += "; похожие столбцы: " + close;
    return message;
}

RecordRules BatchRecordRules(const Layout& layout)
{
    RecordRules rules;
    rules.delimiter = layout.delimiter;
    rules.quoteInCellIsText = !layout.options.csv;
    return rules;
}

void AppendCell(std::string& out, std::string_view text, const Layout& layout)
{
    AppendTableCell(out, text, {layout.delimiter, layout.options.csv});
}

// texts_ and fieldTexts_ hold one entry per operand, and columns_ counts the columns. The views in
// texts_ point into the input or into cells_, and are read only while their row is answered.
RowWriter::RowWriter(const Layout& layout)
    : layout_(layout), columns_(layout.operandOfColumn.size()), texts_(layout.def->operands.size()),
      fieldTexts_(layout.def->operands.size()), rules_(BatchRecordRules(layout))
{
}

std::size_t RowWriter::AnswerAll(const char* begin, const char* end, std::string& out)
{
    const char delimiter = layout_.delimiter;
    const bool csv = layout_.options.csv;
    const int* const operandOf = layout_.operandOfColumn.data();
    CellScanner scanner(delimiter, csv);  // for TSV too, quotes send a row to ReadRecord
    scanner.Start(begin, end);
    std::size_t rows = 0;
    // Each pass answers one row, from p up to next; rows counts rows from both paths.
    for (const char* p = begin; p < end; ++rows) {
        const char* cellStart = p;
        const char* echoEnd = p;
        const char* next = nullptr;
        std::size_t cells = 0;
        const char* extraStart = nullptr;  // cells beyond the columns, up to the last non-empty one
        const char* extraEnd = nullptr;
        while (!next) {
            const char* at = scanner.Next();
            // Past end, the row ends there, so a last row without its line end is read like one
            // that has it.
            const char c = at < end ? *at : '\n';
            const char* cellEnd = at;
            if (c == delimiter) {
            } else if (c == '\n') {
                next = at < end ? at + 1 : end;
                // In TSV the scanner does not look for CR, so a CR before the LF is taken off the
                // last cell here.
                if (!csv && cellEnd > cellStart && cellEnd[-1] == '\r') --cellEnd;
            } else if (c == '\r' && (at + 1 == end || at[1] == '\n')) {
                next = at + 1 == end ? end : at + 2;
                if (at + 1 < end) scanner.Next();  // the '\n'
            } else {
                break;  // a quote or a lone CR: the full CSV parser takes the row
            }
            // The first columns_ cells fill their operands and extend the echo; later cells only
            // mark the stretch of extras. Example with 2 columns: a\tb\tx\t\t gives the extras x,
            // and the empty cells after it are dropped.
            if (cells < columns_) {
                if (operandOf[cells] >= 0)
                    texts_[operandOf[cells]] = std::string_view(cellStart, cellEnd - cellStart);
                echoEnd = cellEnd;
            } else {
                if (cells == columns_) extraStart = cellStart;
                if (cellEnd > cellStart) extraEnd = cellEnd;
            }
            ++cells;
            cellStart = at + 1;
        }
        if (!next) {
            // ReadRecord parses from the row's start, so cells already split are read again. The
            // scanner is restarted after the record because its pending mask holds positions that
            // ReadRecord has passed.
            next = ReadRecord(p, end, rules_, cells_);
            AnswerRecord(cells_, out);
            scanner.Start(next, end);
        } else {
            // The cells hold no quotes, line ends or delimiters: as written.
            out.append(p, echoEnd);
            // Missing cells are added as empty ones, so the answer stays under its header.
            // Example: 3 columns and the row 1\t2 give 1\t2\t before the answer.
            if (cells < columns_) out.append(columns_ - cells, delimiter);
            AppendTail(cells, extraEnd ? std::string_view(extraStart, extraEnd - extraStart) : std::string_view(),
                       out);
        }
        p = next;
    }
    return rows;
}

void RowWriter::AnswerRecord(const RecordCells& cells, std::string& out)
{
    const char delimiter = layout_.delimiter;
    // A bad quote replaces the row: columns_ - 1 delimiters give empty echo cells, and the message
    // shows badCell (non-zero here) as the cell's number.
    if (cells.badCell) {
        out.append(columns_ - 1, delimiter);
        char message[96];
        std::snprintf(
            message, sizeof message,
            cells.unclosed ? "Кавычка в ячейке %zu не закрыта." : "Кавычка не на месте в ячейке %zu.",
            cells.badCell);
        AppendMessage(message, out);
        return;
    }
    // Example: 2 columns and cells a, b, x, "", "": extras stops at 3, so only x follows the
    // answer.
    std::size_t extras = cells.size();  // up to the last non-empty cell beyond the columns
    while (extras > columns_ && cells[extras - 1].empty()) --extras;
    extraText_.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i < columns_) {
            if (i > 0) out += delimiter;
            // Unlike the fast path, these cells are written anew through AppendCell, because their
            // quoting was taken off when they were read.
            AppendCell(out, cells[i], layout_);
            // These views point into cells, so they hold only until the next record is read.
            if (layout_.operandOfColumn[i] >= 0) texts_[layout_.operandOfColumn[i]] = cells[i];
        } else if (i < extras) {
            if (i > columns_) extraText_ += delimiter;
            AppendCell(extraText_, cells[i], layout_);
        }
    }
    if (cells.size() < columns_) out.append(columns_ - cells.size(), delimiter);
    AppendTail(cells.size(), extraText_, out);
}

void RowWriter::AppendTail(std::size_t cells, std::string_view extras, std::string& out)
{
    // AppendAnswer ends its text with '\n'; the extras have to go before that line end.
    AppendAnswer(cells, out);
    // Cells beyond the columns go after the added ones, so that those stay
    // where the header puts them; empty ones at the end (spreadsheets write
    // them) are no data.
    if (!extras.empty()) {
        out.pop_back();  // the line end
        out += layout_.delimiter;
        if (extras.ends_with('\r')) {
            // A CR at the end of the line would read back as part of a CR LF:
            // the last cell goes in quotes (a TSV row's cells hold no quotes
            // when written as they are).
            const std::size_t last = extras.rfind(layout_.delimiter) + 1;  // npos + 1 == 0
            // Example in TSV: the extras a\tb\r keep a\t as they are, and b\r goes through
            // AppendCsvCell.
            out += extras.substr(0, last);
            AppendCsvCell(out, extras.substr(last), layout_.delimiter);
        } else {
            out += extras;
        }
        out += '\n';
    }
}

void RowWriter::AppendAnswer(std::size_t cells, std::string& out)
{
    // texts_ lives from row to row: the operands of columns this row lacks are emptied, or the
    // previous row's values would be used.
    for (std::size_t i = cells; i < columns_; ++i)
        if (layout_.operandOfColumn[i] >= 0) texts_[layout_.operandOfColumn[i]] = {};
    if (layout_.options.solveAxis >= 0) {
        AnswerSolveRow(layout_, texts_, fieldTexts_, out);
        return;
    }
    if (layout_.options.table) {
        AnswerInTable(out);
        return;
    }
    const char delimiter = layout_.delimiter;
    try {
        CalcOutcome outcome = Calculate(layout_.def->scheme, std::span(texts_.data(), texts_.size()),
                                        layout_.options.decimalSeparator);
        // Cells as a spreadsheet shows them ("1 012,00", "10%") are no field
        // texts, but read as cells they are. Every field text reads as itself,
        // so only a row with a problem needs the second look.
        if (outcome.problem != InputProblem::None) [[unlikely]] {
            bool changed = false;
            for (std::size_t i = 0; i < texts_.size(); ++i) {
                fieldTexts_[i] =
                    CellToFieldText(texts_[i], layout_.options.decimalSeparator, CellSource::File);
                changed |= fieldTexts_[i] != texts_[i];
            }
            // When no text changed, a second Calculate would meet the same problem, so it is
            // skipped.
            if (changed) {
                std::vector<std::string_view> read(fieldTexts_.begin(), fieldTexts_.end());
                outcome = Calculate(layout_.def->scheme, read, layout_.options.decimalSeparator);
            }
        }
        // Three cells follow the columns: value, message and operand; a success leaves the last
        // two empty.
        if (outcome.problem == InputProblem::None) {
            out += delimiter;
            const std::string value = FormatValue(outcome.value, layout_.options.decimalSeparator);
            if (layout_.options.csv)
                AppendCsvCell(out, value, delimiter);
            else
                out += value;
            out += delimiter;
            out += delimiter;
            out += '\n';
        } else {
            // AppendMessage ends with an empty operand cell and '\n'; the line end is taken off so
            // that the operand's name fills that cell.
            AppendMessage(ProblemMessage(outcome.problem), out);
            out.pop_back();
            out += layout_.def->operands[outcome.operand];
            out += '\n';
        }
    } catch (const EMathError& fault) {
        // An EMathError gives its message between an empty value cell and an empty operand cell.
        AppendMessage(fault.what(), out);
    }
}

void RowWriter::AnswerInTable(std::string& out)
{
    const WholeTable& table = *layout_.options.table;
    const std::size_t queries = static_cast<std::size_t>(table.Arguments());
    // As in QueryNames, the queries are the last operands, so their texts are the last queries
    // entries of texts_.
    const std::span<const std::string_view> texts(texts_.data() + texts_.size() - queries, queries);
    const char delimiter = layout_.delimiter;
    auto cell = [&](std::string_view text) {
        if (layout_.options.csv)
            AppendCsvCell(out, text, delimiter);
        else
            out += text;
    };
    TablePick pick;
    CalcOutcome outcome;
    // Four cells follow the columns: value, message, operand and the cell picked from the table.
    out += delimiter;
    try {
        PickAndCalculate(table, texts, layout_.options.decimalSeparator, pick, outcome);
        // Queries as a spreadsheet shows them, read as cells (as in AppendTail).
        if (outcome.problem != InputProblem::None) [[unlikely]] {
            bool changed = false;
            for (std::size_t i = 0; i < queries; ++i) {
                fieldTexts_[i] =
                    CellToFieldText(texts[i], layout_.options.decimalSeparator, CellSource::File);
                changed |= fieldTexts_[i] != texts[i];
            }
            if (changed) {
                const std::vector<std::string_view> read(fieldTexts_.begin(), fieldTexts_.begin() + queries);
                PickAndCalculate(table, read, layout_.options.decimalSeparator, pick, outcome);
            }
        }
        if (outcome.problem == InputProblem::None) {
            cell(FormatValue(outcome.value, layout_.options.decimalSeparator));
            out += delimiter;
            out += delimiter;
        } else {
            out += delimiter;
            cell(TableMessage(table, pick.picked ? &pick : nullptr, outcome));
            out += delimiter;
            out += layout_.def->operands[outcome.operand];
        }
    } catch (const EMathError& fault) {
        out += delimiter;
        cell(fault.what());
        out += delimiter;
    }
    out += delimiter;
    // The picked cell is written whenever a pick was made, whatever the outcome, errors included.
    if (pick.picked) {
        cellText_.clear();
        AppendPickedCell(table, pick, cellText_);
        cell(cellText_);
    }
    out += '\n';
}

// Writes an empty value cell, the message, and an empty operand cell (with a table, also an empty
// picked cell), then the line end.
void RowWriter::AppendMessage(std::string_view message, std::string& out) const
{
    out += layout_.delimiter;
    out += layout_.delimiter;
    if (layout_.options.csv)
        AppendCsvCell(out, message, layout_.delimiter);
    else
        out += message;
    out += layout_.delimiter;
    if (layout_.options.table)  // no cell picked
        out += layout_.delimiter;
    out += '\n';
}

void RowWriter::AnswerOverlong(std::string& out) const
{
    // The skipped record's text is gone, so only empty column cells stand before the message.
    out.append(columns_ - 1, layout_.delimiter);
    // Built once, when the first overlong record is answered.
    static const std::string overlong = OverlongRecordText() + " пропущена.";
    AppendMessage(overlong, out);
}

}  // namespace tarnela::cli
