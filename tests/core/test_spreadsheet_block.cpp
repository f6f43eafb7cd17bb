// Spreadsheet blocks: how clipboard text splits into cells, where the cells of
// a block land on a panel's grid of fields, and the message when some do not.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SpreadsheetBlock.h"

using namespace tarnela;

namespace {

// "V23" for row 2, column 3.
std::string ValueName(int row, int column) { return std::string{'V', char('0' + row), char('0' + column)}; }

// ---- Splitting clipboard text ------------------------------------------------

struct ParseCase {
    const char* name;
    std::string text;
    Block expected;
};

// Test lists show the case's name rather than its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseBlockTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseBlockTest, SplitsIntoRowsOfCells) { EXPECT_EQ(ParseBlock(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Clipboard, ParseBlockTest,
    testing::Values(ParseCase{"TabsOneRow", "1\t2,5\t-3", {{"1", "2,5", "-3"}}},
                    ParseCase{"FinalLfIgnored", "1\t2\n3\t4\n", {{"1", "2"}, {"3", "4"}}},
                    ParseCase{"CrLfRows", "1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}},
                    ParseCase{"LoneCrRows", "1\r2", {{"1"}, {"2"}}},
                    ParseCase{"NoFinalBreak", "1\n2", {{"1"}, {"2"}}},
                    // Only one final break goes: a second one is an empty last row.
                    ParseCase{"SecondFinalBreakIsARow", "1\n\n", {{"1"}, {""}}},
                    ParseCase{"LoneBreakIsOneEmptyCell", "\n", {{""}}},
                    ParseCase{"EmptyCellsKept", "\t5\t\n\t\t", {{"", "5", ""}, {"", "", ""}}},
                    ParseCase{"RowsOfDifferentLength", "1\n2\t3\t4\n", {{"1"}, {"2", "3", "4"}}},
                    ParseCase{"NothingAtAll", "", {}}, ParseCase{"QuotedTab", "\"x\ty\"\t2", {{"x\ty", "2"}}},
                    ParseCase{"QuotedLineBreaks", "\"a\nb\"\t\"c\r\nd\"\r\n3", {{"a\nb", "c\r\nd"}, {"3"}}},
                    ParseCase{"DoubledQuotes", "\"say \"\"1\"\"\"\t\"\"\"\"", {{"say \"1\"", "\""}}},
                    ParseCase{"EmptyQuotedCell", "\"\"\t1\n", {{"", "1"}}},
                    ParseCase{"QuotedCellLast", "1\t\"2\n\"", {{"1", "2\n"}}},
                    // Not spreadsheet quoting: taken as typed.
                    ParseCase{"QuoteInsideCell", "5\"\t6", {{"5\"", "6"}}},
                    ParseCase{"TextAfterClosingQuote", "\"ab\"cd\t1", {{"\"ab\"cd", "1"}}},
                    ParseCase{"UnclosedQuote", "\"5\n6", {{"\"5"}, {"6"}}},
                    ParseCase{"UnicodeKept", "−1\té\n", {{"−1", "é"}}},
                    // Without a TAB, plain spaces separate cells (a PDF row);
                    // with one, a space is a cell's own (grouped thousands).
                    ParseCase{"PdfRowNodeAndValue", "20 998,21", {{"20", "998,21"}}},
                    ParseCase{"PdfRowsSpacesRun", "  20   998,21 \r\n40 100 958,40\n",
                              {{"20", "998,21"}, {"40", "100", "958,40"}}},
                    ParseCase{"PdfRowsLoneCr", "1 2\r3 4", {{"1", "2"}, {"3", "4"}}},
                    ParseCase{"SpacedEmptyLine", "1 2\n \n3", {{"1", "2"}, {""}, {"3"}}},
                    ParseCase{"SpacedQuotesArePlain", "\"a b\"", {{"\"a", "b\""}}},
                    ParseCase{"NoBreakSpacesStayInCell", "20\u00a0998,21 1\u202f000", {{"20\u00a0998,21", "1\u202f000"}}},
                    ParseCase{"SpaceInsideTabCell", "20 998,21\t5", {{"20 998,21", "5"}}},
                    ParseCase{"SpaceInsideTabRows", "1 012,00\n2\t3", {{"1 012,00"}, {"2", "3"}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(BlockText, TabsLineBreaksAndInnerSpacesMakeABlock)
{
    for (const char* plain : {"", "12", "-1,5", " 1 ", "\"a\"", "1;2", "1\u00a0234,5", "1\u202f000 "})
        EXPECT_FALSE(IsBlockText(plain)) << plain;
    for (const char* block : {"1\t2", "1\n", "1\r", "\t", "\"a\tb\"", "20 998,21", " 1  2 "})
        EXPECT_TRUE(IsBlockText(block)) << block;
}

// ---- Placing a block on a panel ----------------------------------------------

// A panel as the user sees it: fields by name at their positions.
struct PanelField {
    PanelField(std::string n, int l, int t, bool r = false, std::string m = {})
        : name(std::move(n)), left(l), top(t), result(r), mirrors(std::move(m))
    {
    }
    std::string name;
    int left, top;
    bool result;
    std::string mirrors;  // the name of the source field, for a mirror
};

class Panel {
public:
    explicit Panel(std::vector<PanelField> fields) : named_(std::move(fields))
    {
        for (const PanelField& f : named_) grid_.push_back({f.left, f.top, f.result, -1});
        for (std::size_t i = 0; i < named_.size(); ++i)
            if (!named_[i].mirrors.empty()) grid_[i].mirrorOf = Index(named_[i].mirrors);
    }
    int Index(const std::string& name) const
    {
        for (std::size_t i = 0; i < named_.size(); ++i)
            if (named_[i].name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no field " << name;
        return -1;
    }
    // Places the block pasted into the named field; the placements by name.
    std::map<std::string, std::string> Place(const std::string& anchor, const Block& block,
                                             int* misfits) const
    {
        const BlockPlan plan = PlaceBlock(grid_, Index(anchor), block);
        *misfits = plan.misfits;
        if (plan.clashes > 0) {
            EXPECT_EQ(grid_[std::size_t(plan.clashField)].mirrorOf, plan.clashSource);
        }
        std::map<std::string, std::string> byName;
        for (const CellPlacement& p : plan.placements) {
            EXPECT_FALSE(byName.count(named_[std::size_t(p.field)].name)) << "placed twice";
            byName[named_[std::size_t(p.field)].name] = p.text;
        }
        return byName;
    }

    int Clashes(const std::string& anchor, const Block& block) const
    {
        return PlaceBlock(grid_, Index(anchor), block).clashes;
    }

private:
    std::vector<PanelField> named_;
    std::vector<GridField> grid_;
};

// The 1-0 panel: two columns of nodes and values, the query row below.
const Panel kPanel10(
    {{"A1_1", 10, 10}, {"V1", 64, 10}, {"A1_2", 10, 34}, {"V2", 64, 34}, {"A", 10, 66}, {"V", 64, 66, true}});

// The 2-2 panel: the outer column nodes span two columns, the inner column
// nodes appear under each, the row nodes likewise; queries at the far edges.
Panel MakePanel22()
{
    std::vector<PanelField> f{{"BB1", 118, 10},
                              {"BB2", 226, 10},
                              {"BB", 342, 10},
                              {"B1", 118, 34},
                              {"B2", 172, 34},
                              {"B3", 226, 34, false, "B1"},
                              {"B4", 280, 34, false, "B2"},
                              {"B", 342, 34},
                              {"AA1", 10, 58},
                              {"A1", 64, 58},
                              {"A2", 64, 82},
                              {"AA2", 10, 106},
                              {"A3", 64, 106, false, "A1"},
                              {"A4", 64, 130, false, "A2"},
                              {"AA", 10, 162},
                              {"A", 64, 162},
                              {"V", 342, 162, true}};
    const int lefts[] = {118, 172, 226, 280}, tops[] = {58, 82, 106, 130};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) f.push_back({ValueName(r + 1, c + 1), lefts[c], tops[r]});
    return Panel(std::move(f));
}
const Panel kPanel22 = MakePanel22();

using Placed = std::map<std::string, std::string>;

struct PlaceCase {
    const char* name;
    const Panel* panel;
    std::string anchor;
    Block block;
    Placed expected;  // empty when nothing may change
    int misfits;
    int clashes = 0;  // cells on a repeated node that differ from its first copy
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceBlockTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceBlockTest, PutsEachCellOnTheFieldAtItsOffset)
{
    const PlaceCase& c = GetParam();
    int misfits = -1;
    EXPECT_EQ(c.panel->Place(c.anchor, c.block, &misfits), c.expected);
    EXPECT_EQ(misfits, c.misfits);
    EXPECT_EQ(c.panel->Clashes(c.anchor, c.block), c.clashes);
}

Placed Whole22()
{
    Placed p{{"BB1", "20"}, {"BB2", "40"}, {"B1", "0,1"}, {"B2", "0,2"}, {"B3", "0,1"}, {"B4", "0,2"},
             {"AA1", "1"},  {"AA2", "2"},  {"A1", "0"},   {"A2", "50"},  {"A3", "0"},   {"A4", "50"}};
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) p[ValueName(r, c)] = std::to_string(10 * r + c);
    return p;
}

Block Values4x4()
{
    Block b;
    for (int r = 1; r <= 4; ++r) {
        b.emplace_back();
        for (int c = 1; c <= 4; ++c) b.back().push_back(std::to_string(10 * r + c));
    }
    return b;
}

Placed Values4x4Placed()
{
    Placed p;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) p[ValueName(r, c)] = std::to_string(10 * r + c);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PlaceBlockTest,
    testing::Values(
        // The printed table with its empty corner, pasted into the first node
        // of the top row: the corner's empty cells fall on places without
        // fields, the repeated nodes on their mirrors with the same text.
        PlaceCase{"WholeTableFromItsCorner",
                  &kPanel22,
                  "BB1",
                  {{"", "", "20", "", "40", ""},
                   {"", "", "0,1", "0,2", "0,1", "0,2"},
                   {"1", "0", "11", "12", "13", "14"},
                   {"", "50", "21", "22", "23", "24"},
                   {"2", "0", "31", "32", "33", "34"},
                   {"", "50", "41", "42", "43", "44"}},
                  Whole22(),
                  0},
        // The same table with the repeated nodes left blank: the blank
        // mirror cells give way to their sources.
        PlaceCase{"RepeatedNodesLeftBlank",
                  &kPanel22,
                  "BB1",
                  {{"", "", "20", "", "40", ""},
                   {"", "", "0,1", "0,2", "", ""},
                   {"1", "0", "11", "12", "13", "14"},
                   {"", "50", "21", "22", "23", "24"},
                   {"2", "", "31", "32", "33", "34"},
                   {"", "", "41", "42", "43", "44"}},
                  [] {
                      Placed p = Whole22();
                      for (const char* m : {"B3", "B4", "A3", "A4"}) p.erase(m);
                      return p;
                  }(),
                  0},
        PlaceCase{"ValuesAtV11", &kPanel22, "V11", Values4x4(), Values4x4Placed(), 0},
        // The anchor is the first non-empty cell, wherever it stands in the block.
        PlaceCase{"LeadingEmptyCellsShiftTheAnchor",
                  &kPanel22,
                  "V22",
                  {{"", ""}, {"", "7", "8"}},
                  {{"V11", ""}, {"V12", ""}, {"V21", ""}, {"V22", "7"}, {"V23", "8"}},
                  0},
        PlaceCase{"EmptyCellEmptiesItsField",
                  &kPanel22,
                  "V11",
                  {{"1", "", "3"}},
                  {{"V11", "1"}, {"V12", ""}, {"V13", "3"}},
                  0},
        PlaceCase{"SingleColumnWithEmptyTop",
                  &kPanel10,
                  "A1_2",
                  {{""}, {"5"}, {"6"}},
                  {{"A1_1", ""}, {"A1_2", "5"}, {"A", "6"}},
                  0},
        PlaceCase{"RowIntoMirrorsAlone", &kPanel22, "B3", {{"7", "8"}}, {{"B3", "7"}, {"B4", "8"}}, 0},
        PlaceCase{"EmptyCellsOutsideIgnored",
                  &kPanel22,
                  "V14",
                  {{"1", "", ""}, {"2", "", ""}, {"", "", ""}},
                  {{"V14", "1"}, {"V24", "2"}, {"V34", ""}},
                  0},
        PlaceCase{"EmptyBlockPlacesNothing", &kPanel22, "V11", {{"", ""}, {""}}, {}, 0},

        // Cells that do not fit: nothing is placed, each one is counted.
        PlaceCase{"PastTheRightEdge", &kPanel22, "V13", Values4x4(), {}, 8},
        PlaceCase{"BelowTheBottom", &kPanel10, "A1_1", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, {}, 2},
        // Left of the panel, then a place without a field.
        PlaceCase{"LeftOfThePanel", &kPanel22, "AA1", {{"", "9"}, {"1", "2"}}, {}, 2},
        PlaceCase{"PlaceWithoutField", &kPanel22, "BB1", {{"20", "30", "40"}}, {}, 1},
        PlaceCase{"ResultField", &kPanel10, "A", {{"1,5", "15"}}, {}, 1},
        PlaceCase{"ResultFieldEmptyCellIgnored", &kPanel10, "A", {{"1,5", ""}}, {{"A", "1,5"}}, 0},
        // A repeated node that differs from its first copy is a clash, not a misfit.
        PlaceCase{"MirrorDisagreesWithItsSource", &kPanel22, "B1", {{"1", "2", "3", "4"}}, {}, 0, 2},
        PlaceCase{"MirrorDisagreesInAColumn", &kPanel22, "A1", {{"1"}, {"2"}, {"3"}, {"2"}}, {}, 0, 1},
        PlaceCase{"MirrorFilledSourceEmpty", &kPanel22, "AA1", {{"1", ""}, {"", ""}, {"2", "3"}}, {}, 0, 1},
        // The whole 7 x 7 table with its queries pasted into V11: the cells
        // with no field are counted, the clashing repeated nodes apart.
        PlaceCase{"WholeTableIntoV11",
                  &kPanel22,
                  "V11",
                  {{"", "", "20", "", "40", "", "30"},
                   {"", "", "0,1", "0,2", "0,1", "0,2", "0,15"},
                   {"1", "0", "11", "12", "13", "14", ""},
                   {"", "50", "21", "22", "23", "24", ""},
                   {"2", "0", "31", "32", "33", "34", ""},
                   {"", "50", "41", "42", "43", "44", ""},
                   {"1,5", "25", "", "", "", "", ""}},
                  {},
                  13,
                  2},
        // Places without fields, the result field and beyond the edges.
        PlaceCase{"EveryKindCounted",
                  &kPanel22,
                  "V43",
                  {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"9"}},
                  {},
                  7}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// ---- The message -------------------------------------------------------------

TEST(BlockClashMessage, NamesTheRepeatedNodeAndItsFirstCopy)
{
    EXPECT_EQ(BlockClashMessage("A3", "A1"), "Вставка отменена: повторный узел A3 не совпадает с A1.");
}

// Cells read as a spreadsheet shows them, after splitting: a quoted cell's
// grouping too, and a leading byte order mark is no cell.
TEST(ReadBlockCells, ReadsEveryCellFromTheClipboard)
{
    EXPECT_EQ(ReadBlockCells(ParseBlock("\xEF\xBB\xBF"
                                        "0.1\t\"1\u00a0012,00\"\n10,00%\tx\n"),
                             ','),
              (Block{{"0,1", "1012,00"}, {"0,1000", "x"}}));
}

TEST(BlockMisfitMessage, NamesTheCountWithTheRightPluralForm)
{
    const std::pair<int, const char*> cases[] = {
        {1, "Вставка отменена: 1 ячейка не помещается."},
        {2, "Вставка отменена: 2 ячейки не помещаются."},
        {4, "Вставка отменена: 4 ячейки не помещаются."},
        {5, "Вставка отменена: 5 ячеек не помещаются."},
        {11, "Вставка отменена: 11 ячеек не помещаются."},
        {12, "Вставка отменена: 12 ячеек не помещаются."},
        {14, "Вставка отменена: 14 ячеек не помещаются."},
        {21, "Вставка отменена: 21 ячейка не помещается."},
        {22, "Вставка отменена: 22 ячейки не помещаются."},
        {25, "Вставка отменена: 25 ячеек не помещаются."},
        {101, "Вставка отменена: 101 ячейка не помещается."},
        {111, "Вставка отменена: 111 ячеек не помещаются."},
        {112, "Вставка отменена: 112 ячеек не помещаются."},
        {1004, "Вставка отменена: 1004 ячейки не помещаются."},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(BlockMisfitMessage(count), text) << count;
}

}  // namespace
