// Whole tables as text files: what is written is read back cell for cell, in
// TSV and CSV, whatever the cells hold; the format named by the file's name;
// a misplaced quote named by its cell.

#include <string>

#include <gtest/gtest.h>

#include "TableText.h"

using namespace tarnela;

namespace {

TEST(TableText, FormatOfName)
{
    EXPECT_FALSE(TableFormatOfName("steam.tsv", ',').csv);
    EXPECT_EQ(TableFormatOfName("steam.txt", ',').delimiter, '\t');
    EXPECT_EQ(TableFormatOfName("steam.csv", ',').delimiter, ';');
    EXPECT_EQ(TableFormatOfName("steam.csv", '.').delimiter, ',');
    EXPECT_TRUE(TableFormatOfName("a.csv", '.').csv);
    EXPECT_FALSE(TableFormatOfName("csv", ',').csv);
}

// Cells a grid may hold, typed by hand: delimiters of either format, quotes
// at the start and inside, line ends, empty cells and rows.
TEST(TableText, WrittenIsReadBack)
{
    const Block block = {
        {"", "1", "2,5", ""},
        {"a;b", "x,y", "\"quoted\"", "in\"side"},
        {"tab\there", "line\nend", "cr\rcell", ""},
        {"", "", "", ""},
        {"-1,5e3", "", "", "7"},
    };
    for (const TableTextFormat& format : {TableFormatOfName("t.tsv", ','), TableFormatOfName("t.csv", ','),
                                          TableFormatOfName("t.csv", '.')}) {
        const std::string text = WriteTableText(block, format);
        std::string problem;
        const auto back = ReadTableText(text, format, ',', problem);
        ASSERT_TRUE(back) << problem << "\n" << text;
        EXPECT_EQ(*back, block) << text;
    }
}

TEST(TableText, WrittenAsSpreadsheetsWrite)
{
    const Block block = {{"", "1", "2"}, {"10", "11,5", "12"}};
    EXPECT_EQ(WriteTableText(block, TableFormatOfName("t.tsv", ',')), "\t1\t2\n10\t11,5\t12\n");
    EXPECT_EQ(WriteTableText(block, TableFormatOfName("t.csv", ',')), ";1;2\n10;11,5;12\n");
    EXPECT_EQ(WriteTableText(block, TableFormatOfName("t.csv", '.')), ",1,2\n10,\"11,5\",12\n");
}

TEST(TableText, ReadAsSpreadsheetsWrite)
{
    std::string problem;
    const auto block = ReadTableText("\xEF\xBB\xBF\t1\r\n2\t1 012,5\r\n3\t10%\r\n", TableTextFormat{}, ',', problem);
    ASSERT_TRUE(block) << problem;
    EXPECT_EQ(*block, (Block{{"", "1"}, {"2", "1012,5"}, {"3", "0,10"}}));
}

TEST(TableText, MisplacedQuoteNamed)
{
    std::string problem;
    EXPECT_FALSE(ReadTableText("1;2\n3;\"4\n", TableFormatOfName("t.csv", ','), ',', problem));
    EXPECT_EQ(problem, "Ячейка B2: кавычка не закрыта.");
    EXPECT_FALSE(ReadTableText("1;a\"b\n", TableFormatOfName("t.csv", ','), ',', problem));
    EXPECT_EQ(problem, "Ячейка B1: кавычка не на месте.");
}

}  // namespace
