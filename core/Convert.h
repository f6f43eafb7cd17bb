// Text to number, as the fields are read: a locale-aware decimal grammar
// converted exactly (correctly rounded) to extended precision.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnela {

// Grammar: spaces, optional sign, digits with at most one decimalSeparator
// (at least one digit or the separator), optional exponent ('E'/'e', optional
// sign, at least one digit), spaces, end. Nothing else: no "inf", "nan", hex,
// thousands separators. A value beyond the extended range fails; one below it
// becomes (signed) zero or a denormal, correctly rounded.
// Returns false, leaving value untouched, when the text is not a number.
bool TryStrToFloat(std::string_view text, long double& value, char decimalSeparator);

// As TryStrToFloat, but the value comes back in a register rather than
// through memory, which matters in a batch of millions. isNumber tells
// whether the text is a number; when it is not, the value is 0. (Not a NaN:
// a build that assumes finite arithmetic would optimise that test away.)
long double ParseDecimal(std::string_view text, char decimalSeparator, bool& isNumber);

namespace detail {
// ParseDecimal for a caller that already holds an fpenv::Scope (a whole row
// of fields costs one environment check instead of one per field).
long double ParseDecimalInScope(std::string_view text, char decimalSeparator, bool& isNumber);

enum class ShortRead { Taken, NotShort, Tie };

// The quick reading of the texts fields usually hold: [sign]digits[separator
// digits][E[sign]digits], at most 19 digits, a significand below 2^53 and a
// decimal scale within 10^+-22. Taken: value is the single that the extended
// reading rounds to, bit for bit. NotShort or Tie (the text is no such number,
// or its double value is a single-precision tie): value is untouched and only
// the general reading can tell. Inside an fpenv::Scope.
ShortRead ReadShortSingle(std::string_view text, char decimalSeparator, float& value);

// ReadShortSingle over texts[0, count) in order, each Taken value into
// values[i], up to the first text it does not take: returns that text's index
// (count when it takes them all). A row's fields in one loop, with the
// reading's constants and registers set up once. Inside an fpenv::Scope.
std::size_t ReadShortSingles(const std::string_view* texts, std::size_t count, char decimalSeparator,
                             float* values);

// ToSingle(ParseDecimalInScope(...)) (EOverflow beyond the single range), the
// short reading first; isNumber as there. Inside an fpenv::Scope.
float ReadSingleInScope(std::string_view text, char decimalSeparator, bool& isNumber);
}  // namespace detail

// As TryStrToFloat, but throws EConvertError.
long double StrToFloat(std::string_view text, char decimalSeparator);

[[noreturn]] void RaiseSingleOverflow();

// Rounds to single precision; a value beyond the single range throws EOverflow
// (underflow is silent). Inline, so that the extended value need not be
// passed through memory. Rounds by the caller's rounding mode: the engine's
// own callers are inside its floating-point environment (FpEnv.h).
inline float ToSingle(long double value)
{
    // Halfway between FLT_MAX and 2^128: from here on, rounding to nearest
    // (ties to the even 2^128) leaves the single range.
    constexpr long double kOverflowThreshold = 0x1.fffffep127L + 0x1p103L;  // (2 - 2^-24) * 2^127
    if (value >= kOverflowThreshold || value <= -kOverflowThreshold) [[unlikely]]
        RaiseSingleOverflow();
    return static_cast<float>(value);
}

}  // namespace tarnela
