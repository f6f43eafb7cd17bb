// Solving for an argument: random tables of every scheme against an exact
// reference computed here, every root put back as the query, the messages,
// and the screened table solve held to the one that evaluates every interval.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Explain.h"
#include "Functions.h"
#include "Schemes.h"
#include "Solve.h"
#include "SpreadsheetBlock.h"
#include "SysUtils.h"
#include "WholeTable.h"

using namespace tarnela;

namespace {

constexpr char kSep = ',';

std::string Text(double v, int decimals = 2)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = kSep;
    return s;
}

double Read(const std::string& text) { return ReadValue(text, kSep).value; }

// A table: nodes per axis, values in axis order (the last axis fastest),
// and the block laid out as the scheme's panel (WholeTable.h).
struct Model {
    Scheme scheme = Scheme::S10;
    std::vector<std::vector<std::string>> nodes;
    std::vector<std::string> values;

    int Axes() const { return static_cast<int>(nodes.size()); }
    int Count(int k) const { return static_cast<int>(nodes[k].size()); }
    int RowAxes() const
    {
        switch (scheme) {
        case Scheme::S10: return 1;
        case Scheme::S11: return 1;
        case Scheme::S20: return 0;
        case Scheme::S21: return 1;
        case Scheme::S22: return 2;
        }
        return 0;
    }
    std::size_t Index(const std::vector<int>& at) const
    {
        std::size_t i = 0;
        for (int k = 0; k < Axes(); ++k)
            i = i * static_cast<std::size_t>(Count(k)) + static_cast<std::size_t>(at[k]);
        return i;
    }

    Block Lay() const
    {
        const int rowAxes = RowAxes();
        int rows = 1, columns = 1;
        for (int k = 0; k < Axes(); ++k) (k < rowAxes ? rows : columns) *= Count(k);
        auto value = [&](int r, int c) { return values[static_cast<std::size_t>(r * columns + c)]; };
        Block b;
        if (scheme == Scheme::S10) {
            for (int i = 0; i < Count(0); ++i) b.push_back({nodes[0][i], value(i, 0)});
            return b;
        }
        if (scheme == Scheme::S11) {
            b.push_back({""});
            for (const std::string& node : nodes[1]) b[0].push_back(node);
            for (int i = 0; i < Count(0); ++i) {
                b.push_back({nodes[0][i]});
                for (int j = 0; j < columns; ++j) b.back().push_back(value(i, j));
            }
            return b;
        }
        const int bb = rowAxes, inner = bb + 1;
        b.assign(2, std::vector<std::string>(static_cast<std::size_t>(rowAxes)));
        for (int g = 0; g < Count(bb); ++g)
            for (int j = 0; j < Count(inner); ++j) {
                b[0].push_back(j == 0 ? nodes[bb][g] : "");
                b[1].push_back(nodes[inner][j]);
            }
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> row;
            if (rowAxes == 1) row.push_back(nodes[0][r]);
            if (rowAxes == 2) {
                const int group = r / Count(1), a = r % Count(1);
                row.push_back(a == 0 ? nodes[0][group] : "");
                row.push_back(nodes[1][a]);
            }
            for (int c = 0; c < columns; ++c) row.push_back(value(r, c));
            b.push_back(row);
        }
        return b;
    }

    WholeTable Parse() const
    {
        TableProblem problem;
        std::optional<WholeTable> table = ParseWholeTable(scheme, Lay(), kSep, problem);
        if (!table) throw std::runtime_error("no table: " + problem.message);
        return std::move(*table);
    }

    // The panel's texts in the reading order for the cell whose first nodes
    // are lower, with these queries.
    std::vector<std::string> Panel(const std::vector<int>& lower,
                                   const std::vector<std::string>& queries) const
    {
        std::vector<std::string> texts;
        for (int k = 0; k < Axes(); ++k)
            for (int i = 0; i < 2; ++i) texts.push_back(nodes[k][lower[k] + i]);
        for (int v = 0; v < (1 << Axes()); ++v) {
            std::vector<int> at(lower);
            for (int k = 0; k < Axes(); ++k) at[k] += (v >> (Axes() - 1 - k)) & 1;
            texts.push_back(values[Index(at)]);
        }
        for (const std::string& q : queries) texts.push_back(q);
        return texts;
    }
};

std::vector<std::string_view> Views(const std::vector<std::string>& texts)
{
    return std::vector<std::string_view>(texts.begin(), texts.end());
}

// Random nodes (either order, uneven steps) and values: rows that rise and
// fall, with some intervals flat along every axis.
Model RandomModel(Scheme scheme, std::mt19937& rng)
{
    Model m;
    m.scheme = scheme;
    const int axes = static_cast<int>(GetScheme(scheme).ranges.size());
    std::uniform_int_distribution<int> count(2, axes >= 3 ? 4 : 6), step(50, 400);
    std::bernoulli_distribution coin(0.5), flat(0.15);
    for (int k = 0; k < axes; ++k) {
        const int n = count(rng);
        const bool descending = coin(rng);
        double x = std::uniform_int_distribution<int>(-500, 500)(rng) / 100.0;
        m.nodes.emplace_back();
        for (int i = 0; i < n; ++i) {
            m.nodes[k].push_back(Text(x));
            x += (descending ? -1 : 1) * step(rng) / 100.0;
        }
    }
    std::size_t total = 1;
    for (int k = 0; k < axes; ++k) total *= m.nodes[k].size();
    std::uniform_int_distribution<int> value(-100000, 100000);
    for (std::size_t i = 0; i < total; ++i) {
        int v = value(rng);
        if (v > -100 && v < 100) v = 100;  // no values near zero: the near-zero rule is no line
        m.values.push_back(Text(v / 100.0));
    }
    // Flat: now and then the values at an axis's next node repeat those at
    // this one, for every other node.
    for (int k = 0; k < axes; ++k) {
        if (!flat(rng) && !flat(rng)) continue;
        const int j = std::uniform_int_distribution<int>(0, static_cast<int>(m.nodes[k].size()) - 2)(rng);
        std::size_t stride = 1;
        for (int l = k + 1; l < axes; ++l) stride *= m.nodes[l].size();
        for (std::size_t i = 0; i < total; ++i)
            if (i / stride % m.nodes[k].size() == static_cast<std::size_t>(j))
                m.values[i + stride] = m.values[i];
    }
    return m;
}

// The exact reference in long double: the result at the sought axis's node
// j, the other arguments at their queries, from the multilinear form.
long double ExactAtNode(const Model& m, int axis, int j, const std::vector<int>& lower,
                        const std::vector<long double>& q)
{
    const int d = m.Axes();
    long double sum = 0;
    for (int c = 0; c < (1 << d); ++c) {
        if ((c >> (d - 1 - axis)) & 1) continue;
        long double weight = 1;
        std::vector<int> at(lower);
        at[axis] = j;
        for (int k = 0; k < d; ++k) {
            if (k == axis) continue;
            const int bit = (c >> (d - 1 - k)) & 1;
            const long double x1 = Read(m.nodes[k][lower[k]]), x2 = Read(m.nodes[k][lower[k] + 1]);
            const long double w = (q[k] - x1) / (x2 - x1);
            weight *= bit ? w : 1 - w;
            at[k] += bit;
        }
        sum += weight * Read(m.values[m.Index(at)]);
    }
    return sum;
}

// The cell a plain linear search picks for query x on axis k (the first
// interval whose far node x does not pass, else the nearest end).
int LinearPick(const Model& m, int k, double x)
{
    const bool ascending = Read(m.nodes[k][1]) > Read(m.nodes[k][0]);
    for (int i = 0; i + 2 < m.Count(k); ++i) {
        const double far = Read(m.nodes[k][i + 1]);
        if (ascending ? x <= far : x >= far) return i;
    }
    return m.Count(k) - 2;
}

std::string FaultOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EMathError& e) {
        return e.what();
    }
    return {};
}

void ExpectSameOutcome(const SolveOutcome& a, const SolveOutcome& b)
{
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.calc.problem, b.calc.problem);
    EXPECT_EQ(a.calc.operand, b.calc.operand);
    EXPECT_EQ(a.message, b.message);
    ASSERT_EQ(a.roots.size(), b.roots.size());
    for (std::size_t i = 0; i < a.roots.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.roots[i].low), std::bit_cast<std::uint32_t>(b.roots[i].low));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.roots[i].high),
                  std::bit_cast<std::uint32_t>(b.roots[i].high));
        EXPECT_EQ(a.roots[i].cell.lower, b.roots[i].cell.lower);
    }
    if (a.status == SolveStatus::NoRoot) {
        EXPECT_EQ(a.reachLow, b.reachLow);
        EXPECT_EQ(a.reachHigh, b.reachHigh);
    }
}

// Every root of every scheme's every argument, random tables: the root put
// back as the query in its cell gives V as the result field shows it (up to
// the rounding of the root to single); the roots are those of the exact
// reference, ascending, each once; a flat interval at V is a range; the
// screened solve equals the exhaustive one.
TEST(Solve, RandomTablesAgainstTheExactReference)
{
    std::mt19937 rng(20261218);
    int roots = 0, ranges = 0, none = 0;
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        for (int trial = 0; trial < 60; ++trial) {
            const Model m = RandomModel(scheme, rng);
            const WholeTable table = m.Parse();
            const int d = m.Axes();
            for (int axis = 0; axis < d; ++axis) {
                // Queries inside the table, on nodes now and then.
                std::vector<std::string> queries(static_cast<std::size_t>(d));
                std::vector<long double> q(static_cast<std::size_t>(d));
                std::vector<int> lower(static_cast<std::size_t>(d));
                for (int k = 0; k < d; ++k) {
                    if (k == axis) continue;
                    const double a = Read(m.nodes[k].front()), b = Read(m.nodes[k].back());
                    queries[k] = std::bernoulli_distribution(0.2)(rng)
                                     ? m.nodes[k][std::uniform_int_distribution<int>(0, m.Count(k) - 1)(rng)]
                                     : Text(std::uniform_real_distribution<double>(std::min(a, b),
                                                                                   std::max(a, b))(rng),
                                            3);
                    q[k] = Read(queries[k]);
                    lower[k] = LinearPick(m, k, static_cast<double>(q[k]));
                }
                // V: a value the table reaches (a node's, or between), or beyond.
                const int node = std::uniform_int_distribution<int>(0, m.Count(axis) - 1)(rng);
                const long double atNode = ExactAtNode(m, axis, node, lower, q);
                const int pickV = std::uniform_int_distribution<int>(0, 3)(rng);
                std::string target;
                if (pickV == 0) {
                    // The forward result at that node: flat intervals there give ranges.
                    std::vector<std::string> withNode(queries);
                    withNode[axis] = m.nodes[axis][node];
                    target = CalculateInTable(table, Views(withNode), kSep).calc.problem == InputProblem::None
                                 ? NumberText(CalculateInTable(table, Views(withNode), kSep).calc.value, kSep)
                                 : "0";
                } else if (pickV == 3) {
                    target = Text(5000);
                } else {
                    target = Text(
                        static_cast<double>(atNode) + std::uniform_real_distribution<double>(-300, 300)(rng),
                        3);
                }
                const long double v = Read(target);

                std::vector<std::string_view> views = Views(queries);
                const SolveOutcome outcome = SolveInTable(table, axis, views, target, kSep);
                ExpectSameOutcome(outcome, SolveInTableEveryInterval(table, axis, views, target, kSep));
                ASSERT_NE(outcome.status, SolveStatus::Problem) << outcome.message;

                // The reference, interval by interval.
                std::vector<std::pair<long double, int>> expected;  // clear roots: (x, interval)
                long double reachLow = 1e30L, reachHigh = -1e30L;
                for (int j = 0; j + 1 < m.Count(axis); ++j) {
                    const long double p = ExactAtNode(m, axis, j, lower, q),
                                      qq = ExactAtNode(m, axis, j + 1, lower, q);
                    reachLow = std::min({reachLow, p, qq});
                    reachHigh = std::max({reachHigh, p, qq});
                    const long double scale = std::max({std::fabs(p), std::fabs(qq), 1.0L});
                    if (std::fabs(qq - p) < 1e-3L * scale) continue;  // nearly flat: no clear root
                    const long double t = (v - p) / (qq - p);
                    if (t > 0.001L && t < 0.999L) {
                        const long double x1 = Read(m.nodes[axis][j]), x2 = Read(m.nodes[axis][j + 1]);
                        expected.emplace_back(x1 + t * (x2 - x1), j);
                    }
                }
                if (outcome.status == SolveStatus::NoRoot) {
                    ++none;
                    EXPECT_TRUE(expected.empty());
                    EXPECT_NEAR(outcome.reachLow, static_cast<double>(reachLow),
                                1e-4 * static_cast<double>(std::fabs(reachLow)) + 1e-3);
                    EXPECT_NEAR(outcome.reachHigh, static_cast<double>(reachHigh),
                                1e-4 * static_cast<double>(std::fabs(reachHigh)) + 1e-3);
                    EXPECT_EQ(outcome.message, (outcome.reachLow == outcome.reachHigh
                                                    ? "V = " + NumberText(outcome.reachLow, kSep)
                                                    : "V от " + NumberText(outcome.reachLow, kSep) + " до " +
                                                          NumberText(outcome.reachHigh, kSep)) +
                                                   " в таблице при этих запросах");
                    continue;
                }
                // Each clear reference root is found, in its cell.
                for (const auto& [x, j] : expected) {
                    const long double x1 = Read(m.nodes[axis][j]), x2 = Read(m.nodes[axis][j + 1]);
                    const bool found =
                        std::any_of(outcome.roots.begin(), outcome.roots.end(), [&](const SolveRoot& r) {
                            return r.cell.lower[axis] == j &&
                                   std::fabs(r.low - x) <= 1e-4L * std::fabs(x2 - x1);
                        });
                    EXPECT_TRUE(found) << def.name << " axis " << axis << " V " << target << " root "
                                       << static_cast<double>(x);
                }
                // Ascending, each once.
                for (std::size_t i = 1; i < outcome.roots.size(); ++i)
                    EXPECT_LT(outcome.roots[i - 1].low, outcome.roots[i].low);
                // Put back.
                for (const SolveRoot& r : outcome.roots) {
                    std::vector<int> cell(r.cell.lower.begin(), r.cell.lower.begin() + d);
                    const float x1 = static_cast<float>(Read(m.nodes[axis][cell[axis]]));
                    const float x2 = static_cast<float>(Read(m.nodes[axis][cell[axis] + 1]));
                    EXPECT_GE(r.low, std::min(x1, x2));
                    EXPECT_LE(r.high, std::max(x1, x2));
                    auto forwardAt = [&](float x) {
                        std::vector<std::string> back(queries);
                        back[axis] = NumberText(x, kSep);
                        const std::vector<std::string> texts = m.Panel(cell, back);
                        const CalcOutcome c = Calculate(scheme, Views(texts), kSep);
                        EXPECT_EQ(c.problem, InputProblem::None);
                        return c.value;
                    };
                    if (r.IsRange()) {
                        ++ranges;
                        for (float x : {r.low, (r.low + r.high) / 2, r.high})
                            EXPECT_EQ(FormatValue(forwardAt(x), kSep),
                                      FormatValue(static_cast<float>(v), kSep));
                        continue;
                    }
                    ++roots;
                    const float back = forwardAt(r.low);
                    if (FormatValue(back, kSep) == FormatValue(static_cast<float>(v), kSep)) continue;
                    // Else V lies between the results at the neighbouring singles.
                    const float below = forwardAt(std::nextafter(r.low, -INFINITY));
                    const float above = forwardAt(std::nextafter(r.low, INFINITY));
                    EXPECT_TRUE((below <= v && v <= above) || (above <= v && v <= below))
                        << def.name << " axis " << axis << " V " << target << " root "
                        << NumberText(r.low, kSep) << " gives " << FormatValue(back, kSep);
                }
            }
        }
    }
    // The cases above are not all of one kind.
    EXPECT_GT(roots, 300);
    EXPECT_GT(ranges, 5);
    EXPECT_GT(none, 30);
}

}  // namespace

namespace {

// One cell of each scheme: texts in the reading order with a line that rises
// along every argument, so that each argument has one root in the cell.
std::vector<std::string> CellTexts(Scheme scheme)
{
    switch (scheme) {
    case Scheme::S10: return {"1", "2", "10", "20", "1,5"};
    case Scheme::S11: return {"1", "2", "10", "20", "1", "2", "3", "4", "1,5", "15"};
    case Scheme::S20: return {"1", "2", "10", "20", "1", "2", "3", "4", "1,5", "15"};
    case Scheme::S21:
        return {"1", "2", "10", "20", "100", "200", "1",  "2",  "3",
                "4", "5", "6",  "7",  "8",   "1,5", "15", "150"};
    case Scheme::S22:
        return {"1", "2", "10", "20", "100", "200", "1000", "2000", "1",  "2",  "3",   "4",  "5",   "6",
                "7", "8", "9",  "10", "11",  "12",  "13",   "14",   "15", "16", "1,5", "15", "150", "1500"};
    }
    return {};
}

// Each argument of each scheme in one cell: the root of V = the result at
// the queries is the query itself; the messages for V beyond the cell, a
// flat cell, and the problems of the other fields are the forward run's.
TEST(Solve, OneCellOfEverySchemeAndItsMessages)
{
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        std::vector<std::string> texts = CellTexts(scheme);
        const float result = Calculate(scheme, Views(texts), kSep).value;
        for (int axis = 0; axis < static_cast<int>(def.ranges.size()); ++axis) {
            SCOPED_TRACE(std::string(def.name) + " " +
                         std::string(SolveOperandName(def, def.ranges[axis].query)));
            const int query = def.ranges[axis].query;
            std::vector<std::string> given(texts);
            const std::string kept = given[query];
            given[query] = "не читается";  // the sought query is not read
            const SolveOutcome outcome =
                SolveCell(scheme, axis, Views(given), NumberText(result, kSep), kSep);
            ASSERT_EQ(outcome.status, SolveStatus::Roots) << outcome.message;
            ASSERT_EQ(outcome.roots.size(), 1u);
            EXPECT_EQ(RootsText(outcome.roots, kSep), kept);
            EXPECT_FALSE(outcome.roots[0].cell.picked);

            // V beyond what the cell reaches: the results at its two nodes.
            std::vector<std::string> atNode(texts);
            atNode[query] = texts[def.ranges[axis].firstNode];
            const float p = Calculate(scheme, Views(atNode), kSep).value;
            atNode[query] = texts[def.ranges[axis].secondNode];
            const float q = Calculate(scheme, Views(atNode), kSep).value;
            const SolveOutcome beyond = SolveCell(scheme, axis, Views(given), "100000", kSep);
            EXPECT_EQ(beyond.status, SolveStatus::NoRoot);
            EXPECT_EQ(beyond.calc.operand, TargetOperand(def));
            EXPECT_EQ(SolveOperandName(def, beyond.calc.operand), "V");
            EXPECT_EQ(beyond.message, "V от " + NumberText(std::min(p, q), kSep) + " до " +
                                          NumberText(std::max(p, q), kSep) + " в этой ячейке");

            // V's own problems, after the fields' and before the range tests.
            for (const auto& [target, problem] :
                 {std::pair<std::string, InputProblem>{"", InputProblem::Empty},
                  {"abc", InputProblem::NotNumber}}) {
                const SolveOutcome bad = SolveCell(scheme, axis, Views(given), target, kSep);
                EXPECT_EQ(bad.status, SolveStatus::Problem);
                EXPECT_EQ(bad.calc.problem, problem);
                EXPECT_EQ(bad.calc.operand, TargetOperand(def));
                EXPECT_EQ(bad.message, ProblemMessage(problem));
            }
            // Every other field's problem, as Calculate reports it with the
            // sought query at a node: empty, not a number, out of range,
            // zero range (the sought argument's nodes too).
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (static_cast<int>(i) == query) continue;
                for (const std::string& spoiled : {std::string(), std::string("x"), std::string("1E6")}) {
                    std::vector<std::string> broken(given);
                    broken[i] = spoiled;
                    std::vector<std::string> forward(broken);
                    forward[query] = broken[def.ranges[axis].firstNode];
                    const CalcOutcome expected = Calculate(scheme, Views(forward), kSep);
                    const SolveOutcome got = SolveCell(scheme, axis, Views(broken), "abc", kSep);
                    if (expected.problem == InputProblem::Empty ||
                        expected.problem == InputProblem::NotNumber) {
                        EXPECT_EQ(got.calc.problem, expected.problem) << i;
                        EXPECT_EQ(got.calc.operand, expected.operand) << i;
                    } else {
                        // Read fine: V's problem comes first, then the forward checks.
                        EXPECT_EQ(got.calc.operand, TargetOperand(def)) << i;
                        const SolveOutcome ranged = SolveCell(scheme, axis, Views(broken), "5", kSep);
                        if (expected.problem != InputProblem::None) {
                            EXPECT_EQ(ranged.status, SolveStatus::Problem) << i;
                            EXPECT_EQ(ranged.calc.problem, expected.problem) << i;
                            EXPECT_EQ(ranged.calc.operand, expected.operand) << i;
                            EXPECT_EQ(ranged.message, ProblemMessage(expected.problem)) << i;
                        }
                    }
                }
            }
            std::vector<std::string> zero(given);
            zero[def.ranges[axis].secondNode] = zero[def.ranges[axis].firstNode];
            const SolveOutcome zeroRange = SolveCell(scheme, axis, Views(zero), "5", kSep);
            EXPECT_EQ(zeroRange.calc.problem, InputProblem::ZeroRange);
            EXPECT_EQ(zeroRange.calc.operand, def.ranges[axis].firstNode);
        }
    }
}

// P = Q: every value between the nodes when it is V, else the one value.
TEST(Solve, FlatCell)
{
    const std::vector<std::string> flat = {"2", "1", "10", "10", ""};
    const SolveOutcome all = SolveCell(Scheme::S10, 0, Views(flat), "10", kSep);
    ASSERT_EQ(all.status, SolveStatus::Roots);
    EXPECT_EQ(RootsText(all.roots, kSep), "1…2");
    const SolveOutcome none = SolveCell(Scheme::S10, 0, Views(flat), "10,5", kSep);
    EXPECT_EQ(none.status, SolveStatus::NoRoot);
    EXPECT_EQ(none.message, "V = 10 в этой ячейке");
    // Ends included; descending nodes.
    const std::vector<std::string> falling = {"-1", "-2", "20", "10", ""};
    EXPECT_EQ(RootsText(SolveCell(Scheme::S10, 0, Views(falling), "10", kSep).roots, '.'), "-2");
    EXPECT_EQ(RootsText(SolveCell(Scheme::S10, 0, Views(falling), "20", kSep).roots, '.'), "-1");
    EXPECT_EQ(RootsText(SolveCell(Scheme::S10, 0, Views(falling), "12,5", kSep).roots, '.'), "-1.75");
}

// Faults: a fault of the forward run at either node is the solve's.
TEST(Solve, FaultsAreTheForwardRuns)
{
    // The second node's value overflows the single range on the way.
    const std::vector<std::string> huge = {"1", "2", "-3E38", "3E38", ""};
    std::vector<std::string> atSecond(huge);
    atSecond[4] = "2";
    const std::string forward = FaultOf([&] { Calculate(Scheme::S10, Views(atSecond), kSep); });
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(FaultOf([&] { SolveCell(Scheme::S10, 0, Views(huge), "0", kSep); }), forward);
    // V beyond the single range is an overflow, as any field's.
    const std::vector<std::string> plain = {"1", "2", "10", "20", ""};
    EXPECT_EQ(FaultOf([&] { SolveCell(Scheme::S10, 0, Views(plain), "1E39", kSep); }),
              FaultOf([] { ReadValue("1E39", kSep); }));
}

// A table whose rows rise and fall: every root ascending with its cell, a
// root on a shared node once, the table's problems with its cells named as
// CalculateInTable names them.
TEST(Solve, WholeTableRootsCellsAndMessages)
{
    Model m;
    m.scheme = Scheme::S11;
    m.nodes = {{"1", "2"}, {"10", "20", "30", "40"}};
    m.values = {"0", "10", "0", "5", "0", "10", "0", "5"};  // the same row twice: A does not matter
    const WholeTable table = m.Parse();
    const std::vector<std::string> queries = {"1,5", ""};
    const SolveOutcome five = SolveInTable(table, 1, Views(queries), "5", kSep);
    ASSERT_EQ(five.status, SolveStatus::Roots);
    EXPECT_EQ(RootsText(five.roots, kSep), "15; 25; 40");
    EXPECT_EQ(RootCellsText(table, five.roots), "A 1…2; B 10…20; A 1…2; B 20…30; A 1…2; B 30…40");
    // 10 at the node B = 20, where two cells meet: once.
    const SolveOutcome ten = SolveInTable(table, 1, Views(queries), "10", kSep);
    EXPECT_EQ(RootsText(ten.roots, kSep), "20");
    EXPECT_EQ(ten.roots[0].cell.lower[1], 0);
    const SolveOutcome high = SolveInTable(table, 1, Views(queries), "11", kSep);
    EXPECT_EQ(high.status, SolveStatus::NoRoot);
    EXPECT_EQ(high.message, "V от 0 до 10 в таблице при этих запросах");
    EXPECT_EQ(SolveOperandName(GetScheme(Scheme::S11), high.calc.operand), "V");

    // A query beyond the table: the forward run's message and operand.
    const std::vector<std::string> outside = {"7", ""};
    std::vector<std::string> forward(outside);
    forward[1] = "10";
    const TableAnswer expected = CalculateInTable(table, Views(forward), kSep);
    const SolveOutcome got = SolveInTable(table, 1, Views(outside), "5", kSep);
    EXPECT_EQ(got.status, SolveStatus::Problem);
    EXPECT_EQ(got.calc.operand, expected.calc.operand);
    EXPECT_EQ(got.message, expected.message);

    // An empty value cell in the third interval: its message, named as the
    // forward run at a query there names it, from either solve.
    Model holed = m;
    holed.values[3] = "";
    const WholeTable withHole = holed.Parse();
    const std::vector<std::string> there = {"1,5", "35"};
    const TableAnswer hole = CalculateInTable(withHole, Views(there), kSep);
    ASSERT_EQ(hole.calc.problem, InputProblem::Empty);
    for (const SolveOutcome& s : {SolveInTable(withHole, 1, Views(queries), "5", kSep),
                                  SolveInTableEveryInterval(withHole, 1, Views(queries), "5", kSep)}) {
        EXPECT_EQ(s.status, SolveStatus::Problem);
        EXPECT_EQ(s.message, hole.message);
        EXPECT_EQ(s.calc.operand, hole.calc.operand);
    }
    // The sought query is not read: any text there.
    const std::vector<std::string> junk = {"1,5", "junk"};
    EXPECT_EQ(RootsText(SolveInTable(table, 1, Views(junk), "5", kSep).roots, kSep), "15; 25; 40");
    // V's problem after the other queries'.
    const std::vector<std::string> badQuery = {"x", ""};
    EXPECT_EQ(SolveInTable(table, 1, Views(badQuery), "", kSep).calc.operand,
              CalculateInTable(table, Views(badQuery), kSep).calc.operand);
    EXPECT_EQ(SolveInTable(table, 1, Views(queries), "", kSep).calc.operand,
              TargetOperand(GetScheme(Scheme::S11)));
}

// Tables the screen must not judge: values too large to estimate safely,
// value cells that are no numbers, and ones that fault; the screened solve
// gives what evaluating every interval gives, faults included.
TEST(Solve, ScreenedTableSolveEqualsTheExhaustiveOne)
{
    std::mt19937 rng(7);
    for (Scheme scheme : kAllSchemes) {
        for (int trial = 0; trial < 40; ++trial) {
            Model m = RandomModel(scheme, rng);
            std::uniform_int_distribution<std::size_t> anyValue(0, m.values.size() - 1);
            // Three trials in four with one value empty, too large or no number.
            static const std::string faults[] = {"", "", "3E38", "x"};
            if (const int kind = trial % 4) m.values[anyValue(rng)] = faults[kind];
            const WholeTable table = m.Parse();
            for (int axis = 0; axis < m.Axes(); ++axis) {
                std::vector<std::string> queries(static_cast<std::size_t>(m.Axes()));
                for (int k = 0; k < m.Axes(); ++k)
                    queries[k] = m.nodes[k][std::uniform_int_distribution<int>(0, m.Count(k) - 1)(rng)];
                for (const std::string& target :
                     {std::string("0"), Text(std::uniform_int_distribution<int>(-900, 900)(rng)),
                      std::string("1E30")}) {
                    SolveOutcome fast, slow;
                    const std::string fastFault =
                        FaultOf([&] { fast = SolveInTable(table, axis, Views(queries), target, kSep); });
                    const std::string slowFault = FaultOf(
                        [&] { slow = SolveInTableEveryInterval(table, axis, Views(queries), target, kSep); });
                    EXPECT_EQ(fastFault, slowFault);
                    if (fastFault.empty()) ExpectSameOutcome(fast, slow);
                }
            }
        }
    }
}

// The worked solve: P's and Q's lines are the worked calculation's at the
// nodes, then the root's line.
TEST(Solve, WorkedSolve)
{
    const std::vector<std::string> texts = {"1", "2", "10", "20", "1", "2", "3", "4", "1,5", ""};
    const SolveOutcome outcome = SolveCell(Scheme::S11, 1, Views(texts), "2,5", kSep);
    const std::string text = ExplainSolveCell(Scheme::S11, 1, Views(texts), "2,5", kSep, outcome);
    std::vector<std::string> atB1(texts), atB2(texts);
    atB1[9] = "10";
    atB2[9] = "20";
    auto steps = [](const std::string& worked) {  // the interpolation lines alone
        const std::size_t first = worked.find('\n') + 1;
        return worked.substr(first, worked.rfind("V = ") - first);
    };
    const std::string p = steps(CalculateExplained(Scheme::S11, Views(atB1), kSep).text);
    const std::string q = steps(CalculateExplained(Scheme::S11, Views(atB2), kSep).text);
    EXPECT_EQ(text,
              "Схема 1-1: найти B при A = 1,5; V = 2,5\n"
              "P = V при B = B1 = 10:\n" +
                  p +
                  "P = 2\n"
                  "Q = V при B = B2 = 20:\n" +
                  q +
                  "Q = 3\n"
                  "B = B1 + (V − P)·(B2 − B1)/(Q − P) = 10 + (2,5 − 2)·(20 − 10)/(3 − 2) = 15\n");
    // A range says so; nothing without a root.
    const std::vector<std::string> flat = {"1", "2", "-5", "-5", ""};
    const SolveOutcome all = SolveCell(Scheme::S10, 0, Views(flat), "-5", kSep);
    EXPECT_NE(ExplainSolveCell(Scheme::S10, 0, Views(flat), "-5", kSep, all)
                  .find("P = Q = V = -5: A — любое значение от 1 до 2\n"),
              std::string::npos);
    const SolveOutcome none = SolveCell(Scheme::S10, 0, Views(flat), "1", kSep);
    EXPECT_EQ(ExplainSolveCell(Scheme::S10, 0, Views(flat), "1", kSep, none), "");
}

}  // namespace
