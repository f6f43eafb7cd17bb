// Text without TABs made into rows of cells: what a PDF viewer or a word
// processor puts on the clipboard for a table. Plain C++; no Qt.
//
// Two shapes arrive:
// - rows with their cells separated by runs of spaces (a text extractor's
//   layout mode), often with a caption above;
// - one cell per line, row by row or column by column, the empty corner of a
//   header row left out, with a sheet name or a page footer among the cells.
// Which one it is, and how many columns, the text cannot always tell; the
// caller proposes the layout that reads as a table of its scheme.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Schemes.h"
#include "SpreadsheetBlock.h"
#include "WholeTable.h"

namespace tarnela {

enum class SplitMode { Spaces, ByRows, ByColumns };

struct SplitLayout {
    SplitMode mode = SplitMode::Spaces;
    int columns = 2;          // one cell per line: the columns of the table
    bool cornerless = false;  // one cell per line: the first row (column) lacks its corner cell
};

struct SplitResult {
    Block block;                       // the cells as they came, not yet field texts
    std::vector<std::string> dropped;  // lines taken for no part of the table, as they stood
    // Why the text cannot be split this way without guessing ("" when it can).
    std::string problem;
};

// The fields of one line split on runs of spaces (a space, a TAB, U+00A0 or
// U+202F, any number of them); leading and trailing ones give no field.
std::vector<std::string> SplitOnSpaces(std::string_view line);

// Whether a cell reads as a number once made a field text (CellToFieldText,
// CellSource::Clipboard), so "1 000,30" and "10%" do, "Page 1" does not.
bool IsNumberCell(std::string_view cell, char decimalSeparator);

// Splits text by layout. Spaces: each line with fields becomes a row; lines
// with a field that is no number are dropped (a caption, a footer); a first
// row one field short of the others is a header row without its corner and
// gets an empty one (a line of words and then exactly the numbers of a
// header row, right above the rows, is the header row with its corner's
// label, as a spreadsheet's PDF lays it out); a later row one field short cannot be told apart from a
// row whose node is glued to its first value, so that is a problem. One cell
// per line: empty lines are skipped, lines that are no number dropped, the
// numbers laid out by rows or columns of layout.columns cells.
SplitResult SplitText(std::string_view text, const SplitLayout& layout, char decimalSeparator);

// A split on spaces checked against scheme: in a table whose first row heads
// its columns from an empty corner (1-1, 2-1, 2-2), a first row as long as
// every other cannot be its header row. Either each row's node merged with its
// first value (a PDF of a word processor's table whose node column is aligned
// to the right: "20998,21 1000,43 …") or the header row is missing; which one,
// the text cannot tell, so split.problem says so, unless it already holds a
// problem.
void CheckSpacedHeader(SplitResult& split, Scheme scheme, char decimalSeparator);

// Whether some line holds several numbers between spaces: then the text is
// rows split on spaces rather than one cell per line ("Page 1" is no row).
bool HasSpacedRows(std::string_view text, char decimalSeparator);

// The layout under which the text reads as a table of scheme (ParseWholeTable):
// rows split on spaces when some line holds several numbers; otherwise one
// cell per line, row by row before column by column, the corner left out
// before present, the fewest columns first (up to 64). One cell per line cannot say
// whether it went row by row or column by column: a table read the other way
// is its transpose, as good a table, so the other reading that works comes
// too and the user is to choose. Nothing when no layout reads.
struct SplitProposal {
    SplitLayout layout;
    std::optional<SplitLayout> transposed;
};
std::optional<SplitProposal> ProposeSplit(std::string_view text, Scheme scheme, char decimalSeparator);

// A whole table of scheme from text whose cells are separated by runs of
// spaces (SplitText with SplitMode::Spaces). Lines that are no numbers are
// taken for a caption only above the table and for a footer only below it: one
// among the rows would leave a row out unseen, so it is refused, as is any
// problem of the split or of the table, with the whole message in problem.
std::optional<WholeTable> ReadSpacedTable(std::string_view text, Scheme scheme, char decimalSeparator,
                                          std::string& problem);

// The block made field texts, as ParseWholeTable and the grid take it.
Block SplitCellsAsFieldTexts(const Block& block, char decimalSeparator);

}  // namespace tarnela
