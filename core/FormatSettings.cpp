#include "FormatSettings.h"

#include <cstdlib>
#include <string_view>

#include <langinfo.h>
#include <locale.h>

namespace tarnela {

namespace {

// Languages whose locales write a decimal comma, taken from glibc 2.36's
// locale sources. Used only when the named locale is not installed (Debian
// generates few locales by default), so that a Russian desktop still gets
// its comma.
constexpr std::string_view kCommaLanguages[] = {
    "ab", "agr", "an",  "ast", "ayc", "az", "be",  "bg", "br",  "bs",  "ca",  "ce",  "crh", "cs", "csb",
    "cv", "da",  "de",  "dsb", "el",  "es", "et",  "eu", "ff",  "fi",  "fo",  "fr",  "fur", "fy", "gl",
    "hr", "hsb", "ht",  "hu",  "ia",  "id", "is",  "it", "ka",  "kab", "kk",  "kl",  "ku",  "ky", "lb",
    "li", "lij", "ln",  "lt",  "lv",  "mg", "mhr", "mk", "mn",  "nb",  "nds", "nl",  "nn",  "no", "oc",
    "os", "pap", "pl",  "pt",  "quz", "ro", "ru",  "rw", "sah", "sc",  "se",  "sgs", "sk",  "sl", "sq",
    "sr", "sv",  "szl", "tg",  "tr",  "tt", "uk",  "vi", "wa",  "wo",
};

// Territories that differ from their language's rule in the same data.
struct TerritoryRule {
    std::string_view languageTerritory;
    char separator;
};
constexpr TerritoryRule kTerritoryRules[] = {
    {"az_IR", '.'}, {"de_CH", '.'}, {"de_LI", '.'}, {"fr_CH", '.'}, {"it_CH", '.'},
    {"es_DO", '.'}, {"es_GT", '.'}, {"es_HN", '.'}, {"es_MX", '.'}, {"es_NI", '.'},
    {"es_PA", '.'}, {"es_PR", '.'}, {"es_SV", '.'}, {"es_US", '.'}, {"en_DK", ','},
};

// The built-in guess for a locale that newlocale() cannot load.
// name is "language[_territory][.codeset][@modifier]".
char FallbackSeparator(std::string_view name)
{
    const std::size_t end = name.find_first_of(".@");
    const std::string_view langTerr = name.substr(0, end);
    for (const TerritoryRule& rule : kTerritoryRules)
        if (langTerr == rule.languageTerritory) return rule.separator;
    const std::string_view language = langTerr.substr(0, langTerr.find('_'));
    for (std::string_view comma : kCommaLanguages)
        if (language == comma) return ',';
    return '.';
}

}  // namespace

bool IsUsableDecimalSeparator(std::string_view text)
{
    if (text.size() != 1) return false;
    const char c = text[0];
    const bool punctuation =
        c > ' ' && c < 0x7f && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
    return punctuation && c != '+' && c != '-';
}

char DecimalSeparatorForLocale(const char* localeName)
{
    if (localeName == nullptr || localeName[0] == '\0') return '.';
    const std::string_view name(localeName);
    // Reads the installed locale's data without touching the process's own
    // locale, which Qt and the C library share.
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, localeName, locale_t(0))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        const char separator = radix != nullptr && IsUsableDecimalSeparator(radix) ? radix[0] : '.';
        freelocale(loc);
        return separator;
    }
    return FallbackSeparator(name);
}

char DecimalSeparatorFromEnvironment(const char* lcAll, const char* lcNumeric, const char* lang)
{
    for (const char* value : {lcAll, lcNumeric, lang})
        if (value != nullptr && value[0] != '\0') return DecimalSeparatorForLocale(value);
    return '.';
}

char DecimalSeparator()
{
    static const char separator = DecimalSeparatorFromEnvironment(
        std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"), std::getenv("LANG"));
    return separator;
}

}  // namespace tarnela
