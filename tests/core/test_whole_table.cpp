// Whole tables: the layouts read and checked with the culprit cell named, and
// every answer held against the one-cell calculation of the cell that a plain
// linear search picks, over random tables of every scheme.

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Schemes.h"
#include "SpreadsheetBlock.h"
#include "SysUtils.h"
#include "WholeTable.h"

using namespace tarnela;

namespace {

constexpr char kSep = ',';

std::string Text(double v, const char* format = "%.6g")
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = kSep;
    return s;
}

int ArgumentsOf(Scheme scheme)
{
    const SchemeDef& def = GetScheme(scheme);
    return static_cast<int>(def.ranges.size());
}

// A table as the test sees it: nodes per argument (the reading order of the
// queries), the values in row-major order of the printed table, and the block
// laid out by hand from those, scheme by scheme.
struct Model {
    Scheme scheme = Scheme::S10;
    std::vector<std::vector<std::string>> nodes;  // per argument: AA, A, BB, B as the scheme has
    std::vector<std::string> values;              // row by row, as printed
    int rowArguments = 0;
    Block block;
    int headerRows = 0, leadingColumns = 0;

    int Count(int axis) const { return static_cast<int>(nodes[axis].size()); }
    int ValueColumns() const
    {
        int c = 1;
        for (int k = rowArguments; k < static_cast<int>(nodes.size()); ++k) c *= Count(k);
        return c;
    }
    // The printed row and column of the value at these nodes.
    std::pair<int, int> ValuePlace(const std::vector<int>& at) const
    {
        const int n = static_cast<int>(nodes.size());
        int row = 0, column = 0;
        if (rowArguments == 2) row = at[0] * Count(1) + at[1];
        if (rowArguments == 1) row = at[0];
        if (n - rowArguments == 2) column = at[rowArguments] * Count(rowArguments + 1) + at[rowArguments + 1];
        if (n - rowArguments == 1) column = at[rowArguments];
        return {row, column};
    }
    const std::string& Value(const std::vector<int>& at) const
    {
        const auto [row, column] = ValuePlace(at);
        return values[static_cast<std::size_t>(row * ValueColumns() + column)];
    }
    std::string ValueCellName(const std::vector<int>& at) const
    {
        const auto [row, column] = ValuePlace(at);
        return CellName({headerRows + row, leadingColumns + column});
    }
};

// Lays the block out: the panel's own layout with n nodes per argument. Later
// copies of inner nodes are left empty or repeated, at random.
void Lay(Model& m, std::mt19937& rng)
{
    std::bernoulli_distribution copy(0.5);
    auto copyOrEmpty = [&](const std::string& text) { return copy(rng) ? text : std::string(); };
    const int rows = [&] {
        int r = 1;
        for (int k = 0; k < m.rowArguments; ++k) r *= m.Count(k);
        return r;
    }();
    const int columns = m.ValueColumns();
    auto value = [&](int r, int c) { return m.values[static_cast<std::size_t>(r * columns + c)]; };
    Block& b = m.block;
    b.clear();
    switch (m.scheme) {
    case Scheme::S10:
        m.headerRows = 0, m.leadingColumns = 1;
        for (int i = 0; i < m.Count(0); ++i) b.push_back({m.nodes[0][i], value(i, 0)});
        break;
    case Scheme::S11:
        m.headerRows = 1, m.leadingColumns = 1;
        b.push_back({""});
        for (const std::string& node : m.nodes[1]) b[0].push_back(node);
        for (int i = 0; i < m.Count(0); ++i) {
            b.push_back({m.nodes[0][i]});
            for (int j = 0; j < columns; ++j) b.back().push_back(value(i, j));
        }
        break;
    case Scheme::S20:
    case Scheme::S21:
    case Scheme::S22: {
        const int lead = m.rowArguments;
        const int bb = m.rowArguments, inner = bb + 1;
        m.headerRows = 2, m.leadingColumns = lead;
        b.assign(2, std::vector<std::string>(static_cast<std::size_t>(lead)));
        for (int g = 0; g < m.Count(bb); ++g)
            for (int j = 0; j < m.Count(inner); ++j) {
                b[0].push_back(j == 0 ? m.nodes[bb][g] : "");
                b[1].push_back(g == 0 ? m.nodes[inner][j] : copyOrEmpty(m.nodes[inner][j]));
            }
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> row;
            if (m.rowArguments == 1) row.push_back(m.nodes[0][r]);
            if (m.rowArguments == 2) {
                const int group = r / m.Count(1), a = r % m.Count(1);
                row.push_back(a == 0 ? m.nodes[0][group] : "");
                row.push_back(group == 0 ? m.nodes[1][a] : copyOrEmpty(m.nodes[1][a]));
            }
            for (int c = 0; c < columns; ++c) row.push_back(value(r, c));
            b.push_back(row);
        }
        break;
    }
    }
}

// Strictly monotonic nodes as texts; their values as a field reads them.
std::vector<std::string> RandomNodes(std::mt19937& rng, bool ascending)
{
    std::uniform_int_distribution<int> count(2, 6);
    std::uniform_real_distribution<double> start(-100, 100), step(0.01, 40);
    std::bernoulli_distribution tinyStep(0.03);
    const int n = count(rng);
    std::vector<std::string> texts;
    double x = start(rng);
    float previous = 0;
    while (static_cast<int>(texts.size()) < n) {
        const std::string text = Text(x, "%.7g");
        const float v = ReadValue(text, kSep).value;
        if (texts.empty() || (ascending ? v > previous : v < previous)) {
            texts.push_back(text);
            previous = v;
        }
        // Now and then two nodes closer than the range tests allow.
        const double d = tinyStep(rng) ? 0.0005 : step(rng);
        x += ascending ? d : -d;
    }
    return texts;
}

std::string RandomValue(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 39);
    std::uniform_real_distribution<double> v(-1000, 1000), tiny(-0.0009, 0.0009);
    switch (kind(rng)) {
    case 0: return "";
    case 1: return "abc";
    case 2: return "1E39";  // beyond the single range: a fault once read
    case 3: return Text(tiny(rng), "%.3g");
    case 4: return "5";  // equal values take no division
    default: return Text(v(rng), "%.5g");
    }
}

Model RandomModel(Scheme scheme, std::mt19937& rng)
{
    Model m;
    m.scheme = scheme;
    const int n = ArgumentsOf(scheme);
    m.rowArguments = scheme == Scheme::S22 ? 2 : scheme == Scheme::S20 ? 0 : 1;
    std::bernoulli_distribution ascending(0.5);
    for (int k = 0; k < n; ++k) m.nodes.push_back(RandomNodes(rng, ascending(rng)));
    int count = 1;
    for (int k = 0; k < n; ++k) count *= m.Count(k);
    for (int i = 0; i < count; ++i) m.values.push_back(RandomValue(rng));
    Lay(m, rng);
    return m;
}

float Read(const std::string& text) { return ReadValue(text, kSep).value; }

// A query text for one argument: on a node, between two, just beyond an end
// (within the tolerance and just past it), far beyond, or not a number.
std::string RandomQuery(const std::vector<std::string>& nodes, std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
    std::uniform_real_distribution<double> unit(0, 1);
    const double first = Read(nodes.front()), last = Read(nodes.back());
    const double lowEnd = std::min(first, last), highEnd = std::max(first, last);
    switch (kind(rng)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: return nodes[pick(rng)];
    case 5: return Text(lowEnd - 0.001 * unit(rng), "%.9g");
    case 6: return Text(highEnd + 0.001 * unit(rng), "%.9g");
    case 7: return Text(lowEnd - 0.0011 - 0.001 * unit(rng), "%.9g");
    case 8: return Text(highEnd + 1000 * (1 + unit(rng)), "%.9g");
    case 9: return Text(lowEnd - 1000 * (1 + unit(rng)), "%.9g");
    case 10: return unit(rng) < 0.5 ? "" : "x";
    default: {
        const std::size_t i = std::min(pick(rng), nodes.size() - 2);
        const double a = Read(nodes[i]), b = Read(nodes[i + 1]);
        return Text(a + (b - a) * unit(rng), "%.9g");
    }
    }
}

// The interval for x, by a plain walk over the nodes: the first that holds x,
// else the end nearer to x.
int LinearPick(const std::vector<std::string>& nodes, float x)
{
    const int n = static_cast<int>(nodes.size());
    for (int i = 0; i + 1 < n; ++i) {
        const float a = Read(nodes[i]), b = Read(nodes[i + 1]);
        if (std::min(a, b) <= x && x <= std::max(a, b)) return i;
    }
    const float first = Read(nodes.front()), last = Read(nodes.back());
    return std::fabs(x - first) < std::fabs(x - last) ? 0 : n - 2;
}

std::string FaultOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EMathError& e) {
        return e.what();
    }
    return {};
}

bool SameOutcome(const CalcOutcome& a, const CalcOutcome& b)
{
    return a.problem == b.problem && a.operand == b.operand &&
           std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value);
}

}  // namespace

TEST(WholeTable, CellNames)
{
    const struct {
        CellRef cell;
        const char* name;
    } cases[] = {
        {{0, 0}, "A1"},    {{16, 26}, "AA17"}, {{0, 25}, "Z1"}, {{4, 3}, "D5"},
        {{0, 701}, "ZZ1"}, {{0, 702}, "AAA1"}, {{-1, -1}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CellName(c.cell), c.name);
}

// Every scheme, random tables in both node orders; every answer is the
// one-cell calculation of the cell a plain linear search picks, by both paths.
TEST(WholeTable, AnswersAreTheOneCellCalculationOfThePickedCell)
{
    std::mt19937 rng(20261215);
    int results = 0, messages = 0, faults = 0, beyond = 0;
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        const int n = ArgumentsOf(scheme);
        const int firstQuery = static_cast<int>(def.operands.size()) - n;
        for (int t = 0; t < 60; ++t) {
            const Model m = RandomModel(scheme, rng);
            TableProblem problem;
            const std::optional<WholeTable> table = ParseWholeTable(scheme, m.block, kSep, problem);
            ASSERT_TRUE(table) << def.name << ": " << problem.message;
            for (int k = 0; k < n; ++k) ASSERT_EQ(table->NodeCount(k), m.Count(k));
            for (int q = 0; q < 40; ++q) {
                std::vector<std::string> queries;
                for (int k = 0; k < n; ++k) queries.push_back(RandomQuery(m.nodes[k], rng));
                const std::vector<std::string_view> views(queries.begin(), queries.end());
                SCOPED_TRACE(std::string(def.name) + " table " + std::to_string(t) + " query " +
                             std::to_string(q));

                // The reference: the first query that cannot be read, or the
                // cell a linear walk picks, typed into the panel.
                std::vector<std::string> texts;
                std::vector<int> lower(n);
                CalcOutcome expected;
                bool picked = true;
                for (int k = 0; k < n && picked; ++k) {
                    const ReadResult read = ReadValue(queries[k], kSep);
                    if (read.problem != InputProblem::None) {
                        expected = {read.problem, firstQuery + k, 0};
                        picked = false;
                    } else {
                        lower[k] = LinearPick(m.nodes[k], read.value);
                        beyond += read.value < std::min(Read(m.nodes[k].front()), Read(m.nodes[k].back()));
                    }
                }
                std::string expectedFault;
                if (picked) {
                    for (int k = 0; k < n; ++k) {
                        texts.push_back(m.nodes[k][lower[k]]);
                        texts.push_back(m.nodes[k][lower[k] + 1]);
                    }
                    for (int v = 0; v < (1 << n); ++v) {
                        std::vector<int> at(n);
                        for (int k = 0; k < n; ++k) at[k] = lower[k] + ((v >> (n - 1 - k)) & 1);
                        texts.push_back(m.Value(at));
                    }
                    for (const std::string& query : queries) texts.push_back(query);
                    const std::vector<std::string_view> typed(texts.begin(), texts.end());
                    expectedFault = FaultOf([&] { expected = Calculate(scheme, typed, kSep); });
                }

                TableAnswer answer;
                const std::string fault = FaultOf([&] { answer = CalculateInTable(*table, views, kSep); });
                ASSERT_EQ(fault, expectedFault);
                TablePick pick;
                CalcOutcome fast;
                bool fastPicked = false;
                const std::string fastFault =
                    FaultOf([&] { fastPicked = PickAndCalculate(*table, views, kSep, pick, fast); });
                ASSERT_EQ(fastFault, expectedFault);
                if (!fault.empty()) {
                    ++faults;
                    continue;
                }
                ASSERT_EQ(answer.texts, texts);
                ASSERT_TRUE(SameOutcome(answer.calc, expected))
                    << answer.calc.value << " vs " << expected.value;
                ASSERT_EQ(fastPicked, picked);
                ASSERT_TRUE(SameOutcome(fast, expected));
                if (picked) {
                    for (int k = 0; k < n; ++k) ASSERT_EQ(pick.lower[k], lower[k]);
                    std::string cell;
                    for (int k = 0; k < n; ++k)
                        cell += (k ? "; " : "") + std::string(def.operands[firstQuery + k]) + " " +
                                texts[2 * k] + "…" + texts[2 * k + 1];
                    EXPECT_EQ(answer.pickedCell, cell);
                }

                // The message: the panel's text, and the culprit's cell when
                // it is a node or a value of the table.
                if (expected.problem == InputProblem::None) {
                    ++results;
                    EXPECT_EQ(answer.message, "");
                    continue;
                }
                ++messages;
                std::string message(ProblemMessage(expected.problem));
                const int i = expected.operand;
                if (picked && i < 2 * n) {
                    const int axis = i / 2;
                    // A node's first copy: its own axis moves, the others stay at 0.
                    CellRef c;
                    if (axis < m.rowArguments) {
                        const int stride = axis == 0 && m.rowArguments == 2 ? m.Count(1) : 1;
                        c = {m.headerRows + (lower[axis] + i % 2) * stride, axis};
                    } else {
                        const int j = axis - m.rowArguments;
                        const bool outer = j == 0 && n - m.rowArguments == 2;
                        const int stride = outer ? m.Count(axis + 1) : 1;
                        c = {j, m.leadingColumns + (lower[axis] + i % 2) * stride};
                    }
                    message += " Ячейка " + CellName(c) + ".";
                } else if (picked && i < firstQuery) {
                    const int v = i - 2 * n;
                    std::vector<int> at(n);
                    for (int k = 0; k < n; ++k) at[k] = lower[k] + ((v >> (n - 1 - k)) & 1);
                    message += " Ячейка " + m.ValueCellName(at) + ".";
                }
                EXPECT_EQ(answer.message, message);
                EXPECT_EQ(TableMessage(*table, fastPicked ? &pick : nullptr, fast), message);
            }
        }
    }
    // The mix reached every kind of answer.
    EXPECT_GT(results, 1000);
    EXPECT_GT(messages, 300);
    EXPECT_GT(faults, 10);
    EXPECT_GT(beyond, 100);
}

// A query on an inner node takes the interval that ends at it, in either
// node order; one beyond the ends takes the nearer end interval.
TEST(WholeTable, PickingRule)
{
    const struct {
        const char* tsv;
        const char* query;
        const char* cell;
        const char* result;
    } cases[] = {
        {"1\t10\n2\t20\n4\t40\n8\t80", "2", "A 1…2", "20"},
        {"1\t10\n2\t20\n4\t40\n8\t80", "1", "A 1…2", "10"},
        {"1\t10\n2\t20\n4\t40\n8\t80", "4", "A 2…4", "40"},
        {"1\t10\n2\t20\n4\t40\n8\t80", "5", "A 4…8", "50"},
        {"1\t10\n2\t20\n4\t40\n8\t80", "8,0009", "A 4…8", "80,009"},
        {"8\t80\n4\t40\n2\t20\n1\t10", "4", "A 8…4", "40"},
        {"8\t80\n4\t40\n2\t20\n1\t10", "2", "A 4…2", "20"},
        {"8\t80\n4\t40\n2\t20\n1\t10", "0,9995", "A 2…1", "9,995"},
        {"1\t10\n2\t20\n4\t40\n8\t80", "0,998", "A 1…2", ""},
        {"1\t10\n2\t20\n4\t40\n8\t80", "-1000", "A 1…2", ""},
        {"1\t10\n2\t20\n4\t40\n8\t80", "1000", "A 4…8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tsv) + " @ " + c.query);
        TableProblem problem;
        const auto table = ParseWholeTable(Scheme::S10, ParseBlock(c.tsv), kSep, problem);
        ASSERT_TRUE(table) << problem.message;
        const std::string_view query = c.query;
        const TableAnswer answer = CalculateInTable(*table, std::span(&query, 1), kSep);
        EXPECT_EQ(answer.pickedCell, c.cell);
        if (*c.result) {
            EXPECT_EQ(answer.calc.problem, InputProblem::None);
            EXPECT_NEAR(answer.calc.value, Read(c.result), 1e-4);
        } else {
            EXPECT_EQ(answer.message, "Значение находится вне диапазона.");
            EXPECT_EQ(answer.calc.operand, 4);
        }
    }
}

// A value the query picks is checked as a field; one it does not pick is not.
TEST(WholeTable, ValueCellsCheckedOnlyWhenPicked)
{
    TableProblem problem;
    const auto table = ParseWholeTable(Scheme::S11,
                                       ParseBlock("\t0\t10\t20\n"
                                                  "0\t1\t2\tabc\n"
                                                  "1\t3\t4\t\n"),
                                       kSep, problem);
    ASSERT_TRUE(table) << problem.message;
    const std::string_view low[] = {"0,5", "5"}, high[] = {"0,5", "15"}, bad[] = {"0,5", "1e"};
    EXPECT_EQ(CalculateInTable(*table, low, kSep).message, "");
    const TableAnswer answer = CalculateInTable(*table, high, kSep);
    EXPECT_EQ(answer.message, "Введенное значение не является числом. Ячейка D2.");
    EXPECT_EQ(GetScheme(Scheme::S11).operands[answer.calc.operand], "V12");
    EXPECT_EQ(answer.cells[static_cast<std::size_t>(answer.calc.operand)].column, 3);
    const TableAnswer query = CalculateInTable(*table, bad, kSep);
    EXPECT_EQ(query.message, "Введенное значение не является числом.");
    EXPECT_EQ(GetScheme(Scheme::S11).operands[query.calc.operand], "B");
    EXPECT_TRUE(query.texts.empty());
}

// A table read with one decimal separator and asked with another: the faster
// path reads the values again, as the exact one does.
TEST(WholeTable, OtherSeparatorReadsValuesAgain)
{
    TableProblem problem;
    const auto table = ParseWholeTable(Scheme::S10, ParseBlock("1\t1.5\n2\t2,5\n"), ',', problem);
    ASSERT_TRUE(table) << problem.message;
    for (char sep : {',', '.'}) {
        const std::string_view query = "1";
        const TableAnswer answer = CalculateInTable(*table, std::span(&query, 1), sep);
        TablePick pick;
        CalcOutcome fast;
        ASSERT_TRUE(PickAndCalculate(*table, std::span(&query, 1), sep, pick, fast));
        EXPECT_TRUE(SameOutcome(answer.calc, fast)) << sep;
    }
}

// Malformed tables: refused, naming the cell (for nodes out of order, the
// first node that breaks the order).
TEST(WholeTable, MalformedTablesNameTheCell)
{
    const struct {
        Scheme scheme;
        const char* tsv;
        const char* message;
    } cases[] = {
        {Scheme::S10, "", "Ячейка A1: таблица пуста."},
        {Scheme::S10, "\n\t\n", "Ячейка A1: таблица пуста."},
        {Scheme::S10, "1\t10\n", "Ячейка A2: у аргумента A меньше двух узлов."},
        {Scheme::S10, "1\t10\nx\t20\n", "Ячейка A2: узел не является числом."},
        {Scheme::S10, "1\t10\n\t20\n", "Ячейка A2: узел не задан."},
        {Scheme::S10, "1\t10\n1E39\t20\n", "Ячейка A2: узел вне диапазона чисел одинарной точности."},
        {Scheme::S10, "1\t10\n2\t20\n3\t30\n2,5\t40\n",
         "Ячейка A4: узел нарушает строгий порядок узлов A (по возрастанию или по убыванию)."},
        {Scheme::S10, "3\t10\n2\t20\n2\t30\n",
         "Ячейка A3: узел нарушает строгий порядок узлов A (по возрастанию или по убыванию)."},
        {Scheme::S10, "1\t10\n2\n", "Ячейка B2: строка короче таблицы."},
        {Scheme::S10, "1\t10\n2\t20\t5\n", "Ячейка C2: ячейка должна быть пустой."},
        {Scheme::S10, "1\t10\n2\t20\t\t\n\n", ""},  // empty cells and rows at the end
        {Scheme::S11, "\t3\t2\t2,5\n1\t5\t6\t7\n2\t7\t8\t9\n",
         "Ячейка D1: узел нарушает строгий порядок узлов B (по возрастанию или по убыванию)."},
        {Scheme::S11, "\t1\n1\t5\n2\t6\n", "Ячейка C1: у аргумента B меньше двух узлов."},
        {Scheme::S11, "\t1\t\t3\n1\t5\t6\t7\n2\t7\t8\t9\n", "Ячейка C1: узел не задан."},
        {Scheme::S11, "\t1\t2\n1\t5\t6\n", "Ячейка A3: у аргумента A меньше двух узлов."},
        {Scheme::S11, "\t1\t2\n1\t5\t6\n2\t7\n", "Ячейка C3: строка короче таблицы."},
        {Scheme::S20, "1\t\t2\t\n10\t20\t10\t21\n1\t2\t3\t4\n",
         "Ячейка D2: повтор узла отличается от первой копии в ячейке B2."},
        {Scheme::S20, "1\t\t2\t\n10\t20\t\t\n1\t2\t3\t4\n", ""},
        {Scheme::S20, "1\t\t2\t5\n10\t20\t\t\n1\t2\t3\t4\n", "Ячейка D1: ячейка должна быть пустой."},
        {Scheme::S20, "1\t\t\t\n10\t20\t\t\n1\t2\t3\t4\n", "Ячейка C1: у аргумента BB меньше двух узлов."},
        {Scheme::S20, "1\t2\n10\t20\n1\t2\n", "Ячейка B2: у аргумента B меньше двух узлов."},
        {Scheme::S20, "1\t\t2\t\n10\t20\t\t\n1\t2\t3\t4\n5\n", "Ячейка A4: ячейка должна быть пустой."},
        {Scheme::S20, "1\t\t2\t\t\n10\t20\t\t\t7\n1\t2\t3\t4\n", "Ячейка E2: ячейка должна быть пустой."},
        {Scheme::S21, "\t1\t\t2\t\n\t10\t20\t\t\n1\t1\t2\t3\t4\n2\t1\t2\t3\n",
         "Ячейка E4: строка короче таблицы."},
        {Scheme::S21, "\t1\t\t2\t\n\t10\t20\t\t\n1\t1\t2\t3\t4\n1\t1\t2\t3\t4\n",
         "Ячейка A4: узел нарушает строгий порядок узлов A (по возрастанию или по убыванию)."},
        {Scheme::S21, "\t1\t\t2\t\n5\t10\t20\t\t\n1\t1\t2\t3\t4\n2\t1\t2\t3\t4\n",
         "Ячейка A2: ячейка должна быть пустой."},
        {Scheme::S22,
         "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n2\t\t1\t2\t3\t4\n"
         "7\t2\t1\t2\t3\t4\n",
         "Ячейка A6: ячейка должна быть пустой."},
        {Scheme::S22, "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n2\t\t1\t2\t3\t4\n",
         "Ячейка B6: в последней группе узла AA не хватает строк."},
        {Scheme::S22,
         "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n2\t1\t1\t2\t3\t4\n"
         "\t3\t1\t2\t3\t4\n",
         "Ячейка B6: повтор узла отличается от первой копии в ячейке B4."},
        {Scheme::S22, "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n",
         "Ячейка A5: у аргумента AA меньше двух узлов."},
        {Scheme::S22, "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n2\t2\t1\t2\t3\t4\n",
         "Ячейка B4: у аргумента A меньше двух узлов."},
        {Scheme::S22,
         "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n2\t\t1\t2\t3\t4\n"
         "\t\t1\t2\t3\t4\n",
         ""},
        {Scheme::S22,
         "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n2\t\t1\t2\t3\t4\n"
         "\t\t1\t2\t3\t4\t\t\t\n\t\t\t\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(GetScheme(c.scheme).name) + ": " + c.tsv);
        TableProblem problem;
        const auto table = ParseWholeTable(c.scheme, ParseBlock(c.tsv), kSep, problem);
        EXPECT_EQ(problem.message, c.message);
        EXPECT_EQ(table.has_value(), !*c.message);
        if (*c.message) {
            EXPECT_EQ(std::string(c.message).substr(0, 13 + CellName(problem.cell).size()),
                      "Ячейка " + CellName(problem.cell));
        }
    }
}

// The heading the window shows: read as far as the block reads as a table,
// so a table being typed or with a faulty row keeps its name; the cells of
// the title and the corner's label; an argument labelled only when it alone
// runs its way.
TEST(WholeTable, HeadingAsFarAsTheTableReads)
{
    struct Case {
        Scheme scheme;
        const char* tsv;
        const char* title;
        const char* corner;
        const char* titleCells;  // "A1 A2"
        const char* cornerCells;
        const char* labels;  // each argument's label, '|' between
        int topRow;
    };
    const Case cases[] = {
        {Scheme::S11, "Плотность воды\t\t\n\nt, °C \\ p, МПа\t1\t2\n1\t5\t6\n2\t7\t8\n", "Плотность воды",
         "t, °C \\ p, МПа", "A1", "A3", "t, °C|p, МПа", 2},
        // Only the title typed so far; then a header with one node: no table yet.
        {Scheme::S11, "Плотность\n", "Плотность", "", "A1", "", "|", 1},
        {Scheme::S11, "Плотность\nt \\ p\t1\n", "Плотность", "t \\ p", "A1", "A2", "t|p", 1},
        // A faulty value row after the header: the heading stands.
        {Scheme::S11, "Плотность\nt\t1\t2\nx\t5\t6\n", "Плотность", "t", "A1", "A2", "|", 1},
        // 2-2: the corner's four cells joined; two arguments each way, none labelled.
        {Scheme::S22, "Вода\nAA\tA\t1\t\t2\t\nBB\tB\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n", "Вода", "AA A BB B",
         "A1", "A2 B2 A3 B3", "|||", 1},
        // 2-1: A alone down the rows; BB and B across.
        {Scheme::S21, "t \\ p\t1\t\t2\t\n\t10\t20\t\t\n1\t1\t2\t3\t4\n", "", "t \\ p", "", "A1", "t||", 0},
        // A number in the corner: no label, no title.
        {Scheme::S11, "5\t1\t2\n1\t5\t6\n", "", "", "", "", "|", 0},
        {Scheme::S10, "", "", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tsv);
        const TableHeading heading = ReadTableHeading(c.scheme, ParseBlock(c.tsv), kSep);
        EXPECT_EQ(heading.title, c.title);
        EXPECT_EQ(heading.cornerLabel, c.corner);
        auto names = [](const std::vector<CellRef>& cells) {
            std::string out;
            for (CellRef cell : cells) {
                if (!out.empty()) out += ' ';
                out += CellName(cell);
            }
            return out;
        };
        EXPECT_EQ(names(heading.titleCells), c.titleCells);
        EXPECT_EQ(names(heading.cornerCells), c.cornerCells);
        std::string labels;
        const std::string_view name = GetScheme(c.scheme).name;  // "2-1": three arguments
        for (int axis = 0; axis < (name[0] - '0') + (name[2] - '0'); ++axis) {
            if (axis > 0) labels += '|';
            labels += heading.argumentLabels[static_cast<std::size_t>(axis)];
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(heading.topRow, c.topRow);
    }
}

// A corner that holds a label, and title rows above the table: kept, and the
// cells the table names are still the block's own.
TEST(WholeTable, CornerLabelAndTitleKept)
{
    struct Case {
        Scheme scheme;
        const char* tsv;
        const char* title;
        const char* corner;
        const char* rows;     // AxisLabel(true)
        const char* columns;  // AxisLabel(false)
        const char* firstValue;  // the cell of the first value
        const char* message;     // of a malformed one
    };
    const Case cases[] = {
        {Scheme::S11, "t, °C \\ p, МПа\t1\t2\n1\t5\t6\n2\t7\t8\n", "", "t, °C \\ p, МПа", "t, °C", "p, МПа",
         "B2", ""},
        {Scheme::S11, "Таблица 5. Плотность\n\nt\\p\t1\t2\n1\t5\t6\n2\t7\t8\n", "Таблица 5. Плотность", "t\\p",
         "t", "p", "B4", ""},
        {Scheme::S22,
         "Вода\nпри давлении\nAA\tA\t1\t\t2\t\nBB\tB\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n"
         "2\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n",
         "Вода\nпри давлении", "AA A BB B", "", "", "C5", ""},
        {Scheme::S10, "Таблица\n1\t10\n2\t20\n", "Таблица", "", "", "", "B2", ""},
        {Scheme::S11, "1\t1\t2\n1\t5\t6\n2\t7\t8\n", "", "", "", "", "", "Ячейка A1: ячейка должна быть пустой."},
        // A cell named in a message counts the title's rows.
        {Scheme::S11, "Таблица\n\tx\t2\n1\t5\t6\n2\t7\t8\n", "", "", "", "", "",
         "Ячейка B2: узел не является числом."},
        // A lone number above a table is no title.
        {Scheme::S10, "5\n1\t10\n2\t20\n", "", "", "", "", "", "Ячейка B1: строка короче таблицы."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tsv);
        TableProblem problem;
        const auto table = ParseWholeTable(c.scheme, ParseBlock(c.tsv), kSep, problem);
        if (*c.message) {
            EXPECT_FALSE(table);
            EXPECT_EQ(problem.message, c.message);
            continue;
        }
        ASSERT_TRUE(table) << problem.message;
        EXPECT_EQ(table->Title(), c.title);
        EXPECT_EQ(table->CornerLabel(), c.corner);
        EXPECT_EQ(table->AxisLabel(true), c.rows);
        EXPECT_EQ(table->AxisLabel(false), c.columns);
        const int first[kMaxArguments] = {};
        EXPECT_EQ(CellName(table->ValueCell(std::span(first, static_cast<std::size_t>(table->Arguments())))),
                  c.firstValue);
    }
}
