// The text of a result. Inputs are single-precision values, so a literal such
// as 1.2345f stands for the float nearest to it (1.23450005...); the expected
// texts were worked out from those exact values by an independent
// implementation on the exact decimal expansion.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Functions.h"
#include "FormatValueDetail.h"

namespace tarnela {

namespace {

float FromBits(std::uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

struct FormatCase {
    float value;
    const char* text;  // with ',' as the separator
};

const FormatCase kCases[] = {
    // Whole numbers from 10000 up; scientific with 7 digits past 7 integer digits.
    {12345.5f, "12346"},
    {-12345.4f, "-12345"},
    {10000.0f, "10000"},
    {123456.7f, "123457"},
    {9999999.0f, "9999999"},
    {10000000.0f, "1E7"},
    {12345678.0f, "1,234568E7"},
    {-12345678.0f, "-1,234568E7"},
    {16777216.0f, "1,677722E7"},
    {99999992.0f, "9,999999E7"},
    {99999.5f, "100000"},
    {3.4028235e38f, "3,402823E38"},
    // 1000 to below 10000: five significant digits.
    {1234.56f, "1234,6"},
    {2000.0f, "2000"},
    {1000.0f, "1000"},
    {9999.94f, "9999,9"},
    {9999.95f, "10000"},  // general band, rounds up to five digits
    {9999.96f, "10000"},
    // 10 to below 1000: four significant digits.
    {123.456f, "123,5"},
    {12.345f, "12,35"},
    {10.0f, "10"},
    {100.0f, "100"},
    {999.95f, "1000"},
    {999.96f, "1000"},
    // Below 10: three significant digits.
    {1.2345f, "1,23"},
    {0.5f, "0,5"},
    {-0.5f, "-0,5"},
    {0.1f, "0,1"},
    {9.99f, "9,99"},
    {9.995f, "9,99"},  // the float is 9.99499988...
    {9.996f, "10"},
    {0.00123f, "0,00123"},
    {0.00012345f, "0,000123"},
    {0.001f, "0,001"},
    {0.0009995f, "0,001"},
    {0.00099949f, "0,000999"},
    {0.0001f, "0,0001"},
    {0.000099995f, "0,0001"},  // scientific only if still below 0.0001 after rounding
    {0.00001f, "1E-005"},
    {0.0000123f, "1,23E-005"},
    {1e-10f, "1E-010"},
    {-1e-10f, "-1E-010"},
    {1.17549435e-38f, "1,18E-038"},  // smallest normal
    {FromBits(0x00000001), "1,4E-045"},  // smallest denormal
    {0.0f, "0"},
    // Exact decimal ties round away from zero (not to even).
    {1.125f, "1,13"},
    {-1.125f, "-1,13"},
    {0.03125f, "0,0313"},
    {10.125f, "10,13"},
    {1234.25f, "1234,3"},
    {12344.5f, "12345"},
    {-12344.5f, "-12345"},
    {1048576.5f, "1048577"},
    {1.135f, "1,13"},  // not a tie: the float is 1.13499999...
    {2.5f, "2,5"},
    {25.5f, "25,5"},
};

TEST(FormatValue, Bands)
{
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatValue(c.value, ','), c.text);
    }
}

TEST(FormatValue, Separator)
{
    EXPECT_EQ(FormatValue(1234.56f, '.'), "1234.6");
    EXPECT_EQ(FormatValue(0.0000123f, '.'), "1.23E-005");
    EXPECT_EQ(FormatValue(-12345678.0f, '.'), "-1.234568E7");
    EXPECT_EQ(FormatValue(0.00123f, '.'), "0.00123");
    EXPECT_EQ(FormatValue(12345.5f, '.'), "12346");
}

// Zero carries no sign in the text.
TEST(FormatValue, NegativeZero)
{
    EXPECT_EQ(FormatValue(-0.0f, ','), "0");
}

TEST(FormatValue, NonFiniteIsNotDigits)
{
    EXPECT_EQ(FormatValue(std::numeric_limits<float>::infinity(), ','), "INF");
    EXPECT_EQ(FormatValue(-std::numeric_limits<float>::infinity(), ','), "-INF");
    EXPECT_EQ(FormatValue(std::numeric_limits<float>::quiet_NaN(), ','), "NAN");
}

TEST(LeadingDigits, ExactExpansion)
{
    struct Case {
        std::uint32_t bits;
        std::uint64_t digits;
        int exponent;
    };
    const Case cases[] = {
        {0x3dcccccd, 1000000014901161193u, 0},    // 0.1f = 0.100000001490116119384765625
        {0x7f7fffff, 3402823466385288598u, 39},   // largest float, 39 digits
        {0x00000001, 1401298464324817070u, -44},  // smallest denormal, 105 digits
        {0x00800000, 1175494350822287507u, -37},  // smallest normal, 89 digits
        {0x4b3c614e, 1234567800000000000u, 8},    // 12345678
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::uint64_t digits = 0;
        int exponent = 0;
        detail::ExactLeadingDigits(FromBits(c.bits), digits, exponent);
        EXPECT_EQ(digits, c.digits);
        EXPECT_EQ(exponent, c.exponent);
        if (detail::FastLeadingDigits(FromBits(c.bits), digits, exponent)) {
            EXPECT_EQ(digits, c.digits);
            EXPECT_EQ(exponent, c.exponent);
        }
    }
}

// The 128-bit path must agree with the big-integer one wherever it claims a
// result, and must claim one for every value a calculation normally yields.
TEST(LeadingDigits, FastPathAgreesWithExactPath)
{
    std::mt19937 rng(20240615);
    int fast = 0;
    auto check = [&](float v) {
        if (!std::isfinite(v) || v == 0.0f) return;
        float m = std::fabs(v);
        std::uint64_t d1 = 0, d2 = 0;
        int e1 = 0, e2 = 0;
        if (detail::FastLeadingDigits(m, d1, e1)) {
            ++fast;
            detail::ExactLeadingDigits(m, d2, e2);
            ASSERT_EQ(d1, d2) << "value " << m;
            ASSERT_EQ(e1, e2) << "value " << m;
        } else {
            ASSERT_LT(m, 1e-6f) << "slow path taken for " << m;
        }
        ASSERT_EQ(FormatValue(v, ','), detail::FormatValueExact(v, ',')) << "value " << v;
    };
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t b = rng();
        check(FromBits(b));
    }
    // Every power of two, and its neighbours.
    for (int e = -149; e <= 127; ++e) {
        float p = std::ldexp(1.0f, e);
        check(p);
        check(std::nextafter(p, 0.0f));
        check(std::nextafter(p, std::numeric_limits<float>::infinity()));
    }
    EXPECT_GT(fast, 100000);
}

}  // namespace
}  // namespace tarnela
