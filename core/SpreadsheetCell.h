// Cells as spreadsheets write them, read one way everywhere: on the clipboard
// (block paste), in CSV and in TSV. Plain C++; no Qt.
//
// Two steps. Splitting: a record of cells, with spreadsheet quoting (a cell
// that opens with '"' holds delimiters, line ends and "" for a quote). Then
// each cell as the spreadsheet shows it becomes a field text, which the
// fields' own conversion and checks read as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnela {

// Where a cell comes from. A clipboard cell is what a person copied from a
// spreadsheet that may run in another locale, so it also converts a lone
// other decimal mark; a file's cells are read as they are written.
enum class CellSource { File, Clipboard };  // Clipboard also converts a lone other decimal mark

// A cell as a spreadsheet shows it, made a field text:
// - grouping of the integer part in threes by a space, U+00A0 or U+202F is
//   dropped ("1 012,00" -> "1012,00"), and so is the other decimal mark ('.'
//   beside ',', ',' beside '.') where it cannot be the decimal mark: before
//   the decimal mark, or repeated ("1.234.567,5" -> "1234567,5");
// - a trailing '%' (a space before it allowed) moves the decimal point two
//   places left in the text ("10,00%" -> "0,1000"), so no rounding enters;
// - a minus sign U+2212 becomes '-', before the number and in its exponent
//   ("1,00E−01" -> "1,00E-01");
// - a number in parentheses, as accounting formats write a negative one, gets
//   a minus instead ("(20,00)" -> "-20,00");
// - File only: a lone other decimal mark that groups thousands in this
//   convention (groupingSeparator) is dropped ("1,000" -> "1000" beside '.');
// - Clipboard only: a number whose only separator is the other decimal mark
//   gets the decimal mark ("0.1" -> "0,1"), unless that mark may be grouping
//   here (',' where the decimal mark is '.') and the cell reads as grouping
//   ("1,012" stays as it is, ambiguous).
// Any other cell, and every valid field text, comes back unchanged.
std::string CellToFieldText(std::string_view cell, char decimalSeparator, CellSource source);

// As above, with the locale's own grouping character named: groupingSeparator
// is the other decimal mark when the locale groups with it (',' in English,
// '.' in German), otherwise 0. The three-argument form takes ',' for a '.'
// decimal mark and none for any other.
std::string CellToFieldText(std::string_view cell, char decimalSeparator, CellSource source,
                            char groupingSeparator);

// ---- Splitting records into cells ------------------------------------------

// Where a scan of quoted cells stands after a byte.
enum class QuoteState : std::uint8_t {
    FieldStart,  // at the start of a cell: a quote here opens a quoted cell
    Unquoted,    // inside an unquoted cell: quotes are plain bytes
    Quoted,      // inside quotes: delimiters and line ends are cell content
    QuoteSeen,   // a quote inside quotes: closes the cell, or "" for one quote
};

// The record boundary test for one byte, the same rules as ReadRecord: true
// when c ends a record (a '\n' outside quotes). A reader of a stream also cuts
// a record where ReadRecord does at a quote that does not close.
inline bool QuoteStep(QuoteState& state, char c, char delimiter)
{
    switch (state) {
    case QuoteState::Quoted:
        if (c == '"') state = QuoteState::QuoteSeen;
        return false;
    case QuoteState::FieldStart:
    case QuoteState::QuoteSeen:
        if (c == '"') {
            state = QuoteState::Quoted;
            return false;
        }
        [[fallthrough]];
    case QuoteState::Unquoted:
        if (c == '\n') {
            state = QuoteState::FieldStart;
            return true;
        }
        state = c == delimiter ? QuoteState::FieldStart : QuoteState::Unquoted;
        return false;
    }
    return false;
}

// The cells of one record, with quotes taken off and "" made one quote.
struct RecordCells {
    std::string text;               // the cells' texts one after another
    std::vector<std::size_t> ends;  // where each cell's text ends in text
    std::size_t badCell = 0;        // first cell (from 1) with a misplaced quote, 0 if none
    bool unclosed = false;          // badCell's quote does not close (see ReadRecord)

    std::size_t size() const { return ends.size(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i ? ends[i - 1] : 0;
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// What differs between the places cells come from.
struct RecordRules {
    char delimiter = '\t';
    // A lone CR ends a record too (the clipboard); otherwise only CR LF does,
    // and a CR elsewhere is cell content.
    bool loneCrEndsRecord = false;
    // A quoted cell that is not closed right before the delimiter, a line end
    // or the end is taken as it stands, up to the next delimiter or line end,
    // as if it were not quoted (the clipboard: pasted text may hold stray
    // quotes). Otherwise it is a misplaced quote (badCell) and the record
    // ends where the quoting says.
    bool lenient = false;
    // A quote inside an unquoted cell is text (TSV); otherwise it is a
    // misplaced quote.
    bool quoteInCellIsText = false;
};

// Reads the record at p: a quote opens a quoted cell only at the start of a
// cell, a quoted cell's closing quote stands right before the delimiter, a line
// end or the end. Returns the position after the record's line end (or end).
// Without lenient, a quoted cell that holds a line end but never closes, or
// whose closing quote is followed by other text (not a CR), is a quote that
// does not close: the record ends with the line where it opened (unclosed).
const char* ReadRecord(const char* p, const char* end, const RecordRules& rules, RecordCells& cells);

// The byte order mark that may open a file or a clipboard text; readers skip
// it once, at the very start.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace tarnela
