// The user's number format, read once from the locale (LC_ALL, LC_NUMERIC,
// LANG). The window and tarnela-calc share this one source.
#pragma once

#include <string_view>

namespace tarnela {

// Whether text can serve as the decimal separator: one ASCII punctuation
// character other than '+' and '-'. Digits, signs and letters (the exponent's
// 'E') belong to a number, blanks and TAB to the layout around it.
bool IsUsableDecimalSeparator(std::string_view text);

// The decimal separator of the user's locale; '.' when the locale's own is
// not usable (IsUsableDecimalSeparator), such as a separator of several bytes.
char DecimalSeparator();

// The separator for a given locale name such as "ru_RU.UTF-8" (used by
// DecimalSeparator() and by tests).
char DecimalSeparatorForLocale(const char* localeName);

// The separator chosen from the values of LC_ALL, LC_NUMERIC and LANG (each
// may be null): the first non-empty one names the locale. DecimalSeparator()
// is this function applied once to the process's environment.
char DecimalSeparatorFromEnvironment(const char* lcAll, const char* lcNumeric, const char* lang);

}  // namespace tarnela
