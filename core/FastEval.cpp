// The evaluators in double precision.
//
// The x87 step rounds four times: the two differences to extended (64-bit
// significand), their quotient to extended, and that to single:
//     t = single(ext(ext(x2 - x1) / ext(y2 - y1)))
//     u = single(ext(ext(x - x1) / t))
//     result = single(y1 + u)
// Here the differences and the quotients round to double instead. Every
// intermediate value of a step on finite singles lies between 2^-280 and
// 2^280, inside both formats' normal ranges, so each rounding has a relative
// error below 2^-53 here and 2^-64 there: the double quotient q and the
// extended one e are both within 3.01 * 2^-53 * |q| of the exact quotient,
// less than 4 units in the last place of q apart. When q is a normal single
// magnitude (2^-126 <= |q| <= FLT_MAX) and more than 16 double units from the
// nearest midpoint between two singles, no midpoint lies between q and e or
// at e, so rounding either to single gives the same single, including the
// extended path's double rounding. Otherwise the step is undecided and the
// whole evaluation goes back to the x87 path. (A zero difference x - x1 gives
// the same signed zero in both.) The last step adds two singles: rounded once
// to double and then to single it equals the sum rounded to single, as it
// does through extended (53 and 64 are both >= 2 * 24 + 2). A sum that
// overflows is undecided too.
//
// So the x87 path keeps every fault: a non-finite input, a quotient out of
// the single range (overflow, a zero or denormal slope and the division by it),
// an overflowing sum; none of them raises anything here, since the divisor of
// u is checked first. The near-zero rule and equal values are the same tests
// on the same singles.
#include "FastEval.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FpEnv.h"

namespace tarnela::detail {
namespace {

bool NearZero(float y) { return std::fabs(static_cast<double>(y)) < 0.001; }

// The magnitudes of FLT_MIN and FLT_MAX as doubles, in bits.
constexpr std::uint64_t kMinNormalBits = 0x3810000000000000;  // 2^-126
constexpr std::uint64_t kMaxSingleBits = 0x47EFFFFFE0000000;  // (2 - 2^-23) * 2^127
// A double's bits below the single's 24 significant ones: 1000...0 is a midpoint.
constexpr std::uint64_t kBelowSingle = (std::uint64_t(1) << 29) - 1;
constexpr std::uint64_t kMidpoint = std::uint64_t(1) << 28;
constexpr std::uint64_t kMargin = 16;  // double units; the error is below 4

// q rounds to the same single as the extended quotient would (see above).
bool Decides(double q)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(q);
    const std::uint64_t magnitude = bits & ~(std::uint64_t(1) << 63);
    const bool normal = magnitude - kMinNormalBits <= kMaxSingleBits - kMinNormalBits;
    const bool clear = (bits & kBelowSingle) - (kMidpoint - kMargin) > 2 * kMargin;
    return normal && clear;
}

// Interpolate of Functions.cpp on finite singles; false when undecided.
[[gnu::always_inline]] inline bool Step(float x, float y2, float y1, float x2, float x1, float& out)
{
    if (NearZero(y1) && NearZero(y2)) {
        out = 0.0f;
        return true;
    }
    if (y1 == y2) {
        out = y1;
        return true;
    }
    const double t = (static_cast<double>(x2) - static_cast<double>(x1)) /
                     (static_cast<double>(y2) - static_cast<double>(y1));
    if (!Decides(t)) [[unlikely]]
        return false;
    const float slope = static_cast<float>(t);
    const double u = (static_cast<double>(x) - static_cast<double>(x1)) / static_cast<double>(slope);
    if (u != 0 && !Decides(u)) [[unlikely]]
        return false;
    const float sum =
        static_cast<float>(static_cast<double>(y1) + static_cast<double>(static_cast<float>(u)));
    if (!std::isfinite(sum)) [[unlikely]]
        return false;
    out = sum;
    return true;
}

[[gnu::always_inline]] inline bool Nested20(float B, float BB, float V4, float V3, float V2, float V1,
                                            float B2, float B1, float BB2, float BB1, float& out)
{
    float g1, g2;
    return Step(B, V2, V1, B2, B1, g1) && Step(B, V4, V3, B2, B1, g2) && Step(BB, g2, g1, BB2, BB1, out);
}

[[gnu::always_inline]] inline bool Nested21(float B, float BB, float A, float V24, float V23, float V22,
                                            float V21, float V14, float V13, float V12, float V11, float B2,
                                            float B1, float BB2, float BB1, float A2, float A1, float& out)
{
    float c1, c2, c3, c4;
    return Step(A, V21, V11, A2, A1, c1) && Step(A, V22, V12, A2, A1, c2) && Step(A, V23, V13, A2, A1, c3) &&
           Step(A, V24, V14, A2, A1, c4) && Nested20(B, BB, c4, c3, c2, c1, B2, B1, BB2, BB1, out);
}

// No infinity or NaN among v[0, N): an exponent of all ones carries into the
// sign bit when one more unit is added to it. On the bits, N fixed, so that
// the loop becomes a few vector operations.
template <std::size_t N>
[[gnu::always_inline]] inline bool AllFinite(const float* v)
{
    constexpr std::uint32_t kExponent = 0x7F800000, kUnit = 0x00800000;
    std::uint32_t carried = 0;
    for (std::size_t i = 0; i < N; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        carried |= (bits & kExponent) + kUnit;
    }
    return (carried & 0x80000000) == 0;
}

// A decided result, computed before the caller's environment returns.
[[gnu::always_inline]] inline bool Give(bool decided, float r, float& result)
{
    if (decided) {
        fpenv::Pin(r);
        result = r;
    }
    return decided;
}

}  // namespace

// Beyond the inputs only finite values arise: a step is decided only when its
// result is a finite single. Each path tests its scheme's inputs.

bool Fast10(const float* v, float& result)
{
    if (!AllFinite<5>(v)) return false;
    float r = 0;
    const bool decided = Step(v[4], v[3], v[2], v[1], v[0], r);
    return Give(decided, r, result);
}

bool Fast11(const float* v, float& result)
{
    if (!AllFinite<10>(v)) return false;
    float c1, c2, r = 0;
    const bool decided = Step(v[8], v[6], v[4], v[1], v[0], c1) && Step(v[8], v[7], v[5], v[1], v[0], c2) &&
                         Step(v[9], c2, c1, v[3], v[2], r);
    return Give(decided, r, result);
}

bool Fast20(const float* v, float& result)
{
    if (!AllFinite<10>(v)) return false;
    float r = 0;
    const bool decided = Nested20(v[9], v[8], v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0], r);
    return Give(decided, r, result);
}

bool Fast21(const float* v, float& result)
{
    if (!AllFinite<17>(v)) return false;
    float r = 0;
    const bool decided = Nested21(v[16], v[15], v[14], v[13], v[12], v[11], v[10], v[9], v[8], v[7], v[6],
                                  v[5], v[4], v[3], v[2], v[1], v[0], r);
    return Give(decided, r, result);
}

bool Fast22(const float* v, float& result)
{
    if (!AllFinite<28>(v)) return false;
    float r12, r34, r = 0;
    const bool decided = Nested21(v[27], v[26], v[25], v[15], v[14], v[13], v[12], v[11], v[10], v[9], v[8],
                                  v[7], v[6], v[5], v[4], v[3], v[2], r12) &&
                         Nested21(v[27], v[26], v[25], v[23], v[22], v[21], v[20], v[19], v[18], v[17], v[16],
                                  v[7], v[6], v[5], v[4], v[3], v[2], r34) &&
                         Step(v[24], r34, r12, v[1], v[0], r);
    return Give(decided, r, result);
}

bool FastEvaluateInScope(Scheme scheme, const float* v, float& result)
{
    return GetScheme(scheme).fastEvaluate(v, result);
}

}  // namespace tarnela::detail
