// Text to number, as a field is read. Held against a recogniser of the
// grammar written from its rules, and against glibc's correctly rounded
// strtold on the same number rewritten plainly: bit for bit, a failure
// exactly where the value leaves the extended range, and the same single
// (or overflow) from ReadValue, under whatever environment the caller has.
//
// Input: one byte (bit 0: separator ',' or '.'; the rest: the caller's
// floating-point environment), then the text.

#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

#include "Convert.h"
#include "FuzzSupport.h"
#include "Schemes.h"
#include "SysUtils.h"

namespace {

struct Parsed {
    bool ok = false;
    bool negative = false;
    std::string intDigits, fracDigits;
    bool expNegative = false;
    std::string expDigits;
};

// spaces, [sign], digits with at most one separator (a digit or the
// separator at least), [E|e [sign] digits], spaces, end.
Parsed Grammar(std::string_view s, char separator)
{
    Parsed r;
    std::size_t i = 0;
    auto digitAt = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
    while (digitAt(i)) r.intDigits += s[i++];
    bool separatorSeen = false;
    if (i < s.size() && s[i] == separator) {
        separatorSeen = true;
        ++i;
        while (digitAt(i)) r.fracDigits += s[i++];
    }
    if (r.intDigits.empty() && !separatorSeen) return r;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.expNegative = s[i++] == '-';
        if (!digitAt(i)) return r;
        while (digitAt(i)) r.expDigits += s[i++];
    }
    while (i < s.size() && s[i] == ' ') ++i;
    r.ok = i == s.size();
    return r;
}

long double Exact(const Parsed& p)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string t = p.negative ? "-" : "";
    t += p.intDigits.empty() ? "0" : p.intDigits;
    if (!p.fracDigits.empty()) t += "." + p.fracDigits;
    if (!p.expDigits.empty()) t += std::string("e") + (p.expNegative ? "-" : "") + p.expDigits;
    return strtold_l(t.c_str(), nullptr, c);
}

bool IsInfinite(long double v) { return std::isinf(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t control = in.Byte();
    const char separator = (control & 1) ? '.' : ',';
    const std::string_view text = in.Rest();

    // The references, in the default environment.
    const Parsed grammar = Grammar(text, separator);
    const long double exact = grammar.ok ? Exact(grammar) : 0;
    const bool isNumber = grammar.ok && !IsInfinite(exact);
    constexpr long double kSingleOverflow = 0x1.fffffep127L + 0x1p103L;
    const bool singleOverflows = isNumber && std::fabs(exact) >= kSingleOverflow;
    const float single = isNumber && !singleOverflows ? static_cast<float>(exact) : 0;

    long double value = 0;
    bool converted;
    tarnela::ReadResult read{};
    bool overflowed = false;
    {
        fuzz::InEnvironment env(static_cast<std::uint8_t>(control >> 1));
        converted = tarnela::TryStrToFloat(text, value, separator);
        try {
            read = tarnela::ReadValue(text, separator);
        } catch (const tarnela::EOverflow&) {
            overflowed = true;
        }
    }

    const std::string where =
        fuzz::Quote(text) + " separator " + separator + " env " + std::to_string(control >> 1);
    if (converted != isNumber) fuzz::Fail(isNumber ? "rejected a number" : "accepted a non-number", where);
    if (converted && fuzz::Hex(value, 10) != fuzz::Hex(exact, 10))
        fuzz::Fail("value", where + ": " + fuzz::Hex(value, 10) + " != " + fuzz::Hex(exact, 10));

    using tarnela::InputProblem;
    const InputProblem expected = text.empty() ? InputProblem::Empty
                                  : !isNumber  ? InputProblem::NotNumber
                                               : InputProblem::None;
    if (overflowed != singleOverflows) fuzz::Fail("single overflow", where);
    if (!overflowed) {
        if (read.problem != expected) fuzz::Fail("ReadValue problem", where);
        if (expected == InputProblem::None && fuzz::Hex(read.value) != fuzz::Hex(single))
            fuzz::Fail("ReadValue single", where + ": " + fuzz::Hex(read.value) + " != " + fuzz::Hex(single));
    }
    return 0;
}
