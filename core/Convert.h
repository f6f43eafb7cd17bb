// Text to number, as the fields are read: a locale-aware decimal grammar
// converted exactly (correctly rounded) to extended precision.
#pragma once

#include <string_view>

namespace tarnela {

// Grammar: spaces, optional sign, digits with at most one decimalSeparator
// (at least one digit or the separator), optional exponent ('E'/'e', optional
// sign, at least one digit), spaces, end. Nothing else: no "inf", "nan", hex,
// thousands separators. A value beyond the extended range fails; one below it
// becomes (signed) zero or a denormal, correctly rounded.
// Returns false, leaving value untouched, when the text is not a number.
bool TryStrToFloat(std::string_view text, long double& value, char decimalSeparator);

// As TryStrToFloat, but throws EConvertError.
long double StrToFloat(std::string_view text, char decimalSeparator);

// Rounds to single precision; a value beyond the single range throws EOverflow
// (underflow is silent).
float ToSingle(long double value);

}  // namespace tarnela
