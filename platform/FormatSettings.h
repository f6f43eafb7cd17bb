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

}  // namespace tarnela
