// Text without TABs split into a table: the clipboard shapes of PDF viewers
// and a text extractor, each proposed the layout that reads as a table of the
// scheme and split to the same cells; non-numbers listed as dropped; a text
// that cannot be split without guessing said so.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SplitSamples.h"
#include "SplitText.h"

using namespace tarnela;

namespace {

const Block kWater = {
    {"", "0,1", "1", "5", "10", "20", "50"},
    {"0", "999,84", "1000,30", "1002,34", "1004,87", "1009,86", "1024,47"},
    {"20", "998,21", "998,65", "1000,43", "1002,66", "1007,05", "1020,05"},
    {"40", "992,22", "992,65", "994,38", "996,52", "1000,77", "1012,83"},
    {"60", "983,20", "983,62", "985,34", "987,45", "991,63", "1003,49"},
    {"80", "971,82", "972,25", "973,99", "976,14", "980,38", "992,36"},
    {"100", "958,35", "958,78", "960,58", "962,80", "967,19", "979,54"},
};

Block Transposed(const Block& block)
{
    Block out(block[0].size(), std::vector<std::string>(block.size()));
    for (std::size_t r = 0; r < block.size(); ++r)
        for (std::size_t c = 0; c < block[r].size(); ++c) out[c][r] = block[r][c];
    return out;
}

struct ClipboardCase {
    const char* name;
    const char* text;
    SplitMode mode;  // how the text went, so the layout that gives the table
    std::vector<std::string> dropped;
};

// One cell per line is proposed row by row, with column by column as the
// other reading: the table and its transpose are both tables, so the text
// alone cannot choose, but each of the two gives one of them exactly.
TEST(SplitText, ViewersTextsProposedAndSplit)
{
    const ClipboardCase cases[] = {
        {"row by row", split_samples::kRowByRow, SplitMode::ByRows, {}},
        {"column by column", split_samples::kColumnByColumn, SplitMode::ByColumns, {"Лист1", "Page 1"}},
        {"spaced layout", split_samples::kSpacedLayout, SplitMode::Spaces,
         {"Плотность воды, кг/м³", "Page 1"}},
    };
    for (const ClipboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SplitProposal> proposal = ProposeSplit(c.text, Scheme::S11, ',');
        ASSERT_TRUE(proposal);
        if (c.mode == SplitMode::Spaces) {
            EXPECT_EQ(proposal->layout.mode, SplitMode::Spaces);
            EXPECT_FALSE(proposal->transposed);
        } else {
            EXPECT_EQ(proposal->layout.mode, SplitMode::ByRows);
            ASSERT_TRUE(proposal->transposed);
            EXPECT_EQ(proposal->transposed->mode, SplitMode::ByColumns);
            for (const SplitLayout& layout : {proposal->layout, *proposal->transposed}) {
                EXPECT_EQ(layout.columns, 7);
                EXPECT_TRUE(layout.cornerless);
            }
        }
        const SplitLayout right = c.mode == SplitMode::ByColumns ? *proposal->transposed : proposal->layout;
        const SplitResult split = SplitText(c.text, right, ',');
        EXPECT_EQ(split.block, kWater);
        EXPECT_EQ(split.dropped, c.dropped);
        EXPECT_EQ(split.problem, "");
        if (c.mode != SplitMode::Spaces) {
            const SplitLayout wrong = c.mode == SplitMode::ByColumns ? proposal->layout : *proposal->transposed;
            EXPECT_EQ(SplitText(c.text, wrong, ',').block, Transposed(kWater));
        }
    }
}

// A scheme the numbers do not fit gets no proposal: 48 numbers as rows of a
// node and a value would need monotonic nodes, which these are not.
TEST(SplitText, NoLayoutForAnotherScheme)
{
    EXPECT_FALSE(ProposeSplit(split_samples::kRowByRow, Scheme::S10, ','));
    EXPECT_FALSE(ProposeSplit(split_samples::kSpacedLayout, Scheme::S10, ','));
    EXPECT_TRUE(ProposeSplit("1\n10\n2\n20\n3\n30\n", Scheme::S10, ','));
}

TEST(SplitText, GluedRowNodesAreAProblemNotAGuess)
{
    EXPECT_FALSE(ProposeSplit(split_samples::kGluedRowNodes, Scheme::S11, ','));
    const SplitResult split = SplitText(split_samples::kGluedRowNodes, {SplitMode::Spaces, 2, false}, ',');
    EXPECT_NE(split.problem.find("строках текста 2, 4"), std::string::npos) << split.problem;
    EXPECT_NE(split.problem.find("слиться"), std::string::npos);
}

// Shapes a text extractor gives of real LibreOffice PDFs: a spreadsheet's
// header row with its corner label on the line of the column nodes, a page
// ending in a form feed; a word processor's table whose node column is
// aligned to the right, every node glued to its first value, so the header
// row is as long as the rest. The header with its label is kept; the glued
// rows are told, for a scheme headed by an empty corner only.
TEST(SplitText, HeaderRowsOfRealLayouts)
{
    const char* labelled =
        "                 Лист1\n"
        "Плотность воды\n"
        "t, °C      0,1         5\n"
        "    0   999,84   1002,34\n"
        "   20   998,21   1000,43\n"
        "\n"
        "                 Page 1\n"
        "\f";
    SplitResult split = SplitText(labelled, {SplitMode::Spaces, 2, false}, ',');
    EXPECT_EQ(split.block, (Block{{"t, °C", "0,1", "5"}, {"0", "999,84", "1002,34"}, {"20", "998,21", "1000,43"}}));
    EXPECT_EQ(split.dropped, (std::vector<std::string>{"Лист1", "Плотность воды", "Page 1"}));
    std::string problem;
    const std::optional<WholeTable> table = ReadSpacedTable(labelled, Scheme::S11, ',', problem);
    ASSERT_TRUE(table) << problem;
    EXPECT_EQ(table->CornerLabel(), "t, °C");

    // A label line that is not right above the rows, or whose numbers do not
    // make up a header row, stays dropped.
    for (const char* text : {"t, °C  0,1  5\n\n0  1  2\n20  3  4\n", "Таблица 2\n0  1  2\n20  3  4\n",
                             "Плотность воды\n0\n20\n"}) {
        split = SplitText(text, {SplitMode::Spaces, 2, false}, ',');
        EXPECT_EQ(split.block.size(), 2u) << text;
        EXPECT_EQ(split.dropped.size(), 1u) << text;
    }

    const char* glued =
        "Плотность воды, кг/м³\n"
        "         0,1        5         10\n"
        "        0999,84     1002,34   1004,87\n"
        "       20998,21     1000,43   1002,66\n";
    struct Case {
        Scheme scheme;
        bool told;
    } cases[] = {{Scheme::S11, true}, {Scheme::S21, true}, {Scheme::S10, false}, {Scheme::S20, false}};
    for (const Case& c : cases) {
        split = SplitText(glued, {SplitMode::Spaces, 2, false}, ',');
        EXPECT_EQ(split.problem, "");
        CheckSpacedHeader(split, c.scheme, ',');
        EXPECT_EQ(split.problem.find("мог слиться") != std::string::npos, c.told) << GetScheme(c.scheme).name;
    }
    problem.clear();
    EXPECT_FALSE(ReadSpacedTable(glued, Scheme::S11, ',', problem));
    EXPECT_NE(problem.find("Первая строка чисел не короче остальных (3)"), std::string::npos) << problem;
    // A header row without its corner, or with its label, is no such problem.
    for (const char* text : {split_samples::kSpacedLayout, labelled}) {
        split = SplitText(text, {SplitMode::Spaces, 2, false}, ',');
        CheckSpacedHeader(split, Scheme::S11, ',');
        EXPECT_EQ(split.problem, "");
    }
}

// tarnela-calc --spaces: caption and footer pass, a line of words among the
// rows and glued rows are refused with the reason.
TEST(SplitText, SpacedTableForTheCalculator)
{
    std::string problem;
    const std::optional<WholeTable> table =
        ReadSpacedTable(split_samples::kSpacedLayout, Scheme::S11, ',', problem);
    ASSERT_TRUE(table) << problem;
    EXPECT_EQ(table->NodeCount(0), 6);
    EXPECT_EQ(table->NodeCount(1), 6);
    const int nodes[] = {1, 2};
    EXPECT_EQ(table->ValueText(nodes), "1000,43");

    struct Case {
        const char* text;
        const char* problem;
    } cases[] = {
        {"   1  2\n1  10 20\nпродолжение\n2  30 40\n", "в строке 3 текста не только числа: «продолжение»"},
        {split_samples::kGluedRowNodes, "не столько чисел"},
        {"   1  2\n1  10 20\n1  30 40\n", "A3"},  // a repeated node: the table's own message
    };
    for (const Case& c : cases) {
        problem.clear();
        EXPECT_FALSE(ReadSpacedTable(c.text, Scheme::S11, ',', problem)) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(SplitText, NumbersAndSpaces)
{
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"  1\t 2,5  ", {"1", "2,5"}},
        {"1\xC2\xA0" "2\xE2\x80\xAF" "3", {"1", "2", "3"}},
        {"Page 1", {"Page", "1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitOnSpaces(c.line), c.fields) << c.line;

    struct NumberCase {
        const char* cell;
        bool number;
    } numbers[] = {
        {"999,84", true}, {"-5", true}, {"\xE2\x88\x92" "5", true}, {"10%", true}, {"1,5E3", true},
        {"0.1", true},    {"Page 1", false}, {"Лист1", false}, {"t, °C", false}, {"", false},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(IsNumberCell(c.cell, ','), c.number) << c.cell;
}

// Cells that do not fill the last row are said so; lines with CRLF and a
// byte order mark read as any others.
TEST(SplitText, OneCellPerLineEdges)
{
    const SplitResult split = SplitText("\xEF\xBB\xBF" "1\r\n2\r\n3\r\n\r\n4\r\n5\r\n", {SplitMode::ByRows, 2, false}, ',');
    EXPECT_EQ(split.block, (Block{{"1", "2"}, {"3", "4"}, {"5"}}));
    EXPECT_NE(split.problem.find("Чисел (5)"), std::string::npos) << split.problem;

    const SplitResult columns = SplitText("1\n2\n3\n4\n5\n6\n", {SplitMode::ByColumns, 3, false}, ',');
    EXPECT_EQ(columns.block, (Block{{"1", "3", "5"}, {"2", "4", "6"}}));
    EXPECT_EQ(columns.problem, "");
}

}  // namespace
