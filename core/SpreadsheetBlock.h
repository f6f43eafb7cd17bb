// A block of cells copied from a spreadsheet, and where its cells land when it
// is pasted into a panel of fields. Plain C++; no Qt.
//
// A panel lays its fields out like the printed table it stands for, so its
// fields form a grid: the distinct left positions are the grid's columns and
// the distinct top positions its rows. The block's first non-empty cell goes
// into the field pasted into; every other cell keeps its offset from that one,
// counted in grid rows and columns.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnela {

// Rows of cells; rows may differ in length.
using Block = std::vector<std::vector<std::string>>;

// A paste is a block when its text holds a TAB, a line break, or a plain
// space between other characters; any other text goes into the field as it is.
bool IsBlockText(std::string_view text);

// Splits clipboard text into rows of cells; a byte order mark at the start is
// dropped, rows end at LF, CRLF or a lone CR, and one line break at the very
// end ends the last row and starts none.
// Text with a TAB is a spreadsheet's copy (ReadRecord with the clipboard's
// rules, SpreadsheetCell.h): cells end at a TAB, and a plain space inside a
// cell is the cell's own (thousands grouped by a space). A cell that begins
// with a double quote and whose closing quote stands right before a TAB, a
// line break or the end is quoted: the quotes go, a doubled quote inside
// stands for one, and TABs and line breaks inside belong to the cell. A cell
// whose opening quote is never closed that way is taken as it stands.
// Text without a TAB is a row as a PDF viewer or an editor copies it: runs of
// plain spaces separate cells ("20 998,21" is two cells), spaces at the ends
// of a line are dropped, quotes are plain text. U+00A0 and U+202F are no
// separators: they group thousands inside a cell.
Block ParseBlock(std::string_view text);

// Every cell of block as a spreadsheet shows it, made a field text
// (CellToFieldText with CellSource::Clipboard).
Block ReadBlockCells(Block block, char decimalSeparator);

// One field of a panel as the placement sees it.
struct GridField {
    int left = 0, top = 0;  // position within the panel
    bool result = false;    // the read-only result field
    int mirrorOf = -1;      // index of the field whose text this one repeats, or -1
};

struct CellPlacement {
    int field;         // index into the panel's fields
    std::string text;  // the cell's text, possibly empty
};

struct BlockPlan {
    // What to put where, in the block's reading order; empty whenever a cell
    // does not fit, since then nothing is changed at all.
    std::vector<CellPlacement> placements;
    // Non-empty cells that land outside the grid, on a place with no field,
    // or on the result field.
    int misfits = 0;
    // Non-empty cells on a mirror field whose source also gets a cell of the
    // block with another text; the first such field and its source.
    int clashes = 0;
    int clashField = -1, clashSource = -1;
};

// Places block over fields with its first non-empty cell in fields[anchor].
// A block of empty cells only places nothing.
BlockPlan PlaceBlock(std::span<const GridField> fields, int anchor, const Block& block);

// The status text for a block that did not fit, naming how many cells did
// not (count >= 1), with the Russian plural forms of the noun and verb.
std::string BlockMisfitMessage(int count);

// The status text for a block whose cell on a repeated node (mirror) differs
// from the one on its first copy (source): nothing is changed either.
std::string BlockClashMessage(std::string_view mirror, std::string_view source);

}  // namespace tarnela
