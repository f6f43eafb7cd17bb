// Turns a sheet's cells, as the XML gives them (with gaps, repeats and runs
// of empty cells), into rows of cell texts: empty cells and rows are only
// counted until something follows them, so trailing ones cost nothing, and
// everything handed on counts against a byte budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnela::read {

// The most a sheet may hand on, counted as its TSV text would be.
constexpr std::uint64_t kMaxSheetBytes = 64u << 20;

using SheetRowFn = std::function<bool(std::span<const std::string>)>;

class SheetRows {
public:
    SheetRows(const SheetRowFn& row, std::uint64_t budget) : row_(row), budget_(budget) {}

    // The next cell of the row, count times; its column is the one after the
    // last (or the one MoveToColumn set).
    void Cell(std::string_view text, std::uint64_t count = 1);
    // Skips to a column (0-based) at or after the next one; false if behind.
    bool MoveToColumn(std::uint64_t column);
    // Ends the row, count copies of it.
    void EndRow(std::uint64_t count = 1);
    // Skips to a row (0-based) at or after the next one; false if behind.
    bool MoveToRow(std::uint64_t row);

    std::uint64_t Column() const { return cells_.size() + pendingCells_; }
    bool TooLarge() const { return tooLarge_; }
    bool Stopped() const { return stopped_ || tooLarge_; }  // no more is wanted

private:
    bool Spend(std::uint64_t bytes, std::uint64_t times = 1);
    bool Emit(std::span<const std::string> cells);

    const SheetRowFn& row_;
    std::uint64_t budget_;
    std::vector<std::string> cells_;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t pendingCells_ = 0;  // empty cells not yet known to be followed
    std::uint64_t pendingRows_ = 0;   // empty rows likewise
    std::uint64_t rows_ = 0;          // rows handed on or pending
    bool tooLarge_ = false, stopped_ = false;
};

// A stored number as the cell readers read it: the shortest digits that give
// the same double (the number typed), with decimalSeparator; a text that is
// no number comes back as it is.
std::string NumberText(std::string_view stored, char decimalSeparator);
std::string NumberText(double value, char decimalSeparator);

// An ISO 8601 date (and time) as a serial day count from nullDate, the way
// spreadsheets keep dates: "1899-12-30" is 0, noon is 0.5. False if no date.
bool DateSerial(std::string_view date, std::string_view nullDate, double& serial);
// An ISO 8601 duration ("PT12H30M00S") in days. False if none.
bool DurationDays(std::string_view duration, double& days);

}  // namespace tarnela::read
