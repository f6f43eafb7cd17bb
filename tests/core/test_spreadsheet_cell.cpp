// Cells as spreadsheets show them, made field texts; and records split into
// cells under the file's and the clipboard's quoting rules.

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Convert.h"
#include "SpreadsheetCell.h"

using namespace tarnela;

namespace {

// File and Clipboard shorten the CellSource values so each case fits on one line. The source
// matters where a lone other decimal mark appears: "0.1" becomes "0,1" from the Clipboard but
// stays "0.1" from a File.
constexpr auto File = CellSource::File;
constexpr auto Clipboard = CellSource::Clipboard;

// One conversion to check. It holds the raw cell, the field's decimal separator, where the cell
// came from, and the exact field text CellToFieldText must return; name only labels the case.
struct CellCase {
    const char* name;
    std::string cell;
    char separator;
    CellSource source;
    std::string expected;
};

// gtest prints the case through this, so a failure shows the case name rather than bytes that may
// hold no-break spaces or U+2212.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellToFieldTextTest : public testing::TestWithParam<CellCase> {};

// The cases call the three-argument form, without the locale grouping character that
// LocaleGroupingDecidesAmbiguity passes.
TEST_P(CellToFieldTextTest, Reads)
{
    const CellCase& c = GetParam();
    EXPECT_EQ(CellToFieldText(c.cell, c.separator, c.source), c.expected);
}

// No name generator is given, so the generated tests are numbered by position. Inserting a case
// renumbers those after it; the name shows only through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellToFieldTextTest,
    testing::Values(
        // Grouping in threes by a space, U+00A0 or U+202F, in either source.
        CellCase{"NoBreakSpaceGroups", "1\u00a0012,00", ',', File, "1012,00"},
        CellCase{"NarrowNoBreakSpaceGroups", "12\u202f345\u202f678", ',', File, "12345678"},
        CellCase{"SpaceGroupsNegative", "-1 234 567,5", ',', Clipboard, "-1234567,5"},
        CellCase{"SpaceGroupsPointLocale", "1 234.5", '.', File, "1234.5"},
        CellCase{"GroupsWithExponent", "1 234,5E-3", ',', File, "1234,5E-3"},
        // Not grouping in threes: left for the usual message.
        CellCase{"GroupOfTwo", "1 23", ',', File, "1 23"},
        CellCase{"FirstGroupOfFour", "1234 567", ',', File, "1234 567"},
        CellCase{"SpaceInFraction", "1,234 5", ',', File, "1,234 5"},
        CellCase{"MixedGroupMarks", "1 234.567,5", ',', File, "1 234.567,5"},
        // The other mark where it cannot be the decimal mark groups.
        CellCase{"OtherMarkBeforePoint", "1.234,5", ',', File, "1234,5"},
        CellCase{"OtherMarkRepeated", "1.234.567", ',', File, "1234567"},
        CellCase{"CommaGroupsBeforePoint", "1,234.5", '.', File, "1234.5"},
        CellCase{"OtherMarkAfterPoint", "1,234.5", ',', File, "1,234.5"},
        CellCase{"TwoDecimalMarks", "1,2,3", ',', Clipboard, "1,2,3"},
        // Percent: the point moves two places left in the text.
        CellCase{"Percent", "10,00%", ',', File, "0,1000"},
        CellCase{"PercentSpaceBefore", "12,5 %", ',', File, "0,125"},
        CellCase{"PercentNoBreakSpaceBefore", "12,5\u00a0%", ',', File, "0,125"},
        CellCase{"PercentOneDigit", "5%", '.', File, "0.05"},
        CellCase{"PercentWhole", "150%", '.', File, "1.50"},
        CellCase{"PercentGroupedNegative", "-1 250,5%", ',', Clipboard, "-12,505"},
        CellCase{"PercentOnlyFraction", ",5%", ',', File, "0,005"},
        CellCase{"PercentOfNothing", "%", ',', File, "%"},
        CellCase{"PercentOfText", "abc%", ',', File, "abc%"},
        CellCase{"MinusSign", "\u22125", ',', File, "-5"},
        CellCase{"MinusSignGrouped", "\u22121\u00a0234,5", ',', Clipboard, "-1234,5"},
        CellCase{"MinusSignInExponent", "1,00E\u221201", ',', File, "1,00E-01"},
        CellCase{"MinusSignsBothPlaces", "\u22122.5e\u22123", '.', Clipboard, "-2.5e-3"},
        CellCase{"MinusSignInTextKept", "a\u2212b", ',', File, "a\u2212b"},
        // Accounting format: negatives in parentheses.
        CellCase{"Parentheses", "(20,00)", ',', File, "-20,00"},
        CellCase{"ParenthesesGrouped", "(1\u00a0020,5)", ',', Clipboard, "-1020,5"},
        CellCase{"ParenthesesPointGrouped", "(1,020.5)", '.', File, "-1020.5"},
        CellCase{"ParenthesesAroundSigned", "(-5)", ',', File, "(-5)"},
        CellCase{"ParenthesesEmpty", "()", ',', File, "()"},
        CellCase{"ParenthesesText", "(см. ниже)", ',', File, "(см. ниже)"},
        CellCase{"ParenthesisOpenOnly", "(20", ',', File, "(20"},
        // One group of thousands by the grouping mark, in a file whose
        // decimal mark is the other one.
        CellCase{"CommaGroupsOnceInFile", "1,000", '.', File, "1000"},
        CellCase{"CommaGroupsOnceNegative", "-12,345", '.', File, "-12345"},
        CellCase{"CommaNotGroupingShape", "1,00", '.', File, "1,00"},
        CellCase{"PointNotGroupingInCommaFile", "1.000", ',', File, "1.000"},
        // The lone other decimal mark: converted only from the clipboard.
        CellCase{"PointIntoCommaLocale", "0.1", ',', Clipboard, "0,1"},
        CellCase{"PointIntoCommaLocaleGroupShape", "1.012", ',', Clipboard, "1,012"},
        CellCase{"PointIntoCommaLocaleFromFile", "0.1", ',', File, "0.1"},
        CellCase{"CommaIntoPointLocale", "12,5", '.', Clipboard, "12.5"},
        CellCase{"CommaGroupingAmbiguous", "1,012", '.', Clipboard, "1,012"},
        CellCase{"CommaGroupingAmbiguousNegative", "-12,345", '.', Clipboard, "-12,345"},
        CellCase{"CommaIntoPointLocaleGrouped", "1 012,00", '.', Clipboard, "1012.00"},
        CellCase{"OtherPercentFromClipboard", "10.5%", ',', Clipboard, "0,105"},
        CellCase{"OtherWithExponent", "1.5e3", ',', Clipboard, "1,5e3"},
        // What is left alone.
        CellCase{"PlainNumber", "12,5", ',', Clipboard, "12,5"},
        CellCase{"SpacesAroundKept", "  7 ", ',', File, "  7 "}, CellCase{"Empty", "", ',', Clipboard, ""},
        CellCase{"Text", "x1", ',', Clipboard, "x1"}, CellCase{"BadExponent", "1 234e", ',', File, "1 234e"},
        CellCase{"OtherSeparatorHasNoOther", "1.5", '|', Clipboard, "1.5"},
        CellCase{"GroupsUnderOtherSeparator", "1 234|5", '|', File, "1234|5"}));

// The locale's grouping character named: in a German locale '.' groups, so a
// lone '.' that reads as grouping is ambiguous; in Russian it is not.
TEST(CellToFieldText, LocaleGroupingDecidesAmbiguity)
{
    // With '.' named as the locale's grouping mark, "1.012" has the shape of one thousands group,
    // so it stays as typed. "0.5" has one digit after the mark, cannot be grouping, and becomes
    // "0,5".
    EXPECT_EQ(CellToFieldText("1.012", ',', Clipboard, '.'), "1.012");
    EXPECT_EQ(CellToFieldText("0.5", ',', Clipboard, '.'), "0,5");
    // With '\0' no grouping mark is named, so the lone point in "1.012" is read as the decimal
    // mark and converted. The next line does the same for a comma going into a point locale.
    EXPECT_EQ(CellToFieldText("1.012", ',', Clipboard, '\0'), "1,012");
    EXPECT_EQ(CellToFieldText("1,012", '.', Clipboard, '\0'), "1.012");
}

// Every valid field text is a cell that reads as itself, so reading cells
// never changes a calculation that worked before.
TEST(CellToFieldText, ValidNumbersUnchanged)
{
    // A fixed seed gives the same 200000 texts on every run, so a failing text repeats.
    std::mt19937 random(16);
    // Besides digits, the alphabet holds both decimal marks, exponent letters, signs, a space,
    // percent and U+00A0, the characters that CellToFieldText rewrites.
    const std::string alphabet = "0123456789.,eE+- %\u00a0";
    int numbers = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        // random() % 9 is 0 to 8, so texts are 1 to 9 characters long.
        const int length = 1 + static_cast<int>(random() % 9);
        for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        for (const char separator : {',', '.'}) {
            long double value;
            // Only texts that TryStrToFloat accepts with this separator count as valid field
            // texts. Each of those must come back unchanged from both sources.
            if (!TryStrToFloat(text, value, separator)) continue;
            ++numbers;
            // ASSERT_EQ ends the test at the first text that is changed, instead of reporting
            // thousands of failures.
            for (const CellSource source : {File, Clipboard})
                ASSERT_EQ(CellToFieldText(text, separator, source), text) << separator;
        }
    }
    // This checks that the random texts contained enough valid numbers. Without it the loop could
    // pass while checking almost nothing.
    EXPECT_GT(numbers, 1000);
}

// ---- Records -----------------------------------------------------------------

struct RecordCase {
    const char* name;
    std::string input;
    RecordRules rules;
    std::vector<std::string> cells;
    // In these cases badCell is the 1-based position of the first cell with a misplaced quote, or
    // 0 when there is none. For example, "1,2\"" gives 2.
    std::size_t badCell;
    // This is set when an opening quote never closes properly. The record is then cut at the end
    // of the line where the quote opened.
    bool unclosed;
    std::size_t consumed;  // bytes up to the next record
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ReadRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(ReadRecordTest, Splits)
{
    const RecordCase& c = GetParam();
    RecordCells cells;
    // ReadRecord reads one record from the [begin, end) range into cells and returns where the
    // next record starts. The test turns that pointer into the consumed byte count.
    const char* next = ReadRecord(c.input.data(), c.input.data() + c.input.size(), c.rules, cells);
    std::vector<std::string> texts;
    // Each cell is copied into a std::string so the whole list can be compared in one check.
    for (std::size_t i = 0; i < cells.size(); ++i) texts.emplace_back(cells[i]);
    EXPECT_EQ(texts, c.cells);
    EXPECT_EQ(cells.badCell, c.badCell);
    EXPECT_EQ(cells.unclosed, c.unclosed);
    EXPECT_EQ(static_cast<std::size_t>(next - c.input.data()), c.consumed);
}

// Both flags are false for files and both true for the clipboard. As the Clipboard cases show,
// together they make a lone CR end a record and make malformed quotes read as typed, with no bad
// cell and no unclosed mark.
constexpr RecordRules kCsv{',', false, false};
constexpr RecordRules kTsv{'\t', false, false};
constexpr RecordRules kClipboard{'\t', true, true};

// Consumed counts include the line break: "1,2\r\n3" gives 5. In ClosesWrongAfterALineEnd the
// quote opened on the first line closes wrongly, so reading stops after that line at 3 bytes with
// one empty cell. Under kCsv a lone CR inside a record is content, but a CR at the very end of the
// input ends the line.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadRecordTest,
    testing::Values(
        RecordCase{"Plain", "1,2\n3", kCsv, {"1", "2"}, 0, false, 4},
        RecordCase{"CrLf", "1,2\r\n3", kCsv, {"1", "2"}, 0, false, 5},
        RecordCase{"LoneCrIsContent", "1\r2,3\n", kCsv, {"1\r2", "3"}, 0, false, 6},
        RecordCase{"FinalCrIsLineEnd", "1,2\r", kCsv, {"1", "2"}, 0, false, 4},
        RecordCase{"QuotedDelimiterAndLineEnd", "\"1,5\",\"a\nb\"\n", kCsv, {"1,5", "a\nb"}, 0, false, 12},
        RecordCase{"DoubledQuote", "\"x\"\"y\",2", kCsv, {"x\"y", "2"}, 0, false, 8},
        RecordCase{"TrailingDelimiter", "1,", kCsv, {"1", ""}, 0, false, 2},
        RecordCase{"TextAfterClosingQuote", "\"a\"b,2\n", kCsv, {"ab", "2"}, 1, false, 7},
        RecordCase{"QuoteInUnquotedCell", "1,2\"\n", kCsv, {"1", "2\""}, 2, false, 5},
        // A quote that does not close costs the line where it opened only.
        RecordCase{"NeverCloses", "1,\"2\n3", kCsv, {"1", ""}, 2, true, 5},
        RecordCase{"NeverClosesOnItsLine", "1,\"2", kCsv, {"1", "2"}, 2, true, 4},
        RecordCase{"ClosesWrongAfterALineEnd", "\"a\nb\"x,1\n2", kCsv, {""}, 1, true, 3},
        RecordCase{"ClosesRightAfterALineEnd", "\"a\nb\",1\n2", kCsv, {"a\nb", "1"}, 0, false, 8},
        RecordCase{"TsvQuotedCell", "\"A1_1\"\t\"x\ty\"\n", kTsv, {"A1_1", "x\ty"}, 0, false, 13},
        RecordCase{"ClipboardLoneCr", "1\r2", kClipboard, {"1"}, 0, false, 2},
        RecordCase{"ClipboardUnclosedAsItStands", "\"5\n6", kClipboard, {"\"5"}, 0, false, 3},
        RecordCase{"ClipboardTextAfterQuote", "\"ab\"cd\t1", kClipboard, {"\"ab\"cd", "1"}, 0, false, 8},
        RecordCase{"ClipboardQuoteInCell", "5\"\t6", kClipboard, {"5\"", "6"}, 0, false, 4}));

}  // namespace
