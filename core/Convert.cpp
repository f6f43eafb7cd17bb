#include "Convert.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <locale.h>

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
    // Without a "C" locale object the global locale serves equally well:
    // the text holds no separator or grouping for it to misread.
    return cLocale ? strtold_l(text.c_str(), nullptr, cLocale) : std::strtold(text.c_str(), nullptr);
}

// Overflow of strtold gives an infinity; tested on the bits, which no
// floating-point flag can fold away.
bool IsInfinite(long double v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    return ((bytes[9] & 0x7F) << 8 | bytes[8]) == 0x7FFF;  // NaNs are never produced here
}

}  // namespace

// The conversion proper; runs inside the engine's floating-point environment.
long double detail::ParseDecimalInScope(std::string_view text, char decimalSeparator,
                                        bool& isNumber) {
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
        for (const char* q = s2; left > 0; ++q, --left)
            significand = significand * 10 + unsigned(*q - '0');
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

long double ParseDecimal(std::string_view text, char decimalSeparator, bool& isNumber) {
    fpenv::Scope env;
    long double value = detail::ParseDecimalInScope(text, decimalSeparator, isNumber);
    fpenv::Pin(value);  // rounded before the caller's environment returns
    return value;
}

bool TryStrToFloat(std::string_view text, long double& value, char decimalSeparator) {
    bool isNumber;
    const long double parsed = ParseDecimal(text, decimalSeparator, isNumber);
    if (!isNumber) return false;
    value = parsed;
    return true;
}

long double StrToFloat(std::string_view text, char decimalSeparator) {
    long double value;
    if (!TryStrToFloat(text, value, decimalSeparator))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

void RaiseSingleOverflow() { throw EOverflow(); }

}  // namespace tarnela
