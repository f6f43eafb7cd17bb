// Reading a block as one of the layouts (WholeTable.h), row by row, and
// checking it as it comes.
#include "WholeTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "HeaderNames.h"
#include "SysUtils.h"

namespace tarnela {
namespace {

std::string CellMessage(CellRef cell, std::string_view text)
{
    return "Ячейка " + CellName(cell) + ": " + std::string(text);
}

}  // namespace

WholeTableBuilder::WholeTableBuilder(Scheme scheme, char decimalSeparator)
{
    const TableShape& shape = GetScheme(scheme).table;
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

void WholeTableBuilder::Reserve(std::size_t fileBytes)
{
    // Each cell takes its text and a byte of length where the file has its
    // text and a delimiter; a cell read as shown ("1 012") is no longer.
    table_.cells_.Reserve(fileBytes + 64);
    fileBytes_ = fileBytes;
}

// The values read once, four bytes each, where that keeps the table within
// twice its file's size and 4 MiB (the rest of the 16 MiB is the program's
// own): a batch then reads no value twice. A table of one-digit cells has two bytes a cell
// in its file, and reads its values when they are picked.
void WholeTableBuilder::KeepValueReads()
{
    WholeTable& t = table_;
    const int n = t.arguments_;
    std::size_t values = 1;
    for (int k = 0; k < n; ++k) values *= static_cast<std::size_t>(t.NodeCount(k));
    // Without a file (a block from the window), the cells stand for it.
    const std::size_t source = fileBytes_ ? fileBytes_ : t.cells_.MemoryBytes();
    if (t.MemoryBytes() + values * sizeof(float) > 2 * source + (4u << 20)) return;
    for (int v = 0; v < (1 << n); ++v) {
        std::size_t offset = 0;
        for (int k = 0; k < n; ++k)
            offset = offset * static_cast<std::size_t>(t.NodeCount(k)) + ((v >> (n - 1 - k)) & 1);
        t.cornerOffsets_[v] = static_cast<std::uint32_t>(offset);
    }
    t.valueReads_.reserve(values);
    // The values row by row, left to right: the order of ValueIndex.
    const int rows = t.Rows(), lead = t.leadingColumns_, columns = t.Columns() - lead;
    for (int row = t.headerRows_; row < rows; ++row)
        t.cells_.ForEachCell(row, lead, columns, [&](std::string_view text) {
            const FieldRead read = ReadField(text, t.decimalSeparator_);
            const bool plain = read.problem == InputProblem::None && !read.overflow && std::isfinite(read.value);
            t.valueReads_.push_back(plain ? read.value : std::numeric_limits<float>::quiet_NaN());
            if (plain && std::fabs(read.value) < WholeTable::kPlainLimit)
                t.plainMagnitude_ = std::max(t.plainMagnitude_, std::fabs(read.value));
        });
}

std::string_view WholeTableBuilder::Name(int axis) const { return table_.ArgumentName(axis); }

std::string_view WholeTableBuilder::At(int column) const
{
    return column < static_cast<int>(cells_.size()) ? cells_[column] : std::string_view();
}

bool WholeTableBuilder::Fail(CellRef cell, std::string_view text)
{
    failed_ = true;
    cell.row += table_.topRow_;  // the block's own rows, titles included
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
    return true;
}

bool WholeTableBuilder::CheckCopy(int column, int axis, int index, CellRef original)
{
    const std::string_view text = At(column);
    if (text.empty()) return true;
    // The first copy may stand in this row, not yet kept.
    if (original.row == row_ ? text == At(original.column) : text == table_.NodeText(axis, index))
        return true;
    original.row += table_.topRow_;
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
        // Empty rows at the end are no data; inside the table they are rows;
        // above it they only space out a title.
        if (row_ == 0 && pendingEmpty_ == 0) {
            ++table_.topRow_;
            return true;
        }
        ++pendingEmpty_;
        return true;
    }
    if (row_ == 0 && pendingEmpty_ == 0 && IsTitleRow(cells.first(static_cast<std::size_t>(length)))) {
        // A title above the table: kept as its name, and its rows skipped.
        std::string& title = table_.title_;
        if (!title.empty()) title += '\n';
        for (int i = 0; i < length; ++i) title += cells[i];
        ++table_.topRow_;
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
    const bool done = (row_ < table_.headerRows_ ? HeaderRow() : ValueRow()) && Keep();
    ++row_;
    return done;
}

// Keeps the row just checked, as far as the table goes: the width is known
// from the first row on (a table whose first row does not tell it fails at
// the second).
bool WholeTableBuilder::Keep()
{
    if (width_ == 0 || (table_.rowArguments_ == 0 && row_ > table_.headerRows_)) return true;
    TableCells& kept = table_.cells_;
    if (kept.Width() == 0) kept.SetWidth(width_);
    if (!kept.AddRow(cells_.first(std::min<std::size_t>(cells_.size(), static_cast<std::size_t>(width_)))))
        return Fail({row_, 0}, "таблица слишком велика.");
    return true;
}

bool WholeTableBuilder::HeaderRow()
{
    const int lead = table_.leadingColumns_;
    // The corner may hold a label of the axes: text, never a number, which
    // would be a node out of its place.
    for (int column = 0; column < lead; ++column) {
        const std::string_view label = At(column);
        if (label.empty()) continue;
        if (!IsTitleRow(std::span(&label, 1))) return MustBeEmpty(column);
        if (!table_.cornerLabel_.empty()) table_.cornerLabel_ += ' ';
        table_.cornerLabel_ += label;
    }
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
    // Room left over goes back (in place: the buffers are realloc's).
    table_.cells_.ShrinkToFit();
    for (WholeTable::Axis& axis : table_.axes_) axis.values.shrink_to_fit();
    KeepValueReads();
    return std::move(table_);
}

// What only the whole block tells: rows missing at the end.
void WholeTableBuilder::Check()
{
    const int header = table_.headerRows_;
    cells_ = {};
    length_ = 0;
    if (row_ == 0) {
        table_.topRow_ = 0;  // titles only, or nothing: the block's first cell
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

TableHeading ReadTableHeading(Scheme scheme, const Block& block, char decimalSeparator)
{
    WholeTableBuilder builder(scheme, decimalSeparator);
    std::vector<std::string_view> cells;
    for (const auto& row : block) {
        cells.assign(row.begin(), row.end());
        if (!builder.AddRow(cells)) break;
    }
    const WholeTable& table = builder.SoFar();
    TableHeading heading;
    heading.title = table.Title();
    heading.cornerLabel = table.CornerLabel();
    auto text = [&](int row, int column) {
        return row < static_cast<int>(block.size()) && column < static_cast<int>(block[row].size()) &&
               !block[row][column].empty();
    };
    const int top = std::min(table.TopRow(), static_cast<int>(block.size()));
    heading.topRow = top;
    heading.headerRows = builder.HeaderRows();
    heading.leadingColumns = builder.LeadingColumns();
    if (!heading.title.empty())
        for (int row = 0; row < top; ++row)
            for (int column = 0; column < static_cast<int>(block[row].size()); ++column)
                if (text(row, column)) heading.titleCells.push_back({row, column});
    if (!heading.cornerLabel.empty())
        for (int row = top; row < top + builder.HeaderRows(); ++row)
            for (int column = 0; column < builder.LeadingColumns(); ++column)
                if (text(row, column)) heading.cornerCells.push_back({row, column});
    for (int axis = 0; axis < table.Arguments(); ++axis)
        heading.argumentLabels[static_cast<std::size_t>(axis)] = std::string(table.ArgumentLabel(axis));
    return heading;
}

}  // namespace tarnela
