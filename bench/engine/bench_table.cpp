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
#include "WholeTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tarnela;
using namespace tarnela::cli;

constexpr int kNodes = 20;
constexpr std::size_t kQueries = 4096;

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

// The table as TSV, decimal point.
const std::string& TableTsv()
{
    static const std::string text = [] {
        std::mt19937_64 rng(42);
        std::string t = "\t";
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
        for (int aa = 0; aa < kNodes; ++aa)
            for (int a = 0; a < kNodes; ++a) {
                if (a == 0) t += NodeText(0, aa);
                t += '\t';
                if (aa == 0) t += NodeText(1, a);
                for (int c = 0; c < kNodes * kNodes; ++c) {
                    t += '\t';
                    t += Number(rng, -500, 500, 3);
                }
                t += '\n';
            }
        return t;
    }();
    return text;
}

const std::string& TablePath()
{
    static const std::string path = [] {
        char name[] = "/tmp/tarnela-bench-table-XXXXXX";
        const int fd = mkstemp(name);
        const std::string& t = TableTsv();
        if (fd < 0 || write(fd, t.data(), t.size()) != static_cast<ssize_t>(t.size())) std::abort();
        close(fd);
        std::atexit([] { unlink(TablePath().c_str()); });
        return std::string(name);
    }();
    return path;
}

const WholeTable& Table()
{
    static const WholeTable table = [] {
        std::string message;
        auto t = LoadTableFile(TablePath(), {Scheme::S22, '.', ','}, message);
        if (!t) {
            std::fprintf(stderr, "%s\n", message.c_str());
            std::abort();
        }
        return std::move(*t);
    }();
    return table;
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
        benchmark::DoNotOptimize(LoadTableFile(TablePath(), {Scheme::S22, '.', ','}, message));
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
void BM_TableWholeBatch(benchmark::State& state)
{
    std::string input = "AA\tA\tBB\tB\n";
    for (int copy = 0; copy < 16; ++copy) input += QueriesTsv();
    BatchOptions options;
    options.scheme = Scheme::S22;
    options.decimalSeparator = '.';
    options.workers = 1;
    options.table = &Table();
    for (auto _ : state) {
        MemorySource source(input, 256 * 1024);
        DiscardSink output, messages;
        benchmark::DoNotOptimize(RunBatch(options, source, output, messages));
    }
    state.SetItemsProcessed(state.iterations() * kQueries * 16);
}
BENCHMARK(BM_TableWholeBatch)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
