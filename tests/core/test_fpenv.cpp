// The engine computes in the environment its results are defined in (x87 at
// 64-bit precision, round to nearest, no flush-to-zero, traps masked) whatever
// its caller has set, and hands the caller's settings back, errors included.
//
// Each caller environment runs the same operations as the default one and
// must give the same bits. Raw probes show that every environment really
// does change plain arithmetic, so the comparison is not vacuous.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Convert.h"
#include "FpEnv.h"
#include "Functions.h"
#include "Schemes.h"
#include "SysUtils.h"

namespace tarnela {
namespace {

struct Environment {
    const char* name;
    unsigned short x87;
    unsigned mxcsr;
    bool trapsUnmasked;  // no raw probes in there: they would trap
};

constexpr unsigned short kX87Default = 0x037F;
constexpr unsigned kMxcsrDefault = 0x1F80;

const Environment kEnvironments[] = {
    {"53-bit precision", 0x027F, kMxcsrDefault, false},
    {"24-bit precision", 0x007F, kMxcsrDefault, false},
    {"toward zero", 0x0F7F, 0x7F80, false},
    {"upward", 0x0B7F, 0x5F80, false},
    {"downward", 0x077F, 0x3F80, false},
    {"flush to zero, denormals are zero", kX87Default, 0x9FC0, false},
    {"53 bits, upward, flush to zero", 0x0A7F, 0xDFC0, false},
    // Overflow, zero divide and invalid unmasked: the faults of a
    // calculation would arrive as SIGFPE instead of as errors.
    {"fault traps unmasked", 0x0372, 0x1900, true},
    // Inexact and underflow too: nearly every step would trap.
    {"every trap unmasked, 53 bits", 0x0240, 0x0000, true},
};

// Control bits only: on x86-64 bits 6, 7 and 12 of the x87 word are inert,
// and the low six bits of MXCSR are flags.
constexpr unsigned short kX87Control = 0x0F3F;
constexpr unsigned kMxcsrControl = 0xFFC0;

void SetEnvironment(unsigned short x87, unsigned mxcsr)
{
    asm volatile("fnclex" : : : "memory");
    fpenv::WriteX87Control(x87);
    fpenv::WriteMxcsr(mxcsr);
}

// What one operation gave: its bits or text, or which error it raised, and
// the caller's settings as the operation left them.
struct Outcome {
    std::string value;
    unsigned short x87After = 0;
    unsigned mxcsrAfter = 0;
    bool operator==(const Outcome&) const = default;
};

std::string Hex(const void* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = n; i-- > 0;) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

std::string Bits(float v) { return Hex(&v, sizeof v); }
std::string Bits(long double v) { return Hex(&v, 10); }

// The operation runs between setting the environment and restoring the
// default, with nothing else that computes in between: under unmasked traps
// any stray inexact operation of the test itself would end the process.
Outcome RunIn(unsigned short x87, unsigned mxcsr, const std::function<std::string()>& op)
{
    Outcome o;
    SetEnvironment(x87, mxcsr);
    try {
        o.value = op();
    } catch (const EOverflow&) {
        o.value = "EOverflow";
    } catch (const EZeroDivide&) {
        o.value = "EZeroDivide";
    } catch (const EInvalidOp&) {
        o.value = "EInvalidOp";
    }
    o.x87After = fpenv::ReadX87Control();
    o.mxcsrAfter = fpenv::ReadMxcsr();
    SetEnvironment(kX87Default, kMxcsrDefault);
    return o;
}

std::string Calc(Scheme scheme, std::vector<std::string_view> texts)
{
    const CalcOutcome c = Calculate(scheme, texts, ',');
    return std::to_string(static_cast<int>(c.problem)) + ":" + std::to_string(c.operand) + ":" +
           Bits(c.value);
}

struct Operation {
    const char* name;
    std::function<std::string()> run;
};

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> ops = {
        // Read at 53 bits, 16777217,000000001 becomes 16777217 exactly and
        // then ties to even 16777216.
        {"read just above a tie", [] { return Bits(ReadValue("16777217,000000001", ',').value); }},
        {"scheme 1-0 at its first node",
         [] {
             return Calc(Scheme::S10, {"0", "1", "16777217,000000001", "0", "0"});
         }},
        {"read long text (slow path)",
         [] { return Bits(ReadValue("0,10000000000000000000000000000000001", ',').value); }},
        {"extended value, fast path", [] { return Bits(StrToFloat("0,1", ',')); }},
        {"extended value, slow path", [] { return Bits(StrToFloat("1,00000000000000000001", ',')); }},
        {"extended denormal", [] { return Bits(StrToFloat("3E-4940", ',')); }},
        {"beyond the extended range",
         [] {
             long double v = 7;
             return std::string(TryStrToFloat("1E5000", v, ',') ? "number" : "no number") + Bits(v);
         }},
        {"not a number", [] { return std::to_string(static_cast<int>(ReadValue("1e", ',').problem)); }},
        {"range test, query within tolerance", [] { return std::to_string(int(CheckRange(1, 2, 2.0009f))); }},
        {"range test, query beyond tolerance", [] { return std::to_string(int(CheckRange(1, 2, 2.0011f))); }},
        {"range test, nodes close", [] { return std::to_string(int(CheckRange(1, 1.0009999f, 1))); }},
        {"interpolation, three roundings",
         [] {
             return Bits(
                 LinearInterp(0x1.38p+5f, -0x1.7ff958p+7f, -0x1.6351ecp+5f, 0x1.3ae148p+5f, 0x1.6bae14p+4f));
         }},
        {"interpolation, inexact thirds", [] { return Bits(LinearInterp(1, 2, 1, 3, 0)); }},
        {"interpolation, denormal slope", [] { return Bits(LinearInterp(0x1p-127f, 3, 0, 0x1p-126f, 0)); }},
        {"scheme 2-2",
         [] {
             return Bits(Interp22(92.89f, 89.25f, 46.78f, 48.6f, -20.958f, 229.505f, -11.841f, -46.46f,
                                  476.008f, 352.253f, 499.3f, -46.845f, -205.187f, 344.734f, -350.755f,
                                  -65.445f, -393.369f, 288.01f, 130.399f, 449.799f, 94.21f, 91.61f, 91.24f,
                                  83.84f, 67.24f, 45.57f, 53.83f, 23.73f));
         }},
        {"scheme 2-2 from texts (short reading, double evaluation)",
         [] {
             return Calc(Scheme::S22,
                         {"63,94",   "78,61",    "2,50",    "41,94",    "22,32", "50,39",   "73,65",
                          "101,71",  "-471,252", "301,848", "-38,811",  "2,134", "187,223", "-79,902",
                          "447,591", "-0,431",   "95,003",  "-312,766", "6,820", "240,118", "-155,370",
                          "499,998", "-7,005",   "61,602",  "70,12",    "30,55", "40,01",   "88,88"});
         }},
        {"short text whose double is a tie", [] { return Bits(ReadValue("1,000000536441803", ',').value); }},
        {"evaluation handed back near a tie",
         [] {
             const float v[] = {0x1p-24f, 1 + 0x1p-23f, 0x1p-60f, 1, 1};
             return Bits(Evaluate(Scheme::S10, v));
         }},
        {"evaluation fault handed back",
         [] {
             const float v[] = {0, 1e-30f, 1, 2, 1e10f};
             return Bits(Evaluate(Scheme::S10, v));
         }},
        {"overflow", [] { return Bits(LinearInterp(1, 1.0000001f, 1.0f, 1e38f, -1e38f)); }},
        {"zero divide", [] { return Bits(LinearInterp(2, 20, 10, 1, 1)); }},
        {"invalid", [] { return Bits(LinearInterp(1, 20, 10, 1, 1)); }},
        {"text beyond the single range", [] { return Bits(ReadValue("1E39", ',').value); }},
        {"format, negative denormal", [] { return FormatValue(-0x1p-149f, ','); }},
        {"format, bands",
         [] {
             return FormatValue(12345678, ',') + " " + FormatValue(9999.96f, ',') + " " +
                    FormatValue(0.0000123f, ',');
         }},
    };
    return ops;
}

// Plain arithmetic under the caller's environment, without the engine: the
// x87 unit and SSE, thirds and tenths of both signs (rounded up or down by
// nearest, depending), and a denormal.
std::string RawProbes()
{
    volatile long double one = 1, three = 3, ten = 10;
    volatile float oneF = 1, threeF = 3, tiny = 0x1p-149f;
    std::string s;
    for (long double sign : {1.0L, -1.0L}) {
        volatile long double third = sign * one / three, tenth = sign * one / ten;
        volatile float thirdF = static_cast<float>(sign) * oneF / threeF;
        s += Bits(static_cast<long double>(third)) + Bits(static_cast<long double>(tenth)) +
             Bits(static_cast<float>(thirdF)) + " ";
    }
    volatile float product = tiny * oneF;
    return s + Bits(static_cast<float>(product));
}

TEST(FloatEnvironment, DefaultIsWhatTheOtherTestsRunIn)
{
    EXPECT_EQ(fpenv::ReadX87Control() & kX87Control, kX87Default & kX87Control);
    EXPECT_EQ(fpenv::ReadMxcsr() & kMxcsrControl, kMxcsrDefault);
}

TEST(FloatEnvironment, HeadlineCaseReadsAs16777218)
{
    EXPECT_EQ(ReadValue("16777217,000000001", ',').value, 16777218.0f);
    EXPECT_EQ(ReadValue("16777217,000000000", ',').value, 16777216.0f);
}

TEST(FloatEnvironment, EveryCallerEnvironmentProbesDifferently)
{
    const std::string reference = RunIn(kX87Default, kMxcsrDefault, RawProbes).value;
    for (const Environment& env : kEnvironments) {
        if (env.trapsUnmasked) continue;
        SCOPED_TRACE(env.name);
        EXPECT_NE(RunIn(env.x87, env.mxcsr, RawProbes).value, reference);
    }
}

TEST(FloatEnvironment, EngineGivesTheSameBitsAndRestoresTheCaller)
{
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        const Outcome reference = RunIn(kX87Default, kMxcsrDefault, op.run);
        for (const Environment& env : kEnvironments) {
            SCOPED_TRACE(env.name);
            const Outcome o = RunIn(env.x87, env.mxcsr, op.run);
            EXPECT_EQ(o.value, reference.value);
            EXPECT_EQ(o.x87After & kX87Control, env.x87 & kX87Control);
            EXPECT_EQ(o.mxcsrAfter & kMxcsrControl, env.mxcsr & kMxcsrControl);
        }
    }
}

TEST(FloatEnvironment, ExpectedValuesUnderTheCallersPrecision)
{
    // A few of the reference values spelled out, so that the comparison
    // above cannot pass by everything being equally wrong.
    for (const Environment& env : kEnvironments) {
        SCOPED_TRACE(env.name);
        EXPECT_EQ(
            RunIn(env.x87, env.mxcsr, [] { return Bits(ReadValue("16777217,000000001", ',').value); }).value,
            Bits(16777218.0f));
        EXPECT_EQ(RunIn(env.x87, env.mxcsr, [] { return FormatValue(-0x1p-149f, ','); }).value, "-1,4E-045");
        EXPECT_EQ(
            RunIn(env.x87, env.mxcsr, [] { return Bits(LinearInterp(1, 1.0000001f, 1.0f, 1e38f, -1e38f)); })
                .value,
            "EOverflow");
        EXPECT_EQ(RunIn(env.x87, env.mxcsr, [] { return Bits(LinearInterp(1, 2, 1, 3, 0)); }).value,
                  "3faaaaab");
    }
}

// The engine's own inexact and underflow flags must not be left pending
// under a caller's unmasked trap: the x87 unit would fire it at the caller's
// next x87 instruction.
TEST(FloatEnvironment, NoPendingTrapAfterReturn)
{
    SetEnvironment(0x0340, kMxcsrDefault);                           // every x87 trap unmasked
    volatile float r = LinearInterp(0x1p-127f, 3, 0, 0x1p-126f, 0);  // inexact, underflow
    volatile long double after = 1.0L;
    after = after + 0;  // an x87 instruction: traps here if a flag is pending
    SetEnvironment(kX87Default, kMxcsrDefault);
    EXPECT_EQ(Bits(static_cast<float>(r)), "3fbfffff");
}

// The engine's arithmetic must not be contracted into fused multiply-adds
// (a rounding less than the steps are defined with). Only matters where the
// target has them, which is exactly where this can fail.
TEST(FloatEnvironment, EngineArithmeticIsNotContracted)
{
    const double a = 1 + 0x1p-30, b = 1 - 0x1p-30;  // a * b = 1 - 2^-60 rounds to 1
    EXPECT_EQ(detail::ContractionProbe(a, b, -1), 0.0);
}

}  // namespace
}  // namespace tarnela
