// The exact fast paths against the general code they stand in for, on any
// bytes and under any caller environment: the short reading of a text, when it
// takes the text, gives the single that the extended reading rounds to; the
// double-precision evaluators, when they decide, give the x87 evaluators'
// bits, and never decide where those raise a fault.
//
// Input: one byte (scheme, separator, caller environment), then the text up
// to a TAB, then the scheme's operands as 4-byte floats (missing bytes are
// zeros).

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Convert.h"
#include "FastEval.h"
#include "FpEnv.h"
#include "Functions.h"
#include "FuzzSupport.h"
#include "Schemes.h"
#include "SysUtils.h"

namespace {

// The x87 answer: the result's bits, or the fault.
std::string X87(tarnela::Scheme scheme, const std::vector<float>& v)
{
    // The kernels themselves: Evaluate tries the fast path first.
    try {
        switch (scheme) {
        case tarnela::Scheme::S10: return fuzz::Hex(tarnela::LinearInterp(v[4], v[3], v[2], v[1], v[0]));
        case tarnela::Scheme::S11:
            return fuzz::Hex(tarnela::Interp11(v[9], v[8], v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]));
        case tarnela::Scheme::S20:
            return fuzz::Hex(tarnela::Interp20(v[9], v[8], v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]));
        case tarnela::Scheme::S21:
            return fuzz::Hex(tarnela::Interp21(v[16], v[15], v[14], v[13], v[12], v[11], v[10], v[9], v[8],
                                               v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]));
        case tarnela::Scheme::S22:
            return fuzz::Hex(tarnela::Interp22(v[27], v[26], v[25], v[24], v[23], v[22], v[21], v[20], v[19],
                                               v[18], v[17], v[16], v[15], v[14], v[13], v[12], v[11], v[10],
                                               v[9], v[8], v[7], v[6], v[5], v[4], v[3], v[2], v[1], v[0]));
        }
    } catch (const tarnela::EOverflow&) {
        return "EOverflow";
    } catch (const tarnela::EZeroDivide&) {
        return "EZeroDivide";
    } catch (const tarnela::EInvalidOp&) {
        return "EInvalidOp";
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const auto [scheme, separator, environment] = fuzz::ReadControl(in);
    const std::string_view text = in.Until('\t');
    std::vector<float> values(tarnela::GetScheme(scheme).operands.size());
    for (float& v : values) {
        std::uint8_t b[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
        std::memcpy(&v, b, 4);
    }

    // The references, in the default environment.
    long double wide = 0;
    const bool isNumber = tarnela::TryStrToFloat(text, wide, separator);
    const std::string x87 = X87(scheme, values);

    float shortValue = 0, fastValue = 0;
    tarnela::detail::ShortRead read;
    bool decided;
    std::string through, readThrough;
    {
        fuzz::InEnvironment env(environment);
        {
            tarnela::fpenv::Scope scope;
            read = tarnela::detail::ReadShortSingle(text, separator, shortValue);
            decided = tarnela::detail::FastEvaluateInScope(scheme, values.data(), fastValue);
            tarnela::fpenv::Pin(shortValue);
            tarnela::fpenv::Pin(fastValue);
        }
        try {
            const tarnela::ReadResult r = tarnela::ReadValue(text, separator);
            readThrough = r.problem == tarnela::InputProblem::None ? fuzz::Hex(r.value) : "problem";
        } catch (const tarnela::EOverflow&) {
            readThrough = "EOverflow";
        }
        try {
            through = fuzz::Hex(tarnela::Evaluate(scheme, values));
        } catch (const tarnela::EOverflow&) {
            through = "EOverflow";
        } catch (const tarnela::EZeroDivide&) {
            through = "EZeroDivide";
        } catch (const tarnela::EInvalidOp&) {
            through = "EInvalidOp";
        }
    }

    const std::string where = fuzz::Quote(text) + " separator " + separator + " env " +
                              std::to_string(environment) + " scheme " +
                              std::string(tarnela::GetScheme(scheme).name);
    constexpr long double kSingleOverflow = 0x1.fffffep127L + 0x1p103L;
    if (read == tarnela::detail::ShortRead::Taken) {
        if (!isNumber) fuzz::Fail("short reading took a non-number", where);
        if (std::fabs(wide) >= kSingleOverflow) fuzz::Fail("short reading took an overflow", where);
        const float single = static_cast<float>(wide);
        if (fuzz::Hex(shortValue) != fuzz::Hex(single))
            fuzz::Fail("short reading", where + ": " + fuzz::Hex(shortValue) + " != " + fuzz::Hex(single));
    }
    const std::string readExpected = !isNumber || text.empty() ? "problem"
                                     : std::fabs(wide) >= kSingleOverflow
                                         ? "EOverflow"
                                         : fuzz::Hex(static_cast<float>(wide));
    if (readThrough != readExpected)
        fuzz::Fail("ReadValue", where + ": " + readThrough + " != " + readExpected);
    if (decided && fuzz::Hex(fastValue) != x87)
        fuzz::Fail("fast evaluation", where + ": " + fuzz::Hex(fastValue) + " != " + x87);
    if (through != x87) fuzz::Fail("Evaluate", where + ": " + through + " != " + x87);
    return 0;
}
