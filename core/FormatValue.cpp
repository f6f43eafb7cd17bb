// The text of a result.
//
// A single-precision value is a finite binary fraction, so its decimal
// expansion is finite too (up to about 150 significant digits for the
// smallest denormals). The text is made from that exact expansion: its first
// 18 significant digits, rounded on the next digit, are rounded again to the
// band's precision, ties away from zero. No printf is involved: the C
// library's conversions round differently.
//
// The leading digits come from a 128-bit integer for nearly every value; a
// small big-integer routine covers the tiny ones the 128 bits cannot hold.

#include "Functions.h"
#include "FormatValueDetail.h"
#include "FpEnv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarnela {

namespace {

using u128 = unsigned __int128;

constexpr int kLeading = 19;      // digits taken from the exact expansion
constexpr int kSignificant = 18;  // digits kept of them

constexpr std::uint64_t kPow10[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

constexpr auto kPow10Wide = [] {
    struct Table {
        u128 v[39];
    } t{};
    u128 p = 1;
    for (int i = 0; i < 39; ++i, p *= 10) t.v[i] = p;
    return t;
}();

// 5^44 * 2^24 < 2^128: the widest power of five the fast path can afford.
constexpr int kMaxFastFivePower = 44;
constexpr auto kPow5Wide = [] {
    struct Table {
        u128 v[kMaxFastFivePower + 1];
    } t{};
    u128 p = 1;
    for (int i = 0; i <= kMaxFastFivePower; ++i, p *= 5) t.v[i] = p;
    return t;
}();

// value = mantissa * 2^exponent with an odd mantissa (value > 0).
struct Binary {
    std::uint32_t mantissa;
    int exponent;
};

Binary Decompose(float value)
{
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::uint32_t field = (bits >> 23) & 0xFF;
    std::uint32_t fraction = bits & 0x7FFFFF;
    Binary b;
    if (field == 0) {
        b.mantissa = fraction;
        b.exponent = -149;
    } else {
        b.mantissa = fraction | 0x800000;
        b.exponent = static_cast<int>(field) - 150;
    }
    int zeros = std::countr_zero(b.mantissa);
    b.mantissa >>= zeros;
    b.exponent += zeros;
    return b;
}

int DecimalLength(u128 n)
{
    int bits = 128 - (static_cast<std::uint64_t>(n >> 64) != 0
                          ? std::countl_zero(static_cast<std::uint64_t>(n >> 64))
                          : 64 + std::countl_zero(static_cast<std::uint64_t>(n)));
    int estimate = (bits * 1233) >> 12;  // floor(bits * log10(2)), near enough
    return estimate + (n >= kPow10Wide.v[estimate] ? 1 : 0);
}

// The rounded digit string of a magnitude: digits d1..dk without trailing
// zeros (k == 0 for zero) and the exponent of 0.d1d2...dk * 10^exponent.
struct Decimal {
    char digits[kSignificant];
    int count;
    int exponent;
};

// The exact leading digits rounded to 18 significant digits. Rounding looks
// at the next digit only: 5 or more rounds the magnitude up. A 19th digit of
// exactly 5 never changes a shown text (every positive float that has one was
// checked), so rounding it half to even would do as well; half up is the rule
// the results are defined by, and it stays.
std::uint64_t RoundToSignificant(std::uint64_t leading, int& exponent)
{
    std::uint64_t d = leading / 10 + (leading % 10 >= 5 ? 1 : 0);
    if (d == kPow10[kSignificant]) {
        d = kPow10[kSignificant - 1];
        ++exponent;
    }
    return d;
}

// Keeps `keep` of the 18 digits d (10^17 <= d < 10^18), rounding as above,
// and drops trailing zeros.
Decimal KeepDigits(std::uint64_t d, int exponent, int keep)
{
    Decimal r{};
    if (keep <= 0) {
        // Only reachable through the fixed format's decimals: the value is
        // below the last kept place; it rounds to one unit of that place or
        // to nothing.
        if (keep == 0 && d / kPow10[kSignificant - 1] >= 5) {
            r.digits[0] = '1';
            r.count = 1;
            r.exponent = exponent + 1;
        }
        return r;
    }
    if (keep < kSignificant) {
        std::uint64_t scale = kPow10[kSignificant - keep];
        std::uint64_t next = d / (scale / 10) % 10;
        d /= scale;
        if (next >= 5 && ++d == kPow10[keep]) {
            d = kPow10[keep - 1];
            ++exponent;
        }
    } else {
        keep = kSignificant;
    }
    while (d % 10 == 0) {
        d /= 10;
        --keep;
    }
    for (int i = keep - 1; i >= 0; --i, d /= 10) r.digits[i] = static_cast<char>('0' + d % 10);
    r.count = keep;
    r.exponent = exponent;
    return r;
}

// Output buffer: the longest text is far below its size ("-1,23456789012345678E-045").
class Text {
public:
    void Put(char c) { buffer_[length_++] = c; }
    void Put(const char* s, int n)
    {
        std::memcpy(buffer_ + length_, s, static_cast<std::size_t>(n));
        length_ += n;
    }
    void Zeros(int n)
    {
        for (; n > 0; --n) Put('0');
    }
    std::string Str() const { return std::string(buffer_, static_cast<std::size_t>(length_)); }

private:
    char buffer_[64];
    int length_ = 0;
};

void PutGeneral(Text& out, const Decimal& v, int precision, int digits, char separator)
{
    const int k = v.count;
    const int e = v.exponent;
    if (k == 0) {
        out.Put('0');
    } else if (e >= -3 && e <= precision) {
        if (e > 0) {
            if (k <= e) {
                out.Put(v.digits, k);
                out.Zeros(e - k);
            } else {
                out.Put(v.digits, e);
                out.Put(separator);
                out.Put(v.digits + e, k - e);
            }
        } else {
            out.Put('0');
            out.Put(separator);
            out.Zeros(-e);
            out.Put(v.digits, k);
        }
    } else {
        out.Put(v.digits[0]);
        if (k > 1) {
            out.Put(separator);
            out.Put(v.digits + 1, k - 1);
        }
        out.Put('E');
        int power = e - 1;
        if (power < 0) {
            out.Put('-');
            power = -power;
        }
        char reversed[8];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + power % 10);
            power /= 10;
        } while (power != 0);
        // Padded to `digits` places: three for the band of small numbers
        // (1E-005), none for the whole numbers (1E7); no other band gets here.
        out.Zeros(digits - n);
        while (n > 0) out.Put(reversed[--n]);
    }
}

void PutFixed(Text& out, const Decimal& v, int precision, int digits, char separator)
{
    if (v.exponent > precision) {
        PutGeneral(out, v, precision, digits, separator);
        return;
    }
    const int k = v.count;
    const int e = k == 0 ? 0 : v.exponent;
    if (e > 0) {
        out.Put(v.digits, e < k ? e : k);
        out.Zeros(e - k);
    } else {
        out.Put('0');
    }
    if (digits > 0) {
        out.Put(separator);
        for (int i = e; i < e + digits; ++i) out.Put(i >= 0 && i < k ? v.digits[i] : '0');
    }
}

using LeadingDigitsFn = void (*)(float, std::uint64_t&, int&);

void LeadingDigits(float value, std::uint64_t& digits, int& exponent)
{
    if (!detail::FastLeadingDigits(value, digits, exponent))
        detail::ExactLeadingDigits(value, digits, exponent);
}

// The formatting bands, by magnitude: the first whose lower bound the value
// reaches applies. A fixed band writes whole numbers and turns scientific past
// `precision` integer digits; the others write `precision` significant digits
// (and turn scientific below 0.0001).
struct Band {
    float from;
    bool fixed;
    int precision;
    int digits;
};
constexpr Band kBands[] = {
    {10000.0f, true, 7, 0},
    {1000.0f, false, 5, 5},
    {10.0f, false, 4, 4},
    {0.0f, false, 3, 3},
};

std::string Format(float value, char separator, LeadingDigitsFn leadingDigits)
{
    // Never produced by a calculation; spelt out rather than turned into
    // nonsense digits.
    if (!std::isfinite(value)) [[unlikely]]
        return std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    const float m = value < 0 ? -value : value;
    const Band& band =
        *std::find_if(std::begin(kBands), std::end(kBands), [m](const Band& b) { return m >= b.from; });
    const bool fixed = band.fixed;
    const int precision = band.precision;
    const int digits = band.digits;

    Decimal v{};
    if (m != 0.0f) {
        std::uint64_t leading;
        int exponent;
        leadingDigits(m, leading, exponent);
        std::uint64_t d = RoundToSignificant(leading, exponent);
        int keep = precision;
        if (fixed && exponent + digits < keep) keep = exponent + digits;
        v = KeepDigits(d, exponent, keep);
    }

    Text out;
    // A negative zero is not below zero, so it shows as "0"; every other
    // negative value keeps at least one digit.
    if (value < 0) out.Put('-');
    if (fixed)
        PutFixed(out, v, precision, digits, separator);
    else
        PutGeneral(out, v, precision, digits, separator);
    return out.Str();
}

}  // namespace

namespace detail {

bool FastLeadingDigits(float value, std::uint64_t& digits, int& exponent)
{
    Binary b = Decompose(value);
    u128 n;
    int fractionDigits;  // value = n / 10^fractionDigits
    if (b.exponent >= 0) {
        n = static_cast<u128>(b.mantissa) << b.exponent;  // below 2^128 for every float
        fractionDigits = 0;
    } else if (-b.exponent <= kMaxFastFivePower) {
        n = static_cast<u128>(b.mantissa) * kPow5Wide.v[-b.exponent];
        fractionDigits = -b.exponent;
    } else {
        return false;
    }
    int length = DecimalLength(n);
    if (length > kLeading) {
        u128 q = n / kPow10Wide.v[length - kLeading];
        digits = static_cast<std::uint64_t>(q);
    } else {
        digits = static_cast<std::uint64_t>(n) * kPow10[kLeading - length];
    }
    exponent = length - fractionDigits;
    return true;
}

void ExactLeadingDigits(float value, std::uint64_t& digits, int& exponent)
{
    Binary b = Decompose(value);
    // Little-endian base-2^32 integer n with value = n / 10^fractionDigits.
    std::vector<std::uint32_t> n{b.mantissa};
    auto multiply = [&n](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : n) {
            std::uint64_t p = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) n.push_back(static_cast<std::uint32_t>(carry));
    };
    int fractionDigits = 0;
    if (b.exponent >= 0) {
        for (int i = b.exponent; i > 0; i -= 16) multiply(1u << (i < 16 ? i : 16));
    } else {
        fractionDigits = -b.exponent;
        for (int i = fractionDigits; i > 0; i -= 13) {
            std::uint32_t f = 1;
            for (int j = 0; j < (i < 13 ? i : 13); ++j) f *= 5;
            multiply(f);
        }
    }
    // Decimal digits, most significant chunk last.
    std::vector<std::uint32_t> chunks;  // base 10^9
    while (!(n.size() == 1 && n[0] == 0) && !n.empty()) {
        std::uint64_t rem = 0;
        for (std::size_t i = n.size(); i-- > 0;) {
            std::uint64_t cur = (rem << 32) | n[i];
            n[i] = static_cast<std::uint32_t>(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        chunks.push_back(static_cast<std::uint32_t>(rem));
        while (!n.empty() && n.back() == 0) n.pop_back();
    }
    std::string text = std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        std::string part = std::to_string(chunks[i]);
        text.append(9 - part.size(), '0');
        text += part;
    }
    exponent = static_cast<int>(text.size()) - fractionDigits;
    digits = 0;
    for (int i = 0; i < kLeading; ++i)
        digits =
            digits * 10 + (i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] - '0' : 0);
}

std::string FormatValueExact(float value, char decimalSeparator)
{
    return Format(value, decimalSeparator, &ExactLeadingDigits);
}

}  // namespace detail

std::string FormatValue(float value, char decimalSeparator)
{
    // The sign, band and zero tests are float comparisons, which a caller's
    // denormals-are-zero mode would get wrong for the tiniest values.
    fpenv::Scope env;
    fpenv::Pin(value);
    return Format(value, decimalSeparator, &LeadingDigits);
}

}  // namespace tarnela
