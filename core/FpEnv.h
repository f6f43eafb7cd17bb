// The floating-point environment the engine computes in, whatever its caller
// set: x87 precision control at 64 bits, round to nearest in both units, no
// flush-to-zero or denormals-are-zero, every exception masked (faults are read
// back from the status flags, never trapped). Included by the engine's source
// files only.
#pragma once

// Results are defined bit for bit; flags that let the compiler assume away
// infinities and NaNs or reassociate would silently change them (a failed
// step would read as a number).
#if defined(__FAST_MATH__)
#error "the engine must not be built with -ffast-math or -Ofast"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "the engine must not be built with -ffinite-math-only"
#endif

// Fused multiply-adds round once where the steps round twice. Clang honours
// this pragma whatever the command line says; GCC has no equivalent (and
// contracts by default in C++ when the target has FMA), so the build turns
// contraction off for the engine and the tests check the real compile
// commands with FMA enabled, and the compiled ContractionProbe.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

#if !(defined(__x86_64__) && defined(__GNUC__))
#error "the engine's arithmetic is defined through the x87 unit of x86-64"
#endif

namespace tarnela::fpenv {

// x87 control word: exceptions masked (bits 0-5), precision control 64 bits
// (bits 8-9 = 11), round to nearest (bits 10-11 = 00). Bits 6, 7 and 12 mean
// nothing on x86-64 and are left as the caller had them.
constexpr unsigned short kX87Wanted = 0x033F;
constexpr unsigned short kX87Mask = 0x0F3F;
// MXCSR: exceptions masked (bits 7-12), round to nearest (bits 13-14), no
// flush-to-zero (bit 15) or denormals-are-zero (bit 6). Bits 0-5 are the
// sticky flags and belong to whoever raised them.
constexpr unsigned kMxcsrWanted = 0x1F80;
constexpr unsigned kMxcsrMask = 0xFFC0;
constexpr unsigned kFlags = 0x3F;

inline unsigned short ReadX87Control()
{
    unsigned short cw;
    asm volatile("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}

inline unsigned ReadMxcsr()
{
    unsigned csr;
    asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
    return csr;
}

inline void WriteX87Control(unsigned short cw) { asm volatile("fldcw %0" : : "m"(cw) : "memory"); }
inline void WriteMxcsr(unsigned csr) { asm volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }

// The engine's environment for the lifetime of the object; the caller's
// control settings come back on destruction, also when an error unwinds.
// Nested scopes cost two register reads each and change nothing.
//
// Arithmetic that does not go through memory can be moved across the asm
// statements by the optimiser: operands computed before the scope and read
// inside it, or results handed out of it, must pass through Pin() inside it.
class Scope {
public:
    Scope() noexcept : x87_(ReadX87Control()), mxcsr_(ReadMxcsr())
    {
        if (((x87_ ^ kX87Wanted) & kX87Mask) | ((mxcsr_ ^ kMxcsrWanted) & kMxcsrMask)) [[unlikely]]
            Enter();
    }
    ~Scope()
    {
        if (changed_) [[unlikely]]
            Leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    __attribute__((noinline, cold)) void Enter() noexcept
    {
        changed_ = true;
        WriteX87Control(static_cast<unsigned short>((x87_ & ~kX87Mask) | kX87Wanted));
        WriteMxcsr((ReadMxcsr() & kFlags) | kMxcsrWanted);
    }

    __attribute__((noinline, cold)) void Leave() noexcept
    {
        // An x87 flag raised here under a mask that the caller's control word
        // lifts would trap at the caller's next x87 instruction, far from its
        // cause: such flags are the engine's own business and are cleared.
        const unsigned unmasked = ~static_cast<unsigned>(x87_) & kFlags;
        if (unmasked) {
            unsigned short sw;
            asm volatile("fnstsw %0" : "=am"(sw) : : "memory");
            if (sw & unmasked) {
                struct {
                    unsigned short control, pad0, status, pad1;
                    unsigned rest[5];
                } env;
                asm volatile("fnstenv %0" : "=m"(env) : : "memory");
                // Also the summary and busy bits, which stood for them.
                env.status = static_cast<unsigned short>(env.status & ~unmasked & ~0x8080u);
                asm volatile("fldenv %0" : : "m"(env) : "memory");
            }
        }
        WriteX87Control(x87_);
        WriteMxcsr((ReadMxcsr() & kFlags) | (mxcsr_ & ~kFlags));
    }

    unsigned short x87_;
    unsigned mxcsr_;
    bool changed_ = false;
};

// Fixes v at this point: computed before, and opaque after, as far as the
// optimiser knows.
inline void Pin(float& v) { asm volatile("" : "+x"(v)); }
inline void Pin(double& v) { asm volatile("" : "+x"(v)); }
inline void Pin(long double& v) { asm volatile("" : "+t"(v)); }
inline void Pin(int& v) { asm volatile("" : "+r"(v)); }

}  // namespace tarnela::fpenv

namespace tarnela::detail {
// a * b + c, compiled with the engine's flags (in Functions.cpp).
double ContractionProbe(double a, double b, double c);
}  // namespace tarnela::detail
