#include "WholeTable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "SysUtils.h"

namespace tarnela {
namespace {

// Where a scheme's arguments sit in its block.
struct Shape {
    int rowArguments;    // the first axes, down the rows
    int columnArguments; // the other axes, across the columns
    int headerRows;      // rows above the values
    int leadingColumns;  // columns left of the values
};

Shape ShapeOf(Scheme scheme) {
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
std::string_view QueryName(Scheme scheme, int axis, int arguments) {
    const SchemeDef& def = GetScheme(scheme);
    return def.operands[def.operands.size() - arguments + axis];
}

std::string CellMessage(CellRef cell, std::string_view text) {
    return "Ячейка " + CellName(cell) + ": " + std::string(text);
}

// The block with trailing empty rows (and trailing empty cells) left out.
class Cells {
public:
    explicit Cells(const Block& block) : block_(block) {
        rows_ = static_cast<int>(block.size());
        while (rows_ > 0 && RowLength(rows_ - 1) == 0) --rows_;
    }
    int Rows() const { return rows_; }
    // The row's length up to its last non-empty cell.
    int RowLength(int row) const {
        const auto& cells = block_[row];
        int length = static_cast<int>(cells.size());
        while (length > 0 && cells[length - 1].empty()) --length;
        return length;
    }
    // The raw length, trailing empty cells included.
    int RawLength(int row) const { return static_cast<int>(block_[row].size()); }
    std::string_view At(int row, int column) const {
        if (row >= rows_ || column >= static_cast<int>(block_[row].size())) return {};
        return block_[row][column];
    }

private:
    const Block& block_;
    int rows_ = 0;
};

// The checks of one block; each returns false with the problem set.
class Parser {
public:
    Parser(Scheme scheme, const Block& block, char separator, TableProblem& problem)
        : cells_(block), separator_(separator), problem_(problem), shape_(ShapeOf(scheme)) {}

    bool Fail(CellRef cell, std::string_view text) {
        problem_.cell = cell;
        problem_.message = CellMessage(cell, text);
        return false;
    }

    bool MustBeEmpty(int row, int column) {
        if (cells_.At(row, column).empty()) return true;
        return Fail({row, column}, "ячейка должна быть пустой.");
    }

    // A node's text read as a field reads it.
    bool ReadNode(int row, int column, float& value) {
        const std::string_view text = cells_.At(row, column);
        try {
            const ReadResult read = ReadValue(text, separator_);
            if (read.problem == InputProblem::Empty) return Fail({row, column}, "узел не задан.");
            if (read.problem != InputProblem::None)
                return Fail({row, column}, "узел не является числом.");
            value = read.value;
            return true;
        } catch (const EOverflow&) {
            return Fail({row, column}, "узел вне диапазона чисел одинарной точности.");
        }
    }

    // Nodes at cells first + i * step, strictly monotonic.
    bool ReadAxis(WholeTable::Axis& axis, std::string& text, std::string_view name, int count,
                  CellRef first, CellRef step) {
        axis.values.resize(count);
        axis.textBounds.assign(1, static_cast<std::uint32_t>(text.size()));
        for (int i = 0; i < count; ++i) {
            const CellRef cell{first.row + i * step.row, first.column + i * step.column};
            if (!ReadNode(cell.row, cell.column, axis.values[i])) return false;
            if (i == 1) axis.ascending = axis.values[1] > axis.values[0];
            if (i >= 1) {
                const float a = axis.values[i - 1], b = axis.values[i];
                if (axis.ascending ? !(b > a) : !(b < a))
                    return Fail(cell, "узел нарушает строгий порядок узлов " + std::string(name)
                                          + " (по возрастанию или по убыванию).");
            }
            text += cells_.At(cell.row, cell.column);
            axis.textBounds.push_back(static_cast<std::uint32_t>(text.size()));
        }
        return true;
    }

    // A later copy of a node: empty, or the first copy's text.
    bool CheckCopy(CellRef copy, CellRef original) {
        const std::string_view text = cells_.At(copy.row, copy.column);
        if (text.empty() || text == cells_.At(original.row, original.column)) return true;
        return Fail(copy, "повтор узла отличается от первой копии в ячейке " + CellName(original)
                              + ".");
    }

    bool TooFew(CellRef where, std::string_view name) {
        return Fail(where, "у аргумента " + std::string(name) + " меньше двух узлов.");
    }

    const Cells cells_;
    const char separator_;
    TableProblem& problem_;
    const Shape shape_;
};

}  // namespace

std::string CellName(CellRef cell) {
    if (cell.row < 0 || cell.column < 0) return {};
    std::string letters;
    for (int column = cell.column + 1; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(cell.row + 1);
}

std::string_view WholeTable::ArgumentName(int axis) const {
    return QueryName(scheme_, axis, arguments_);
}

std::string_view WholeTable::NodeText(int axis, int index) const {
    const std::vector<std::uint32_t>& bounds = axes_[axis].textBounds;
    return std::string_view(nodeText_).substr(bounds[index], bounds[index + 1] - bounds[index]);
}

CellRef WholeTable::NodeCell(int axis, int index) const {
    if (axis < rowArguments_) {
        int stride = 1;
        for (int k = axis + 1; k < rowArguments_; ++k) stride *= NodeCount(k);
        return {headerRows_ + index * stride, axis};
    }
    int stride = 1;
    for (int k = axis + 1; k < arguments_; ++k) stride *= NodeCount(k);
    return {axis - rowArguments_, leadingColumns_ + index * stride};
}

std::size_t WholeTable::ValueIndex(std::span<const int> nodes) const {
    std::size_t index = 0;
    for (int k = 0; k < arguments_; ++k)
        index = index * static_cast<std::size_t>(NodeCount(k)) + static_cast<std::size_t>(nodes[k]);
    return index;
}

std::string_view WholeTable::ValueText(std::span<const int> nodes) const {
    const std::size_t i = ValueIndex(nodes);
    const std::size_t begin = i ? valueEnds_[i - 1] : 0;
    return std::string_view(valueText_).substr(begin, valueEnds_[i] - begin);
}

CellRef WholeTable::ValueCell(std::span<const int> nodes) const {
    int row = 0, column = 0;
    for (int k = 0; k < rowArguments_; ++k) row = row * NodeCount(k) + nodes[k];
    for (int k = rowArguments_; k < arguments_; ++k) column = column * NodeCount(k) + nodes[k];
    return {headerRows_ + row, leadingColumns_ + column};
}

int WholeTable::Rows() const {
    int rows = 1;
    for (int k = 0; k < rowArguments_; ++k) rows *= NodeCount(k);
    return headerRows_ + rows;
}

int WholeTable::Columns() const {
    int columns = 1;
    for (int k = rowArguments_; k < arguments_; ++k) columns *= NodeCount(k);
    return leadingColumns_ + columns;
}

std::optional<WholeTable> ParseWholeTable(Scheme scheme, const Block& block, char decimalSeparator,
                                          TableProblem& problem) {
    problem = {};
    Parser p(scheme, block, decimalSeparator, problem);
    const Cells& cells = p.cells_;
    const Shape shape = p.shape_;
    WholeTable table;
    table.scheme_ = scheme;
    table.arguments_ = shape.rowArguments + shape.columnArguments;
    table.rowArguments_ = shape.rowArguments;
    table.headerRows_ = shape.headerRows;
    table.leadingColumns_ = shape.leadingColumns;
    table.decimalSeparator_ = decimalSeparator;
    auto name = [&](int axis) { return QueryName(scheme, axis, table.arguments_); };

    if (cells.Rows() == 0) {
        p.Fail({0, 0}, "таблица пуста.");
        return std::nullopt;
    }
    // The empty corner.
    for (int row = 0; row < std::min(shape.headerRows, cells.Rows()); ++row)
        for (int column = 0; column < shape.leadingColumns; ++column)
            if (!p.MustBeEmpty(row, column)) return std::nullopt;

    // Column arguments: their counts and the width of the block.
    int columnCounts[2] = {1, 1};
    const int lead = shape.leadingColumns;
    if (shape.columnArguments == 1) {
        const int count = cells.RowLength(0) - lead;
        if (count < 2) {
            p.TooFew({0, lead + std::max(count, 0)}, name(shape.rowArguments));
            return std::nullopt;
        }
        columnCounts[0] = count;
    } else if (shape.columnArguments == 2) {
        if (cells.Rows() < 2) {
            p.Fail({1, lead}, "узел не задан.");
            return std::nullopt;
        }
        // The outer nodes head groups of equal width; the second one tells the width.
        const int length = cells.RowLength(0);
        int second = -1;
        for (int column = lead + 1; column < length; ++column)
            if (!cells.At(0, column).empty()) {
                second = column;
                break;
            }
        const int outer = shape.rowArguments;
        if (second < 0) {
            p.TooFew({0, std::max(cells.RowLength(1), lead + 1)}, name(outer));
            return std::nullopt;
        }
        const int groupWidth = second - lead;
        if (groupWidth < 2) {
            p.TooFew({1, lead + 1}, name(outer + 1));
            return std::nullopt;
        }
        columnCounts[0] = (length - 1 - lead) / groupWidth + 1;
        columnCounts[1] = groupWidth;
        for (int column = lead; column < length; ++column)
            if ((column - lead) % groupWidth != 0 && !p.MustBeEmpty(0, column)) return std::nullopt;
    }
    int width = lead;
    {
        int product = 1;
        for (int k = 0; k < shape.columnArguments; ++k) product *= columnCounts[k];
        width += product;
    }

    // Row arguments: their counts.
    int rowCounts[2] = {1, 1};
    const int valueRows = cells.Rows() - shape.headerRows;
    if (shape.rowArguments == 1) {
        if (valueRows < 2) {
            p.TooFew({shape.headerRows + std::max(valueRows, 0), 0}, name(0));
            return std::nullopt;
        }
        rowCounts[0] = valueRows;
    } else if (shape.rowArguments == 2) {
        int second = -1;
        for (int row = shape.headerRows + 1; row < cells.Rows(); ++row)
            if (!cells.At(row, 0).empty()) {
                second = row;
                break;
            }
        if (valueRows < 1 || second < 0) {
            p.TooFew({cells.Rows(), 0}, name(0));
            return std::nullopt;
        }
        const int groupHeight = second - shape.headerRows;
        if (groupHeight < 2) {
            p.TooFew({shape.headerRows + 1, 1}, name(1));
            return std::nullopt;
        }
        for (int row = shape.headerRows; row < cells.Rows(); ++row)
            if ((row - shape.headerRows) % groupHeight != 0 && !p.MustBeEmpty(row, 0))
                return std::nullopt;
        if (valueRows % groupHeight != 0) {
            p.Fail({cells.Rows(), 1}, "в последней группе узла " + std::string(name(0))
                                          + " не хватает строк.");
            return std::nullopt;
        }
        rowCounts[0] = valueRows / groupHeight;
        rowCounts[1] = groupHeight;
    } else if (valueRows != 1) {
        // 2-0: one row of values.
        if (valueRows < 1) {
            p.Fail({shape.headerRows, lead}, "нет строки значений.");
            return std::nullopt;
        }
        const int row = shape.headerRows + 1;
        const int length = cells.RowLength(row);
        for (int column = 0; column < std::max(length, 1); ++column)
            if (!p.MustBeEmpty(row, column)) return std::nullopt;
    }

    // The nodes, outer arguments first, the reading order.
    for (int k = 0; k < shape.rowArguments; ++k) {
        const int stride = k == 0 && shape.rowArguments == 2 ? rowCounts[1] : 1;
        if (!p.ReadAxis(table.axes_[k], table.nodeText_, name(k), rowCounts[k],
                        {shape.headerRows, k}, {stride, 0}))
            return std::nullopt;
    }
    for (int j = 0; j < shape.columnArguments; ++j) {
        const int stride = j == 0 && shape.columnArguments == 2 ? columnCounts[1] : 1;
        if (!p.ReadAxis(table.axes_[shape.rowArguments + j], table.nodeText_,
                        name(shape.rowArguments + j), columnCounts[j], {j, lead}, {0, stride}))
            return std::nullopt;
    }
    // Later copies of inner nodes, and nothing beyond the width in the header rows.
    if (shape.columnArguments == 2) {
        for (int column = lead + columnCounts[1]; column < width; ++column)
            if (!p.CheckCopy({1, column}, {1, lead + (column - lead) % columnCounts[1]}))
                return std::nullopt;
    }
    for (int row = 0; row < std::min(shape.headerRows, cells.Rows()); ++row)
        for (int column = width; column < cells.RowLength(row); ++column)
            if (!p.MustBeEmpty(row, column)) return std::nullopt;
    if (shape.rowArguments == 2) {
        for (int row = shape.headerRows + rowCounts[1]; row < cells.Rows(); ++row)
            if (!p.CheckCopy({row, 1}, {shape.headerRows + (row - shape.headerRows) % rowCounts[1], 1}))
                return std::nullopt;
    }

    // The values, row by row: every row as wide as the table, nothing beyond.
    const int rows = shape.rowArguments ? rowCounts[0] * rowCounts[1] : 1;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width - lead);
    table.valueEnds_.reserve(count);
    table.valueReads_.reserve(count);
    for (int r = 0; r < rows; ++r) {
        const int row = shape.headerRows + r;
        const int length = cells.RawLength(row);
        if (length < width) {
            p.Fail({row, length}, "строка короче таблицы.");
            return std::nullopt;
        }
        for (int column = width; column < cells.RowLength(row); ++column)
            if (!p.MustBeEmpty(row, column)) return std::nullopt;
        for (int column = lead; column < width; ++column) {
            const std::string_view text = cells.At(row, column);
            table.valueText_ += text;
            if (table.valueText_.size() > std::numeric_limits<std::uint32_t>::max()) {
                p.Fail({row, column}, "таблица слишком велика.");
                return std::nullopt;
            }
            table.valueEnds_.push_back(static_cast<std::uint32_t>(table.valueText_.size()));
            table.valueReads_.push_back(ReadField(text, decimalSeparator));
        }
    }
    table.valueText_.shrink_to_fit();
    table.nodeText_.shrink_to_fit();
    return table;
}

namespace {

// The interval of an axis that holds x: the first in table order, or the
// end interval nearest to x.
int PickInterval(const WholeTable& table, int axis, float x) {
    const int n = table.NodeCount(axis);
    int lo = 0, hi = n - 2;  // the answer lies in [lo, hi]
    // The first interval i whose far node i + 1 is not passed by x.
    if (table.Ascending(axis)) {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (x <= table.NodeValue(axis, mid + 1)) hi = mid;
            else lo = mid + 1;
        }
    } else {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (x >= table.NodeValue(axis, mid + 1)) hi = mid;
            else lo = mid + 1;
        }
    }
    return lo;
}

// Reads the queries; on a problem sets outcome (reading-order index) and
// returns false. EOverflow propagates.
bool PickCell(const WholeTable& table, std::span<const std::string_view> queries,
              char decimalSeparator, TablePick& pick, CalcOutcome& outcome, float* values) {
    const int arguments = table.Arguments();
    if (static_cast<int>(queries.size()) != arguments)
        throw std::invalid_argument("CalculateInTable: wrong number of queries");
    const int firstQuery =
        static_cast<int>(GetScheme(table.GetScheme()).operands.size()) - arguments;
    pick.picked = false;
    for (int k = 0; k < arguments; ++k) {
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

// The value of the reading order's table operand v (bits: axis 0 highest)
// at the picked cell.
void CornerNodes(const WholeTable& table, const TablePick& pick, int v, int* nodes) {
    const int arguments = table.Arguments();
    for (int k = 0; k < arguments; ++k)
        nodes[k] = pick.lower[k] + ((v >> (arguments - 1 - k)) & 1);
}

// The table cell of reading-order operand i, or no cell for a query.
CellRef OperandCell(const WholeTable& table, const TablePick& pick, int i) {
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

void AppendPickedCell(const WholeTable& table, const TablePick& pick, std::string& out) {
    for (int k = 0; k < table.Arguments(); ++k) {
        if (k > 0) out += "; ";
        out += table.ArgumentName(k);
        out += ' ';
        out += table.NodeText(k, pick.lower[k]);
        out += "…";
        out += table.NodeText(k, pick.lower[k] + 1);
    }
}

std::string TableMessage(const WholeTable& table, const TablePick* pick, const CalcOutcome& outcome) {
    std::string message(ProblemMessage(outcome.problem));
    if (pick && outcome.problem != InputProblem::None) {
        const CellRef cell = OperandCell(table, *pick, outcome.operand);
        if (cell.row >= 0) message += " Ячейка " + CellName(cell) + ".";
    }
    return message;
}

TableAnswer CalculateInTable(const WholeTable& table, std::span<const std::string_view> queries,
                             char decimalSeparator) {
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

bool PickAndCalculate(const WholeTable& table, std::span<const std::string_view> queries,
                      char decimalSeparator, TablePick& pick, CalcOutcome& outcome) {
    float queryValues[kMaxArguments];
    if (!PickCell(table, queries, decimalSeparator, pick, outcome, queryValues)) return false;
    const int arguments = table.Arguments();
    FieldRead fields[28];
    int i = 0;
    for (int k = 0; k < arguments; ++k)
        for (int j = 0; j < 2; ++j) fields[i++].value = table.NodeValue(k, pick.lower[k] + j);
    const bool cached = decimalSeparator == table.DecimalSeparator();
    for (int v = 0; v < (1 << arguments); ++v) {
        int nodes[kMaxArguments] = {};
        CornerNodes(table, pick, v, nodes);
        const std::span<const int> at(nodes, arguments);
        fields[i++] = cached ? table.ValueRead(table.ValueIndex(at))
                             : ReadField(table.ValueText(at), decimalSeparator);
    }
    // The queries were read for the picking, just as Calculate reads them.
    for (int k = 0; k < arguments; ++k) fields[i++].value = queryValues[k];
    outcome = CalculateRead(table.GetScheme(), std::span<const FieldRead>(fields, i));
    return true;
}

}  // namespace tarnela
