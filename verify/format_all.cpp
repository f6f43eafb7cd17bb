// Every finite single, two checks:
//  1. FormatValue against a second, deliberately plain implementation of the
//     result text (FormatReference.h, which the format fuzz target shares).
//  2. "Enough digits, read back": the shortest round-trip text and the
//     9-significant-digit text of the value, with the comma as separator,
//     read back as a field is read (ReadValue) must give the same bits.
//
// Usage: tarnela-verify-format [--threads N] [--stride K [--offset R]]
// --stride K checks only the bit patterns equal to R modulo K (a quick run,
// spread over every magnitude; K runs with R = 0 ... K-1 make a whole one).
// The default is every one of the 2^32.

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FormatReference.h"
#include "Functions.h"
#include "Schemes.h"

namespace {

constexpr char kSeparator = ',';

// ---- Read back ----------------------------------------------------------

bool ReadsBack(float value, std::string& shown)
{
    char buf[64];
    for (int mode = 0; mode < 2; ++mode) {
        auto res = mode == 0 ? std::to_chars(buf, buf + sizeof buf, value)
                             : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 8);
        for (char* p = buf; p != res.ptr; ++p)
            if (*p == '.') *p = kSeparator;
        const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
        const tarnela::ReadResult read = tarnela::ReadValue(text, kSeparator);
        std::uint32_t a, b;
        std::memcpy(&a, &value, 4);
        std::memcpy(&b, &read.value, 4);
        if (read.problem != tarnela::InputProblem::None || a != b) {
            shown = std::string(text);
            return false;
        }
    }
    return true;
}

// ---- Driver -------------------------------------------------------------

struct Totals {
    std::atomic<std::uint64_t> checked{0}, formatMismatches{0}, readBackMismatches{0};
    std::mutex printLock;
    int printed = 0;
};

void Report(Totals& t, const char* what, std::uint32_t bits, const std::string& got, const std::string& want)
{
    std::lock_guard<std::mutex> lock(t.printLock);
    if (t.printed++ < 20)
        std::printf("MISMATCH %s 0x%08x: got \"%s\", want \"%s\"\n", what, bits, got.c_str(), want.c_str());
}

void Work(Totals& t, std::uint64_t begin, std::uint64_t end, std::uint64_t stride)
{
    std::uint64_t checked = 0, formatBad = 0, readBad = 0;
    for (std::uint64_t i = begin; i < end; i += stride) {
        const std::uint32_t bits = static_cast<std::uint32_t>(i);
        if ((bits & 0x7F800000u) == 0x7F800000u) continue;  // infinities and NaNs
        float value;
        std::memcpy(&value, &bits, 4);
        ++checked;
        const std::string got = tarnela::FormatValue(value, kSeparator);
        const std::string want = tarnela::reference::Text(value, kSeparator);
        if (got != want) {
            ++formatBad;
            Report(t, "FormatValue", bits, got, want);
        }
        std::string shown;
        if (!ReadsBack(value, shown)) {
            ++readBad;
            Report(t, "read back", bits, shown, "the same bits");
        }
    }
    t.checked += checked;
    t.formatMismatches += formatBad;
    t.readBackMismatches += readBad;
}

// The reference must itself give the documented texts, or agreeing with it
// proves nothing.
bool ReferenceKnowsItsExamples()
{
    const struct {
        float value;
        const char* text;
    } examples[] = {
        {12345.5f, "12346"},
        {12345678.f, "1,234568E7"},
        {1234.56f, "1234,6"},
        {2000.f, "2000"},
        {123.456f, "123,5"},
        {12.345f, "12,35"},
        {1.2345f, "1,23"},
        {0.5f, "0,5"},
        {0.00123f, "0,00123"},
        {0.0000123f, "1,23E-005"},
        {0.f, "0"},
        {9999.96f, "10000"},
        {999.96f, "1000"},
        {9.996f, "10"},
        {-0.5f, "-0,5"},
        {-12345.4f, "-12345"},
        {0.0001f, "0,0001"},
        {0.00001f, "1E-005"},
        {10.f, "10"},
        {1000.f, "1000"},
        {10000.f, "10000"},
    };
    bool ok = true;
    for (const auto& e : examples) {
        const std::string text = tarnela::reference::Text(e.value, kSeparator);
        if (text != e.text) {
            std::printf("reference gives \"%s\" for %.9g, not \"%s\"\n", text.c_str(), e.value, e.text);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!ReferenceKnowsItsExamples()) return 2;
    unsigned threads = std::thread::hardware_concurrency();
    std::uint64_t stride = 1, offset = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--stride" && i + 1 < argc) {
            stride = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--offset" && i + 1 < argc) {
            offset = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--threads N] [--stride K [--offset R]]\n", argv[0]);
            return 2;
        }
    }
    if (threads == 0) threads = 1;
    if (stride == 0) stride = 1;
    offset %= stride;

    // Interleaved slices keep the threads' loads even (tiny values are the
    // dearer ones for both implementations).
    constexpr std::uint64_t kAll = std::uint64_t(1) << 32;
    constexpr std::uint64_t kSlice = std::uint64_t(1) << 20;
    Totals totals;
    std::atomic<std::uint64_t> nextSlice{0}, slicesDone{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned n = 0; n < threads; ++n) {
        pool.emplace_back([&] {
            for (;;) {
                const std::uint64_t s = nextSlice++ * kSlice;
                if (s >= kAll) return;
                // The first pattern of the slice equal to offset modulo stride.
                const std::uint64_t first = s + (offset + stride - s % stride) % stride;
                Work(totals, first, s + kSlice, stride);
                const std::uint64_t done = ++slicesDone;
                if (done % 128 == 0) {
                    const double elapsed =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    std::lock_guard<std::mutex> lock(totals.printLock);
                    std::fprintf(stderr, "%4llu/%llu slices, %llu checked, %llu + %llu mismatches, %.0f s\n",
                                 static_cast<unsigned long long>(done),
                                 static_cast<unsigned long long>(kAll / kSlice),
                                 static_cast<unsigned long long>(totals.checked.load()),
                                 static_cast<unsigned long long>(totals.formatMismatches.load()),
                                 static_cast<unsigned long long>(totals.readBackMismatches.load()), elapsed);
                }
            }
        });
    }
    for (std::thread& th : pool) th.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("finite singles checked: %llu (stride %llu, offset %llu, %u threads)\n",
                static_cast<unsigned long long>(totals.checked.load()),
                static_cast<unsigned long long>(stride), static_cast<unsigned long long>(offset), threads);
    std::printf("FormatValue mismatches: %llu\n",
                static_cast<unsigned long long>(totals.formatMismatches.load()));
    std::printf("read-back mismatches:   %llu\n",
                static_cast<unsigned long long>(totals.readBackMismatches.load()));
    std::printf("wall time: %.1f s\n", seconds);
    return totals.formatMismatches == 0 && totals.readBackMismatches == 0 ? 0 : 1;
}
