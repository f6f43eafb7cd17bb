// Linear interpolation and the four nested evaluators.
//
// Every step is formed in x87 extended precision (long double) and rounded to
// single precision exactly where the result's definition rounds. Overflow,
// division by zero and invalid operations must end the calculation with an
// error, while underflow and inexact results stay silent. The process never
// runs with floating-point traps enabled, so faults are read back from the
// sticky status flags (<cfenv>) after each step and turned into exceptions.
//
// The optimiser treats floating-point arithmetic as free of side effects and
// would happily move it across the flag reads, or fold it. Each
// step is therefore fenced with empty volatile asm statements that claim to
// read and write the step's operands in memory and clobber memory: the
// operation cannot start before the fence that follows the flag check of the
// previous step, and its rounding to single precision must be stored before
// the fence that precedes the next flag check.
//
// Each entry point sets up the environment the steps are defined in (64-bit
// precision, round to nearest, traps masked; FpEnv.h) and gives the caller's
// back on the way out: a caller running at 53-bit precision would otherwise
// get other roundings, silently.

#include "Functions.h"

#include <cfenv>
#include <cmath>

#include "FpEnv.h"
#include "SysUtils.h"

// GCC does not implement this pragma (and warns about it); the fences below
// do its job there.
#if defined(__clang__)
#pragma STDC FENV_ACCESS ON
#endif

namespace tarnela {
namespace {

constexpr int kFaults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// Forces v to be materialised in memory here and makes it opaque afterwards.
inline void Fence(float& v) { asm volatile("" : "+m"(v) : : "memory"); }

inline void Fence(float& a, float& b, float& c, float& d, float& e)
{
    asm volatile("" : "+m"(a), "+m"(b), "+m"(c), "+m"(d), "+m"(e) : : "memory");
}

[[noreturn]] __attribute__((noinline, cold)) void RaiseFault(int flags)
{
    // Leave the environment clean for whatever runs next.
    std::feclearexcept(kFaults);
    if (flags & FE_INVALID) throw EInvalidOp();
    if (flags & FE_DIVBYZERO) throw EZeroDivide();
    throw EOverflow();
}

// glibc's fetestexcept is an out-of-line call that costs more than the whole
// interpolation step, so on x86-64 the two status registers are read inline:
// the x87 status word and MXCSR keep the exception flags in the same bit
// positions as the FE_* constants.
inline int ReadX87FaultFlags()
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned short sw;
    asm volatile("fnstsw %0" : "=am"(sw) : : "memory");
    return static_cast<int>(sw) & kFaults;
#else
    return std::fetestexcept(kFaults);
#endif
}

inline int ReadFaultFlags()
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned int csr;
    asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
    return ReadX87FaultFlags() | (static_cast<int>(csr) & kFaults);
#else
    return std::fetestexcept(kFaults);
#endif
}

// Clearing the flags is several times dearer than reading them, and they are
// almost always clear already.
inline void BeginFaultWatch()
{
    if (ReadFaultFlags()) std::feclearexcept(kFaults);
}

inline void CheckFaults()
{
    if (int flags = ReadFaultFlags()) [[unlikely]]
        RaiseFault(flags);
}

// For a step made of extended-precision operations and a rounding of an
// extended value to single: on x86-64 only the x87 unit can do either, so
// only its status word can hold the step's faults (and reading MXCSR as well
// costs more than the step's own flag test).
inline void CheckExtendedFaults()
{
    if (int flags = ReadX87FaultFlags()) [[unlikely]]
        RaiseFault(flags);
}

inline bool AllFinite(float a, float b, float c, float d, float e)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e);
}

inline bool NearZero(float y) { return std::fabs(static_cast<double>(y)) < 0.001; }

// A step's operands and value for an explanation of the calculation. The
// kernels take the policy as a template argument only, so that the plain
// calls (NoTrace, whose Step is empty) compile to the very code they had
// before there was a trace; the traced calls run the same steps, so they
// give the same bits.
struct NoTrace {
    static void Step(float, float, float, float, float, float, bool) {}
};

// Records into the trace of the traced call running on this thread.
class Recorder {
public:
    explicit Recorder(InterpTrace& trace)
    {
        trace.count = 0;
        target_ = &trace;
    }
    ~Recorder() { target_ = nullptr; }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    static void Step(float x, float y2, float y1, float x2, float x1, float value, bool nearZero)
    {
        InterpTrace& trace = *target_;
        if (trace.count < static_cast<int>(trace.steps.size()))
            trace.steps[static_cast<std::size_t>(trace.count++)] = {x, x1, x2, y1, y2, value, nearZero};
    }

private:
    static thread_local InterpTrace* target_;
};

thread_local InterpTrace* Recorder::target_ = nullptr;

// The interpolation proper. The fault flags must be clear on entry; on return
// they still are (a fault throws instead).
//
// With finite operands only the marked operations can fault: a difference of
// two singles is far inside the extended range, and so is the quotient of two
// such differences (the divisor is non-zero because y1 != y2). At most one
// fault can occur per call, since a faulting step yields an infinity or NaN
// that the later steps carry along without raising anything new.
template <class Trace>
float Interpolate(float x, float y2, float y1, float x2, float x1)
{
    if (!AllFinite(x, y2, y1, x2, x1)) [[unlikely]] {
        std::feclearexcept(kFaults);
        throw EInvalidOp();
    }
    // Both values too small to matter: no line through them is meaningful.
    if (NearZero(y1) && NearZero(y2)) {
        Trace::Step(x, y2, y1, x2, x1, 0.0f, true);
        return 0.0f;
    }
    // Equal values need no division, so equal nodes do no harm here.
    if (y1 == y2) {
        Trace::Step(x, y2, y1, x2, x1, y1, false);
        return y1;
    }

    // Nothing below may be evaluated before the flags were known to be clear.
    Fence(x, y2, y1, x2, x1);

    // t = (x2 - x1) / (y2 - y1), rounded to single (may overflow).
    float t = static_cast<float>((static_cast<long double>(x2) - static_cast<long double>(x1)) /
                                 (static_cast<long double>(y2) - static_cast<long double>(y1)));
    Fence(t);
    CheckExtendedFaults();
    Fence(t);

    // u = (x - x1) / t, rounded to single (t == 0 divides by zero, or is 0/0;
    // the rounding may overflow).
    float u = static_cast<float>((static_cast<long double>(x) - static_cast<long double>(x1)) /
                                 static_cast<long double>(t));
    Fence(u);
    CheckExtendedFaults();
    Fence(u);

    // result = y1 + u, rounded to single (may overflow). GCC narrows this to a
    // single-precision addition: with two single operands and a 64-bit
    // intermediate the double rounding is innocuous (64 >= 2*24 + 2), so the
    // value and the overflow are the same either way.
    float result = static_cast<float>(static_cast<long double>(y1) + static_cast<long double>(u));
    Fence(result);
    CheckFaults();
    Trace::Step(x, y2, y1, x2, x1, result, false);
    return result;
}

// Interp20 without the flag preparation, for the deeper evaluators.
template <class Trace>
float Nested20(float B, float BB, float V4, float V3, float V2, float V1, float B2, float B1, float BB2,
               float BB1)
{
    float g1 = Interpolate<Trace>(B, V2, V1, B2, B1);
    float g2 = Interpolate<Trace>(B, V4, V3, B2, B1);
    return Interpolate<Trace>(BB, g2, g1, BB2, BB1);
}

// Inlined as it was before the entry points held an environment scope, which
// tipped the inliner the other way (a tenth more instructions for 2-2).
template <class Trace>
[[gnu::always_inline]] inline float Nested21(float B, float BB, float A, float V24, float V23, float V22,
                                             float V21, float V14, float V13, float V12, float V11, float B2,
                                             float B1, float BB2, float BB1, float A2, float A1)
{
    float c1 = Interpolate<Trace>(A, V21, V11, A2, A1);
    float c2 = Interpolate<Trace>(A, V22, V12, A2, A1);
    float c3 = Interpolate<Trace>(A, V23, V13, A2, A1);
    float c4 = Interpolate<Trace>(A, V24, V14, A2, A1);
    return Nested20<Trace>(B, BB, c4, c3, c2, c1, B2, B1, BB2, BB1);
}

// The entry points' bodies, each under the environment its caller set up.
template <class Trace>
[[gnu::always_inline]] inline float Interp11In(float B, float A, float V22, float V21, float V12, float V11,
                                               float B2, float B1, float A2, float A1)
{
    float c1 = Interpolate<Trace>(A, V21, V11, A2, A1);
    float c2 = Interpolate<Trace>(A, V22, V12, A2, A1);
    return Interpolate<Trace>(B, c2, c1, B2, B1);
}

template <class Trace>
[[gnu::always_inline]] inline float Interp22In(float B, float BB, float A, float AA, float V44, float V43,
                                               float V42, float V41, float V34, float V33, float V32,
                                               float V31, float V24, float V23, float V22, float V21,
                                               float V14, float V13, float V12, float V11, float B2, float B1,
                                               float BB2, float BB1, float A2, float A1, float AA2, float AA1)
{
    float r12 = Nested21<Trace>(B, BB, A, V24, V23, V22, V21, V14, V13, V12, V11, B2, B1, BB2, BB1, A2, A1);
    float r34 = Nested21<Trace>(B, BB, A, V44, V43, V42, V41, V34, V33, V32, V31, B2, B1, BB2, BB1, A2, A1);
    return Interpolate<Trace>(AA, r34, r12, AA2, AA1);
}

}  // namespace

float LinearInterp(float x, float y2, float y1, float x2, float x1)
{
    fpenv::Scope env;
    BeginFaultWatch();
    return Interpolate<NoTrace>(x, y2, y1, x2, x1);
}

float Interp11(float B, float A, float V22, float V21, float V12, float V11, float B2, float B1, float A2,
               float A1)
{
    fpenv::Scope env;
    BeginFaultWatch();
    return Interp11In<NoTrace>(B, A, V22, V21, V12, V11, B2, B1, A2, A1);
}

float Interp20(float B, float BB, float V4, float V3, float V2, float V1, float B2, float B1, float BB2,
               float BB1)
{
    fpenv::Scope env;
    BeginFaultWatch();
    return Nested20<NoTrace>(B, BB, V4, V3, V2, V1, B2, B1, BB2, BB1);
}

float Interp21(float B, float BB, float A, float V24, float V23, float V22, float V21, float V14, float V13,
               float V12, float V11, float B2, float B1, float BB2, float BB1, float A2, float A1)
{
    fpenv::Scope env;
    BeginFaultWatch();
    return Nested21<NoTrace>(B, BB, A, V24, V23, V22, V21, V14, V13, V12, V11, B2, B1, BB2, BB1, A2, A1);
}

float Interp22(float B, float BB, float A, float AA, float V44, float V43, float V42, float V41, float V34,
               float V33, float V32, float V31, float V24, float V23, float V22, float V21, float V14,
               float V13, float V12, float V11, float B2, float B1, float BB2, float BB1, float A2, float A1,
               float AA2, float AA1)
{
    fpenv::Scope env;
    BeginFaultWatch();
    return Interp22In<NoTrace>(B, BB, A, AA, V44, V43, V42, V41, V34, V33, V32, V31, V24, V23, V22, V21, V14,
                               V13, V12, V11, B2, B1, BB2, BB1, A2, A1, AA2, AA1);
}

float InverseInterp(float v, float y2, float y1, float x2, float x1)
{
    fpenv::Scope env;
    BeginFaultWatch();
    if (!AllFinite(v, y2, y1, x2, x1) || y1 == y2) [[unlikely]] {
        std::feclearexcept(kFaults);
        throw EInvalidOp();
    }
    Fence(v, y2, y1, x2, x1);
    // Every operand is a single: the differences and the product are far
    // inside the extended range, and the divisor is non-zero; only the one
    // rounding to single at the end is the result's.
    const long double lx1 = x1;
    long double r = (static_cast<long double>(v) - static_cast<long double>(y1)) *
                    (static_cast<long double>(x2) - lx1) /
                    (static_cast<long double>(y2) - static_cast<long double>(y1));
    fpenv::Pin(r);
    CheckExtendedFaults();
    float root = static_cast<float>(lx1 + r);
    Fence(root);
    CheckFaults();
    return root;
}

// The same evaluators, recording their steps.
float LinearInterp(InterpTrace& trace, float x, float y2, float y1, float x2, float x1)
{
    const Recorder recorder(trace);
    fpenv::Scope env;
    BeginFaultWatch();
    return Interpolate<Recorder>(x, y2, y1, x2, x1);
}

float Interp11(InterpTrace& trace, float B, float A, float V22, float V21, float V12, float V11, float B2,
               float B1, float A2, float A1)
{
    const Recorder recorder(trace);
    fpenv::Scope env;
    BeginFaultWatch();
    return Interp11In<Recorder>(B, A, V22, V21, V12, V11, B2, B1, A2, A1);
}

float Interp20(InterpTrace& trace, float B, float BB, float V4, float V3, float V2, float V1, float B2,
               float B1, float BB2, float BB1)
{
    const Recorder recorder(trace);
    fpenv::Scope env;
    BeginFaultWatch();
    return Nested20<Recorder>(B, BB, V4, V3, V2, V1, B2, B1, BB2, BB1);
}

float Interp21(InterpTrace& trace, float B, float BB, float A, float V24, float V23, float V22, float V21,
               float V14, float V13, float V12, float V11, float B2, float B1, float BB2, float BB1, float A2,
               float A1)
{
    const Recorder recorder(trace);
    fpenv::Scope env;
    BeginFaultWatch();
    return Nested21<Recorder>(B, BB, A, V24, V23, V22, V21, V14, V13, V12, V11, B2, B1, BB2, BB1, A2, A1);
}

float Interp22(InterpTrace& trace, float B, float BB, float A, float AA, float V44, float V43, float V42,
               float V41, float V34, float V33, float V32, float V31, float V24, float V23, float V22,
               float V21, float V14, float V13, float V12, float V11, float B2, float B1, float BB2,
               float BB1, float A2, float A1, float AA2, float AA1)
{
    const Recorder recorder(trace);
    fpenv::Scope env;
    BeginFaultWatch();
    return Interp22In<Recorder>(B, BB, A, AA, V44, V43, V42, V41, V34, V33, V32, V31, V24, V23, V22, V21, V14,
                                V13, V12, V11, B2, B1, BB2, BB1, A2, A1, AA2, AA1);
}

namespace detail {

// Compiled with the engine's flags: fused (a * b + c with one rounding) if
// and only if the build lets the compiler contract the engine's arithmetic.
double ContractionProbe(double a, double b, double c) { return a * b + c; }

}  // namespace detail

}  // namespace tarnela
