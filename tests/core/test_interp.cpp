// Linear interpolation and the nested evaluators: exact results (compared bit
// for bit), the near-zero rule at every level, and arithmetic faults.
//
// Expected bit patterns were computed independently of this code, with exact
// rational arithmetic and explicit roundings (to a 64-bit significand for the
// extended steps, to single precision with denormals for the three
// roundings). The cases marked "discriminating" were found by a search: the
// textbook formula y1 + (x - x1) * (y2 - y1) / (x2 - x1) in float or double, or
// the same grouping rounded only once at the end, or a different nesting
// order, gives a neighbouring value there.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Functions.h"
#include "SysUtils.h"

namespace tarnela {
namespace {

std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float FromBits(std::uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kFaultFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

struct LineCase {
    const char* name;
    float x, y2, y1, x2, x1;
    std::uint32_t expected;
};

const LineCase kLineCases[] = {
    {"midpoint", 1.5f, 20, 10, 2, 1, 0x41700000},                       // 15
    {"descending nodes", 1.5f, 10, 20, 1, 2, 0x41700000},               // 15
    {"descending, off-centre", 0.25f, 10, 20, 0.1f, 0.7f, 0x41480000},  // 12.5
    {"extrapolates above", 3, 20, 10, 2, 1, 0x41f00000},                // 30
    {"extrapolates below to zero", 0, 20, 10, 2, 1, 0x00000000},
    {"x at x1 gives y1", 0.1f, 7.7f, -3.3f, 0.9f, 0.1f, Bits(-3.3f)},
    {"x at x2 gives y2 here", 0.9f, 7.7f, -3.3f, 0.9f, 0.1f, 0x40f66666},
    {"x at x2 is rounded, not y2", 0.7f, 1.1f, 0.3f, 0.7f, 0.2f, 0x3f8ccccc},  // 1.1f is ...cd
    {"equal values", 123, 5, 5, 2, 1, Bits(5.0f)},
    {"equal values, equal nodes", 123, 5, 5, 3, 3, Bits(5.0f)},
    {"equal negative values", 0, -2.5f, -2.5f, 0, 0, Bits(-2.5f)},
    // |y| < 0.001 on both sides: exactly zero whatever x and the nodes.
    {"near zero", 1.5f, 0.0005f, -0.0009f, 2, 1, 0x00000000},
    {"near zero, equal nodes", 7, 0.0005f, -0.0009f, 3, 3, 0x00000000},
    {"near zero, far outside", -1e30f, 0.0009f, 0.0002f, 1, 0, 0x00000000},
    {"near zero, largest float below 0.001", 1.5f, FromBits(0x3a83126e), 0, 2, 1, 0x00000000},
    // 0.001f is slightly above the double 0.001, so it does not count as small.
    {"0.001f is not near zero", 1.5f, 0.001f, 0, 2, 1, 0x3a03126f},
    {"one value not small", 1.5f, 0.0005f, 0.002f, 2, 1, 0x3aa3d70a},
    // t = 2^-126 / 3 is a denormal: the underflow stays silent.
    {"denormal slope", 0x1p-127f, 3, 0, 0x1p-126f, 0, 0x3fbfffff},
    {"large values", 0.5f, 3e38f, 1e38f, 1, 0, 0x7f16769a},
    // Discriminating cases (textbook double formula / single rounding differ).
    {"discriminating 1", 0x1.38p+5f, -0x1.7ff958p+7f, -0x1.6351ecp+5f, 0x1.3ae148p+5f, 0x1.6bae14p+4f,
     0xc33ccadc},
    {"discriminating 2", 0x1.585c28p+6f, 0x1.f586a8p+7f, -0x1.dad4fep+7f, 0x1.5d6668p+6f, 0x1.15999ap+6f,
     0x43587ebb},
    {"discriminating 3", 0x1.c23d7p+5f, 0x1.cb4fep+5f, 0x1.2a3ceep+7f, 0x1.82c29p+6f, 0x1.87851ep+5f,
     0x430705ba},
    {"discriminating 4", 0x1.cc3d7p+5f, 0x1.1dd126p+8f, -0x1.9b49bap+6f, 0x1.2ab852p+6f, 0x1.41eb86p+5f,
     0x42b89323},
    // Discriminating against the textbook float formula.
    {"discriminating 5", 0x1.c970a4p+4f, 0x1.bc3d7p+4f, -0x1.e4170ap+8f, 0x1.fa3d7p+4f, 0x1.a63d7p+4f,
     0xc386cc95},
    {"discriminating 6", 0x1.1c7ae2p+6f, -0x1.7b343ap+6f, -0x1.e1ba5ep+7f, 0x1.47c29p+6f, 0x1.933334p+5f,
     0xc310e8aa},
    {"discriminating 7", 0x1.526666p+5f, 0x1.2a14bcp+8f, -0x1.a88938p+5f, 0x1.db3334p+5f, 0x1.29999ap+4f,
     0x4316e89e},
    {"discriminating 8", 0x1.abae14p+5f, -0x1.1ccacp+8f, 0x1.0b1062p+6f, 0x1.1351ecp+6f, 0x1.9e3d7p+5f,
     0x420080b2},
};

TEST(LinearInterp, ExactResults)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.name);
        float r = LinearInterp(c.x, c.y2, c.y1, c.x2, c.x1);
        EXPECT_EQ(Bits(r), c.expected) << "got " << r << ", expected " << FromBits(c.expected);
    }
}

// The three-rounding definition is what the discriminating cases pin down;
// make sure they still discriminate, or the table proves nothing.
TEST(LinearInterp, DiscriminatingCasesDifferFromTextbookFormula)
{
    for (const LineCase& c : kLineCases) {
        if (std::string(c.name).rfind("discriminating", 0) != 0) continue;
        SCOPED_TRACE(c.name);
        volatile float fy1 = c.y1;
        float asFloat = fy1 + (c.x - c.x1) * (c.y2 - c.y1) / (c.x2 - c.x1);
        float asDouble =
            static_cast<float>(static_cast<double>(c.y1) + (static_cast<double>(c.x) - c.x1) *
                                                               (static_cast<double>(c.y2) - c.y1) /
                                                               (static_cast<double>(c.x2) - c.x1));
        EXPECT_TRUE(Bits(asFloat) != c.expected || Bits(asDouble) != c.expected);
    }
}

// Nested evaluators. The expected values were computed with the nesting
// A, then B, then BB, then AA; any other nesting order gives a different
// value for these inputs, and so would a misplaced operand.
TEST(Evaluators, NestingOrder)
{
    EXPECT_EQ(Bits(Interp11(40.52f, 93.16f, 416.345f, -220.518f, -283.27f, -486.886f, 52.3f, 24.66f, 96.64f,
                            90.09f)),
              0xc300aeceu);
    EXPECT_EQ(Bits(Interp20(83.6f, 17.84f, -284.519f, -290.544f, 371.405f, -498.225f, 85.39f, 76.57f, 45.14f,
                            13.88f)),
              0x430606a4u);
    EXPECT_EQ(Bits(Interp21(114.74f, 53.02f, 110.9f, -198.641f, -434.86f, -354.298f, -334.044f, -138.81f,
                            -201.211f, 393.742f, 466.564f, 123.57f, 96.15f, 67.59f, 20.48f, 141.99f, 98.24f)),
              0xc290adeau);
    EXPECT_EQ(Bits(Interp22(92.89f, 89.25f, 46.78f, 48.6f, -20.958f, 229.505f, -11.841f, -46.46f, 476.008f,
                            352.253f, 499.3f, -46.845f, -205.187f, 344.734f, -350.755f, -65.445f, -393.369f,
                            288.01f, 130.399f, 449.799f, 94.21f, 91.61f, 91.24f, 83.84f, 67.24f, 45.57f,
                            53.83f, 23.73f)),
              0x439252a0u);
}

TEST(Evaluators, UnitSquare)
{
    // A1=0, A2=1, B1=0, B2=1; V11=0, V12=1, V21=2, V22=3.
    EXPECT_EQ(Interp11(0.5f, 0.5f, 3, 2, 1, 0, 1, 0, 1, 0), 1.5f);
    // Scheme 1-0 is the primitive itself.
    EXPECT_EQ(LinearInterp(1.5f, 20, 10, 2, 1), 15.0f);
}

TEST(Evaluators, SmallTablesGiveZero)
{
    const float s[16] = {0.0005f, -0.0009f, 0.0002f, 0.0f,      -0.0001f, 0.00099f, -0.0005f, 0.0003f,
                         0.0007f, -0.0002f, 0.0004f, -0.00095f, 0.0001f,  0.0008f,  -0.0006f, 0.0009f};
    // Queries far outside the nodes: without the rule these would extrapolate.
    EXPECT_EQ(Bits(Interp11(50, -20, s[0], s[1], s[2], s[3], 1, 0, 2, 1)), 0u);
    EXPECT_EQ(Bits(Interp20(50, -20, s[0], s[1], s[2], s[3], 1, 0, 2, 1)), 0u);
    EXPECT_EQ(Bits(Interp21(50, -20, 9, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], 1, 0, 2, 1, 4, 3)),
              0u);
    EXPECT_EQ(Bits(Interp22(50, -20, 9, 7, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10],
                            s[11], s[12], s[13], s[14], s[15], 1, 0, 2, 1, 4, 3, 6, 5)),
              0u);
}

// The rule also applies to intermediate results: when the two values that
// meet at the last level are both small, the result is exactly zero even
// though neither is zero.
TEST(Evaluators, NearZeroRuleOnIntermediates)
{
    // Interp11: along A (A1=0, A2=1, A=0.5) column 1 gives about 0.0004 and
    // column 2 about 0.0003; along B from there would extrapolate.
    float c1 = LinearInterp(0.5f, -0.9992f, 1, 1, 0);
    float c2 = LinearInterp(0.5f, -1.9994f, 2, 1, 0);
    ASSERT_NE(c1, 0.0f);
    ASSERT_NE(c2, 0.0f);
    ASSERT_LT(std::fabs(c1), 0.001f);
    ASSERT_LT(std::fabs(c2), 0.001f);
    EXPECT_EQ(Bits(Interp11(30, 0.5f, -1.9994f, -0.9992f, 2, 1, 1, 0, 1, 0)), 0u);

    // Interp22: each block is non-small throughout until its last (BB) step,
    // which leaves about 0.0004 and -0.0003; AA then takes the rule.
    const float one = 1, a = -0.9992f, b = -1, d = 0.9994f;
    float r12 = Interp21(0.5f, 0.5f, 0.5f, a, a, one, one, a, a, one, one, 1, 0, 1, 0, 1, 0);
    float r34 = Interp21(0.5f, 0.5f, 0.5f, d, d, b, b, d, d, b, b, 1, 0, 1, 0, 1, 0);
    ASSERT_NE(r12, 0.0f);
    ASSERT_NE(r34, 0.0f);
    ASSERT_LT(std::fabs(r12), 0.001f);
    ASSERT_LT(std::fabs(r34), 0.001f);
    EXPECT_EQ(Bits(Interp22(0.5f, 0.5f, 0.5f, 25, d, d, b, b, d, d, b, b, a, a, one, one, a, a, one, one, 1,
                            0, 1, 0, 1, 0, 1, 0)),
              0u);
}

// Faults. These run in the optimised build, where the compiler would be free
// to move unfenced arithmetic past the flag tests.
enum class Fault { Overflow, ZeroDivide, Invalid };

struct FaultCase {
    const char* name;
    float x, y2, y1, x2, x1;
    Fault fault;
};

const FaultCase kFaultCases[] = {
    // y2 - y1 tiny, x2 - x1 huge: the slope's reciprocal t exceeds single range.
    {"t overflows", 1, 1.0000001f, 1.0f, 1e38f, -1e38f, Fault::Overflow},
    {"t overflows, descending", 1, 1.0f, 1.0000001f, -1e38f, 1e38f, Fault::Overflow},
    // t underflows to zero (silently); dividing by it is the fault.
    {"t underflows to zero", 1, 3e38f, -3e38f, 1e-45f, 0, Fault::ZeroDivide},
    {"t underflows to zero, x at x1", 0, 3e38f, -3e38f, 1e-45f, 0, Fault::Invalid},
    // Equal nodes with unequal values (the window's range test rules this out).
    {"equal nodes", 2, 20, 10, 1, 1, Fault::ZeroDivide},
    {"equal nodes, x at the node", 1, 20, 10, 1, 1, Fault::Invalid},
    // (x - x1) / t exceeds single range.
    {"u overflows", 1e10f, 2, 1, 1e-30f, 0, Fault::Overflow},
    // y1 + u exceeds single range.
    {"result overflows", 2, 3.4e38f, 3e38f, 1, 0, Fault::Overflow},
    {"result overflows negative", 2, -3.4e38f, -3e38f, 1, 0, Fault::Overflow},
    // Operands that are not numbers at all.
    {"infinite x", kInf, 20, 10, 2, 1, Fault::Invalid},
    {"infinite y2", 1.5f, kInf, 10, 2, 1, Fault::Invalid},
    {"infinite y1", 1.5f, 20, -kInf, 2, 1, Fault::Invalid},
    {"infinite x2", 1.5f, 20, 10, kInf, 1, Fault::Invalid},
    {"infinite x1", 1.5f, 20, 10, 2, -kInf, Fault::Invalid},
    {"NaN x", kNaN, 20, 10, 2, 1, Fault::Invalid},
    {"NaN values", 1.5f, kNaN, kNaN, 2, 1, Fault::Invalid},
    {"equal infinite values", 1.5f, kInf, kInf, 2, 1, Fault::Invalid},
};

template <typename F>
void ExpectFault(Fault fault, F&& call)
{
    switch (fault) {
    case Fault::Overflow: EXPECT_THROW(call(), EOverflow); break;
    case Fault::ZeroDivide: EXPECT_THROW(call(), EZeroDivide); break;
    case Fault::Invalid: EXPECT_THROW(call(), EInvalidOp); break;
    }
}

TEST(LinearInterpFaults, RaisedAsErrors)
{
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        ExpectFault(c.fault, [&] { return LinearInterp(c.x, c.y2, c.y1, c.x2, c.x1); });
        // A fault leaves no flag behind for the next calculation.
        EXPECT_EQ(std::fetestexcept(kFaultFlags), 0);
    }
}

TEST(LinearInterpFaults, OverflowCarriesTheUserMessage)
{
    try {
        LinearInterp(1, 1.0000001f, 1.0f, 1e38f, -1e38f);
        FAIL() << "no fault";
    } catch (const EMathError& e) {
        EXPECT_STREQ(e.what(), "Переполнение при вычислении с плавающей точкой.");
    }
}

// Flags left set by earlier, unrelated arithmetic are not mistaken for a
// fault of this calculation.
TEST(LinearInterpFaults, StaleFlagsAreIgnored)
{
    for (int flag : {FE_OVERFLOW, FE_DIVBYZERO, FE_INVALID}) {
        std::feraiseexcept(flag);  // only sets the flag: traps stay masked
        EXPECT_EQ(LinearInterp(1.5f, 20, 10, 2, 1), 15.0f);
        std::feraiseexcept(flag);
        EXPECT_EQ(Interp22(0.5f, 0.5f, 0.5f, 0.5f, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1, 0, 1, 0,
                           1, 0, 1, 0),
                  3.0f);
        std::feclearexcept(kFaultFlags);
    }
}

// Underflow and inexact results are not faults.
TEST(LinearInterpFaults, UnderflowAndInexactAreSilent)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(Bits(LinearInterp(0x1p-127f, 3, 0, 0x1p-126f, 0)), 0x3fbfffffu);
    EXPECT_TRUE(std::fetestexcept(FE_UNDERFLOW));
    EXPECT_EQ(LinearInterp(1, 2, 1, 3, 0), FromBits(0x3faaaaab));  // 1 + 1/3, inexact
    EXPECT_TRUE(std::fetestexcept(FE_INEXACT));
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(EvaluatorFaults, PropagateFromEveryLevel)
{
    // A1 = A2 with unequal values: the first level divides by zero.
    EXPECT_THROW(Interp11(0.5f, 0.5f, 3, 2, 1, 0, 1, 0, 1, 1), EZeroDivide);
    // B1 = B2 with unequal values: the B level divides by zero.
    EXPECT_THROW(Interp20(0.5f, 0.5f, 4, 3, 2, 1, 7, 7, 1, 0), EZeroDivide);
    // BB level overflows: 3e38 and 3.4e38 extrapolated to BB = 2.
    EXPECT_THROW(Interp21(0.5f, 2, 0.5f, 3.4e38f, 3.4e38f, 3e38f, 3e38f, 3.4e38f, 3.4e38f, 3e38f, 3e38f, 1, 0,
                          1, 0, 1, 0),
                 EOverflow);
    // AA level overflows: block AA1 gives 3e38, block AA2 3.4e38.
    const float p = 3e38f, q = 3.4e38f;
    EXPECT_THROW(
        Interp22(0.5f, 0.5f, 0.5f, 2, q, q, q, q, q, q, q, q, p, p, p, p, p, p, p, p, 1, 0, 1, 0, 1, 0, 1, 0),
        EOverflow);
    // A non-number anywhere in the table.
    EXPECT_THROW(Interp22(0.5f, 0.5f, 0.5f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kNaN, 13, 14, 15, 16, 1,
                          0, 1, 0, 1, 0, 1, 0),
                 EInvalidOp);
    EXPECT_EQ(std::fetestexcept(kFaultFlags), 0);
}

}  // namespace
}  // namespace tarnela
