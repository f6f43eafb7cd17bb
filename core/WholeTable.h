// A whole handbook table: a block of cells laid out like a scheme's panel,
// with any number of nodes per argument. For each query the program picks the
// cell (two neighbouring nodes per argument and the values between them) and
// calculates it exactly as if the cell's texts had been typed into the panel.
// Plain C++; no Qt.
//
// Layouts (n >= 2 nodes per argument; rows and columns of the block):
//   1-0  one row per node: the node, then its value.
//   1-1  first row: an empty corner, then the B nodes; each further row: an A
//        node, then the values under each B.
//   2-0  first row: each BB node in the first column of its group, the group's
//        other columns empty; second row: the B nodes, the same sequence under
//        every BB group (a later group may leave them empty); third row: the
//        values.
//   2-1  as 2-0 with one leading column: the two header rows start with an
//        empty cell, each further row is an A node, then its values.
//   2-2  as 2-1 with two leading columns: each AA node in the first row of its
//        group (empty in the group's other rows), the A nodes in the second
//        column, the same sequence in every AA group (a later group may leave
//        them empty).
// Nodes of one argument are strictly monotonic, ascending or descending. Value
// cells are any text, checked only when a calculation uses them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Schemes.h"
#include "SpreadsheetBlock.h"
#include "TableCells.h"

namespace tarnela {

// A cell of the block, 0-based; row < 0: no cell.
struct CellRef {
    int row = -1, column = -1;
};

// The cell in spreadsheet notation: {0,0} -> "A1", {16,26} -> "AA17"; "" for no cell.
std::string CellName(CellRef cell);

// Why a block is no table: the cell concerned and the whole status text.
struct TableProblem {
    CellRef cell;
    std::string message;
};

// Arguments of a scheme in the reading order of its query operands
// (2-2: AA, A, BB, B); the index of an argument is its axis.
inline constexpr int kMaxArguments = 4;

// A parsed, checked table.
class WholeTable {
public:
    Scheme GetScheme() const { return scheme_; }
    int Arguments() const { return arguments_; }
    std::string_view ArgumentName(int axis) const;  // "AA", "A", "BB", "B"
    bool IsRowArgument(int axis) const { return axis < rowArguments_; }

    int NodeCount(int axis) const { return static_cast<int>(axes_[axis].values.size()); }
    std::string_view NodeText(int axis, int index) const;  // the first copy's text
    float NodeValue(int axis, int index) const { return axes_[axis].values[index]; }
    CellRef NodeCell(int axis, int index) const;  // the first copy's cell
    // The cell of an inner argument's node (A of 2-2, B of 2-0, 2-1 and 2-2)
    // in the group of the outer argument's node outer; may be empty.
    CellRef NodeCopyCell(int axis, int index, int outer) const;
    bool IsInnerArgument(int axis) const
    {
        return axis > 0 && IsRowArgument(axis) == IsRowArgument(axis - 1);
    }
    bool Ascending(int axis) const { return axes_[axis].ascending; }

    // The value at these nodes, one index per axis.
    std::string_view ValueText(std::span<const int> nodes) const;
    // The values at these nodes and at the next node of the last axis.
    void ValuePair(std::span<const int> nodes, std::string_view& first, std::string_view& second) const;

    // The values read once at load with DecimalSeparator(), when the memory
    // allows it (WholeTableBuilder::Finish): NaN for a value that is to be
    // read from its text (no plain finite number), and empty when not kept.
    const PlainBuffer<float>& ValueReads() const { return valueReads_; }
    // For estimates (solving for an argument): a kept value is of moderate
    // size below this magnitude (the forward run cannot fault on it), and the
    // greatest such magnitude among ValueReads().
    static constexpr float kPlainLimit = 1e20f;
    float PlainMagnitude() const { return plainMagnitude_; }
    // The index in ValueReads() of the value at these nodes (the last axis fastest).
    std::size_t ValueIndex(std::span<const int> nodes) const;
    // ValueIndex of the cell's corner v (reading order of the table operands)
    // less that of its first corner.
    std::size_t CornerOffset(int v) const { return cornerOffsets_[v]; }
    CellRef ValueCell(std::span<const int> nodes) const;

    // The extent of the layout: rows and columns of the block it occupies.
    int Rows() const;
    int Columns() const;

    char DecimalSeparator() const { return decimalSeparator_; }

    // What the block holds besides the table: the title rows above it (rows of
    // one text cell; several joined by a line end), and the corner's label,
    // the text of the cells left of the column nodes and above the row nodes
    // ("t, °C \ p, МПа"; several cells joined by a space). Both may be empty.
    const std::string& Title() const { return title_; }
    const std::string& CornerLabel() const { return cornerLabel_; }
    // The corner's label split at its backslash: the name of the arguments
    // down the rows (rows true: "t, °C") or across (rows false: "p, МПа");
    // empty without a backslash.
    std::string_view AxisLabel(bool rows) const;
    // The label of one argument: the corner's part for its direction when no
    // other argument runs that way ("" otherwise, as for 2-2).
    std::string_view ArgumentLabel(int axis) const;
    // Rows of the block above the table (title and empty rows), counted in
    // every cell the table names.
    int TopRow() const { return topRow_; }

    // The bytes the table holds: its cells' texts, the nodes' values, the
    // values kept read, and the title and corner label.
    std::size_t MemoryBytes() const;

    // The nodes of one argument as read; their texts are the table's cells.
    struct Axis {
        PlainBuffer<float> values;
        bool ascending = true;
    };

private:
    friend class WholeTableBuilder;

    // NodeCell and ValueCell counted from the table's first row, as cells_ holds it.
    CellRef OwnNodeCell(int axis, int index) const;
    CellRef OwnValueCell(std::span<const int> nodes) const;

    Scheme scheme_ = Scheme::S10;
    int arguments_ = 0;
    int rowArguments_ = 0;    // the first axes run down the rows, the others across
    int headerRows_ = 0;      // rows above the values
    int leadingColumns_ = 0;  // columns left of the values
    char decimalSeparator_ = ',';
    int topRow_ = 0;
    std::string title_, cornerLabel_;
    std::array<Axis, kMaxArguments> axes_;
    // The block's rows as far as the table goes, header rows included: the
    // texts of nodes and values alike. A value is read each time a
    // calculation uses it, as the panel reads its fields.
    TableCells cells_;
    PlainBuffer<float> valueReads_;
    float plainMagnitude_ = 0;
    std::array<std::uint32_t, 1 << kMaxArguments> cornerOffsets_{};
};

// Reads and checks a table row by row, as the rows arrive, keeping nothing of
// them but the table itself (a file's rows need not all be held at once).
class WholeTableBuilder {
public:
    WholeTableBuilder(Scheme scheme, char decimalSeparator);

    // The next row of the block, its cells already field texts. False once the
    // block is known to be no table; Finish then says why.
    bool AddRow(std::span<const std::string_view> cells);

    // Room for the cells of a file of this many bytes, when the caller knows
    // (one allocation instead of growth).
    void Reserve(std::size_t fileBytes);
    int HeaderRows() const { return table_.headerRows_; }
    int LeadingColumns() const { return table_.leadingColumns_; }
    // The rows read so far, also after a failure: what the table's heading
    // (title and corner label) is as far as the block reads as a table.
    const WholeTable& SoFar() const { return table_; }

    // The table, or nothing with the culprit cell in problem.
    std::optional<WholeTable> Finish(TableProblem& problem);

private:
    void KeepValueReads();

    bool Process(std::span<const std::string_view> cells, int length);
    bool Keep();
    bool HeaderRow();
    bool ValueRow();
    void Check();
    bool Fail(CellRef cell, std::string_view text);
    bool MustBeEmpty(int column);
    bool AddNode(int axis, int column);
    bool CheckCopy(int column, int axis, int index, CellRef original);
    bool TooFew(CellRef where, int axis);
    std::string_view Name(int axis) const;
    std::string_view At(int column) const;

    WholeTable table_;
    std::size_t fileBytes_ = 0;  // Reserve's, 0 when not known
    int columnArguments_ = 0;
    int width_ = 0;        // columns of the table, leading ones included
    int groupWidth_ = 0;   // columns under each outer column node
    int groupHeight_ = 0;  // rows of each outer row node; 0 until the second shows it
    bool oneOuterNode_ = false;
    int row_ = 0;  // the row being read
    int valueRows_ = 0;
    int pendingEmpty_ = 0;  // empty rows that may be the end of the block
    std::span<const std::string_view> cells_;
    int length_ = 0;  // up to the last non-empty cell
    bool failed_ = false;
    TableProblem problem_;
};

// Reads and checks a block of field texts (cells already read as spreadsheet
// cells) as a table of the scheme. Empty rows at the end are no data. On a
// malformed table returns nothing and names the cell in problem.
std::optional<WholeTable> ParseWholeTable(Scheme scheme, const Block& cells, char decimalSeparator,
                                          TableProblem& problem);

// The heading of a block read as a table of the scheme: the title rows and
// the corner's label as WholeTable keeps them, and the cells they stand in.
// Read as far as the block's rows read as a table, so that a table still
// being typed (or with a faulty value row) keeps its name.
struct TableHeading {
    std::string title, cornerLabel;
    std::vector<CellRef> titleCells, cornerCells;  // the non-empty ones
    // Where they may stand: the rows above the table (title and empty rows),
    // and the corner's rows and columns under them.
    int topRow = 0, headerRows = 0, leadingColumns = 0;
    // Each argument's label (WholeTable::ArgumentLabel), by axis.
    std::array<std::string, kMaxArguments> argumentLabels;
};
TableHeading ReadTableHeading(Scheme scheme, const Block& cells, char decimalSeparator);

struct TableAnswer {
    CalcOutcome calc;                // as Calculate() gives for `texts`; operand = reading-order index
    std::vector<std::string> texts;  // every operand's text in the reading order (empty: no cell picked)
    std::vector<CellRef> cells;      // the table cell of each operand (queries: no cell)
    std::string pickedCell;          // e.g. "A 1…2; B 20…40"
    // Where the picked nodes of an inner argument stand in the two picked
    // groups of its outer argument (the operand's reading-order index and
    // the cell): a later group may leave them empty, `cells` has the first copy.
    std::vector<std::pair<int, CellRef>> nodeCopies;
    std::string message;  // the status text ("" when a result); names the cell of a
                          // node or value that is the culprit
};

// The cell for the queries (texts of the query operands in the reading order,
// 2-2: AA, A, BB, B), calculated as the panel calculates it. A query that
// cannot be read picks nothing: its message comes back with no texts. Like
// Calculate, throws EMathError on an arithmetic fault (also for a query beyond
// the single range).
TableAnswer CalculateInTable(const WholeTable& table, std::span<const std::string_view> queries,
                             char decimalSeparator);

// The picked cell: for each axis the index of the interval's first node.
struct TablePick {
    std::array<int, kMaxArguments> lower{};
    bool picked = false;  // every query read and its interval found
};

// The faster path of a batch, without building the texts: picks the cell and
// calculates it from the nodes' values read at load and the corner values
// read as it goes. Gives the same outcome as
// CalculateInTable (same bits, same operand, same faults), which the tests
// hold it to. pick is set whenever a cell was picked (returns true).
bool PickAndCalculate(const WholeTable& table, std::span<const std::string_view> queries,
                      char decimalSeparator, TablePick& pick, CalcOutcome& outcome);

// The interval of an axis that the query x picks: the first in table order
// whose far node x does not pass, or the end interval nearest to x.
int PickInterval(const WholeTable& table, int axis, float x);

// Reads the queries (one per axis; skipAxis's is not read, its interval not
// picked) and picks their intervals, their values into values; on a problem
// sets outcome (reading-order index) and returns false. EOverflow propagates.
bool PickCell(const WholeTable& table, std::span<const std::string_view> queries, char decimalSeparator,
              TablePick& pick, CalcOutcome& outcome, float* values, int skipAxis = -1);

// The fields of the picked cell in the reading order, as CalculateRead takes
// them: nodes and values from the table (values kept read at load where
// there are, the others read from their texts), then the queries' values;
// returns how many (at most 28).
int PickedCellFields(const WholeTable& table, const TablePick& pick, const float* queryValues,
                     char decimalSeparator, FieldRead* fields);

// "A 1…2; B 20…40" for a picked cell.
void AppendPickedCell(const WholeTable& table, const TablePick& pick, std::string& out);

// The status text of an outcome of this table: the problem's message, and the
// cell of the node or value concerned.
std::string TableMessage(const WholeTable& table, const TablePick* pick, const CalcOutcome& outcome);

}  // namespace tarnela
