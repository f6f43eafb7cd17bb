// Whole tables: loading a 2-2 table of 20 nodes on every argument (160,000
// values), and answering queries against it, by the exact path (texts through
// Calculate) and the faster one (values read once), alone, through the row
// writer and through the whole in-memory batch; the plain 2-2 rows of
// bench_batch.cpp are the yardstick.
#include "Batch.h"
#include "ByteIo.h"
#include "Records.h"
#include "Rows.h"
#include "TableFile.h"
#include "Functions.h"
#include "Solve.h"
#include "WholeTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tarnela;
using namespace tarnela::cli;

constexpr int kNodes = 20;
constexpr std::size_t kQueries = 4096;
// The table files: a decimal point, cells of a CSV file separated by ','.
const TableFileOptions kTableOptions{.scheme = Scheme::S22, .decimalSeparator = '.', .csvDelimiter = ','};

std::string Number(std::mt19937_64& rng, double lo, double hi, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::uniform_real_distribution<double>(lo, hi)(rng));
    return text;
}

// Nodes of each argument, ascending from 0 by steps of 1 to 5; AA and BB
// descending, so that both orders are searched.
const std::vector<std::vector<double>>& Nodes()
{
    static const auto nodes = [] {
        std::mt19937_64 rng(17);
        std::vector<std::vector<double>> nodes(4);
        for (int k = 0; k < 4; ++k) {
            double x = 0;
            for (int i = 0; i < kNodes; ++i) {
                nodes[k].push_back(k % 2 == 0 ? -x : x);
                x += std::uniform_int_distribution<int>(100, 500)(rng) / 100.0;
            }
        }
        return nodes;
    }();
    return nodes;
}

std::string NodeText(int axis, int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", Nodes()[axis][i]);
    return text;
}

// The table as TSV, decimal point: random values (kind 0), or smooth ones
// rising along every argument (kind 1), as a handbook's property tables do.
const std::string& TableTsv(int kind = 0)
{
    static std::string texts[2];
    std::string& t = texts[kind];
    if (!t.empty()) return t;
    std::mt19937_64 rng(42);
    t.assign(1, '\t');
    for (int g = 0; g < kNodes; ++g)
        for (int j = 0; j < kNodes; ++j) {
            t += '\t';
            if (j == 0) t += NodeText(2, g);
        }
    t += "\n\t";
    for (int g = 0; g < kNodes; ++g)
        for (int j = 0; j < kNodes; ++j) {
            t += '\t';
            if (g == 0) t += NodeText(3, j);
        }
    t += '\n';
    const auto& x = Nodes();
    for (int aa = 0; aa < kNodes; ++aa)
        for (int a = 0; a < kNodes; ++a) {
            if (a == 0) t += NodeText(0, aa);
            t += '\t';
            if (aa == 0) t += NodeText(1, a);
            for (int bb = 0; bb < kNodes; ++bb)
                for (int b = 0; b < kNodes; ++b) {
                    t += '\t';
                    if (kind == 0) {
                        t += Number(rng, -500, 500, 3);
                        continue;
                    }
                    const double value = -3 * x[0][aa] + 2 * x[1][a] - 1.5 * x[2][bb] + x[3][b] +
                                         0.01 * x[1][a] * x[3][b] + 0.002 * x[3][b] * x[3][b];
                    char text[32];
                    std::snprintf(text, sizeof text, "%.3f", value);
                    t += text;
                }
            t += '\n';
        }
    return t;
}

const std::string& TablePath(int kind = 0)
{
    static std::string paths[2];
    std::string& path = paths[kind];
    if (path.empty()) {
        char name[] = "/tmp/tarnela-bench-table-XXXXXX";
        const int fd = mkstemp(name);
        const std::string& t = TableTsv(kind);
        if (fd < 0 || write(fd, t.data(), t.size()) != static_cast<ssize_t>(t.size())) std::abort();
        close(fd);
        path = name;
        static bool once = (std::atexit([] {
                                for (const std::string& p : paths)
                                    if (!p.empty()) unlink(p.c_str());
                            }),
                            true);
        (void)once;
    }
    return path;
}

const WholeTable& Table(int kind = 0)
{
    static std::optional<WholeTable> tables[2];
    std::optional<WholeTable>& table = tables[kind];
    if (!table) {
        std::string message;
        table = LoadTableFile(TablePath(kind), kTableOptions, message);
        if (!table) {
            std::fprintf(stderr, "%s\n", message.c_str());
            std::abort();
        }
    }
    return *table;
}

// Queries inside the table with two decimals, in the order AA, A, BB, B.
const std::vector<std::array<std::string, 4>>& Queries()
{
    static const auto queries = [] {
        std::mt19937_64 rng(7);
        std::vector<std::array<std::string, 4>> q(kQueries);
        for (auto& row : q)
            for (int k = 0; k < 4; ++k) {
                const double a = Nodes()[k].front(), b = Nodes()[k].back();
                row[k] = Number(rng, std::min(a, b), std::max(a, b), 2);
            }
        return q;
    }();
    return queries;
}

void BM_TableLoadFile(benchmark::State& state)
{
    for (auto _ : state) {
        std::string message;
        benchmark::DoNotOptimize(LoadTableFile(TablePath(), kTableOptions, message));
    }
    state.counters["values"] = Table().Rows() > 0 ? kNodes * kNodes * kNodes * kNodes : 0;
    state.counters["tableMiB"] = static_cast<double>(Table().MemoryBytes()) / (1 << 20);
}
BENCHMARK(BM_TableLoadFile)->Unit(benchmark::kMillisecond);

void BM_TableQueriesExact(benchmark::State& state)
{
    const WholeTable& table = Table();
    for (auto _ : state)
        for (const auto& q : Queries()) {
            const std::string_view v[4] = {q[0], q[1], q[2], q[3]};
            benchmark::DoNotOptimize(CalculateInTable(table, v, '.'));
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TableQueriesExact);

void BM_TableQueriesFast(benchmark::State& state)
{
    const WholeTable& table = Table();
    TablePick pick;
    CalcOutcome outcome;
    for (auto _ : state)
        for (const auto& q : Queries()) {
            const std::string_view v[4] = {q[0], q[1], q[2], q[3]};
            benchmark::DoNotOptimize(PickAndCalculate(table, v, '.', pick, outcome));
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TableQueriesFast);

std::string QueriesTsv()
{
    std::string text;
    for (const auto& q : Queries())
        for (int k = 0; k < 4; ++k) {
            text += q[k];
            text += k < 3 ? '\t' : '\n';
        }
    return text;
}

Layout TableLayout()
{
    BatchOptions options;
    options.scheme = Scheme::S22;
    options.decimalSeparator = '.';
    options.table = &Table();
    Layout layout(options);
    for (int i = 24; i < 28; ++i) layout.operandOfColumn.push_back(i);
    return layout;
}

// Splitting, echo, picking, calculation and formatting of a chunk, on one thread.
void BM_TableRowsAnswered(benchmark::State& state)
{
    const Layout layout = TableLayout();
    RowWriter writer(layout);
    const std::string rows = QueriesTsv();
    const std::string chunk = rows + std::string(kScanSlack, '\0');
    std::string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(writer.AnswerAll(chunk.data(), chunk.data() + rows.size(), out));
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TableRowsAnswered);

class DiscardSink final : public ByteSink {
public:
    int Write(std::string_view bytes) override
    {
        benchmark::DoNotOptimize(bytes.data());
        return 0;
    }
};

// The whole batch in memory with one worker (CPU time of all threads).
// Argument: the table (0 random values, 1 smooth and rising).
void BM_TableWholeBatch(benchmark::State& state)
{
    std::string input = "AA\tA\tBB\tB\n";
    for (int copy = 0; copy < 16; ++copy) input += QueriesTsv();
    BatchOptions options;
    options.scheme = Scheme::S22;
    options.decimalSeparator = '.';
    options.workers = 1;
    options.table = &Table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MemorySource source(input, 256 * 1024);
        DiscardSink output, messages;
        benchmark::DoNotOptimize(RunBatch(options, source, output, messages));
    }
    state.SetItemsProcessed(state.iterations() * kQueries * 16);
}
BENCHMARK(BM_TableWholeBatch)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Solving for one argument, paired with the forward batch above: the same
// rows, the sought argument's column holding the result the forward batch
// gives there (so every row has a root), through the whole in-memory batch.
// Arguments: the axis sought (0 AA, 1 A, 2 BB, 3 B), the table as above.
const std::string& SolveInput(int axis, int kind)
{
    static std::string inputs[4][2];
    std::string& input = inputs[axis][kind];
    if (!input.empty()) return input;
    const char* const names[4] = {"AA", "A", "BB", "B"};
    for (int k = 0; k < 4; ++k) {
        input += k == axis ? "V" : names[k];
        input += k < 3 ? '\t' : '\n';
    }
    std::string rows;
    for (const auto& q : Queries()) {
        const std::string_view v[4] = {q[0], q[1], q[2], q[3]};
        TablePick pick;
        CalcOutcome outcome;
        PickAndCalculate(Table(kind), v, '.', pick, outcome);
        for (int k = 0; k < 4; ++k) {
            rows += k == axis ? FormatValue(outcome.value, '.') : q[k];
            rows += k < 3 ? '\t' : '\n';
        }
    }
    for (int copy = 0; copy < 16; ++copy) input += rows;
    return input;
}

void BM_TableSolveWholeBatch(benchmark::State& state)
{
    const int axis = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const std::string& input = SolveInput(axis, kind);
    BatchOptions options;
    options.scheme = Scheme::S22;
    options.decimalSeparator = '.';
    options.workers = 1;
    options.table = &Table(kind);
    options.solveAxis = axis;
    for (auto _ : state) {
        MemorySource source(input, 256 * 1024);
        DiscardSink output, messages;
        benchmark::DoNotOptimize(RunBatch(options, source, output, messages));
    }
    state.SetItemsProcessed(state.iterations() * kQueries * 16);
}
BENCHMARK(BM_TableSolveWholeBatch)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The solve alone, without the batch's reading and writing; counters: roots
// per query, and for comparison the intervals solved the forward way.
void BM_TableSolveQueries(benchmark::State& state)
{
    const int axis = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const WholeTable& table = Table(kind);
    std::vector<std::string> targets;
    for (const auto& q : Queries()) {
        const std::string_view v[4] = {q[0], q[1], q[2], q[3]};
        TablePick pick;
        CalcOutcome outcome;
        PickAndCalculate(table, v, '.', pick, outcome);
        targets.push_back(FormatValue(outcome.value, '.'));
    }
    std::size_t roots = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kQueries; ++i) {
            const auto& q = Queries()[i];
            const std::string_view v[4] = {q[0], q[1], q[2], q[3]};
            const SolveOutcome outcome = SolveInTable(table, axis, v, targets[i], '.');
            roots += outcome.roots.size();
            benchmark::DoNotOptimize(outcome);
        }
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["roots"] = static_cast<double>(roots) / static_cast<double>(state.iterations() * kQueries);
}
BENCHMARK(BM_TableSolveQueries)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

}  // namespace
