#include "Convert.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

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

// The slow path: glibc's strtold is correctly rounded for any digit count
// and rounds denormals correctly too. The text it sees is only digits, 'e'
// and a sign, in the "C" locale, so neither the global locale nor its
// separator can change the reading.
long double ConvertExact(std::string_view digits, std::int64_t exp10) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string text;
    text.reserve(digits.size() + 24);
    text.append(digits);
    text += 'e';
    text += std::to_string(exp10);
    return strtold_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

bool TryStrToFloat(std::string_view text, long double& value, char decimalSeparator) {
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ') ++p;

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // Mantissa: digits with at most one separator. Leading zeros are
    // dropped; the significant digits are [sigBegin, sigEnd) with the
    // separator possibly inside.
    const char* sigBegin = nullptr;
    const char* sigEnd = nullptr;
    std::int64_t digitsBeforePoint = 0;  // significant digits before the separator
    std::int64_t zerosAfterPoint = 0;    // leading zeros after the separator
    bool seenSeparator = false;
    bool seenDigit = false;
    std::uint64_t significand = 0;
    int sigCount = 0;          // significant digits, trailing zeros included
    int sigCountNoZeros = 0;   // significant digits up to the last non-zero
    std::uint64_t sigNoZeros = 0;
    for (; p != end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            seenDigit = true;
            if (sigBegin == nullptr) {
                if (c == '0') {
                    if (seenSeparator) ++zerosAfterPoint;
                    continue;
                }
                sigBegin = p;
            }
            sigEnd = p + 1;
            if (!seenSeparator) ++digitsBeforePoint;
            if (sigCount < kMaxFastDigits) significand = significand * 10 + unsigned(c - '0');
            ++sigCount;
            if (c != '0') {
                sigCountNoZeros = sigCount;
                sigNoZeros = significand;
            }
        } else if (c == decimalSeparator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (!seenDigit && !seenSeparator) return false;

    std::int64_t exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool expNegative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        if (p == end || !IsDigit(*p)) return false;
        for (; p != end && IsDigit(*p); ++p)
            if (exponent < kExponentClamp) exponent = exponent * 10 + (*p - '0');
        if (expNegative) exponent = -exponent;
    }

    while (p != end && *p == ' ') ++p;
    if (p != end) return false;

    if (sigBegin == nullptr) {  // only zeros
        value = negative ? -0.0L : 0.0L;
        return true;
    }

    // Decimal exponent of the leading significant digit.
    const std::int64_t lead = (seenSeparator && digitsBeforePoint == 0)
                                  ? exponent - zerosAfterPoint - 1
                                  : exponent + digitsBeforePoint - 1;
    if (lead >= kOverflowLead) return false;
    if (lead <= kZeroLead) {
        value = negative ? -0.0L : 0.0L;
        return true;
    }

    long double result;
    // Value = sigNoZeros * 10^k, where the significand has sigCountNoZeros digits.
    const std::int64_t k = lead - (sigCountNoZeros - 1);
    if (sigCountNoZeros <= kMaxFastDigits && k >= -kMaxExactPow10 && k <= kMaxExactPow10) {
        // Exact operands and one extended-precision operation: correctly
        // rounded, as the x87 precision control is extended on this platform.
        const long double sig = static_cast<long double>(sigNoZeros);
        result = k >= 0 ? sig * kPow10[k] : sig / kPow10[-k];
    } else {
        // Collect the significant digits without the separator.
        std::string digits;
        digits.reserve(static_cast<std::size_t>(sigEnd - sigBegin));
        for (const char* q = sigBegin; q != sigEnd; ++q)
            if (IsDigit(*q)) digits += *q;
        const std::int64_t exp10 = lead - static_cast<std::int64_t>(digits.size() - 1);
        result = ConvertExact(digits, exp10);
    }
    if (std::isinf(result)) return false;  // beyond the extended range
    value = negative ? -result : result;
    return true;
}

long double StrToFloat(std::string_view text, char decimalSeparator) {
    long double value;
    if (!TryStrToFloat(text, value, decimalSeparator))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

float ToSingle(long double value) {
    // Halfway between FLT_MAX and 2^128: from here on, rounding to nearest
    // (ties to the even 2^128) leaves the single range.
    constexpr long double kOverflowThreshold =
        static_cast<long double>(FLT_MAX) + 0x1p103L;  // (2 - 2^-24) * 2^127
    if (std::fabs(value) >= kOverflowThreshold) throw EOverflow();
    return static_cast<float>(value);
}

}  // namespace tarnela
