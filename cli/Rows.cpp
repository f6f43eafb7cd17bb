#include "Rows.h"

#include "CellScanner.h"
#include "Functions.h"
#include "Output.h"
#include "Records.h"
#include "SolveCommand.h"
#include "SysUtils.h"

#include <cstdio>
#include <span>

namespace tarnela::cli {

std::string QueryNames(const SchemeDef& def)
{
    std::string names;
    for (std::size_t i = def.operands.size() - def.ranges.size(); i < def.operands.size(); ++i) {
        if (!names.empty()) names += ", ";
        names += def.operands[i];
    }
    return names;
}

std::string ResolveColumns(const std::vector<std::string>& names, Layout& layout)
{
    const std::string where = layout.Headerless() ? " в --columns" : " в заголовке";
    std::vector<bool> seen(layout.def->operands.size());
    const int firstQuery = static_cast<int>(layout.def->operands.size() - layout.def->ranges.size());
    layout.operandOfColumn.clear();
    for (const std::string& name : names) {
        std::string sought;  // --solve: V stands in the sought argument's column
        const int index = layout.options.solveAxis < 0
                              ? OperandIndex(*layout.def, name)
                              : SolveOperandIndex(*layout.def, layout.options.solveAxis, name, sought);
        if (!sought.empty()) return (layout.Headerless() ? "имя " : "столбец ") + Quoted(name) + where + ": " + sought;
        if (index < 0)
            return (layout.Headerless() ? "имя " : "столбец ") + Quoted(name) + where + ": в схеме " +
                   std::string(layout.def->name) + " нет такого операнда";
        if (layout.options.table && index < firstQuery)
            return (layout.Headerless() ? "имя " : "столбец ") + Quoted(name) + where +
                   ": узлы и значения берутся из таблицы, задаются только запросы (" +
                   QueryNames(*layout.def) + ")";
        if (seen[index]) return "операнд " + Quoted(name) + " повторяется" + where;
        seen[index] = true;
        layout.operandOfColumn.push_back(index);
    }
    return {};
}

RecordRules BatchRecordRules(const Layout& layout)
{
    RecordRules rules;
    rules.delimiter = layout.delimiter;
    rules.quoteInCellIsText = !layout.options.csv;
    return rules;
}

void AppendCsvCell(std::string& out, std::string_view text, char delimiter)
{
    if (text.find_first_of(std::string_view{"\"\r\n"}) == std::string_view::npos &&
        text.find(delimiter) == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCell(std::string& out, std::string_view text, const Layout& layout)
{
    if (layout.options.csv) {
        AppendCsvCell(out, text, layout.delimiter);
        return;
    }
    if (text.find_first_of(std::string_view{"\t\r\n"}) == std::string_view::npos && !text.starts_with('"'))
        out += text;
    else
        AppendCsvCell(out, text, '\t');
}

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
    for (const char* p = begin; p < end; ++rows) {
        const char* cellStart = p;
        const char* echoEnd = p;
        const char* next = nullptr;
        std::size_t cells = 0;
        bool extraNonEmpty = false;
        while (!next) {
            const char* at = scanner.Next();
            const char c = at < end ? *at : '\n';
            const char* cellEnd = at;
            if (c == delimiter) {
            } else if (c == '\n') {
                next = at < end ? at + 1 : end;
                if (!csv && cellEnd > cellStart && cellEnd[-1] == '\r') --cellEnd;
            } else if (c == '\r' && (at + 1 == end || at[1] == '\n')) {
                next = at + 1 == end ? end : at + 2;
                if (at + 1 < end) scanner.Next();  // the '\n'
            } else {
                break;  // a quote or a lone CR: the full CSV parser takes the row
            }
            if (cells < columns_) {
                texts_[operandOf[cells]] = std::string_view(cellStart, cellEnd - cellStart);
                echoEnd = cellEnd;
            } else if (cellEnd > cellStart) {
                extraNonEmpty = true;
            }
            ++cells;
            cellStart = at + 1;
        }
        if (!next) {
            next = ReadRecord(p, end, rules_, cells_);
            AnswerRecord(cells_, out);
            scanner.Start(next, end);
        } else {
            // The cells hold no quotes, line ends or delimiters: as written.
            out.append(p, echoEnd);
            if (cells < columns_) out.append(columns_ - cells, delimiter);
            AppendTail(cells, extraNonEmpty, out);
        }
        p = next;
    }
    return rows;
}

void RowWriter::AnswerRecord(const RecordCells& cells, std::string& out)
{
    const char delimiter = layout_.delimiter;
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
    bool extraNonEmpty = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i < columns_) {
            if (i > 0) out += delimiter;
            AppendCell(out, cells[i], layout_);
            texts_[layout_.operandOfColumn[i]] = cells[i];
        } else if (!cells[i].empty()) {
            extraNonEmpty = true;
        }
    }
    if (cells.size() < columns_) out.append(columns_ - cells.size(), delimiter);
    AppendTail(cells.size(), extraNonEmpty, out);
}

void RowWriter::AppendTail(std::size_t cells, bool extraNonEmpty, std::string& out)
{
    // Empty cells after the last column (spreadsheets write them) are no data.
    if (cells > columns_ && extraNonEmpty) {
        char message[192];
        std::snprintf(message, sizeof message,
                      layout_.Headerless() ? "Ячеек в строке больше, чем имён в --columns (%zu > %zu)."
                                           : "Ячеек в строке больше, чем столбцов в заголовке (%zu > %zu).",
                      cells, columns_);
        AppendMessage(message, out);
        return;
    }
    for (std::size_t i = cells; i < columns_; ++i) texts_[layout_.operandOfColumn[i]] = {};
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
            if (changed) {
                std::vector<std::string_view> read(fieldTexts_.begin(), fieldTexts_.end());
                outcome = Calculate(layout_.def->scheme, read, layout_.options.decimalSeparator);
            }
        }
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
            AppendMessage(ProblemMessage(outcome.problem), out);
            out.pop_back();
            out += layout_.def->operands[outcome.operand];
            out += '\n';
        }
    } catch (const EMathError& fault) {
        AppendMessage(fault.what(), out);
    }
}

void RowWriter::AnswerInTable(std::string& out)
{
    const WholeTable& table = *layout_.options.table;
    const std::size_t queries = static_cast<std::size_t>(table.Arguments());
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
    if (pick.picked) {
        cellText_.clear();
        AppendPickedCell(table, pick, cellText_);
        cell(cellText_);
    }
    out += '\n';
}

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
    out.append(columns_ - 1, layout_.delimiter);
    static const std::string overlong = OverlongRecordText() + " пропущена.";
    AppendMessage(overlong, out);
}

}  // namespace tarnela::cli
