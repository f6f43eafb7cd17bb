// Text-to-number conversion: the grammar, correct rounding (fast path and
// long texts alike), the extended range limits and rounding to single.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Convert.h"
#include "SysUtils.h"

using namespace tarnela;

namespace {

// Bitwise identity: tells -0 from +0 and compares the full 80-bit value.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Prints a long double as a hexadecimal float, so failure messages show every significand bit and
// the exponent exactly where decimal output would round them.
std::string Hex(long double v)
{
    char buf[64];
    // The L length modifier makes %a read a long double rather than a double.
    std::snprintf(buf, sizeof buf, "%La", v);
    return buf;
}

// glibc's strtold on the same number written with '.', as an independent
// reference for correct rounding.
long double Reference(std::string text, char separator)
{
    // The reference reads only '.', so the test's separator is swapped first; for example "-1,5e3"
    // becomes "-1.5e3" before strtold sees it.
    for (char& c : text)
        if (c == separator) c = '.';
    // The end pointer is not asked for, so strtold's verdict on trailing text is ignored; callers
    // pass only texts the converter under test has already accepted.
    return std::strtold(text.c_str(), nullptr);
}

// Exact decimal digits of base^n (n >= 0), most significant first; 2^-n is
// 5^n * 10^-n.
std::string PowerDigits(unsigned base, int n)
{
    // Starts from the value 1, so n = 0 yields "1"; each limb holds nine decimal digits below 1e9.
    std::vector<std::uint32_t> limbs{1};  // base 1e9, least significant first
    for (int i = 0; i < n; ++i) {
        std::uint32_t carry = 0;
        for (auto& limb : limbs) {
            // A limb is below 1e9 and carry is below base, so the product fits easily in 64 bits
            // for the small bases used (2 and 5).
            const std::uint64_t v = std::uint64_t(limb) * base + carry;
            limb = std::uint32_t(v % 1000000000);
            carry = std::uint32_t(v / 1000000000);
        }
        // Only a leftover carry lengthens the number, by one limb, because the carry is always
        // smaller than base.
        if (carry) limbs.push_back(carry);
    }
    // The top limb is written unpadded and the rest zero-padded to nine digits; for example 2^30
    // gives limbs {73741824, 1} and the text "1" + "073741824".
    std::string s = std::to_string(limbs.back());
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%09u", *it);
        s += buf;
    }
    return s;
}

// Decimal multiplication of a digit string by a small factor.
std::string MultiplyDigits(const std::string& digits, unsigned factor)
{
    // Four spare leading places take the final carry; with the factor 3 used below at most one is
    // needed, for example "999" times 3 gives "2997".
    std::string out(digits.size() + 4, '0');
    unsigned carry = 0;
    std::size_t o = out.size();
    for (std::size_t i = digits.size(); i-- > 0;) {
        const unsigned v = unsigned(digits[i] - '0') * factor + carry;
        out[--o] = char('0' + v % 10);
        carry = v / 10;
    }
    while (carry) {
        out[--o] = char('0' + carry % 10);
        carry /= 10;
    }
    // Drops the spare places the carry did not reach.
    return out.substr(o);
}

struct GrammarCase {
    const char* text;
    char separator;
    bool ok;
    // Compared bit for bit, and only for accepted texts; rejected cases carry a dummy 0.
    long double value;  // when ok
};

}  // namespace

TEST(Convert, GrammarAcceptsAndRejects)
{
    const GrammarCase cases[] = {
        // Plain numbers, signs, spaces.
        {"0", ',', true, 0.0L},
        {"5", ',', true, 5.0L},
        {"-5", ',', true, -5.0L},
        {"+5", ',', true, 5.0L},
        {"   5", ',', true, 5.0L},
        {"5   ", ',', true, 5.0L},
        {"  -12,25  ", ',', true, -12.25L},
        {"000123", ',', true, 123.0L},
        // The separator alone or at either end.
        {",", ',', true, 0.0L},
        {"5,", ',', true, 5.0L},
        {",5", ',', true, 0.5L},
        {"-,5", ',', true, -0.5L},
        {"0,001", ',', true, 0.001L},
        {"1,5", ',', true, 1.5L},
        {"1.5", '.', true, 1.5L},
        {".", '.', true, 0.0L},
        // Exponents.
        {"1,5e3", ',', true, 1500.0L},
        {"1,5E+3", ',', true, 1500.0L},
        {"15e-1", ',', true, 1.5L},
        {"1,5e-3", ',', true, 0.0015L},
        {",e5", ',', true, 0.0L},
        {"5,e2", ',', true, 500.0L},
        {"1e0000000000000000000000000005", ',', true, 1e5L},
        {"2,5E-0001  ", ',', true, 0.25L},
        {"0,1", ',', true, 0.1L},
        {"123456789012345678901234567890", ',', true, 123456789012345678901234567890.0L},
        {"3,14159265358979323846264338327950288", ',', true, 3.14159265358979323846264338327950288L},
        // Not numbers.
        {"", ',', false, 0},
        {" ", ',', false, 0},
        {"-", ',', false, 0},
        {"+", ',', false, 0},
        {" - ", ',', false, 0},
        {"abc", ',', false, 0},
        {"1.5", ',', false, 0},  // the other separator
        {"1,5", '.', false, 0},
        {"1,5,", ',', false, 0},
        {"1,,5", ',', false, 0},
        {"1 000", ',', false, 0},  // thousands separators
        {"1.000,5", ',', false, 0},
        {"\t1", ',', false, 0},  // only the space character is blank
        {"1\t", ',', false, 0},
        {"1\n", ',', false, 0},
        {"\xC2\xA0"
         "1",
         ',', false, 0},  // no-break space
        {"1e", ',', false, 0},
        {"1e+", ',', false, 0},
        {"1E-", ',', false, 0},
        {"e5", ',', false, 0},
        {"E5", ',', false, 0},
        {"-e5", ',', false, 0},
        {"1e5,", ',', false, 0},
        {"1e5,5", ',', false, 0},
        {"1 e5", ',', false, 0},
        {"1e 5", ',', false, 0},
        {"1ee5", ',', false, 0},
        {"+-1", ',', false, 0},
        {"--1", ',', false, 0},
        {"- 1", ',', false, 0},
        {"1-", ',', false, 0},
        {"12-", ',', false, 0},
        {"1 5", ',', false, 0},
        {"inf", ',', false, 0},
        {"-INF", ',', false, 0},
        {"infinity", ',', false, 0},
        {"nan", ',', false, 0},
        {"0x10", ',', false, 0},
        {"0x1p3", '.', false, 0},
        {"1d5", ',', false, 0},
        {"1_000", ',', false, 0},
        {"\xEF\xBC\x91", ',', false, 0},  // fullwidth digit one
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" separator '" + c.separator + "'");
        // 42 is a sentinel: a rejected text must not write to the output at all, not even a
        // partial value.
        long double value = 42.0L;
        ASSERT_EQ(TryStrToFloat(c.text, value, c.separator), c.ok);
        if (c.ok) {
            // Bitwise comparison, so "0" must give +0, and a value off by one unit in the last bit
            // fails.
            EXPECT_TRUE(SameBits(value, c.value)) << Hex(value) << " vs " << Hex(c.value);
        } else {
            EXPECT_EQ(value, 42.0L) << "a failed conversion must leave the value alone";
            // The throwing form must reject exactly the texts that the Try form reports as
            // failures.
            EXPECT_THROW(StrToFloat(c.text, c.separator), EConvertError);
        }
    }
}

TEST(Convert, TextIsNotNulTerminated)
{
    const std::string buffer = "12,5e3";
    long double value = 0;
    // Only the first four characters belong to the number.
    ASSERT_TRUE(TryStrToFloat(std::string_view(buffer).substr(0, 4), value, ','));
    EXPECT_EQ(value, 12.5L);
    ASSERT_TRUE(TryStrToFloat(std::string_view(buffer).substr(0, 2), value, ','));
    EXPECT_EQ(value, 12.0L);
}

TEST(Convert, SignedZeros)
{
    // Each text gives a negative zero: a zero significand, or a magnitude far below the smallest
    // denormal, keeps its minus sign.
    for (const char* text : {"-0", "-,", "-0,000", "-0e99999", "-1e-5000", "-1e-999999999999"}) {
        long double v = 1;
        ASSERT_TRUE(TryStrToFloat(text, v, ',')) << text;
        EXPECT_EQ(v, 0.0L) << text;
        EXPECT_TRUE(std::signbit(v)) << text;
    }
    // The same zeros without a sign stay positive, even with a huge exponent on a zero
    // significand.
    for (const char* text : {"0", "+0,0", "1e-5000", "0e999999999999"}) {
        long double v = 1;
        ASSERT_TRUE(TryStrToFloat(text, v, ',')) << text;
        EXPECT_EQ(v, 0.0L) << text;
        EXPECT_FALSE(std::signbit(v)) << text;
    }
}

TEST(Convert, ExtendedRangeLimits)
{
    constexpr long double kMax = std::numeric_limits<long double>::max();
    constexpr long double kMinNormal = std::numeric_limits<long double>::min();
    constexpr long double kMinDenormal = std::numeric_limits<long double>::denorm_min();
    struct Case {
        const char* text;
        bool ok;
        long double value;
    } const cases[] = {
        {"1,18973149535723176502e4932", true, kMax},
        {"-1,18973149535723176502e+4932", true, -kMax},
        {"1,19e4932", false, 0},
        {"1e4933", false, 0},
        {"-1e4933", false, 0},
        {"1e999999999999", false, 0},
        {"1e99999999999999999999999999999999", false, 0},
        {"0,000000001e4941", true, 1e4932L},
        {"3,36210314311209350626e-4932", true, kMinNormal},
        {"3,64519953188247460253e-4951", true, kMinDenormal},
        {"-3,64519953188247460253e-4951", true, -kMinDenormal},
        {"1e-4945", true, 1e-4945L},  // a denormal, correctly rounded
        {"1e-4960", true, 0.0L},
        {"1e-99999999999999999999999999", true, 0.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long double v = 0;
        ASSERT_EQ(TryStrToFloat(c.text, v, ','), c.ok);
        if (c.ok) {
            EXPECT_TRUE(SameBits(v, c.value)) << Hex(v) << " vs " << Hex(c.value);
        }
    }
}

// The exact decimal values at the rounding boundaries of the extended range:
// halfway between the largest finite value and 2^16384, and halfway between
// zero and the smallest denormal.
TEST(Convert, ExactBoundariesOfTheExtendedRange)
{
    // (2^65 - 1) * 2^16319 = (2 - 2^-64) * 2^16383.
    const std::string twoTo16319 = PowerDigits(2, 16319);
    // 2^16384 is the first power of two past the largest finite extended value.
    const std::string twoTo16384 = PowerDigits(2, 16384);
    // midpoint = 2^16384 - 2^16319
    std::string midpoint = twoTo16384;
    {
        // Pads the subtrahend with leading zeros to the minuend's length, so both are subtracted
        // digit by digit from the right.
        std::string sub = std::string(midpoint.size() - twoTo16319.size(), '0') + twoTo16319;
        int borrow = 0;
        for (std::size_t i = midpoint.size(); i-- > 0;) {
            int d = (midpoint[i] - '0') - (sub[i] - '0') - borrow;
            borrow = d < 0;
            // Adding 10 before taking the remainder turns a negative digit difference into the
            // borrowed digit; for example 3 − 7 becomes 6 with a borrow of 1.
            midpoint[i] = char('0' + (d + 10) % 10);
        }
        ASSERT_EQ(borrow, 0);
    }
    // A nonzero last digit lets the line below subtract one without any borrow.
    ASSERT_NE(midpoint.back(), '0');
    std::string justBelow = midpoint;
    // One less than the exact midpoint: an integer just under the tie, so it must round down to
    // the largest finite value.
    justBelow.back() = char(justBelow.back() - 1);
    long double v = 0;
    EXPECT_FALSE(TryStrToFloat(midpoint, v, ',')) << "a tie rounds to the even 2^16384";
    // Anything above the midpoint also overflows.
    EXPECT_FALSE(TryStrToFloat(midpoint + ",0000000001", v, ','));
    ASSERT_TRUE(TryStrToFloat(justBelow, v, ','));
    EXPECT_EQ(v, std::numeric_limits<long double>::max());
    // Adding 0,99999 to one below the midpoint keeps the value under the tie, so spaces, sign and
    // fraction still give −max.
    ASSERT_TRUE(TryStrToFloat(" -" + justBelow + ",99999 ", v, ','));
    EXPECT_EQ(v, -std::numeric_limits<long double>::max());

    // 2^-16446 = 5^16446 * 10^-16446, half the smallest denormal.
    const std::string half = PowerDigits(5, 16446) + "e-16446";
    // Underflow to zero is a successful conversion, not a rejection.
    ASSERT_TRUE(TryStrToFloat(half, v, ','));
    EXPECT_EQ(v, 0.0L) << "a tie rounds to the even zero";
    // The appended digit 1 with the exponent lowered by one adds exactly 10^-16447 to the half,
    // just past the tie.
    const std::string halfAndABit = PowerDigits(5, 16446) + "1e-16447";
    ASSERT_TRUE(TryStrToFloat(halfAndABit, v, ','));
    EXPECT_EQ(v, std::numeric_limits<long double>::denorm_min());
    // Three halves of the smallest denormal: a tie between 1 and 2 units, to the even 2.
    const std::string threeHalves = MultiplyDigits(PowerDigits(5, 16446), 3) + "e-16446";
    ASSERT_TRUE(TryStrToFloat(threeHalves, v, ','));
    EXPECT_EQ(v, 2 * std::numeric_limits<long double>::denorm_min());
}

TEST(Convert, HalfwayCasesRoundToEven)
{
    // At 2^64 the extended significand's 64 bits leave a spacing of 2, so 2^64 + 1 and 2^64 + 3
    // are exact ties between neighbours.
    constexpr long double two64 = 0x1p64L;
    struct Case {
        const char* text;
        long double value;
    } const cases[] = {
        {"18446744073709551616", two64},  // 2^64
        {"18446744073709551617", two64},  // tie, down to even
        {"18446744073709551617,000000000000000000000000001", two64 + 2},
        {"18446744073709551618", two64 + 2},
        {"18446744073709551619", two64 + 4},  // tie, up to even
        {"18446744073709551618,999999999999999999999", two64 + 2},
        {"1844674407370955161,7e1", two64},  // same ties, other spellings
        {"0,0000000000018446744073709551619e31", two64 + 4},
        {"9223372036854775808,5", 0x1p63L},  // tie below 2^64
        {"9223372036854775809,5", 0x1p63L + 2},
        // 1 + 2^-64 is halfway between 1 and 1 + 2^-63.
        {"1,0000000000000000000542101086242752217003726400434970855712890625", 1.0L},
        {"1,0000000000000000000542101086242752217003726400434970855712890626", 1.0L + 0x1p-63L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long double v = 0;
        ASSERT_TRUE(TryStrToFloat(c.text, v, ','));
        EXPECT_TRUE(SameBits(v, c.value)) << Hex(v) << " vs " << Hex(c.value);
    }
}

// Texts that the exact fast path handles (at most 19 significant digits and
// a small decimal exponent) and texts just outside it must agree bit for bit
// with glibc's correctly rounded reading.
TEST(Convert, AgreesWithCorrectlyRoundedReference)
{
    // A fixed seed makes every run test the same texts.
    std::mt19937_64 rng(20240601);
    auto digitString = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char('0' + rng() % 10);
        return s;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 200000; ++i) {
        // Up to 24 digits, straddling the 19-significant-digit bound of the fast path.
        const int n = 1 + int(rng() % 24);
        std::string digits = digitString(n);
        // Appended or prepended zeros change the text's length but not its significant digits,
        // testing that zeros are not counted as significant.
        if (rng() % 4 == 0) digits += std::string(rng() % 30, '0');  // trailing zeros
        if (rng() % 4 == 0) digits.insert(0, std::string(rng() % 30, '0'));
        // The separator may land at either end, which gives texts such as ",123" and "123,", both
        // valid in the grammar.
        const std::size_t point = rng() % (digits.size() + 1);
        std::string text = rng() % 2 ? "-" : "";
        text.append(digits, 0, point).append(1, ',').append(digits, point);
        // Two texts in three get an exponent from −40 to 40: rng() % 81 gives 0 to 80, less 40.
        if (rng() % 3 != 0) text.append(1, 'e').append(std::to_string(int(rng() % 81) - 40));
        texts.push_back(text);
    }
    // Exact ties in the fast path: an odd 19-digit-or-less significand times
    // 5^k with 65 significant bits lies halfway between two extended values.
    for (int k = 1; k <= 27; ++k) {
        unsigned __int128 p5 = 1;
        for (int j = 0; j < k; ++j) p5 *= 5;
        // sig in [lo, hi] puts sig·5^k above 2^64 and at most 2^65; an odd product there needs 65
        // bits with a lowest bit of 1, so it is a tie, and the 2^k in 10^k only shifts it.
        const unsigned __int128 lo = ((unsigned __int128)1 << 64) / p5 + 1;
        const unsigned __int128 hi = ((unsigned __int128)1 << 65) / p5;
        // i caps the samples per k at 200.
        for (int i = 0; i < 200 && lo <= hi; ++i) {
            std::uint64_t sig = std::uint64_t(lo + (rng() % std::uint64_t(hi - lo + 1)));
            // Forced odd, because an even product would not be a tie.
            sig |= 1;
            // Setting the low bit can push sig past hi, and it must also stay below 10^19 to have
            // at most 19 digits.
            if (sig > hi || sig >= 10000000000000000000ULL) continue;
            texts.push_back(std::to_string(sig) + "e" + std::to_string(k));
        }
    }
    // Largest significands and exponents at the fast path's bounds and just beyond.
    for (const char* t :
         {"9999999999999999999", "9999999999999999999e27", "9999999999999999999e-27",
          "9999999999999999999e28", "9999999999999999999e-28", "1e27", "1e-27", "1e28", "1e-28",
          "18446744073709551615", "18446744073709551615e-27", "1234567890123456789,1",
          "0,00000000000000000000000000001", "12345678901234567890000000000000000", "7e-27",
          "7,000000000000000000000000001e-27"})
        texts.push_back(t);

    int mismatches = 0;
    for (const std::string& text : texts) {
        long double v = 0;
        ASSERT_TRUE(TryStrToFloat(text, v, ',')) << text;
        const long double ref = Reference(text, ',');
        // Counts all mismatches but prints only the first ten.
        if (!SameBits(v, ref) && ++mismatches <= 10)
            ADD_FAILURE() << text << ": " << Hex(v) << " vs reference " << Hex(ref);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ToSingle, RoundsToNearestEven)
{
    struct Case {
        long double in;
        float out;
    } const cases[] = {
        {1.5L, 1.5f},
        {-0.0L, -0.0f},
        {1.0L + 0x1p-24L, 1.0f},                 // tie, down to even
        {1.0L + 3 * 0x1p-24L, 1.0f + 0x1p-22f},  // tie, up to even
        {1.0L + 0x1p-24L + 0x1p-60L, 1.0f + 0x1p-23f},
        {0x1.8p-149L, 0x1p-148f},  // single denormals round once, to even
        {0x1.4p-149L, 0x1p-149f},
        {0x1p-150L, 0.0f},
        {0x1.000002p-150L, 0x1p-149f},
        {-0x1p-151L, -0.0f},
        {1e-4000L, 0.0f},  // underflow is silent
        {static_cast<long double>(FLT_MAX), FLT_MAX},
    };
    for (const Case& c : cases) {
        const float f = ToSingle(c.in);
        // Compares bytes, so −0 and +0 count as different results.
        EXPECT_EQ(std::memcmp(&f, &c.out, sizeof f), 0) << Hex(c.in) << " -> " << f;
    }
}

TEST(ToSingle, OverflowIsExactAtTheRoundingBoundary)
{
    // Halfway between FLT_MAX and 2^128: ties go to the even 2^128.
    const long double midpoint = 0x1.fffffep127L + 0x1p103L;
    // The next extended value toward zero is just under the tie and must still round to FLT_MAX.
    const long double below = std::nextafter(midpoint, 0.0L);
    EXPECT_EQ(ToSingle(below), FLT_MAX);
    EXPECT_EQ(ToSingle(-below), -FLT_MAX);
    EXPECT_THROW(ToSingle(midpoint), EOverflow);
    EXPECT_THROW(ToSingle(-midpoint), EOverflow);
    EXPECT_THROW(ToSingle(0x1p128L), EOverflow);
    EXPECT_THROW(ToSingle(std::numeric_limits<long double>::max()), EOverflow);
    EXPECT_THROW(ToSingle(std::numeric_limits<long double>::infinity()), EOverflow);
    EXPECT_THROW(ToSingle(-std::numeric_limits<long double>::infinity()), EOverflow);
}

TEST(ToSingle, TextBeyondTheSingleRangeConvertsButOverflows)
{
    long double v = 0;
    ASSERT_TRUE(TryStrToFloat("1E39", v, ','));
    EXPECT_THROW(ToSingle(v), EOverflow);
    ASSERT_TRUE(TryStrToFloat("-1E39", v, ','));
    EXPECT_THROW(ToSingle(v), EOverflow);
    // This decimal rounds to FLT_MAX itself and must not overflow.
    ASSERT_TRUE(TryStrToFloat("3,4028235E38", v, ','));
    EXPECT_EQ(ToSingle(v), FLT_MAX);
    ASSERT_TRUE(TryStrToFloat("1e-50", v, ','));
    // A value too small for single precision becomes zero without an exception.
    EXPECT_EQ(ToSingle(v), 0.0f);
}
