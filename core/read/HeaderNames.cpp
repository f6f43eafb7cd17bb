/*
 * Turns header cells as typed into operand names, and decides whether a row may be a title. Trim,
 * which strips plain spaces, tabs and the no-break space from both ends, feeds HeaderName.
 * HeaderOperandIndex and HeaderCloseTo both compare through HeaderName, so the same cell always
 * yields the same name. Distance is an edit distance that HeaderCloseTo uses to spot typing slips.
 */
#include "HeaderNames.h"

#include <algorithm>
#include <cctype>

namespace tarnela {
namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

std::string_view Trim(std::string_view text)
{
    // The loop repeats until neither end changes, so mixed runs such as a tab followed by a
    // no-break space are stripped whatever their order.
    while (true) {
        if (text.starts_with(' ') || text.starts_with('\t'))
            text.remove_prefix(1);
        else if (text.starts_with(kNoBreakSpace))
            text.remove_prefix(kNoBreakSpace.size());
        else if (text.ends_with(' ') || text.ends_with('\t'))
            text.remove_suffix(1);
        else if (text.ends_with(kNoBreakSpace))
            text.remove_suffix(kNoBreakSpace.size());
        else
            return text;
    }
}

// Edit distance kept in one row: diagonal holds the previous row's value at j-1 before it is
// overwritten. For example, "AB" against "AC" gives 1, and "A" against "ABC" gives 2.
std::size_t Distance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string HeaderName(std::string_view cell)
{
    std::string_view name = Trim(cell);
    // A unit in brackets first, since it may hold a comma itself: "BB (p, МПа)".
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        if (!name.ends_with(close)) continue;
        // The at > 0 test keeps a cell that is only "(x)" from being cut to nothing. Each kind of
        // bracket is tried once, parentheses first, so "A (p) [МПа]" loses only the brackets.
        if (const std::size_t at = name.rfind(open); at != name.npos && at > 0) name = Trim(name.substr(0, at));
    }
    // This runs after the brackets, so the comma inside "BB (p, МПа)" has already gone with its
    // unit.
    if (const std::size_t comma = name.find(','); comma != name.npos) name = Trim(name.substr(0, comma));
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // А, В (U+0410, U+0412) and а, в (U+0430, U+0432) in UTF-8.
        if (name[i] == '\xD0' && i + 1 < name.size()) {
            const char next = name[i + 1];
            if (next == '\x90' || next == '\xB0') {
                result += 'A';
                ++i;
                continue;
            }
            if (next == '\x92' || next == '\xB2') {
                result += 'B';
                ++i;
                continue;
            }
        }
        result += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    return result;
}

int HeaderOperandIndex(const SchemeDef& def, std::string_view cell)
{
    return OperandIndex(def, HeaderName(cell));
}

bool HeaderCloseTo(std::string_view cell, std::string_view operand)
{
    const std::string name = HeaderName(cell);
    // A short operand allows one edit and a longer one allows two. For example, "BC" against
    // operand "BB" has the same first letter and distance 1, so it counts as close.
    return !name.empty() && !operand.empty() && name[0] == operand[0] &&
           Distance(name, operand) <= (operand.size() <= 2 ? 1u : 2u);
}

bool IsTitleRow(std::span<const std::string_view> cells)
{
    std::string_view text;
    for (const std::string_view cell : cells) {
        if (Trim(cell).empty()) continue;
        if (!text.empty()) return false;
        text = Trim(cell);
    }
    // All-blank cells leave text empty and count as a title row. Any byte of 0x80 or above counts
    // as a letter, so any non-ASCII text qualifies, while "12" does not.
    return text.empty() || std::any_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) >= 0x80 || std::isalpha(static_cast<unsigned char>(c));
           });
}

}  // namespace tarnela
