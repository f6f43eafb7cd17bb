#include "SpreadsheetCell.h"

#include <algorithm>
#include <cstring>

namespace tarnela {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";            // U+00A0
constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";  // U+202F
constexpr std::string_view kMinusSign = "\xE2\x88\x92";           // U+2212

// The length of the space (ASCII, U+00A0 or U+202F) at the start of text, or 0.
std::size_t SpaceAt(std::string_view text)
{
    if (text.starts_with(' ')) return 1;
    if (text.starts_with(kNoBreakSpace)) return kNoBreakSpace.size();
    if (text.starts_with(kNarrowNoBreakSpace)) return kNarrowNoBreakSpace.size();
    return 0;
}

std::size_t SpaceBefore(std::string_view text)
{
    if (text.ends_with(' ')) return 1;
    if (text.ends_with(kNoBreakSpace)) return kNoBreakSpace.size();
    if (text.ends_with(kNarrowNoBreakSpace)) return kNarrowNoBreakSpace.size();
    return 0;
}

enum class Mark : std::uint8_t { Space, Decimal, Other };

// Digit runs 0..k separated by marks 0..k-1 read as grouping in threes: a
// first group of one to three digits, then groups of exactly three, all
// separated by marks of one kind (spaces, or the other decimal mark).
bool ReadsAsGrouping(const std::vector<std::string_view>& runs, const std::vector<Mark>& marks, std::size_t k)
{
    if (runs[0].empty() || runs[0].size() > 3) return false;
    for (std::size_t i = 1; i <= k; ++i)
        if (runs[i].size() != 3 || marks[i - 1] == Mark::Decimal || marks[i - 1] != marks[0]) return false;
    return true;
}

}  // namespace

std::string CellToFieldText(std::string_view cell, char decimalSeparator, CellSource source)
{
    return CellToFieldText(cell, decimalSeparator, source, decimalSeparator == '.' ? ',' : '\0');
}

std::string CellToFieldText(std::string_view cell, char decimalSeparator, CellSource source,
                            char groupingSeparator)
{
    const std::string unchanged(cell);
    std::string_view s = cell;
    while (s.starts_with(' ')) s.remove_prefix(1);
    while (s.ends_with(' ')) s.remove_suffix(1);
    bool changed = false;

    char sign = '\0';
    // Accounting format: a negative number in parentheses.
    if (s.size() > 2 && s.front() == '(' && s.back() == ')') {
        s = s.substr(1, s.size() - 2);
        sign = '-';
        changed = true;
    } else if (s.starts_with('+') || s.starts_with('-')) {
        sign = s[0];
        s.remove_prefix(1);
    } else if (s.starts_with(kMinusSign)) {
        sign = '-';
        s.remove_prefix(kMinusSign.size());
        changed = true;
    }

    const bool percent = s.ends_with('%');
    if (percent) {
        s.remove_suffix(1);
        s.remove_suffix(SpaceBefore(s));
        changed = true;
    }

    std::string exponent;
    if (const std::size_t e = s.find_first_of("eE"); e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        char expSign = '\0';
        if (digits.starts_with('+') || digits.starts_with('-')) {
            expSign = digits[0];
            digits.remove_prefix(1);
        } else if (digits.starts_with(kMinusSign)) {  // as Gnumeric writes it: 1,00E−01
            expSign = '-';
            digits.remove_prefix(kMinusSign.size());
            changed = true;
        }
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return unchanged;
        exponent.reserve(digits.size() + 2);
        exponent.push_back(s[e]);
        if (expSign) exponent.push_back(expSign);
        exponent.append(digits.data(), digits.size());
        s = s.substr(0, e);
    }

    // The mantissa: runs of digits between marks.
    const char other = decimalSeparator == '.' ? ',' : decimalSeparator == ',' ? '.' : '\0';
    std::vector<std::string_view> runs;
    std::vector<Mark> marks;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (IsDigit(s[i])) {
            ++i;
            continue;
        }
        runs.push_back(s.substr(runStart, i - runStart));
        if (const std::size_t space = SpaceAt(s.substr(i))) {
            marks.push_back(Mark::Space);
            i += space;
        } else if (s[i] == decimalSeparator) {
            marks.push_back(Mark::Decimal);
            ++i;
        } else if (other && s[i] == other) {
            marks.push_back(Mark::Other);
            ++i;
        } else {
            return unchanged;
        }
        runStart = i;
    }
    runs.push_back(s.substr(runStart));

    const auto count = [&](Mark m) { return std::count(marks.begin(), marks.end(), m); };
    const auto decimals = count(Mark::Decimal), others = count(Mark::Other);
    const auto spaces = count(Mark::Space);
    if (decimals > 1) return unchanged;

    // The mark that stands for the decimal point, if any: marks before it group.
    std::size_t point = marks.size();
    if (decimals == 1) {
        point =
            static_cast<std::size_t>(std::find(marks.begin(), marks.end(), Mark::Decimal) - marks.begin());
    } else if (others == 1) {
        const std::size_t at =
            static_cast<std::size_t>(std::find(marks.begin(), marks.end(), Mark::Other) - marks.begin());
        // A lone other mark could be this cell's decimal mark: only a pasted
        // cell is converted, and not where it may as well be grouping. In a
        // file the decimal mark is known, so where the other mark groups
        // thousands ("1,000" beside a decimal point) it is grouping.
        const bool groups =
            other == groupingSeparator && spaces == 0 && ReadsAsGrouping(runs, marks, marks.size());
        if (source != CellSource::Clipboard) {
            if (!groups) return unchanged;
        } else {
            if (groups) return unchanged;
            point = at;
            changed = true;
        }
    }
    if (point + 1 < marks.size())  // a mark after the decimal point
        return unchanged;
    const bool hasPoint = point < marks.size();
    // Marks before the point (or all, without one) must be grouping.
    if (point > 0 && !marks.empty()) {
        if (!ReadsAsGrouping(runs, marks, std::min(point, marks.size()))) return unchanged;
        changed = true;
    }
    std::string integer;
    for (std::size_t i = 0; i <= std::min(point, marks.size()); ++i) integer += runs[i];
    std::string fraction = hasPoint ? std::string(runs[point + 1]) : std::string();
    if (integer.empty() && fraction.empty()) return unchanged;
    if (!changed) return unchanged;

    bool withPoint = hasPoint;
    if (percent) {
        if (integer.size() < 2) integer.insert(0, 2 - integer.size(), '0');
        fraction.insert(0, integer.substr(integer.size() - 2));
        integer.resize(integer.size() - 2);
        if (integer.empty()) integer = "0";
        withPoint = true;
    }
    std::string text;
    if (sign) text += sign;
    text += integer;
    if (withPoint) {
        text += decimalSeparator;
        text += fraction;
    }
    text += exponent;
    return text;
}

const char* ReadRecord(const char* p, const char* end, const RecordRules& rules, RecordCells& cells)
{
    cells.text.clear();
    cells.ends.clear();
    cells.badCell = 0;
    cells.unclosed = false;
    const char delimiter = rules.delimiter;
    const auto finish = [&] { cells.ends.push_back(cells.text.size()); };
    // A line end at p: its length (LF, CR LF, a CR at the very end, or with
    // loneCrEndsRecord any CR), or 0.
    const auto lineEnd = [&](const char* at) -> std::size_t {
        if (*at == '\n') return 1;
        if (*at != '\r') return 0;
        if (at + 1 < end && at[1] == '\n') return 2;
        return rules.loneCrEndsRecord || at + 1 == end ? 1 : 0;
    };
    while (true) {
        // One cell from p.
        if (p < end && *p == '"') {
            // A quoted cell: its closing quote, doubled quotes made one.
            const char* q = p + 1;
            const std::size_t mark = cells.text.size();
            bool closed = false;
            while (q < end) {
                if (*q != '"') {
                    cells.text += *q++;
                    continue;
                }
                if (q + 1 < end && q[1] == '"') {
                    cells.text += '"';
                    q += 2;
                    continue;
                }
                closed = true;
                ++q;
                break;
            }
            if (closed && (q == end || *q == delimiter || lineEnd(q))) {
                p = q;
            } else if (rules.lenient) {
                // Not spreadsheet quoting: the cell as it stands.
                cells.text.resize(mark);
                const char* stop = p;
                while (stop < end && *stop != delimiter && !lineEnd(stop)) ++stop;
                cells.text.append(p, stop);
                p = stop;
            } else {
                // A quote that does not close right, after a line end: the
                // record ends with the line where it opened, so that a stray
                // quote costs that line only.
                const char* const closing = closed ? q - 1 : end;
                const auto* nl =
                    static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(closing - p)));
                if (nl && (!closed || *q != '\r')) {
                    if (!cells.badCell) {
                        cells.badCell = cells.ends.size() + 1;
                        cells.unclosed = true;
                    }
                    cells.text.resize(mark);
                    finish();
                    return nl + 1;
                }
                if (!cells.badCell) {
                    cells.badCell = cells.ends.size() + 1;
                    cells.unclosed = !closed;
                }
                // Text after the closing quote belongs to the cell, up to the
                // delimiter or the line end.
                while (q < end && *q != delimiter && !lineEnd(q)) cells.text += *q++;
                p = q;
            }
        } else {
            while (p < end && *p != delimiter && !lineEnd(p)) {
                if (*p == '"' && !rules.lenient && !rules.quoteInCellIsText && !cells.badCell)
                    cells.badCell = cells.ends.size() + 1;  // a quote inside an unquoted cell
                cells.text += *p++;
            }
        }
        finish();
        if (p == end) return end;
        if (*p == delimiter) {
            ++p;
            if (p == end) {
                finish();  // a delimiter at the very end opens one more, empty cell
                return end;
            }
            continue;
        }
        return p + lineEnd(p);
    }
}

}  // namespace tarnela
