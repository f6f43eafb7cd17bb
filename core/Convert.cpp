#include "Convert.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <locale.h>

#include "FastPathStats.h"
#include "FpEnv.h"
#include "SysUtils.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "conversion is defined through x87 extended precision");

namespace tarnela {

namespace {

// 10^0 .. 10^27 are exact in extended precision: 10^k = 2^k * 5^k and
// 5^27 < 2^64.
constexpr int kMaxExactPow10 = 27;
constexpr auto kPow10 = [] {
    std::array<long double, kMaxExactPow10 + 1> p{};
    long double v = 1;
    for (auto& x : p) {
        x = v;
        v *= 10;
    }
    return p;
}();

// A uint64 holds every 19-digit significand exactly (10^19 - 1 < 2^64).
constexpr int kMaxFastDigits = 19;

// Beyond these decimal exponents of the leading digit the value is
// certainly infinite (max extended ~1.19e4932) or certainly rounds to zero
// (half the smallest denormal ~1.8e-4951); the clamp keeps absurd exponent
// texts from overflowing the arithmetic below.
constexpr std::int64_t kOverflowLead = 4933;
constexpr std::int64_t kZeroLead = -4953;
constexpr std::int64_t kExponentClamp = 1'000'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^0 .. 10^22 are exact in double: 5^22 < 2^53.
constexpr int kMaxExactPow10Double = 22;
constexpr auto kPow10Double = [] {
    std::array<double, kMaxExactPow10Double + 1> p{};
    double v = 1;
    for (auto& x : p) {
        x = v;
        v *= 10;
    }
    return p;
}();

// The slow path: glibc's strtold is correctly rounded for any digit count
// and rounds denormals correctly too. The text it sees is only digits, 'e'
// and a sign, in the "C" locale, so neither the global locale nor its
// separator can change the reading.
long double ConvertExact(std::string_view digits, std::int64_t exp10)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string text;
    text.reserve(digits.size() + 24);
    text.append(digits);
    text += 'e';
    text += std::to_string(exp10);
    // Without a "C" locale object the global locale serves equally well:
    // the text holds no separator or grouping for it to misread.
    return cLocale ? strtold_l(text.c_str(), nullptr, cLocale) : std::strtold(text.c_str(), nullptr);
}

// Overflow of strtold gives an infinity; tested on the bits, which no
// floating-point flag can fold away.
bool IsInfinite(long double v)
{
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    return ((bytes[9] & 0x7F) << 8 | bytes[8]) == 0x7FFF;  // NaNs are never produced here
}

}  // namespace

// The conversion proper; runs inside the engine's floating-point environment.
long double detail::ParseDecimalInScope(std::string_view text, char decimalSeparator, bool& isNumber)
{
    isNumber = false;
    constexpr long double kNoValue = 0;
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ') ++p;

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    const char* const intBegin = p;
    while (p != end && IsDigit(*p)) ++p;
    const char* const intEnd = p;
    const char* fracBegin = p;
    const char* fracEnd = p;
    bool hasSeparator = false;
    if (p != end && *p == decimalSeparator) {
        hasSeparator = true;
        fracBegin = ++p;
        while (p != end && IsDigit(*p)) ++p;
        fracEnd = p;
    }
    if (intBegin == intEnd && !hasSeparator) return kNoValue;

    std::int64_t exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == end || !IsDigit(*p)) return kNoValue;
        for (; p != end && IsDigit(*p); ++p)
            if (exponent < kExponentClamp) exponent = exponent * 10 + (*p - '0');
        if (expNegative) exponent = -exponent;
    }

    while (p != end && *p == ' ') ++p;
    if (p != end) return kNoValue;

    // The significant digits run from the first non-zero digit over one or
    // two stretches, [s1, e1) and [s2, e2), with the separator between them;
    // lead is the decimal exponent of the first of them.
    const char* s1 = intBegin;
    while (s1 != intEnd && *s1 == '0') ++s1;
    const char *e1, *s2, *e2;
    std::int64_t lead;
    if (s1 != intEnd) {
        e1 = intEnd;
        s2 = fracBegin;
        e2 = fracEnd;
        lead = exponent + (intEnd - s1) - 1;
    } else {
        s1 = fracBegin;
        while (s1 != fracEnd && *s1 == '0') ++s1;
        if (s1 == fracEnd) {  // nothing but zeros
            isNumber = true;
            return negative ? -0.0L : 0.0L;
        }
        e1 = s2 = e2 = fracEnd;
        lead = exponent - (s1 - fracBegin) - 1;
    }
    if (lead >= kOverflowLead) return kNoValue;
    if (lead <= kZeroLead) {
        isNumber = true;
        return negative ? -0.0L : 0.0L;
    }

    // Trailing zeros need no place in the significand.
    std::int64_t count = (e1 - s1) + (e2 - s2);
    if (count > kMaxFastDigits) {
        while (e2 != s2 && e2[-1] == '0') --e2, --count;
        if (e2 == s2)
            while (e1[-1] == '0') --e1, --count;  // s1 is a non-zero digit
    }

    long double result;
    const std::int64_t k = lead - (count - 1);  // value = significand * 10^k
    if (count <= kMaxFastDigits && k >= -kMaxExactPow10 && k <= kMaxExactPow10) {
        std::uint64_t significand = 0;
        int left = static_cast<int>(count);
        for (const char* q = s1; q != e1 && left > 0; ++q, --left)
            significand = significand * 10 + unsigned(*q - '0');
        for (const char* q = s2; left > 0; ++q, --left) significand = significand * 10 + unsigned(*q - '0');
        // Exact operands and one extended-precision operation: correctly
        // rounded, as the x87 precision control is extended on this platform.
        const long double sig = significand < (std::uint64_t(1) << 63)
                                    ? static_cast<long double>(static_cast<std::int64_t>(significand))
                                    : static_cast<long double>(significand);
        result = k >= 0 ? sig * kPow10[k] : sig / kPow10[-k];
    } else {
        std::string digits;
        digits.reserve(static_cast<std::size_t>(count));
        digits.append(s1, e1).append(s2, e2);
        result = ConvertExact(digits, k);
        if (IsInfinite(result)) return kNoValue;  // beyond the extended range
    }
    isNumber = true;
    return negative ? -result : result;
}

// Why the double suffices. A significand below 2^53 and 10^|k| <= 10^22 are
// exact doubles, so one division or multiplication gives d, the value x
// correctly rounded to double; the general reading gives e, x correctly
// rounded to extended. Both roundings are monotonic, and every single and
// every midpoint between two neighbouring singles is a double and an extended
// value, so neither d nor e crosses a midpoint that x does not. Rounding to
// single can thus differ only where d or e *is* a midpoint while x is not (the
// midpoint's tie to even against x's side of it). e can be a midpoint m only if
// |x - m| is at most half an extended unit, which is less than half a double
// unit, so then d is m as well: a d that is no midpoint decides the single.
// The values lie between 10^-22 and 2^53 * 10^22 < FLT_MAX, far from single
// denormals and overflow, where the midpoints are exactly the doubles whose
// 29 bits below the single's 24 read 1000...0.
namespace {
// The digits of a short text: value = significand * 10^scale.
struct ShortDigits {
    bool negative = false;
    std::uint64_t significand = 0;
    std::ptrdiff_t scale = 0;
};

// Bytes [0, n) of p, 1 <= n <= 8, first byte lowest, zeros above; no byte
// outside the text is read.
inline std::uint64_t LoadUpTo8(const char* p, std::size_t n)
{
    if (n == 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a | std::uint64_t(b) << (8 * (n - 4));
    }
    std::uint64_t w = static_cast<unsigned char>(p[0]);
    if (n > 1) w |= std::uint64_t(static_cast<unsigned char>(p[1])) << 8;
    if (n > 2) w |= std::uint64_t(static_cast<unsigned char>(p[2])) << 16;
    return w;
}

// 0x80 in every byte of w that is no ASCII digit. (A byte from 0xFA up
// carries into the next and may mark a digit there too: it is only sent the
// slower way.)
inline std::uint64_t NonDigits(std::uint64_t w)
{
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThree = 0x3030303030303030;
    const std::uint64_t c = ((w & kHigh) ^ kThree) | (((w + 0x0606060606060606) & kHigh) ^ kThree);
    return (((c & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | c) & 0x8080808080808080;
}

// The number written by the k (1 <= k <= 8) ASCII digits in the low bytes of w.
inline std::uint64_t EightDigits(std::uint64_t w, std::size_t k)
{
    w = (w << (8 * (8 - k))) & 0x0F0F0F0F0F0F0F0F;  // leading zeros below
    w = w * 10 + (w >> 8);
    return (((w & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((w >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

// [sign]digits[separator digits] of at most 8 bytes after the sign, without
// a loop over the bytes; false for anything else (the loop below decides it).
inline bool ReadPlainDigits(std::string_view text, char decimalSeparator, ShortDigits& out)
{
    const char* p = text.data();
    std::size_t n = text.size();
    if (n != 0 && (*p == '-' || *p == '+')) {
        out.negative = *p == '-';
        ++p;
        --n;
    }
    if (n - 1 >= 8) return false;  // empty, or longer than 8
    std::uint64_t bytes = LoadUpTo8(p, n);
    const std::uint64_t odd = NonDigits(bytes) & (~std::uint64_t(0) >> (64 - 8 * n));
    std::size_t digits = n;
    if (odd != 0) {
        if (odd & (odd - 1)) return false;  // more than one non-digit
        const std::size_t at = static_cast<std::size_t>(std::countr_zero(odd)) / 8;
        if (p[at] != decimalSeparator || n == 1) return false;
        // The digits after the separator move down over it.
        const std::uint64_t before = (std::uint64_t(1) << (8 * at)) - 1;
        bytes = (bytes & before) | ((bytes >> 8) & ~before);
        digits = n - 1;
        out.scale = -static_cast<std::ptrdiff_t>(n - 1 - at);
    }
    out.significand = EightDigits(bytes, digits);
    return true;
}

// The same, with an exponent and up to 19 digits, a byte at a time.
inline bool ReadDigitsLoop(std::string_view text, char decimalSeparator, ShortDigits& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    out.negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        out.negative = *p == '-';
        ++p;
    }
    // Up to 19 digits fit in the significand; more wrap around harmlessly and
    // are refused below.
    std::uint64_t significand = 0;
    const char* const digitsBegin = p;
    while (p != end && IsDigit(*p)) significand = significand * 10 + unsigned(*p++ - '0');
    std::ptrdiff_t digits = p - digitsBegin;
    std::ptrdiff_t fraction = 0;
    if (p != end && *p == decimalSeparator) {
        const char* const fractionBegin = ++p;
        while (p != end && IsDigit(*p)) significand = significand * 10 + unsigned(*p++ - '0');
        fraction = p - fractionBegin;
        digits += fraction;
    }
    if (digits == 0 || digits > kMaxFastDigits) return false;
    int exponent = 0;
    if (p != end) {
        if (*p != 'E' && *p != 'e') return false;
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        const char* const expBegin = p;
        while (p != end && IsDigit(*p) && p - expBegin < 3) exponent = exponent * 10 + (*p++ - '0');
        if (p == expBegin || p != end) return false;
        if (expNegative) exponent = -exponent;
    }
    out.significand = significand;
    out.scale = exponent - fraction;
    return true;
}

[[gnu::always_inline]] inline detail::ShortRead ReadShort(std::string_view text, char decimalSeparator,
                                                          float& value)
{
    using detail::ShortRead;
    ShortDigits digits;
    if (!ReadPlainDigits(text, decimalSeparator, digits) && !ReadDigitsLoop(text, decimalSeparator, digits))
        [[unlikely]]
        return ShortRead::NotShort;
    const std::ptrdiff_t scale = digits.scale;
    if (digits.significand >= (std::uint64_t(1) << 53) || scale < -kMaxExactPow10Double ||
        scale > kMaxExactPow10Double) [[unlikely]]
        return ShortRead::NotShort;

    double d = static_cast<double>(static_cast<std::int64_t>(digits.significand));
    d = scale < 0 ? d / kPow10Double[static_cast<std::size_t>(-scale)]
                  : d * kPow10Double[static_cast<std::size_t>(scale)];
    // An integer below 2^53 is its own double: at a midpoint, both round it
    // to even.
    if ((std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFF) == 0x10000000 && scale != 0) [[unlikely]]
        return ShortRead::Tie;
    const float single = static_cast<float>(d);
    value = digits.negative ? -single : single;
    return ShortRead::Taken;
}
}  // namespace

detail::ShortRead detail::ReadShortSingle(std::string_view text, char decimalSeparator, float& value)
{
    return ReadShort(text, decimalSeparator, value);
}

std::size_t detail::ReadShortSingles(const std::string_view* texts, std::size_t count, char decimalSeparator,
                                     float* values)
{
    const std::string_view* const end = texts + count;
    for (const std::string_view* text = texts; text != end; ++text, ++values)
        if (ReadShort(*text, decimalSeparator, *values) != ShortRead::Taken) [[unlikely]]
            return static_cast<std::size_t>(text - texts);
    return count;
}

namespace {
// Out of line, so that the short reading needs no registers saved.
[[gnu::noinline, gnu::cold]] float ReadSingleGeneral(std::string_view text, char decimalSeparator,
                                                     bool& isNumber, detail::ShortRead read)
{
    ++(read == detail::ShortRead::Tie ? tFastPathFallbacks.readTie : tFastPathFallbacks.readNotShort);
    const long double wide = detail::ParseDecimalInScope(text, decimalSeparator, isNumber);
    return isNumber ? ToSingle(wide) : 0.0f;
}
}  // namespace

float detail::ReadSingleInScope(std::string_view text, char decimalSeparator, bool& isNumber)
{
    float value;
    const ShortRead read = ReadShort(text, decimalSeparator, value);
    if (read == ShortRead::Taken) [[likely]] {
        isNumber = true;
        return value;
    }
    return ReadSingleGeneral(text, decimalSeparator, isNumber, read);
}

long double ParseDecimal(std::string_view text, char decimalSeparator, bool& isNumber)
{
    fpenv::Scope env;
    long double value = detail::ParseDecimalInScope(text, decimalSeparator, isNumber);
    fpenv::Pin(value);  // rounded before the caller's environment returns
    return value;
}

bool TryStrToFloat(std::string_view text, long double& value, char decimalSeparator)
{
    bool isNumber;
    const long double parsed = ParseDecimal(text, decimalSeparator, isNumber);
    if (!isNumber) return false;
    value = parsed;
    return true;
}

long double StrToFloat(std::string_view text, char decimalSeparator)
{
    long double value;
    if (!TryStrToFloat(text, value, decimalSeparator))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

void RaiseSingleOverflow() { throw EOverflow(); }

}  // namespace tarnela
