#include "WholeTable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "SysUtils.h"

namespace tarnela {
namespace {

// Where a scheme's arguments sit in its block.
struct Shape {
    int rowArguments;     // the first axes, down the rows
    int columnArguments;  // the other axes, across the columns
    int headerRows;       // rows above the values
    int leadingColumns;   // columns left of the values
};

Shape ShapeOf(Scheme scheme)
{
    switch (scheme) {
    case Scheme::S10: return {1, 0, 0, 1};
    case Scheme::S11: return {1, 1, 1, 1};
    case Scheme::S20: return {0, 2, 2, 0};
    case Scheme::S21: return {1, 2, 2, 1};
    case Scheme::S22: return {2, 2, 2, 2};
    }
    return {1, 0, 0, 1};
}

// The argument names in the reading order of the queries: the last operands.
std::string_view QueryName(Scheme scheme, int axis, int arguments)
{
    const SchemeDef& def = GetScheme(scheme);
    return def.operands[def.operands.size() - arguments + axis];
}

std::string CellMessage(CellRef cell, std::string_view text)
{
    return "Ячейка " + CellName(cell) + ": " + std::string(text);
}

}  // namespace

std::string CellName(CellRef cell)
{
    if (cell.row < 0 || cell.column < 0) return {};
    std::string letters;
    for (int column = cell.column + 1; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(cell.row + 1);
}

std::string_view WholeTable::ArgumentName(int axis) const { return QueryName(scheme_, axis, arguments_); }

std::string_view WholeTable::NodeText(int axis, int index) const
{
    const std::vector<std::uint32_t>& bounds = axes_[axis].textBounds;
    return std::string_view(axes_[axis].text).substr(bounds[index], bounds[index + 1] - bounds[index]);
}

CellRef WholeTable::NodeCell(int axis, int index) const
{
    if (axis < rowArguments_) {
        int stride = 1;
        for (int k = axis + 1; k < rowArguments_; ++k) stride *= NodeCount(k);
        return {headerRows_ + index * stride, axis};
    }
    int stride = 1;
    for (int k = axis + 1; k < arguments_; ++k) stride *= NodeCount(k);
    return {axis - rowArguments_, leadingColumns_ + index * stride};
}

CellRef WholeTable::NodeCopyCell(int axis, int index, int outer) const
{
    CellRef cell = NodeCell(axis, index);
    (IsRowArgument(axis) ? cell.row : cell.column) += outer * NodeCount(axis);
    return cell;
}

std::size_t WholeTable::ValueIndex(std::span<const int> nodes) const
{
    std::size_t index = 0;
    for (int k = 0; k < arguments_; ++k)
        index = index * static_cast<std::size_t>(NodeCount(k)) + static_cast<std::size_t>(nodes[k]);
    return index;
}

std::string_view WholeTable::ValueText(std::span<const int> nodes) const
{
    const std::size_t i = ValueIndex(nodes);
    const std::size_t begin = i ? valueEnds_[i - 1] : 0;
    return std::string_view(valueText_).substr(begin, valueEnds_[i] - begin);
}

CellRef WholeTable::ValueCell(std::span<const int> nodes) const
{
    int row = 0, column = 0;
    for (int k = 0; k < rowArguments_; ++k) row = row * NodeCount(k) + nodes[k];
    for (int k = rowArguments_; k < arguments_; ++k) column = column * NodeCount(k) + nodes[k];
    return {headerRows_ + row, leadingColumns_ + column};
}

std::size_t WholeTable::MemoryBytes() const
{
    std::size_t bytes = sizeof *this + valueText_.capacity() + valueEnds_.capacity() * sizeof valueEnds_[0] +
                        valueReads_.capacity() * sizeof valueReads_[0];
    for (const Axis& axis : axes_)
        bytes += axis.text.capacity() + axis.values.capacity() * sizeof(float) +
                 axis.textBounds.capacity() * sizeof(std::uint32_t);
    return bytes;
}

int WholeTable::Rows() const
{
    int rows = 1;
    for (int k = 0; k < rowArguments_; ++k) rows *= NodeCount(k);
    return headerRows_ + rows;
}

int WholeTable::Columns() const
{
    int columns = 1;
    for (int k = rowArguments_; k < arguments_; ++k) columns *= NodeCount(k);
    return leadingColumns_ + columns;
}

WholeTableBuilder::WholeTableBuilder(Scheme scheme, char decimalSeparator)
{
    const Shape shape = ShapeOf(scheme);
    table_.scheme_ = scheme;
    table_.arguments_ = shape.rowArguments + shape.columnArguments;
    table_.rowArguments_ = shape.rowArguments;
    table_.headerRows_ = shape.headerRows;
    table_.leadingColumns_ = shape.leadingColumns;
    table_.decimalSeparator_ = decimalSeparator;
    columnArguments_ = shape.columnArguments;
    // Without column arguments (1-0) the values are one column.
    if (columnArguments_ == 0) width_ = table_.leadingColumns_ + 1;
}

void WholeTableBuilder::Reserve(std::size_t values, std::size_t textBytes)
{
    table_.valueText_.reserve(textBytes);
    table_.valueEnds_.reserve(values);
    table_.valueReads_.reserve(values);
}

std::string_view WholeTableBuilder::Name(int axis) const
{
    return QueryName(table_.scheme_, axis, table_.arguments_);
}

std::string_view WholeTableBuilder::At(int column) const
{
    return column < static_cast<int>(cells_.size()) ? cells_[column] : std::string_view();
}

bool WholeTableBuilder::Fail(CellRef cell, std::string_view text)
{
    failed_ = true;
    problem_.cell = cell;
    problem_.message = CellMessage(cell, text);
    return false;
}

bool WholeTableBuilder::MustBeEmpty(int column)
{
    if (At(column).empty()) return true;
    return Fail({row_, column}, "ячейка должна быть пустой.");
}

bool WholeTableBuilder::AddNode(int axis, int column)
{
    WholeTable::Axis& a = table_.axes_[axis];
    const CellRef cell{row_, column};
    const std::string_view text = At(column);
    float value = 0;
    try {
        const ReadResult read = ReadValue(text, table_.decimalSeparator_);
        if (read.problem == InputProblem::Empty) return Fail(cell, "узел не задан.");
        if (read.problem != InputProblem::None) return Fail(cell, "узел не является числом.");
        value = read.value;
    } catch (const EOverflow&) {
        return Fail(cell, "узел вне диапазона чисел одинарной точности.");
    }
    const std::size_t i = a.values.size();
    if (i == 1) a.ascending = value > a.values[0];
    if (i >= 1 && (a.ascending ? !(value > a.values[i - 1]) : !(value < a.values[i - 1])))
        return Fail(cell, "узел нарушает строгий порядок узлов " + std::string(Name(axis)) +
                              " (по возрастанию или по убыванию).");
    a.values.push_back(value);
    if (a.textBounds.empty()) a.textBounds.push_back(0);
    a.text += text;
    a.textBounds.push_back(static_cast<std::uint32_t>(a.text.size()));
    return true;
}

bool WholeTableBuilder::CheckCopy(int column, int axis, int index, CellRef original)
{
    const std::string_view text = At(column);
    if (text.empty() || text == table_.NodeText(axis, index)) return true;
    return Fail({row_, column},
                "повтор узла отличается от первой копии в ячейке " + CellName(original) + ".");
}

bool WholeTableBuilder::TooFew(CellRef where, int axis)
{
    return Fail(where, "у аргумента " + std::string(Name(axis)) + " меньше двух узлов.");
}

bool WholeTableBuilder::AddRow(std::span<const std::string_view> cells)
{
    if (failed_) return false;
    int length = static_cast<int>(cells.size());
    while (length > 0 && cells[length - 1].empty()) --length;
    if (length == 0) {
        // Empty rows at the end are no data; inside the table they are rows.
        ++pendingEmpty_;
        return true;
    }
    for (; pendingEmpty_ > 0; --pendingEmpty_)
        if (!Process({}, 0)) return false;
    return Process(cells, length);
}

bool WholeTableBuilder::Process(std::span<const std::string_view> cells, int length)
{
    cells_ = cells;
    length_ = length;
    const bool done = row_ < table_.headerRows_ ? HeaderRow() : ValueRow();
    ++row_;
    return done;
}

bool WholeTableBuilder::HeaderRow()
{
    const int lead = table_.leadingColumns_;
    for (int column = 0; column < lead; ++column)
        if (!MustBeEmpty(column)) return false;
    const int axis = table_.rowArguments_ + row_;  // the row's argument
    if (columnArguments_ == 1) {
        // 1-1: the B nodes.
        const int count = length_ - lead;
        for (int column = lead; column < length_; ++column)
            if (!AddNode(axis, column)) return false;
        if (count < 2) return TooFew({row_, lead + std::max(count, 0)}, axis);
        width_ = length_;
        return true;
    }
    if (row_ == 0) {
        // The outer nodes head groups of equal width; the second one tells the width.
        int second = -1;
        for (int column = lead + 1; column < length_; ++column)
            if (!At(column).empty()) {
                second = column;
                break;
            }
        if (second < 0) {
            // Named once the inner nodes show where the second would stand.
            oneOuterNode_ = true;
            return AddNode(axis, lead);
        }
        groupWidth_ = second - lead;
        for (int column = lead; column < length_; ++column) {
            if ((column - lead) % groupWidth_ != 0) {
                if (!MustBeEmpty(column)) return false;
            } else if (!AddNode(axis, column)) {
                return false;
            }
        }
        if (groupWidth_ < 2) return TooFew({1, lead + 1}, axis + 1);
        width_ = lead + groupWidth_ * table_.NodeCount(axis);
        return true;
    }
    // The second row: the inner nodes under the first group, copies under the others.
    if (oneOuterNode_) return TooFew({0, std::max(length_, lead + 1)}, axis - 1);
    for (int column = lead; column < std::max(length_, width_); ++column) {
        if (column >= width_) {
            if (!MustBeEmpty(column)) return false;
        } else if (column < lead + groupWidth_) {
            if (!AddNode(axis, column)) return false;
        } else if (!CheckCopy(column, axis, (column - lead) % groupWidth_,
                              {1, lead + (column - lead) % groupWidth_})) {
            return false;
        }
    }
    return true;
}

bool WholeTableBuilder::ValueRow()
{
    const int t = row_ - table_.headerRows_;  // the value row's index
    const int lead = table_.leadingColumns_;
    if (table_.rowArguments_ == 0 && t > 0) {
        // 2-0: one row of values.
        for (int column = 0; column < std::max(length_, 1); ++column)
            if (!MustBeEmpty(column)) return false;
        return true;
    }
    if (table_.rowArguments_ == 1 && !AddNode(0, 0)) return false;
    if (table_.rowArguments_ == 2) {
        // AA nodes open groups of equal height; the second one tells the height.
        if (!At(0).empty() && t > 0 && groupHeight_ == 0) {
            groupHeight_ = t;
            if (groupHeight_ < 2) return TooFew({row_, 1}, 1);
        }
        const bool opens = t == 0 || (groupHeight_ > 0 && t % groupHeight_ == 0);
        if (opens ? !AddNode(0, 0) : !MustBeEmpty(0)) return false;
        if (groupHeight_ == 0 || t < groupHeight_) {
            if (!AddNode(1, 1)) return false;
        } else if (!CheckCopy(1, 1, t % groupHeight_, {table_.headerRows_ + t % groupHeight_, 1})) {
            return false;
        }
    }
    const int raw = static_cast<int>(cells_.size());
    if (raw < width_) return Fail({row_, raw}, "строка короче таблицы.");
    for (int column = width_; column < length_; ++column)
        if (!MustBeEmpty(column)) return false;
    for (int column = lead; column < width_; ++column) {
        const std::string_view text = cells_[column];
        table_.valueText_ += text;
        if (table_.valueText_.size() > std::numeric_limits<std::uint32_t>::max())
            return Fail({row_, column}, "таблица слишком велика.");
        table_.valueEnds_.push_back(static_cast<std::uint32_t>(table_.valueText_.size()));
        table_.valueReads_.push_back(ReadField(text, table_.decimalSeparator_));
    }
    ++valueRows_;
    return true;
}

std::optional<WholeTable> WholeTableBuilder::Finish(TableProblem& problem)
{
    problem = {};
    if (!failed_) Check();
    if (failed_) {
        problem = problem_;
        return std::nullopt;
    }
    const int n = table_.arguments_;
    for (int v = 0; v < (1 << n); ++v) {
        std::size_t offset = 0;
        for (int k = 0; k < n; ++k)
            offset = offset * static_cast<std::size_t>(table_.NodeCount(k)) + ((v >> (n - 1 - k)) & 1);
        table_.cornerOffsets_[v] = static_cast<std::uint32_t>(offset);
    }
    // Room left over is given back only where it is much (giving back copies).
    auto trim = [](auto& v) {
        if (v.capacity() - v.size() > v.size() / 8 + 4096) v.shrink_to_fit();
    };
    trim(table_.valueText_);
    trim(table_.valueEnds_);
    trim(table_.valueReads_);
    for (WholeTable::Axis& axis : table_.axes_) axis.text.shrink_to_fit();
    return std::move(table_);
}

// What only the whole block tells: rows missing at the end.
void WholeTableBuilder::Check()
{
    const int header = table_.headerRows_;
    cells_ = {};
    length_ = 0;
    if (row_ == 0) {
        Fail({0, 0}, "таблица пуста.");
        return;
    }
    if (row_ < header) {
        // No second header row: as if it were empty.
        Process({}, 0);
        if (failed_) return;
    }
    const int lead = table_.leadingColumns_;
    if (valueRows_ == 0 && table_.rowArguments_ == 0) {
        Fail({header, lead}, "нет строки значений.");
        return;
    }
    if (table_.rowArguments_ == 1 && table_.NodeCount(0) < 2) {
        TooFew({header + table_.NodeCount(0), 0}, 0);
        return;
    }
    if (table_.rowArguments_ == 2) {
        if (groupHeight_ == 0) {
            TooFew({row_, 0}, 0);
            return;
        }
        if (valueRows_ % groupHeight_ != 0)
            Fail({row_, 1}, "в последней группе узла " + std::string(Name(0)) + " не хватает строк.");
    }
}

std::optional<WholeTable> ParseWholeTable(Scheme scheme, const Block& block, char decimalSeparator,
                                          TableProblem& problem)
{
    WholeTableBuilder builder(scheme, decimalSeparator);
    std::vector<std::string_view> cells;
    for (const auto& row : block) {
        cells.assign(row.begin(), row.end());
        if (!builder.AddRow(cells)) break;
    }
    return builder.Finish(problem);
}

namespace {

}  // namespace

int PickInterval(const WholeTable& table, int axis, float x)
{
    const int n = table.NodeCount(axis);
    int lo = 0, hi = n - 2;  // the answer lies in [lo, hi]
    // The first interval i whose far node i + 1 is not passed by x.
    if (table.Ascending(axis)) {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (x <= table.NodeValue(axis, mid + 1))
                hi = mid;
            else
                lo = mid + 1;
        }
    } else {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (x >= table.NodeValue(axis, mid + 1))
                hi = mid;
            else
                lo = mid + 1;
        }
    }
    return lo;
}

bool PickCell(const WholeTable& table, std::span<const std::string_view> queries, char decimalSeparator,
              TablePick& pick, CalcOutcome& outcome, float* values, int skipAxis)
{
    const int arguments = table.Arguments();
    if (static_cast<int>(queries.size()) != arguments)
        throw std::invalid_argument("CalculateInTable: wrong number of queries");
    const int firstQuery = static_cast<int>(GetScheme(table.GetScheme()).operands.size()) - arguments;
    pick.picked = false;
    for (int k = 0; k < arguments; ++k) {
        if (k == skipAxis) continue;
        const ReadResult read = ReadValue(queries[k], decimalSeparator);
        if (read.problem != InputProblem::None) {
            outcome = {read.problem, firstQuery + k, 0};
            return false;
        }
        values[k] = read.value;
        pick.lower[k] = PickInterval(table, k, read.value);
    }
    pick.picked = true;
    return true;
}

namespace {

// The value of the reading order's table operand v (bits: axis 0 highest)
// at the picked cell.
void CornerNodes(const WholeTable& table, const TablePick& pick, int v, int* nodes)
{
    const int arguments = table.Arguments();
    for (int k = 0; k < arguments; ++k) nodes[k] = pick.lower[k] + ((v >> (arguments - 1 - k)) & 1);
}

// The table cell of reading-order operand i, or no cell for a query.
CellRef OperandCell(const WholeTable& table, const TablePick& pick, int i)
{
    const int arguments = table.Arguments();
    if (i < 2 * arguments) return table.NodeCell(i / 2, pick.lower[i / 2] + i % 2);
    const int v = i - 2 * arguments;
    if (v < (1 << arguments)) {
        int nodes[kMaxArguments] = {};
        CornerNodes(table, pick, v, nodes);
        return table.ValueCell(std::span<const int>(nodes, arguments));
    }
    return {};
}

}  // namespace

void AppendPickedCell(const WholeTable& table, const TablePick& pick, std::string& out)
{
    for (int k = 0; k < table.Arguments(); ++k) {
        if (k > 0) out += "; ";
        out += table.ArgumentName(k);
        out += ' ';
        out += table.NodeText(k, pick.lower[k]);
        out += "…";
        out += table.NodeText(k, pick.lower[k] + 1);
    }
}

std::string TableMessage(const WholeTable& table, const TablePick* pick, const CalcOutcome& outcome)
{
    std::string message(ProblemMessage(outcome.problem));
    if (pick && outcome.problem != InputProblem::None) {
        const CellRef cell = OperandCell(table, *pick, outcome.operand);
        if (cell.row >= 0) message += " Ячейка " + CellName(cell) + ".";
    }
    return message;
}

TableAnswer CalculateInTable(const WholeTable& table, std::span<const std::string_view> queries,
                             char decimalSeparator)
{
    TableAnswer answer;
    TablePick pick;
    float values[kMaxArguments];
    if (!PickCell(table, queries, decimalSeparator, pick, answer.calc, values)) {
        answer.message = TableMessage(table, nullptr, answer.calc);
        return answer;
    }
    const int arguments = table.Arguments();
    const std::size_t operands = GetScheme(table.GetScheme()).operands.size();
    answer.texts.reserve(operands);
    answer.cells.reserve(operands);
    for (int k = 0; k < arguments; ++k)
        for (int i = 0; i < 2; ++i) {
            answer.texts.emplace_back(table.NodeText(k, pick.lower[k] + i));
            answer.cells.push_back(table.NodeCell(k, pick.lower[k] + i));
            if (table.IsInnerArgument(k))
                for (int o = 0; o < 2; ++o)
                    answer.nodeCopies.emplace_back(
                        2 * k + i, table.NodeCopyCell(k, pick.lower[k] + i, pick.lower[k - 1] + o));
        }
    for (int v = 0; v < (1 << arguments); ++v) {
        int nodes[kMaxArguments] = {};
        CornerNodes(table, pick, v, nodes);
        answer.texts.emplace_back(table.ValueText(std::span<const int>(nodes, arguments)));
        answer.cells.push_back(table.ValueCell(std::span<const int>(nodes, arguments)));
    }
    for (int k = 0; k < arguments; ++k) {
        answer.texts.emplace_back(queries[k]);
        answer.cells.push_back({});
    }
    AppendPickedCell(table, pick, answer.pickedCell);
    std::vector<std::string_view> texts(answer.texts.begin(), answer.texts.end());
    answer.calc = Calculate(table.GetScheme(), texts, decimalSeparator);
    answer.message = TableMessage(table, &pick, answer.calc);
    return answer;
}

int PickedCellFields(const WholeTable& table, const TablePick& pick, const float* queryValues,
                     char decimalSeparator, FieldRead* fields)
{
    const int arguments = table.Arguments();
    int i = 0;
    for (int k = 0; k < arguments; ++k)
        for (int j = 0; j < 2; ++j) fields[i++] = {InputProblem::None, false, table.NodeValue(k, pick.lower[k] + j)};
    if (decimalSeparator == table.DecimalSeparator()) {
        const std::size_t first = table.ValueIndex(std::span<const int>(pick.lower.data(), arguments));
        for (int v = 0; v < (1 << arguments); ++v)
            fields[i++] = table.ValueRead(first + table.CornerOffset(v));
    } else {
        for (int v = 0; v < (1 << arguments); ++v) {
            int nodes[kMaxArguments] = {};
            CornerNodes(table, pick, v, nodes);
            fields[i++] =
                ReadField(table.ValueText(std::span<const int>(nodes, arguments)), decimalSeparator);
        }
    }
    // The queries were read for the picking, just as Calculate reads them.
    for (int k = 0; k < arguments; ++k) fields[i++] = {InputProblem::None, false, queryValues[k]};
    return i;
}

bool PickAndCalculate(const WholeTable& table, std::span<const std::string_view> queries,
                      char decimalSeparator, TablePick& pick, CalcOutcome& outcome)
{
    float queryValues[kMaxArguments];
    if (!PickCell(table, queries, decimalSeparator, pick, outcome, queryValues)) return false;
    FieldRead fields[28];
    const int count = PickedCellFields(table, pick, queryValues, decimalSeparator, fields);
    outcome = CalculateRead(table.GetScheme(), std::span<const FieldRead>(fields, count));
    return true;
}

}  // namespace tarnela
