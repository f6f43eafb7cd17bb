/*
 * Gathers cells into rows and hands each finished row to a callback, charging every byte to a
 * fixed budget. Blank cells and blank rows are only counted until something non-empty follows, so
 * trailing blanks are never stored or emitted. A row is built by Cell and MoveToColumn calls and
 * closed by EndRow, and each takes a repeat count. It also turns stored numbers, ISO dates and
 * durations into cell text.
 */
#include "SheetRows.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnela::read {

bool SheetRows::Spend(std::uint64_t bytes, std::uint64_t times)
{
    if (tooLarge_) return false;
    // Dividing instead of multiplying avoids overflow. For example, a budget of 100 with 30 bytes
    // four times fails because 30 > 25. A count of zero spends nothing, and after one failure
    // every later call fails.
    if (times != 0 && bytes > budget_ / times) {
        tooLarge_ = true;
        return false;
    }
    budget_ -= bytes * times;
    return true;
}

bool SheetRows::Emit(std::span<const std::string> cells)
{
    if (stopped_) return false;
    // Once the callback refuses a row, no further row is emitted.
    if (!row_(cells)) stopped_ = true;
    return !stopped_;
}

void SheetRows::Cell(std::string_view text, std::uint64_t count)
{
    if (Stopped() || count == 0) return;
    if (text.empty()) {
        pendingCells_ += count;
        return;
    }
    // Each cell costs its bytes and one for its separator.
    if (!Spend(pendingCells_) || !Spend(text.size() + 1, count)) return;
    cells_.resize(cells_.size() + pendingCells_);
    pendingCells_ = 0;
    // rowBytes_ is the row's cost, so EndRow can charge the repeated copies.
    rowBytes_ += (text.size() + 1) * count;
    for (std::uint64_t i = 0; i < count; ++i) cells_.emplace_back(text);
}

bool SheetRows::MoveToColumn(std::uint64_t column)
{
    // Moving backwards is refused. Moving forwards turns the gap into pending blank cells.
    if (column < Column()) return false;
    pendingCells_ += column - Column();
    return true;
}

void SheetRows::EndRow(std::uint64_t count)
{
    // Blank cells at the end of a row are dropped.
    pendingCells_ = 0;
    if (Stopped() || count == 0) return;
    rows_ += count;
    // A blank row is deferred and only emitted before a later non-empty row, so trailing blank
    // rows never reach the callback.
    if (cells_.empty()) {
        pendingRows_ += count;
        return;
    }
    // Each row costs its cells and one for its line break; the cells of the
    // first copy are paid for already.
    if (!Spend(pendingRows_) || !Spend(1) || !Spend(rowBytes_ + 1, count - 1)) return;
    const std::vector<std::string> empty;
    for (; pendingRows_ > 0; --pendingRows_)
        if (!Emit(empty)) return;
    for (std::uint64_t i = 0; i < count; ++i)
        if (!Emit(cells_)) return;
    cells_.clear();
    rowBytes_ = 0;
}

bool SheetRows::MoveToRow(std::uint64_t row)
{
    // Going back is refused. Skipped rows become pending blank rows.
    if (row < rows_) return false;
    pendingRows_ += row - rows_;
    rows_ = row;
    return true;
}

std::string NumberText(double value, char decimalSeparator)
{
    char buffer[64];
    // Shortest round trip: the digits the user typed, not the 17 digits a
    // double holds.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If the conversion fails, the text is empty.
    std::string text(buffer, error == std::errc() ? end : buffer);
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

std::string NumberText(std::string_view stored, char decimalSeparator)
{
    std::string_view digits = stored;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t' || digits.front() == '\n')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t' || digits.back() == '\n')) digits.remove_suffix(1);
    // The leading '+' is dropped because from_chars does not accept it.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Text that is not wholly a finite number is returned unchanged.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::string(stored);
    return NumberText(value, decimalSeparator);
}

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is shifted to start in March, so the leap day falls last. For example, 1970-01-01
    // gives era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Needs exactly count digits. text advances only on success, and value may be partial on failure.
bool Digits(std::string_view& text, std::size_t count, long long& value)
{
    if (text.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool Take(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// "YYYY-MM-DD" as days from 1970, the rest of the text left in date.
bool Day(std::string_view& date, long long& days)
{
    const bool negative = Take(date, '-');
    long long y = 0, m = 0, d = 0;
    std::size_t yearDigits = 0;
    while (yearDigits < date.size() && date[yearDigits] >= '0' && date[yearDigits] <= '9') ++yearDigits;
    // The year takes four to six digits. The day is bounded to 1 to 31 whatever the month.
    if (yearDigits < 4 || yearDigits > 6 || !Digits(date, yearDigits, y) || !Take(date, '-') || !Digits(date, 2, m) ||
        !Take(date, '-') || !Digits(date, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    days = DaysFromCivil(negative ? -y : y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    return true;
}

}  // namespace

// For example, with null date 1899-12-30, the date 1900-01-01T12:00:00 gives 2 + 43200/86400 =
// 2.5.
bool DateSerial(std::string_view date, std::string_view nullDate, double& serial)
{
    long long day = 0, zero = 0;
    if (!Day(date, day) || !Day(nullDate, zero)) return false;
    double fraction = 0;
    if (Take(date, 'T')) {
        long long h = 0, m = 0, s = 0;
        if (!Digits(date, 2, h) || !Take(date, ':') || !Digits(date, 2, m) || !Take(date, ':') || !Digits(date, 2, s))
            return false;
        double part = 0;
        // Fractional seconds may follow a point or a comma.
        if (!date.empty() && (date.front() == '.' || date.front() == ',')) {
            std::string_view rest = date.substr(1);
            double scale = 0.1;
            while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
                part += (rest.front() - '0') * scale;
                scale /= 10;
                rest.remove_prefix(1);
            }
            date = rest;
        }
        fraction = (static_cast<double>(h * 3600 + m * 60 + s) + part) / 86400.0;
    }
    // A zone, if any, is left as it is: spreadsheets write none.
    serial = static_cast<double>(day - zero) + fraction;
    return true;
}

// Reads a duration such as "PT1H30M": 5400 seconds, which gives 0.0625 days. Only D may come
// before 'T', and only H, M and S after it. A leading '-' negates the result.
bool DurationDays(std::string_view duration, double& days)
{
    const bool negative = Take(duration, '-');
    if (!Take(duration, 'P')) return false;
    double seconds = 0;
    bool inTime = false, any = false;
    while (!duration.empty()) {
        if (Take(duration, 'T')) {
            inTime = true;
            continue;
        }
        double number = 0;
        const auto [end, error] = std::from_chars(duration.data(), duration.data() + duration.size(), number,
                                                  std::chars_format::fixed);
        // A number that ends the text, having no unit after it, is refused.
        if (error != std::errc() || end == duration.data() + duration.size()) return false;
        duration.remove_prefix(static_cast<std::size_t>(end - duration.data()));
        const char unit = duration.front();
        duration.remove_prefix(1);
        if (!inTime && unit == 'D')
            seconds += number * 86400;
        else if (inTime && unit == 'H')
            seconds += number * 3600;
        else if (inTime && unit == 'M')
            seconds += number * 60;
        else if (inTime && unit == 'S')
            seconds += number;
        else
            return false;
        any = true;
    }
    // "P" or "PT" with no parts is refused.
    if (!any) return false;
    days = (negative ? -seconds : seconds) / 86400.0;
    return true;
}

}  // namespace tarnela::read
