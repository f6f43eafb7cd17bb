/*
 * Builds and reads the packed texts of TableCells: AddRow writes each cell as its length in 7-bit
 * groups followed by its bytes, and records each row's start and a mark every kMarkEvery cells.
 * Find starts at the row start or the nearest mark and skips at most kMarkEvery - 1 cells by their
 * lengths. Cell, CellAndNext and ForEachCell all read from there. SetWidth must come before the
 * first row, since marksPerRow_ indexes marks_.
 */
#include "TableCells.h"

#include <limits>

namespace tarnela {
namespace {

// A length as ReadLength reads it.
void AppendLength(PlainBuffer<char>& text, std::size_t length)
{
    // Ten groups of 7 bits hold 70 bits, enough for a 64-bit length; 300 is written as 0xAC then
    // 0x02.
    char bytes[10];
    int n = 0;
    do {
        const auto low = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        bytes[n++] = static_cast<char>(length ? low | 0x80 : low);
    } while (length);
    text.append(bytes, static_cast<std::size_t>(n));
}

}  // namespace

void TableCells::SetWidth(int width)
{
    width_ = width;
    // With a width of 17, cells 8 and 16 are marked, so (17 - 1) / 8 = 2 marks per row; cell 0
    // needs none.
    marksPerRow_ = width > 0 ? (width - 1) / kMarkEvery : 0;
}

bool TableCells::AddRow(std::span<const std::string_view> cells)
{
    const std::size_t start = text_.size();
    std::size_t bytes = 0;
    for (int column = 0; column < width_; ++column)
        bytes += (column < static_cast<int>(cells.size()) ? cells[column].size() : 0) + 10;
    if (start + bytes > std::numeric_limits<std::uint32_t>::max()) return false;
    rowStarts_.push_back(static_cast<std::uint32_t>(start));
    for (int column = 0; column < width_; ++column) {
        if (column > 0 && column % kMarkEvery == 0) marks_.push_back(static_cast<std::uint32_t>(text_.size()));
        const std::string_view text = column < static_cast<int>(cells.size()) ? cells[column] : std::string_view();
        AppendLength(text_, text.size());
        text_.append(text.data(), text.size());
    }
    return true;
}

// Where the cell's length starts.
const char* TableCells::Find(int row, int column) const
{
    const int mark = column / kMarkEvery;
    const char* p = text_.data() + (mark == 0 ? rowStarts_[static_cast<std::size_t>(row)]
                                              : marks_[static_cast<std::size_t>(row) * marksPerRow_ + mark - 1]);
    for (int skip = column % kMarkEvery; skip > 0; --skip) p += ReadLength(p);
    return p;
}

std::string_view TableCells::Cell(int row, int column) const
{
    const char* p = Find(row, column);
    const std::size_t length = ReadLength(p);
    return {p, length};
}

void TableCells::CellAndNext(int row, int column, std::string_view& cell, std::string_view& next) const
{
    const char* p = Find(row, column);
    std::size_t length = ReadLength(p);
    cell = {p, length};
    p += length;
    length = ReadLength(p);
    next = {p, length};
}

void TableCells::ShrinkToFit()
{
    text_.shrink_to_fit();
    rowStarts_.shrink_to_fit();
    marks_.shrink_to_fit();
}

std::size_t TableCells::MemoryBytes() const
{
    return text_.capacity() + (rowStarts_.capacity() + marks_.capacity()) * sizeof(std::uint32_t);
}

}  // namespace tarnela
