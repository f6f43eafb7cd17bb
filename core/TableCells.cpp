#include "TableCells.h"

#include <limits>

namespace tarnela {
namespace {

// A length as 7-bit groups, low first, the high bit set on all but the last:
// one byte for any cell shorter than 128 bytes.
void AppendLength(PlainBuffer<char>& text, std::size_t length)
{
    char bytes[10];
    int n = 0;
    do {
        const auto low = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        bytes[n++] = static_cast<char>(length ? low | 0x80 : low);
    } while (length);
    text.append(bytes, static_cast<std::size_t>(n));
}

// The length at p; p moves past it.
std::size_t ReadLength(const char*& p)
{
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return length;
    }
}

}  // namespace

void TableCells::SetWidth(int width)
{
    width_ = width;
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

std::string_view TableCells::Cell(int row, int column) const
{
    const int mark = column / kMarkEvery;
    const char* p = text_.data() + (mark == 0 ? rowStarts_[static_cast<std::size_t>(row)]
                                              : marks_[static_cast<std::size_t>(row) * marksPerRow_ + mark - 1]);
    for (int skip = column % kMarkEvery; skip > 0; --skip) p += ReadLength(p);
    const std::size_t length = ReadLength(p);
    return {p, length};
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
