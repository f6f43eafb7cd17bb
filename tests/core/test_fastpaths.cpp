// The short reading of field texts and the double-precision evaluators must
// give exactly the bits of the extended reading and the x87 evaluators, and
// hand back every case they cannot decide: ties, faults, texts outside their
// form. Each is also shown to be taken on the data batches hold.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Convert.h"
#include "FastEval.h"
#include "FastPathStats.h"
#include "FpEnv.h"
#include "Functions.h"
#include "Schemes.h"
#include "SysUtils.h"

namespace tarnela {
namespace {

using detail::ShortRead;

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The general reading, rounded to single as a field is: the reference.
float SlowSingle(std::string_view text, char separator) { return ToSingle(StrToFloat(text, separator)); }

ShortRead Short(std::string_view text, char separator, float& value)
{
    fpenv::Scope env;
    return detail::ReadShortSingle(text, separator, value);
}

struct TextCase {
    const char* text;
    char separator;
    ShortRead kind;
};

TEST(ShortReading, TakesItsFormAndHandsBackTheRest)
{
    const TextCase cases[] = {
        // The plain form, both tiers (up to 8 bytes after the sign, then the loop).
        {"63.94", '.', ShortRead::Taken},
        {"-473.464", '.', ShortRead::Taken},
        {"+0,1", ',', ShortRead::Taken},
        {"-0", ',', ShortRead::Taken},  // a negative zero
        {"5.", '.', ShortRead::Taken},
        {".5", '.', ShortRead::Taken},
        {"12345678", '.', ShortRead::Taken},
        {"1234567.8", '.', ShortRead::Taken},
        {"123456789", '.', ShortRead::Taken},
        {"0.000000000000000001", '.', ShortRead::Taken},
        {"9007199254740991", '.', ShortRead::Taken},  // 2^53 - 1
        {"1e5", '.', ShortRead::Taken},
        {"2,5E-21", ',', ShortRead::Taken},
        {"-7e+022", ',', ShortRead::Taken},
        {"3.4028234e37", '.', ShortRead::NotShort},  // 10^30: not exact in double
        // A byte from 0xFA up beside digits: the loop decides, not the word test.
        {"1\xFA"
         "2",
         '.', ShortRead::NotShort},
        // Outside the form: the general reading decides, also that it is no number.
        {"9007199254740993", '.', ShortRead::NotShort},  // beyond 2^53
        {"12345678901234567890", '.', ShortRead::NotShort},
        {"1e23", '.', ShortRead::NotShort},
        {"1e-23", '.', ShortRead::NotShort},
        {"1e0005", '.', ShortRead::NotShort},
        {"3.5e38", '.', ShortRead::NotShort},  // beyond the single range
        {" 1", '.', ShortRead::NotShort},
        {"1 ", '.', ShortRead::NotShort},
        {".", '.', ShortRead::NotShort},
        {"-", '.', ShortRead::NotShort},
        {"", '.', ShortRead::NotShort},
        {"1,5", '.', ShortRead::NotShort},
        {"1.2.3", '.', ShortRead::NotShort},
        {"1e", '.', ShortRead::NotShort},
        {"--1", '.', ShortRead::NotShort},
        {"0x10", '.', ShortRead::NotShort},
        // An integer is its own double: a midpoint ties to even either way...
        {"16777217", '.', ShortRead::Taken},
        // ...but after a division, a midpoint may have been rounded to...
        {"16777217.0", '.', ShortRead::Tie},
        // ...and within half a double unit of one: the double is the midpoint,
        // the extended value is not. Found by an exact search.
        {"1.000000536441803", '.', ShortRead::Tie},
        {"1.000001847743988", '.', ShortRead::Tie},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        float value = 12345;
        EXPECT_EQ(Short(c.text, c.separator, value), c.kind);
        if (c.kind != ShortRead::Taken) {
            EXPECT_EQ(value, 12345);  // untouched
        } else {
            EXPECT_EQ(Bits(value), Bits(SlowSingle(c.text, c.separator)));
        }
        // The field reading as a whole agrees with the general one, whichever way.
        long double wide;
        if (!TryStrToFloat(c.text, wide, c.separator)) {
            EXPECT_NE(ReadValue(c.text, c.separator).problem, InputProblem::None);
        } else if (std::fabs(wide) < 0x1.fffffep127L) {
            EXPECT_EQ(Bits(ReadValue(c.text, c.separator).value), Bits(ToSingle(wide)));
        } else {
            EXPECT_THROW(ReadValue(c.text, c.separator), EOverflow);
        }
    }
    EXPECT_TRUE(std::signbit(ReadValue("-0", ',').value));
}

TEST(ShortReading, TiesThatADoubleAloneWouldRoundWrongly)
{
    // The double of these texts is a midpoint and ties to even; the text lies
    // on the other side of it, which only the extended reading sees.
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {{"1.000000536441803", 0x3f800005}, {"1.000001847743988", 0x3f80000f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(Bits(static_cast<float>(std::strtod(c.text, nullptr))), c.expected);
        EXPECT_EQ(Bits(ReadValue(c.text, '.').value), c.expected);
    }
}

// Random texts of the short form and around it: every one taken gives the
// bits of the general reading, under the engine's environment.
TEST(ShortReading, AgreesWithTheGeneralReadingOnRandomTexts)
{
    std::mt19937_64 rng(2101);
    const char alphabet[] = "0123456789012345678901234567890123456789.,-+eE ";
    int taken = 0, ties = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        if (i % 2) {
            // Digits, a separator, an exponent: mostly numbers.
            const int digits = 1 + static_cast<int>(rng() % 18);
            const int point = static_cast<int>(rng() % (digits + 1));
            if (rng() % 2) text += '-';
            for (int d = 0; d < digits; ++d) {
                if (d == point) text += '.';
                text += static_cast<char>('0' + rng() % 10);
            }
            if (rng() % 4 == 0) {
                text += 'e';
                text += std::to_string(static_cast<int>(rng() % 61) - 30);
            }
        } else {
            const int length = static_cast<int>(rng() % 12);
            for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
        }
        float value;
        const ShortRead kind = Short(text, '.', value);
        if (kind == ShortRead::Tie) ++ties;
        if (kind != ShortRead::Taken) continue;
        ++taken;
        ASSERT_EQ(Bits(value), Bits(SlowSingle(text, '.'))) << text;
    }
    EXPECT_GT(taken, 100000);
    EXPECT_GT(ties, 0);
}

// A caller's environment (53-bit precision, rounding up, flush-to-zero) must
// not reach the double arithmetic: the same bits as in the default one.
TEST(ShortReading, IgnoresTheCallersEnvironment)
{
    const char* texts[] = {"0.1", "-473.464", "1.000000536441803", "7e-22", "123456789.123"};
    std::vector<std::uint32_t> reference;
    for (const char* t : texts) reference.push_back(Bits(ReadValue(t, '.').value));
    fpenv::WriteX87Control(0x0A7F);
    fpenv::WriteMxcsr(0xDFC0);
    std::vector<std::uint32_t> under;
    for (const char* t : texts) under.push_back(Bits(ReadValue(t, '.').value));
    fpenv::WriteX87Control(0x037F);
    fpenv::WriteMxcsr(0x1F80);
    EXPECT_EQ(under, reference);
}

// --- Evaluation --------------------------------------------------------------

float Reference(Scheme scheme, const std::vector<float>& v)
{
    switch (scheme) {
    case Scheme::S10: return LinearInterp(v[4], v[3], v[2], v[1], v[0]);
    case Scheme::S11: return Interp11(v[9], v[8], v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]);
    case Scheme::S20: return Interp20(v[9], v[8], v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]);
    case Scheme::S21:
        return Interp21(v[16], v[15], v[14], v[13], v[12], v[11], v[10], v[9], v[8], v[7], v[6], v[5], v[4],
                        v[3], v[2], v[1], v[0]);
    case Scheme::S22:
        return Interp22(v[27], v[26], v[25], v[24], v[23], v[22], v[21], v[20], v[19], v[18], v[17], v[16],
                        v[15], v[14], v[13], v[12], v[11], v[10], v[9], v[8], v[7], v[6], v[5], v[4], v[3],
                        v[2], v[1], v[0]);
    }
    return 0;
}

// The result's bits, or the fault raised.
template <class Evaluator>
std::string Outcome(Evaluator evaluate)
{
    try {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", Bits(evaluate()));
        return text;
    } catch (const EOverflow&) {
        return "EOverflow";
    } catch (const EZeroDivide&) {
        return "EZeroDivide";
    } catch (const EInvalidOp&) {
        return "EInvalidOp";
    }
}

// Through the x87 evaluators alone.
std::string X87(Scheme scheme, const std::vector<float>& v)
{
    return Outcome([&] { return Reference(scheme, v); });
}

std::string ThroughEvaluate(Scheme scheme, const std::vector<float>& v)
{
    return Outcome([&] { return Evaluate(scheme, v); });
}

bool Fast(Scheme scheme, const std::vector<float>& v, float& result)
{
    fpenv::Scope env;
    return detail::FastEvaluateInScope(scheme, v.data(), result);
}

// Values in the reading order as a batch holds them: two nodes per argument,
// a query between them, values of a few hundred, all with few decimals.
std::vector<float> TableRow(Scheme scheme, std::mt19937_64& rng)
{
    const SchemeDef& def = GetScheme(scheme);
    std::vector<float> v(def.operands.size());
    std::uniform_real_distribution<double> node(0, 100), width(1, 50), value(-500, 500);
    auto rounded = [](double x, double scale) { return static_cast<float>(std::round(x * scale) / scale); };
    for (const RangeTest& r : def.ranges) {
        const double a = node(rng), b = a + width(rng);
        v[r.firstNode] = rounded(a, 100);
        v[r.secondNode] = rounded(b, 100);
        v[r.query] = rounded(std::uniform_real_distribution<double>(a, b)(rng), 100);
    }
    const std::size_t values = def.operands.size() - 3 * def.ranges.size();
    for (std::size_t i = 0; i < values; ++i) v[2 * def.ranges.size() + i] = rounded(value(rng), 1000);
    return v;
}

// Any floats: bit patterns of every exponent, and small integers, which make
// equal values, equal nodes and exact ties.
float AnyFloat(std::mt19937_64& rng)
{
    switch (rng() % 4) {
    case 0: return std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    case 1: return static_cast<float>(static_cast<int>(rng() % 7) - 3);
    case 2: return std::ldexp(static_cast<float>(rng() % 1024), static_cast<int>(rng() % 20) - 10);
    default: return std::uniform_real_distribution<float>(-1e3f, 1e3f)(rng);
    }
}

TEST(FastEvaluation, GivesTheX87BitsWheneverItDecides)
{
    std::mt19937_64 rng(21);
    for (Scheme scheme : kAllSchemes) {
        SCOPED_TRACE(GetScheme(scheme).name);
        int decidedTable = 0, decidedAny = 0, faults = 0;
        const int rows = 20000;
        for (int i = 0; i < rows; ++i) {
            const std::vector<float> table = TableRow(scheme, rng);
            float r;
            if (Fast(scheme, table, r)) {
                ++decidedTable;
                char text[16];
                std::snprintf(text, sizeof text, "%08x", Bits(r));
                ASSERT_EQ(text, X87(scheme, table)) << "table row " << i;
            }
            std::vector<float> any(table.size());
            for (float& f : any) f = AnyFloat(rng);
            const std::string expected = X87(scheme, any);
            if (Fast(scheme, any, r)) {
                ++decidedAny;
                char text[16];
                std::snprintf(text, sizeof text, "%08x", Bits(r));
                ASSERT_EQ(text, expected) << "row " << i;
            } else if (expected[0] == 'E') {
                ++faults;
            }
            // Through Evaluate, either way: the x87 answer, fault included.
            ASSERT_EQ(ThroughEvaluate(scheme, any), expected) << "row " << i;
        }
        EXPECT_EQ(decidedTable, rows);  // a batch's rows never need the x87 path
        EXPECT_GT(decidedAny, rows / 20);
        EXPECT_GT(faults, 0);
    }
}

TEST(FastEvaluation, LeavesEveryFaultToTheX87Path)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<float> values;  // 1-0 in the reading order: x1, x2, y1, y2, x
        const char* fault;
    } cases[] = {
        {"slope overflows", {-1e38f, 1e38f, 1.0f, 1.0000001f, 1}, "EOverflow"},
        {"slope underflows to zero", {0, 1e-45f, -3e38f, 3e38f, 1}, "EZeroDivide"},
        {"slope zero, x at x1", {0, 1e-45f, -3e38f, 3e38f, 0}, "EInvalidOp"},
        {"equal nodes", {1, 1, 10, 20, 2}, "EZeroDivide"},
        {"equal nodes, x at the node", {1, 1, 10, 20, 1}, "EInvalidOp"},
        {"step overflows", {0, 1e-30f, 1, 2, 1e10f}, "EOverflow"},
        {"sum overflows", {0, 1, 3e38f, 3.4e38f, 2}, "EOverflow"},
        {"infinite input", {0, 1, 10, 20, inf}, "EInvalidOp"},
        {"NaN input", {0, 1, nan, 20, 0.5f}, "EInvalidOp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float r = 7;
        EXPECT_FALSE(Fast(Scheme::S10, c.values, r));
        EXPECT_EQ(r, 7);
        ASSERT_EQ(X87(Scheme::S10, c.values), c.fault);
        const std::uint64_t before = tFastPathFallbacks.evaluate;
        EXPECT_EQ(ThroughEvaluate(Scheme::S10, c.values), c.fault);
        EXPECT_EQ(tFastPathFallbacks.evaluate, before + 1);
        // No fault flag is left behind by the attempt.
        EXPECT_EQ(fpenv::ReadMxcsr() & 0x0D, 0u);
    }
}

// Every input of every scheme is tested for an infinity or a NaN: a row of
// equal values decides (each step gives its equal values back, whatever the
// query), and one such value anywhere in it hands the row back.
TEST(FastEvaluation, HandsBackANonFiniteInputAnywhere)
{
    const float specials[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::bit_cast<float>(0xFF800001u)};  // a signalling NaN
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        const std::vector<float> row(def.operands.size(), 1.5f);
        float r = 0;
        ASSERT_TRUE(Fast(scheme, row, r)) << def.name;
        EXPECT_EQ(r, 1.5f);
        for (std::size_t at = 0; at < row.size(); ++at) {
            for (float special : specials) {
                std::vector<float> v = row;
                v[at] = special;
                r = 7;
                EXPECT_FALSE(Fast(scheme, v, r)) << def.name << " " << def.operands[at];
                EXPECT_EQ(r, 7);
            }
        }
    }
}

TEST(FastEvaluation, HandsBackASlopeNearATie)
{
    const struct {
        const char* what;
        std::vector<float> v;  // 1-0 in the reading order: x1, x2, y1, y2, x
    } cases[] = {
        // t = (x2 - x1) / (y2 - y1) with x2 - x1 = 1 + 2^-24, a midpoint, and
        // y2 - y1 = 1 - 2^-60: rounded to double the divisor is 1 and t ties to
        // even 1; in extended t lies above the midpoint and rounds up. The
        // interpolated value then differs by a unit.
        {"a tie in double only", {0x1p-24f, 1 + 0x1p-23f, 0x1p-60f, 1, 1}},
        // Values near 2^60 and 2^24: their difference is exact in extended but
        // rounded in double, and the double t falls one double unit below a
        // midpoint that the extended t lies above. Decided with no margin,
        // the result differs (and the worked calculation with it).
        {"one double unit from a midpoint", {0, 11557394, 14013035, 1.21790223e+18f, 3852464.75f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float>& v = c.v;
        float r;
        EXPECT_FALSE(Fast(Scheme::S10, v, r));
        const double t = (double(v[1]) - double(v[0])) / (double(v[3]) - double(v[2]));
        const float naive =
            float(double(v[2]) + double(float((double(v[4]) - double(v[0])) / double(float(t)))));
        const float x87 = Reference(Scheme::S10, v);
        EXPECT_NE(Bits(naive), Bits(x87));
        EXPECT_EQ(Bits(Evaluate(Scheme::S10, v)), Bits(x87));
    }
}

// A 2-2 row as the batch generator writes them: every field of the short form.
constexpr std::array<std::string_view, 28> kBatchRow = {
    "63.94",   "78.61",    "2.50",    "41.94",    "22.32", "50.39",   "73.65",
    "101.71",  "-471.252", "301.848", "-38.811",  "2.134", "187.223", "-79.902",
    "447.591", "-0.431",   "95.003",  "-312.766", "6.820", "240.118", "-155.370",
    "499.998", "-7.005",   "61.602",  "70.12",    "30.55", "40.01",   "88.88"};

TEST(FastPaths, TakenOnABatchRowCountedWhenHandedBack)
{
    const std::vector<std::string_view> row(kBatchRow.begin(), kBatchRow.end());
    const FastPathFallbacks before = tFastPathFallbacks;
    const CalcOutcome fast = Calculate(Scheme::S22, row, '.');
    EXPECT_EQ(fast.problem, InputProblem::None);
    EXPECT_EQ(tFastPathFallbacks.readNotShort, before.readNotShort);
    EXPECT_EQ(tFastPathFallbacks.readTie, before.readTie);
    EXPECT_EQ(tFastPathFallbacks.evaluate, before.evaluate);

    // The same row with a long text and a tie text: both handed back, and the
    // same result as the values those texts stand for.
    std::vector<std::string_view> other = row;
    other[8] = "-471.2520000000000000000";
    other[9] = "301.848e0000";
    const CalcOutcome slow = Calculate(Scheme::S22, other, '.');
    EXPECT_EQ(Bits(slow.value), Bits(fast.value));
    EXPECT_EQ(tFastPathFallbacks.readNotShort, before.readNotShort + 2);
    other[10] = "16777217.0";
    Calculate(Scheme::S22, other, '.');
    EXPECT_EQ(tFastPathFallbacks.readTie, before.readTie + 1);
}

// A row's fields are read in one loop that stops at a field it hands back; the
// general reading takes that field in its turn and the loop goes on after it,
// so the first problem in the reading order is still the one reported.
TEST(FastPaths, RowReadingGoesOnAfterAHandedBackField)
{
    const std::vector<std::string_view> row(kBatchRow.begin(), kBatchRow.end());
    const float expected = Calculate(Scheme::S22, row, '.').value;
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::string_view>> texts;
        InputProblem problem;
        int operand;
    };
    const Case cases[] = {
        {"handed back first and last",
         {{0, "63.940000000000000000001"}, {27, "88.8800000000000000000001"}},
         InputProblem::None,
         -1},
        {"a later empty field after a handed-back one", {{5, " 50.39"}, {20, ""}}, InputProblem::Empty, 20},
        {"a later letter after a tie", {{3, "16777217.0"}, {26, "x"}}, InputProblem::NotNumber, 26},
        {"the handed-back field is the problem", {{5, "5O.39"}, {20, ""}}, InputProblem::NotNumber, 5},
        {"empty before any handed-back field", {{1, ""}, {7, "1e39"}}, InputProblem::Empty, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string_view> texts = row;
        for (const auto& [at, text] : c.texts) texts[at] = text;
        const CalcOutcome out = Calculate(Scheme::S22, texts, '.');
        EXPECT_EQ(out.problem, c.problem);
        EXPECT_EQ(out.operand, c.operand);
        if (c.problem == InputProblem::None) {
            EXPECT_EQ(Bits(out.value), Bits(expected));
        }
    }
    // A field beyond the single range is a fault at its read, before a later
    // empty field.
    std::vector<std::string_view> texts = row;
    texts[7] = "1e39";
    texts[20] = "";
    EXPECT_THROW(Calculate(Scheme::S22, texts, '.'), EOverflow);
}

}  // namespace
}  // namespace tarnela
