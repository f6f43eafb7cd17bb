/*
 * Maps a table's nodes and values to cells for WholeTable. Row axes come first and are mixed into
 * the row index, and column axes into the column index, each with the last axis fastest. Header
 * rows and leading columns offset both indexes. topRow_ is added only for block coordinates
 * (NodeCell, ValueCell), while cells_ is read with table-relative ones.
 */
#include "WholeTable.h"

namespace tarnela {

std::string CellName(CellRef cell)
{
    if (cell.row < 0 || cell.column < 0) return {};
    std::string letters;
    // Bijective base 26 over column+1. Example: column 26 gives 27, so the letter is 'A'; then
    // (27-1)/26 = 1 gives another 'A', making "AA".
    for (int column = cell.column + 1; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(cell.row + 1);
}

std::string_view WholeTable::ArgumentName(int axis) const
{
    // The argument names in the reading order of the queries: the last operands.
    const SchemeDef& def = tarnela::GetScheme(scheme_);
    return def.operands[def.operands.size() - arguments_ + axis];
}

std::string_view WholeTable::NodeText(int axis, int index) const
{
    const CellRef cell = OwnNodeCell(axis, index);
    return cells_.Cell(cell.row, cell.column);
}

CellRef WholeTable::NodeCell(int axis, int index) const
{
    CellRef cell = OwnNodeCell(axis, index);
    cell.row += topRow_;
    return cell;
}

CellRef WholeTable::OwnNodeCell(int axis, int index) const
{
    if (axis < rowArguments_) {
        int stride = 1;
        // stride is the height of one group, the product of the node counts of the later row axes.
        // Example for 2-2 with 5 A nodes: AA node 2 is at row headerRows_ + 10, column 0.
        for (int k = axis + 1; k < rowArguments_; ++k) stride *= NodeCount(k);
        return {headerRows_ + index * stride, axis};
    }
    int stride = 1;
    for (int k = axis + 1; k < arguments_; ++k) stride *= NodeCount(k);
    // A column axis takes header row axis − rowArguments_. Example for 2-0 with 4 B nodes: BB node
    // 1 is in row 0, column leadingColumns_ + 4.
    return {axis - rowArguments_, leadingColumns_ + index * stride};
}

std::string_view WholeTable::AxisLabel(bool rows) const
{
    const std::string_view label = cornerLabel_;
    // Only the first backslash splits the label, and spaces around each part are trimmed.
    const std::size_t slash = label.find('\\');
    if (slash == label.npos) return {};
    std::string_view part = rows ? label.substr(0, slash) : label.substr(slash + 1);
    while (part.starts_with(' ')) part.remove_prefix(1);
    while (part.ends_with(' ')) part.remove_suffix(1);
    return part;
}

std::string_view WholeTable::ArgumentLabel(int axis) const
{
    int alongside = 0;
    // The count includes the axis itself, so 1 means no other argument runs the same way.
    for (int k = 0; k < arguments_; ++k) alongside += IsRowArgument(k) == IsRowArgument(axis);
    return alongside == 1 ? AxisLabel(IsRowArgument(axis)) : std::string_view();
}

CellRef WholeTable::NodeCopyCell(int axis, int index, int outer) const
{
    CellRef cell = NodeCell(axis, index);
    (IsRowArgument(axis) ? cell.row : cell.column) += outer * NodeCount(axis);
    return cell;
}

std::string_view WholeTable::ValueText(std::span<const int> nodes) const
{
    const CellRef cell = OwnValueCell(nodes);
    return cells_.Cell(cell.row, cell.column);
}

void WholeTable::ValuePair(std::span<const int> nodes, std::string_view& first, std::string_view& second) const
{
    const CellRef cell = OwnValueCell(nodes);
    // When every axis runs down the rows (1-0), the last axis's next node is in the next row;
    // otherwise the last axis runs across, and its next node is in the next column.
    if (rowArguments_ == arguments_) {
        // 1-0: the next node's value is in the next row.
        first = cells_.Cell(cell.row, cell.column);
        second = cells_.Cell(cell.row + 1, cell.column);
    } else {
        cells_.CellAndNext(cell.row, cell.column, first, second);
    }
}

std::size_t WholeTable::ValueIndex(std::span<const int> nodes) const
{
    std::size_t index = 0;
    for (int k = 0; k < arguments_; ++k)
        index = index * static_cast<std::size_t>(NodeCount(k)) + static_cast<std::size_t>(nodes[k]);
    return index;
}

CellRef WholeTable::ValueCell(std::span<const int> nodes) const
{
    CellRef cell = OwnValueCell(nodes);
    cell.row += topRow_;
    return cell;
}

CellRef WholeTable::OwnValueCell(std::span<const int> nodes) const
{
    int row = 0, column = 0;
    for (int k = 0; k < rowArguments_; ++k) row = row * NodeCount(k) + nodes[k];
    for (int k = rowArguments_; k < arguments_; ++k) column = column * NodeCount(k) + nodes[k];
    return {headerRows_ + row, leadingColumns_ + column};
}

std::size_t WholeTable::MemoryBytes() const
{
    std::size_t bytes = sizeof *this + cells_.MemoryBytes() + valueReads_.capacity() * sizeof(float) +
                        title_.capacity() + cornerLabel_.capacity();
    for (const Axis& axis : axes_) bytes += axis.values.capacity() * sizeof(float);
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

}  // namespace tarnela
