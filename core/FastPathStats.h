// How often the exact fast paths hand a case back to the general code. Counted
// per thread and only on the way back, so the fast paths themselves pay
// nothing; the benchmarks and tests read the counts, the program never does.
#pragma once

#include <cstdint>

namespace tarnela {

struct FastPathFallbacks {
    // Field texts the short reading does not take: not of the form
    // [sign]digits[separator digits][E[sign]digits] with at most 19 digits, a
    // significand below 2^53 and a decimal scale within 10^+-22, or no number.
    std::uint64_t readNotShort = 0;
    // Short texts whose double value is a single-precision tie: only the
    // extended reading can say which way it rounds.
    std::uint64_t readTie = 0;
    // Evaluations the double-precision evaluator could not decide: an input
    // that is not finite, a step near a single-precision tie or outside the
    // normal single range, or a result that overflows (every fault).
    std::uint64_t evaluate = 0;
};

inline thread_local FastPathFallbacks tFastPathFallbacks{};

}  // namespace tarnela
