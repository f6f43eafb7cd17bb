// The text of a result. Inputs are single-precision values, so a literal such
// as 1.2345f stands for the float nearest to it (1.23450005...); the expected
// texts were worked out by hand from those exact values, and the exact digits
// themselves are checked against std::to_chars.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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
    const char* text;  // written with ',' as the separator
};

struct FormatGroup {
    const char* name;
    std::vector<FormatCase> cases;
};

// The group's name, not its bytes, in test names and failure messages.
void PrintTo(const FormatGroup& group, std::ostream* os) { *os << group.name; }

const FormatGroup kGroups[] = {
    {"Bands",
     {
         // 10000 and up: whole numbers, scientific with 7 digits past 7 integer digits.
         {12345.5f, "12346"},
         {-12345.4f, "-12345"},
         {123456.7f, "123457"},
         {12345678.0f, "1,234568E7"},
         {-12345678.0f, "-1,234568E7"},
         // 1000 to below 10000: five significant digits.
         {1234.56f, "1234,6"},
         // 10 to below 1000: four significant digits.
         {123.456f, "123,5"},
         {12.345f, "12,35"},
         // Below 10: three significant digits, trailing zeros dropped.
         {1.2345f, "1,23"},
         {0.5f, "0,5"},
         {-0.5f, "-0,5"},
         {0.1f, "0,1"},
         {0.00123f, "0,00123"},
         {0.00012345f, "0,000123"},
         // Below 0.0001: scientific, three-digit exponent.
         {0.0000123f, "1,23E-005"},
         {1e-10f, "1E-010"},
         {-1e-10f, "-1E-010"},
         // Zero carries no sign in the text.
         {0.0f, "0"},
         {-0.0f, "0"},
     }},
    {"BandEdges",
     {
         {10000.0f, "10000"},
         {9999999.0f, "9999999"},
         {10000000.0f, "1E7"},
         {1000.0f, "1000"},
         {2000.0f, "2000"},
         {9999.94f, "9999,9"},
         {100.0f, "100"},
         {10.0f, "10"},
         {9.99f, "9,99"},
         {9.995f, "9,99"},  // the float is 9.99499988...
         {0.001f, "0,001"},
         {0.00099949f, "0,000999"},
         {0.0001f, "0,0001"},
         {0.00001f, "1E-005"},
     }},
    {"RoundingAcrossAPowerOfTen",
     {
         // The band is chosen before rounding; the rounded text may gain a digit.
         {99999.5f, "100000"},
         {9999.95f, "10000"},
         {9999.96f, "10000"},
         {999.95f, "1000"},
         {999.96f, "1000"},
         {9.996f, "10"},
         {0.0009995f, "0,001"},
         {0.000099995f, "0,0001"},  // scientific only if still below 0.0001 after rounding
     }},
    {"Ties",
     {
         // Exact decimal ties round away from zero, not to even.
         {1.125f, "1,13"},
         {-1.125f, "-1,13"},
         {0.03125f, "0,0313"},
         {10.125f, "10,13"},
         {1234.25f, "1234,3"},
         {12344.5f, "12345"},
         {-12344.5f, "-12345"},
         {1048576.5f, "1048577"},
         {2.5f, "2,5"},
         {25.5f, "25,5"},
         {1.135f, "1,13"},  // no tie: the float is 1.13499999...
     }},
    {"Denormals",
     {
         {FromBits(0x00000001), "1,4E-045"},   // the smallest, 1.401298...e-45
         {FromBits(0x00000002), "2,8E-045"},   // 2.802596...e-45
         {FromBits(0x007fffff), "1,18E-038"},  // the largest, 1.1754942...e-38
         {-FromBits(0x00000001), "-1,4E-045"},
     }},
    {"Extremes",
     {
         {3.4028235e38f, "3,402823E38"},
         {-3.4028235e38f, "-3,402823E38"},
         {1.17549435e-38f, "1,18E-038"},  // smallest normal
         {16777216.0f, "1,677722E7"},
         {99999992.0f, "9,999999E7"},
     }},
};

class FormatValueGroup : public ::testing::TestWithParam<std::tuple<FormatGroup, char>> {};

// Every group once with each separator the locales give.
TEST_P(FormatValueGroup, Texts)
{
    const auto& [group, separator] = GetParam();
    for (const FormatCase& c : group.cases) {
        std::string expected = c.text;
        std::replace(expected.begin(), expected.end(), ',', separator);
        SCOPED_TRACE(expected);
        EXPECT_EQ(FormatValue(c.value, separator), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(FormatValue, FormatValueGroup,
                         ::testing::Combine(::testing::ValuesIn(kGroups), ::testing::Values(',', '.')),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == ',' ? "Comma" : "Point");
                         });

TEST(FormatValue, NonFiniteIsNotDigits)
{
    EXPECT_EQ(FormatValue(std::numeric_limits<float>::infinity(), ','), "INF");
    EXPECT_EQ(FormatValue(-std::numeric_limits<float>::infinity(), ','), "-INF");
    EXPECT_EQ(FormatValue(std::numeric_limits<float>::quiet_NaN(), ','), "NAN");
}

// The first 19 significant digits of the exact decimal expansion, truncated,
// and the exponent E with value = 0.d1d2... * 10^E, worked out by the
// standard library: a float widens to double exactly, and std::to_chars
// writes a double's exact expansion when asked for enough digits (the
// smallest denormal has 105).
void ReferenceLeadingDigits(float value, std::uint64_t& digits, int& exponent)
{
    char text[160];
    const auto result = std::to_chars(std::begin(text), std::end(text), static_cast<double>(value),
                                      std::chars_format::scientific, 120);
    EXPECT_EQ(result.ec, std::errc());
    const std::string_view s(text, static_cast<std::size_t>(result.ptr - text));  // d.ddd...e+XX
    digits = static_cast<std::uint64_t>(s[0] - '0');
    for (char c : s.substr(2, 18)) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    int power = 0;
    std::from_chars(s.data() + s.find('e') + 1 + (s[s.find('e') + 1] == '+'), s.data() + s.size(), power);
    exponent = power + 1;
}

TEST(LeadingDigits, ExactExpansionMatchesTheStandardLibrary)
{
    std::vector<float> values = {0.1f, 12345678.0f, 1.0f, 0.5f};
    for (std::uint32_t bits : {0x00000001u, 0x00000002u, 0x007fffffu, 0x00800000u, 0x7f7fffffu, 0x3dcccccdu})
        values.push_back(FromBits(bits));
    for (int e = -149; e <= 127; ++e) values.push_back(std::ldexp(1.0f, e));
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const float v = std::fabs(FromBits(rng()));
        if (std::isfinite(v) && v != 0.0f) values.push_back(v);
    }
    for (float v : values) {
        std::uint64_t want = 0, got = 0;
        int wantExponent = 0, gotExponent = 0;
        ReferenceLeadingDigits(v, want, wantExponent);
        detail::ExactLeadingDigits(v, got, gotExponent);
        ASSERT_EQ(got, want) << "value " << v;
        ASSERT_EQ(gotExponent, wantExponent) << "value " << v;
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
