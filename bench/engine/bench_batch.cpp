// What a batch row costs beyond its calculation: the same 2-2 rows (drawn as
// gen_batch.py draws them) through Calculate alone, through the row writer
// (splitting, echo, formatting) and through the whole in-memory batch (reader,
// chunks, threads). And the ways of finding the cells of a TSV chunk.
#include "Batch.h"
#include "ByteIo.h"
#include "FastPathStats.h"
#include "CellScanner.h"
#include "Records.h"
#include "Rows.h"
#include "Schemes.h"
#include "SysUtils.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tarnela;
using namespace tarnela::cli;

constexpr size_t kRows = 4096;
constexpr size_t kOperands = 28;

std::string Number(std::mt19937_64& rng, double lo, double hi, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::uniform_real_distribution<double>(lo, hi)(rng));
    return text;
}

// Rows in the 2-2 reading order (the generator's column order).
const std::vector<std::array<std::string, kOperands>>& Rows22()
{
    static const auto rows = [] {
        std::mt19937_64 rng(42);
        std::vector<std::array<std::string, kOperands>> rows(kRows);
        for (auto& row : rows) {
            for (int k = 0; k < 4; ++k) {
                const double a = std::uniform_real_distribution<double>(0, 100)(rng);
                const double b = a + std::uniform_real_distribution<double>(1, 50)(rng);
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", a);
                row[2 * k] = text;
                std::snprintf(text, sizeof text, "%.2f", b);
                row[2 * k + 1] = text;
                row[24 + k] = Number(rng, a, b, 2);
            }
            for (int v = 0; v < 16; ++v) row[8 + v] = Number(rng, -500, 500, 3);
        }
        return rows;
    }();
    return rows;
}

// The same rows as a TSV chunk, with the slack the scanner may read past its end.
const std::string& Tsv22()
{
    static const std::string text = [] {
        std::string text;
        for (const auto& row : Rows22()) {
            for (size_t i = 0; i < kOperands; ++i) {
                text += row[i];
                text += i + 1 < kOperands ? '\t' : '\n';
            }
        }
        return text;
    }();
    return text;
}

Layout Layout22()
{
    BatchOptions options;
    options.scheme = Scheme::S22;
    options.decimalSeparator = '.';
    Layout layout(options);
    for (int i = 0; i < static_cast<int>(kOperands); ++i) layout.operandOfColumn.push_back(i);
    return layout;
}

void BM_RowsCalculateOnly(benchmark::State& state)
{
    std::vector<std::array<std::string_view, kOperands>> views;
    for (const auto& row : Rows22()) {
        auto& v = views.emplace_back();
        for (size_t i = 0; i < kOperands; ++i) v[i] = row[i];
    }
    for (auto _ : state)
        for (const auto& v : views) benchmark::DoNotOptimize(Calculate(Scheme::S22, v, '.'));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RowsCalculateOnly);

// How often the exact fast paths hand a row's work back to the general code:
// per field read (not of the short form; a double at a single-precision tie)
// and per row evaluated.
void FallbackRates(benchmark::State& state, const std::vector<std::array<std::string, kOperands>>& rows)
{
    std::vector<std::array<std::string_view, kOperands>> views;
    for (const auto& row : rows) {
        auto& v = views.emplace_back();
        for (size_t i = 0; i < kOperands; ++i) v[i] = row[i];
    }
    std::uint64_t evaluated = 0, fields = 0, readNotShort = 0, readTie = 0, evaluate = 0;
    for (auto _ : state) {
        // Every field read once, as Calculate reads it...
        const FastPathFallbacks beforeReads = tFastPathFallbacks;
        for (const auto& v : views) {
            for (std::string_view text : v) {
                try {
                    benchmark::DoNotOptimize(ReadValue(text, '.'));
                } catch (const EOverflow&) {
                }
                ++fields;
            }
        }
        readNotShort += tFastPathFallbacks.readNotShort - beforeReads.readNotShort;
        readTie += tFastPathFallbacks.readTie - beforeReads.readTie;
        // ...then the rows: those that reach the evaluation are counted.
        const std::uint64_t beforeRows = tFastPathFallbacks.evaluate;
        for (const auto& v : views) {
            try {
                const CalcOutcome outcome = Calculate(Scheme::S22, v, '.');
                benchmark::DoNotOptimize(outcome);
                evaluated += outcome.problem == InputProblem::None;
            } catch (const EMathError&) {
                // A field beyond the single range ends the row before it.
                bool overflowRead = false;
                for (std::string_view text : v) {
                    try {
                        ReadValue(text, '.');
                    } catch (const EOverflow&) {
                        overflowRead = true;
                    }
                }
                evaluated += !overflowRead;
            }
        }
        evaluate += tFastPathFallbacks.evaluate - beforeRows;
    }
    auto share = [](std::uint64_t part, std::uint64_t whole) {
        return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    };
    state.counters["read_not_short_%"] = share(readNotShort, fields);
    state.counters["read_tie_%"] = share(readTie, fields);
    state.counters["evaluate_%"] = share(evaluate, evaluated);
    state.counters["fields"] = static_cast<double>(fields);
    state.counters["rows_evaluated"] = static_cast<double>(evaluated);
    state.SetItemsProcessed(state.iterations() * rows.size());
}

void BM_FallbacksGeneratorRows(benchmark::State& state) { FallbackRates(state, Rows22()); }
BENCHMARK(BM_FallbacksGeneratorRows);

// Texts of every kind: long significands, exponents, spaces, signs, zeros,
// integers at single-precision ties, and any bytes, in rows that mostly
// still reach the evaluation.
const std::vector<std::array<std::string, kOperands>>& RandomTextRows()
{
    static const auto rows = [] {
        std::mt19937_64 rng(7);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto text = [&](std::string base) {
            switch (pick(8)) {
            case 0: {  // up to 25 digits, the point anywhere
                std::string t = pick(2) ? "-" : "";
                const int digits = 1 + pick(25), point = pick(digits + 1);
                for (int d = 0; d < digits; ++d) {
                    if (d == point) t += '.';
                    t += static_cast<char>('0' + pick(10));
                }
                return t;
            }
            case 1: return base + "e" + std::to_string(pick(81) - 40);
            case 2: return " " + base + " ";
            case 3: return std::to_string(16777217 + 2 * pick(1000));  // integer ties
            case 4: {                                                  // any bytes
                std::string t;
                for (int k = pick(9); k > 0; --k) t += static_cast<char>(pick(256));
                return t;
            }
            default: return base;
            }
        };
        std::vector<std::array<std::string, kOperands>> rows = Rows22();
        for (auto& row : rows)
            for (auto& cell : row)
                if (pick(8) == 0) cell = text(cell);
        return rows;
    }();
    return rows;
}

void BM_FallbacksRandomTexts(benchmark::State& state) { FallbackRates(state, RandomTextRows()); }
BENCHMARK(BM_FallbacksRandomTexts);

// Splitting, echo, Calculate and formatting of a chunk, on one thread.
void BM_RowsAnswered(benchmark::State& state)
{
    const Layout layout = Layout22();
    RowWriter writer(layout);
    std::string chunk = Tsv22() + std::string(kScanSlack, '\0');
    const char* begin = chunk.data();
    const char* end = begin + Tsv22().size();
    std::string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(writer.AnswerAll(begin, end, out));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RowsAnswered);

class DiscardSink final : public ByteSink {
public:
    int Write(std::string_view bytes) override
    {
        benchmark::DoNotOptimize(bytes.data());
        return 0;
    }
};

// The whole batch in memory: reader, chunks, one worker and the writer thread
// (CPU time of the process, all threads).
void BM_RowsWholeBatch(benchmark::State& state)
{
    std::string input;
    for (std::string_view name : GetScheme(Scheme::S22).operands) {
        input.append(name);
        input += '\t';
    }
    input.back() = '\n';
    for (int copy = 0; copy < 16; ++copy) input += Tsv22();
    BatchOptions options;
    options.scheme = Scheme::S22;
    options.decimalSeparator = '.';
    options.workers = 1;
    for (auto _ : state) {
        MemorySource source(input, 256 * 1024);
        DiscardSink output, messages;
        benchmark::DoNotOptimize(RunBatch(options, source, output, messages));
    }
    state.SetItemsProcessed(state.iterations() * kRows * 16);
}
BENCHMARK(BM_RowsWholeBatch)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One long line arriving in 4 KiB pieces, as a pipe hands it over: each piece
// must be searched alone. Searching the whole line again after each piece
// would cost N²/8 KiB bytes of search, and bytes per second would fall
// fourfold from one size to the next instead of staying level.
void BM_LongLineInPieces(benchmark::State& state)
{
    const std::string line = std::string(static_cast<size_t>(state.range(0)) - 1, 'x') + "\n";
    std::vector<char> buf;
    for (auto _ : state) {
        MemorySource source(line, 4096);
        RecordReader reader(source, true, '\t');  // as the batch reads TSV
        size_t size = 0;
        while (reader.Next(buf, size) == RecordReader::Got::Records) benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongLineInPieces)->RangeMultiplier(4)->Range(1 << 14, kMaxRecordBytes);

// Finding the cells of the chunk: each way visits every cell of every row.
template <typename ForEachCell>
void SplitChunk(benchmark::State& state, ForEachCell forEachCell)
{
    std::string chunk = Tsv22() + std::string(kScanSlack, '\0');
    const char* begin = chunk.data();
    const char* end = begin + Tsv22().size();
    for (auto _ : state) {
        size_t sum = 0;
        forEachCell(begin, end, [&](const char* b, const char* e) { sum += e - b; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (end - begin));
}

void BM_SplitMemchr(benchmark::State& state)
{
    SplitChunk(state, [](const char* p, const char* end, auto cell) {
        while (p < end) {
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* lineEnd = nl ? nl : end;
            while (true) {
                const auto* tab = static_cast<const char*>(std::memchr(p, '\t', lineEnd - p));
                cell(p, tab ? tab : lineEnd);
                if (!tab) break;
                p = tab + 1;
            }
            p = lineEnd + 1;
        }
    });
}
BENCHMARK(BM_SplitMemchr);

// A 16-byte compare from each cell's start (one call per cell).
size_t FindTab16(const char* line, size_t size, size_t from)
{
    const __m128i tab = _mm_set1_epi8('\t');
    for (; from + 16 <= size; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + from));
        if (const unsigned mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)))
            return from + __builtin_ctz(mask);
    }
    while (from < size && line[from] != '\t') ++from;
    return from;
}

void BM_SplitSse2PerCell(benchmark::State& state)
{
    SplitChunk(state, [](const char* p, const char* end, auto cell) {
        while (p < end) {
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const size_t size = (nl ? nl : end) - p;
            for (size_t start = 0;;) {
                const size_t tab = FindTab16(p, size, start);
                cell(p + start, p + tab);
                if (tab == size) break;
                start = tab + 1;
            }
            p += size + 1;
        }
    });
}
BENCHMARK(BM_SplitSse2PerCell);

// The batch's way: one pass over the chunk for tabs and line ends together.
void BM_SplitCellScanner(benchmark::State& state)
{
    SplitChunk(state, [](const char* p, const char* end, auto cell) {
        CellScanner scanner('\t', false);
        scanner.Start(p, end);
        while (p < end) {
            const char* at = scanner.Next();
            cell(p, at);
            p = at + 1;
        }
    });
}
BENCHMARK(BM_SplitCellScanner);

}  // namespace
