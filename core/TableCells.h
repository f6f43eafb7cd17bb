// The cells of a whole table as it holds them: the texts one after another,
// each led by its length, with an index per row rather than per cell, so that
// a table costs about its file's bytes whatever its shape (a table of
// one-digit cells has two bytes a cell in its file; four-byte offsets per cell
// alone would double it). Plain C++; no Qt.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarnela {

// A growing array of plain values on realloc: a large one grows in place
// (the system moves its pages rather than copying them), so that growth never
// holds the old array and the new one at once. Out of memory: the new-handler,
// as operator new does, then std::bad_alloc.
template <typename T>
class PlainBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PlainBuffer() = default;
    PlainBuffer(const PlainBuffer& other) { *this = other; }
    PlainBuffer(PlainBuffer&& other) noexcept { *this = std::move(other); }
    PlainBuffer& operator=(const PlainBuffer& other)
    {
        if (this != &other) {
            size_ = 0;
            Resize(other.size_, true);
            if (size_) std::memcpy(data_, other.data_, size_ * sizeof(T));
        }
        return *this;
    }
    PlainBuffer& operator=(PlainBuffer&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~PlainBuffer() { std::free(data_); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_; }
    T* data() { return data_; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& back() const { return data_[size_ - 1]; }

    void reserve(std::size_t count)
    {
        if (count > capacity_) Reallocate(count);
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_) Reallocate(Grown(size_ + 1));
        data_[size_++] = value;
    }
    void append(const T* values, std::size_t count)
    {
        if (count > capacity_ - size_) Reallocate(Grown(size_ + count));
        if (count) std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }
    // Gives back the room beyond the size.
    void shrink_to_fit()
    {
        if (capacity_ > size_) Reallocate(size_);
    }

private:
    std::size_t Grown(std::size_t needed) const { return std::max(needed, capacity_ + capacity_ / 2 + 64); }
    void Resize(std::size_t size, bool exact)
    {
        if (size > capacity_) Reallocate(exact ? size : Grown(size));
        size_ = size;
    }
    void Reallocate(std::size_t capacity)
    {
        if (capacity == 0) {
            std::free(data_);
            data_ = nullptr;
            capacity_ = 0;
            return;
        }
        if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* moved;
        while (!(moved = std::realloc(data_, capacity * sizeof(T)))) {
            const std::new_handler handler = std::get_new_handler();
            if (!handler) throw std::bad_alloc();
            handler();
        }
        data_ = static_cast<T*>(moved);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

// Rows of cells, every row the same number of cells.
class TableCells {
public:
    // A mark every this many cells of a row: no cell is more than this many
    // lengths away from where its search starts.
    static constexpr int kMarkEvery = 8;

    // The cells of each row; set once, before the first row.
    void SetWidth(int width);
    int Width() const { return width_; }
    int Rows() const { return static_cast<int>(rowStarts_.size()); }

    // The next row: its first cells (at most Width()), the rest empty. False
    // when the texts would outgrow the four-byte offsets; the row is not added.
    bool AddRow(std::span<const std::string_view> cells);

    // The text of a cell of a row already added.
    std::string_view Cell(int row, int column) const;
    // That cell's and the next one's (column + 1 < Width()), found at once.
    void CellAndNext(int row, int column, std::string_view& cell, std::string_view& next) const;
    // use(text) for count cells of a row from column on, in order.
    template <typename Use>
    void ForEachCell(int row, int column, int count, Use use) const
    {
        const char* p = Find(row, column);
        for (; count > 0; --count) {
            const std::size_t length = ReadLength(p);
            use(std::string_view(p, length));
            p += length;
        }
    }

    // Room for this many bytes of texts (their lengths included).
    void Reserve(std::size_t bytes) { text_.reserve(bytes); }
    void ShrinkToFit();
    std::size_t MemoryBytes() const;

private:
    const char* Find(int row, int column) const;
    // The length at p; p moves past it. Lengths are 7-bit groups, low first,
    // the high bit set on all but the last: one byte under 128.
    static std::size_t ReadLength(const char*& p)
    {
        if (static_cast<unsigned char>(*p) < 0x80) return static_cast<unsigned char>(*p++);
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*p++);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return length;
        }
    }

    PlainBuffer<char> text_;
    PlainBuffer<std::uint32_t> rowStarts_;  // where each row's first cell starts in text_
    PlainBuffer<std::uint32_t> marks_;      // row r's cell (j + 1) * kMarkEvery: marks_[r * marksPerRow_ + j]
    int width_ = 0;
    int marksPerRow_ = 0;
};

}  // namespace tarnela
