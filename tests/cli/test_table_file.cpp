// A table file is read in pieces, row by row as the pieces arrive: whatever
// the boundaries cut (a CRLF, a quoted cell with line ends, a long row), the
// table equals the one made from the whole block at once.
#include "Solve.h"
#include "SysUtils.h"
#include "TableFile.h"
#include "WholeTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>

using namespace tarnela;
using namespace tarnela::cli;

namespace {

std::string TempPath(const char* suffix)
{
    char name[] = "/tmp/tarnela-table-test-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    unlink(name);
    return std::string(name) + suffix;
}

std::string CsvCell(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A 1-1 table with a decimal comma; a CSV file's cells separated by ';'.
const TableFileOptions kTable11{.scheme = Scheme::S11};

// The table of a file holding text, read as a file of that suffix.
std::optional<WholeTable> LoadText(const std::string& text, const char* suffix, std::string& message)
{
    const std::string path = TempPath(suffix);
    std::ofstream(path, std::ios::binary) << text;
    auto table = LoadTableFile(path, kTable11, message);
    unlink(path.c_str());
    return table;
}

// A 1-1 table as TSV: B nodes 0, 1, 2, … across, A nodes 0, 2, 4, … down,
// each value as cell(rng) gives it.
template <class Cell>
std::string TsvTable(int rows, int columns, std::mt19937& rng, Cell cell)
{
    std::string tsv;
    for (int j = 0; j < columns; ++j) tsv += "\t" + std::to_string(j);
    tsv += '\n';
    for (int i = 0; i < rows; ++i) {
        tsv += std::to_string(i * 2);
        for (int j = 0; j < columns; ++j) {
            tsv += '\t';
            tsv += cell(rng);
        }
        tsv += '\n';
    }
    return tsv;
}

}  // namespace

TEST(TableFile, ReadInPiecesEqualsTheWholeBlock)
{
    // A 1-1 table of several MiB: 1,500 B nodes, rows of about 12 KiB.
    std::mt19937 rng(3);
    const int columns = 1500, rows = 400;
    Block block(1, std::vector<std::string>{""});
    for (int j = 0; j < columns; ++j) block[0].push_back(std::to_string(j) + ",5");
    for (int i = 0; i < rows; ++i) {
        block.push_back({std::to_string(i * 2)});
        for (int j = 0; j < columns; ++j) {
            const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
            std::string cell = std::to_string(std::uniform_int_distribution<int>(-99999, 99999)(rng)) + "," +
                               std::to_string(kind);
            if (kind == 0)
                cell = "строка\r\nс переводом";  // a line end inside quotes
            else if (kind == 1)
                cell = "a;\"b\"";
            block.back().push_back(cell);
        }
    }
    std::string csv = "\xEF\xBB\xBF";
    for (const auto& row : block) {
        for (std::size_t j = 0; j < row.size(); ++j) csv += (j ? ";" : "") + CsvCell(row[j]);
        csv += "\r\n";
    }
    ASSERT_GT(csv.size(), 3u << 20);
    std::string message;
    const auto table = LoadText(csv, ".csv", message);
    ASSERT_TRUE(table) << message;
    TableProblem problem;
    const auto whole = ParseWholeTable(Scheme::S11, block, ',', problem);
    ASSERT_TRUE(whole) << problem.message;
    ASSERT_EQ(table->NodeCount(0), rows);
    ASSERT_EQ(table->NodeCount(1), columns);
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(table->NodeText(0, i), whole->NodeText(0, i));
        for (int j = 0; j < columns; ++j) {
            const int at[] = {i, j};
            ASSERT_EQ(table->ValueText(at), whole->ValueText(at)) << i << " " << j;
        }
    }
}

TEST(TableFile, RefusalsNameTheCell)
{
    const struct {
        const char* suffix;
        const char* text;
        const char* message;
    } cases[] = {
        {".csv", "1;10\n2;\"2\"0\n", "Ячейка B2: кавычка не на месте."},
        {".tsv", "1\t10\n\"2\t20\n", "Ячейка A2: кавычка не закрыта."},
        {".tsv",
         "\xEF\xBB\xBF"
         "1\t10\n1\t20\n",
         "Ячейка A2: узел нарушает строгий порядок узлов A (по возрастанию или по убыванию)."},
    };
    for (const auto& c : cases) {
        const std::string path = TempPath(c.suffix);
        std::ofstream(path, std::ios::binary) << c.text;
        std::string message;
        EXPECT_FALSE(LoadTableFile(path, TableFileOptions{.scheme = Scheme::S10}, message));
        unlink(path.c_str());
        EXPECT_EQ(message, "таблица «" + path + "»: " + c.message);
    }
}

// One small table as LibreOffice Calc writes it (tests/cli/fixtures/text):
// a title row, a corner label, values grouped by U+00A0, in UTF-8 (TSV),
// windows-1251 and UTF-16 (CSV), and windows-1251 with lone CR line ends.
// Each file gives the same table.
TEST(TableFile, EncodingsGiveTheSameTable)
{
    std::string message;
    const auto reference = LoadTableFile(TEXT_FIXTURES "/table-1-1-utf8.tsv", kTable11, message);
    ASSERT_TRUE(reference) << message;
    EXPECT_EQ(reference->Title(), "Таблица 5. Плотность, кг/куб. м");
    EXPECT_EQ(reference->AxisLabel(true), "t, °C");
    EXPECT_EQ(reference->AxisLabel(false), "p, МПа");
    ASSERT_EQ(reference->NodeCount(0), 4);
    ASSERT_EQ(reference->NodeCount(1), 3);
    for (const char* name : {"table-1-1-cp1251.csv", "table-1-1-utf16.csv", "table-1-1-cp1251-cr.csv"}) {
        SCOPED_TRACE(name);
        const auto table = LoadTableFile(std::string(TEXT_FIXTURES "/") + name, kTable11, message);
        ASSERT_TRUE(table) << message;
        EXPECT_EQ(table->Title(), reference->Title());
        EXPECT_EQ(table->CornerLabel(), reference->CornerLabel());
        for (int axis = 0; axis < 2; ++axis) {
            ASSERT_EQ(table->NodeCount(axis), reference->NodeCount(axis));
            for (int i = 0; i < table->NodeCount(axis); ++i)
                EXPECT_EQ(table->NodeText(axis, i), reference->NodeText(axis, i));
        }
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 3; ++b) {
                const int nodes[] = {a, b};
                EXPECT_EQ(table->ValueText(nodes), reference->ValueText(nodes));
                EXPECT_EQ(CellName(table->ValueCell(nodes)), CellName(reference->ValueCell(nodes)));
            }
    }
    // Forced as UTF-8, the windows-1251 file has U+FFFD where its bytes are
    // no UTF-8 (a value grouped by \xA0 then gets the usual message when
    // picked): never bytes that are not UTF-8.
    TableFileOptions forced = kTable11;
    forced.encoding = TextEncoding::Utf8;
    const auto wrong = LoadTableFile(TEXT_FIXTURES "/table-1-1-cp1251.csv", forced, message);
    ASSERT_TRUE(wrong) << message;
    EXPECT_NE(wrong->Title().find("\uFFFD"), std::string::npos);
    const int plain[] = {0, 0}, grouped[] = {1, 1};
    EXPECT_EQ(wrong->ValueText(plain), "999,84");
    EXPECT_EQ(wrong->ValueText(grouped), "-1\uFFFD200,50");
}

// A table keeps its values read once only where that fits its memory bound;
// a table of one-digit cells too large for that reads each picked value from
// its text. Either way the batch's path gives the exact path's outcome, bit
// for bit, the culprit's message included.
TEST(TableFile, KeptOrNotTheValuesGiveTheExactAnswers)
{
    const struct {
        int rows, columns;
        bool kept;
    } cases[] = {{200, 300, true}, {2200, 3000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        std::mt19937 rng(11);
        const std::string tsv = TsvTable(c.rows, c.columns, rng, [](std::mt19937& r) -> std::string {
            const int kind = std::uniform_int_distribution<int>(0, 999)(r);
            if (kind == 0) return "x";     // no number
            if (kind == 1) return "9e39";  // beyond single precision
            if (kind == 2) return "-0";
            return std::string(1, static_cast<char>('0' + kind % 10));
        });
        std::string message;
        const auto table = LoadText(tsv, ".tsv", message);
        ASSERT_TRUE(table) << message;
        EXPECT_EQ(table->ValueReads().empty(), !c.kept);
        EXPECT_LE(table->MemoryBytes(), 2 * tsv.size() + (4u << 20));
        int messages = 0;
        for (int q = 0; q < 4000; ++q) {
            const std::string a = std::to_string(std::uniform_int_distribution<int>(-2, 2 * c.rows)(rng)) + ",5";
            const std::string b = std::to_string(std::uniform_int_distribution<int>(-1, c.columns)(rng)) + ",25";
            const std::string_view queries[] = {a, b};
            for (const char sep : {',', '.'}) {
                // An arithmetic fault (a value beyond single precision) is an
                // answer too: the same one on both paths.
                TableAnswer exact;
                TablePick pick;
                CalcOutcome fast;
                std::string exactFault, fastFault;
                try {
                    exact = CalculateInTable(*table, queries, sep);
                } catch (const EMathError& e) {
                    exactFault = e.what();
                }
                try {
                    PickAndCalculate(*table, queries, sep, pick, fast);
                } catch (const EMathError& e) {
                    fastFault = e.what();
                }
                ASSERT_EQ(fastFault, exactFault) << a << " " << b << " " << sep;
                if (!exactFault.empty()) {
                    ++messages;
                    continue;
                }
                ASSERT_EQ(fast.problem, exact.calc.problem) << a << " " << b << " " << sep;
                ASSERT_EQ(fast.operand, exact.calc.operand);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.value), std::bit_cast<std::uint32_t>(exact.calc.value));
                ASSERT_EQ(TableMessage(*table, pick.picked ? &pick : nullptr, fast), exact.message);
                messages += !exact.message.empty();
            }
        }
        EXPECT_GT(messages, 100);  // the culprits were met
    }
}

// A solve for B screens the intervals with the values kept read, and without
// them (a table of one-digit cells too large to keep them) goes every
// interval the forward way: the exhaustive solve's outcome either way.
TEST(TableFile, SolveWithTheValuesKeptOrNot)
{
    for (const auto& [rows, columns, kept] : {std::tuple(200, 300, true), std::tuple(2200, 3000, false)}) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
        std::mt19937 rng(5);
        const std::string tsv = TsvTable(rows, columns, rng, [](std::mt19937& r) {
            return static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(r));
        });
        std::string message;
        const auto table = LoadText(tsv, ".tsv", message);
        ASSERT_TRUE(table) << message;
        EXPECT_EQ(table->ValueReads().empty(), !kept);
        int roots = 0;
        for (int q = 0; q < 40; ++q) {
            const std::string a = std::to_string(std::uniform_int_distribution<int>(0, 2 * rows - 2)(rng)) + ",5";
            const std::string v = std::to_string(std::uniform_int_distribution<int>(0, 8)(rng)) + ",25";
            const std::string_view queries[] = {a, ""};
            const SolveOutcome fast = SolveInTable(*table, 1, queries, v, ',');
            const SolveOutcome slow = SolveInTableEveryInterval(*table, 1, queries, v, ',');
            ASSERT_EQ(fast.status, slow.status) << a << " " << v << " " << fast.message;
            ASSERT_EQ(fast.message, slow.message);
            ASSERT_EQ(fast.roots.size(), slow.roots.size());
            for (std::size_t i = 0; i < fast.roots.size(); ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(fast.roots[i].low),
                          std::bit_cast<std::uint32_t>(slow.roots[i].low));
                ASSERT_EQ(fast.roots[i].cell.lower, slow.roots[i].cell.lower);
            }
            roots += !fast.roots.empty();
        }
        EXPECT_GT(roots, 20);
    }
}
