// The user's number format, read once from the locale (LC_ALL, LC_NUMERIC,
// LANG). The window and tarnela-calc share this one source.
#pragma once

namespace tarnela {

// The decimal separator of the user's locale: an ASCII character, '.' when the
// locale gives none that fits in one byte.
char DecimalSeparator();

// The separator for a given locale name such as "ru_RU.UTF-8" (used by
// DecimalSeparator() and by tests).
char DecimalSeparatorForLocale(const char* localeName);

// The separator chosen from the values of LC_ALL, LC_NUMERIC and LANG (each
// may be null): the first non-empty one names the locale. DecimalSeparator()
// is this function applied once to the process's environment.
char DecimalSeparatorFromEnvironment(const char* lcAll, const char* lcNumeric, const char* lang);

}  // namespace tarnela
