// Costs of the per-row steps of a 2-2 batch row: reading texts, evaluating,
// formatting, and the whole validated calculation.
#include "Convert.h"
#include "Functions.h"
#include "Schemes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

namespace {

using namespace tarnela;

// One row as the batch generator writes it, in the 2-2 reading order.
constexpr std::array<std::string_view, 28> kRow22 = {
    "63.94",   "78.61",    "2.50",    "41.94",    "22.32", "50.39",   "73.65",
    "101.71",  "-471.252", "301.848", "-38.811",  "2.134", "187.223", "-79.902",
    "447.591", "-0.431",   "95.003",  "-312.766", "6.820", "240.118", "-155.370",
    "499.998", "-7.005",   "61.602",  "70.12",    "30.55", "40.01",   "88.88"};

void BM_Interp22(benchmark::State& state)
{
    std::array<float, 28> v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = ToSingle(StrToFloat(kRow22[i], '.'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data());
        float r = Interp22(v[27], v[26], v[25], v[24], v[23], v[22], v[21], v[20], v[19], v[18], v[17], v[16],
                           v[15], v[14], v[13], v[12], v[11], v[10], v[9], v[8], v[7], v[6], v[5], v[4], v[3],
                           v[2], v[1], v[0]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Interp22);

// The same row through Evaluate: the double-precision evaluators, which hand
// back to Interp22 only what they cannot decide.
void BM_Evaluate22(benchmark::State& state)
{
    std::array<float, 28> v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = ToSingle(StrToFloat(kRow22[i], '.'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(Evaluate(Scheme::S22, v));
    }
}
BENCHMARK(BM_Evaluate22);

void BM_FormatValue(benchmark::State& state)
{
    // One value from each band, the scientific forms included.
    constexpr std::array<float, 8> values = {12345.5f, 12345678.f, 1234.56f,   123.456f,
                                             1.2345f,  -0.5f,      0.0000123f, 0.f};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatValue(values[i], ','));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_FormatValue);

void BM_StrToFloat(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrToFloat(kRow22[i], '.'));
        i = (i + 1) % kRow22.size();
    }
}
BENCHMARK(BM_StrToFloat);

// Texts beyond the exact fast path: long significands and large exponents.
void BM_StrToFloatLong(benchmark::State& state)
{
    constexpr std::array<std::string_view, 3> texts = {"3.14159265358979323846264338327950288", "1.5E-300",
                                                       "123456789012345678901234567890"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrToFloat(texts[i], '.'));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_StrToFloatLong);

// Reading, range tests and evaluation of one batch row.
void BM_Calculate22(benchmark::State& state)
{
    for (auto _ : state) {
        CalcOutcome outcome = Calculate(Scheme::S22, kRow22, '.');
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_Calculate22);

}  // namespace
