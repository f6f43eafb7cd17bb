// The locale's decimal separator: installed locale data, the built-in table
// for locales that are not installed, and the environment's precedence.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include <locale.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Convert.h"
#include "FormatSettings.h"

using namespace tarnela;
namespace fs = std::filesystem;

TEST(FormatSettings, SeparatorByLocaleName)
{
    struct Case {
        const char* name;
        char separator;
    } const cases[] = {
        {nullptr, '.'},
        {"", '.'},
        {"C", '.'},
        {"POSIX", '.'},
        {"C.UTF-8", '.'},
        {"ru_RU.UTF-8", ','},
        {"ru_RU", ','},
        {"ru", ','},
        {"uk_UA.UTF-8", ','},
        {"be_BY@latin", ','},
        {"kk_KZ.UTF-8", ','},
        {"de_DE@euro", ','},
        {"fr_FR.UTF-8", ','},
        {"pt_BR.UTF-8", ','},
        {"es_ES.UTF-8", ','},
        {"tr_TR.UTF-8", ','},
        {"en_US.UTF-8", '.'},
        {"en_GB", '.'},
        {"ja_JP.eucJP", '.'},
        {"zh_CN.UTF-8", '.'},
        // Territories that differ from their language.
        {"de_CH.UTF-8", '.'},
        {"fr_CH", '.'},
        {"es_MX.UTF-8", '.'},
        {"en_DK.UTF-8", ','},
        // Unknown names.
        {"xx_YY.UTF-8", '.'},
        {"rus", '.'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalSeparatorForLocale(c.name), c.separator) << (c.name ? c.name : "(null)");
}

TEST(FormatSettings, FirstNonEmptyOfLcAllLcNumericLang)
{
    struct Case {
        const char *lcAll, *lcNumeric, *lang;
        char separator;
    } const cases[] = {
        {nullptr, nullptr, nullptr, '.'},        {"", "", "", '.'},
        {nullptr, nullptr, "ru_RU.UTF-8", ','},  {nullptr, "", "ru_RU.UTF-8", ','},
        {nullptr, "C", "ru_RU.UTF-8", '.'},      {nullptr, "de_DE.UTF-8", "C", ','},
        {"", "de_DE.UTF-8", "en_US.UTF-8", ','}, {"C", "ru_RU.UTF-8", "ru_RU.UTF-8", '.'},
        {"ru_RU.UTF-8", "C", "C", ','},          {"en_US.UTF-8", "ru_RU.UTF-8", nullptr, '.'},
    };
    for (const Case& c : cases) {
        auto show = [](const char* s) { return s ? std::string(s) : std::string("(null)"); };
        EXPECT_EQ(DecimalSeparatorFromEnvironment(c.lcAll, c.lcNumeric, c.lang), c.separator)
            << "LC_ALL=" << show(c.lcAll) << " LC_NUMERIC=" << show(c.lcNumeric) << " LANG=" << show(c.lang);
    }
}

TEST(FormatSettings, ProcessLocaleIsUntouched)
{
    const std::string before = setlocale(LC_ALL, nullptr);
    DecimalSeparatorForLocale("ru_RU.UTF-8");
    DecimalSeparatorForLocale("C.UTF-8");
    DecimalSeparator();
    EXPECT_EQ(before, setlocale(LC_ALL, nullptr));
}

namespace {

// Compiles a locale with only a numeric category into a private directory
// and points the C library at it through LOCPATH.
class CompiledLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tarnela-locale-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        unsetenv("LOCPATH");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Returns false when localedef is not available.
    bool Compile(const std::string& name, const std::string& decimalPoint)
    {
        const fs::path source = dir_ / (name + ".src");
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"" << decimalPoint
                              << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
        const std::string cmd = "localedef -c -i '" + source.string() + "' -f UTF-8 '" +
                                (dir_ / name).string() + "' >/dev/null 2>&1";
        std::system(cmd.c_str());
        if (!fs::exists(dir_ / name / "LC_NUMERIC")) return false;
        setenv("LOCPATH", dir_.c_str(), 1);
        return true;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(CompiledLocale, InstalledDataWinsOverTheBuiltInTable)
{
    // Named like an English locale but with a decimal comma: only the
    // installed data can give the comma.
    if (!Compile("en_US.UTF-8", "<U002C>")) GTEST_SKIP() << "localedef is not available";
    EXPECT_EQ(DecimalSeparatorForLocale("en_US.UTF-8"), ',');
}

TEST_F(CompiledLocale, MultiByteSeparatorFallsBackToPoint)
{
    // U+066B ARABIC DECIMAL SEPARATOR is two bytes in UTF-8.
    if (!Compile("ru_RU.UTF-8", "<U066B>")) GTEST_SKIP() << "localedef is not available";
    EXPECT_EQ(DecimalSeparatorForLocale("ru_RU.UTF-8"), '.');
}

// The built-in table must agree with the C library's own locale sources for
// every locale they define, so that an uninstalled locale reads as it would
// installed.
TEST(FormatSettings, TableAgreesWithLocaleSources)
{
    const fs::path dir = "/usr/share/i18n/locales";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no locale sources";

    const std::regex section(R"(^LC_NUMERIC\s*$)");
    const std::regex decimalPoint(R"re(^\s*decimal_point\s+"([^"]*)")re");
    const std::regex copy(R"re(^\s*copy\s+"([^"]+)")re");
    std::map<std::string, std::optional<std::string>> cache;
    // The decimal point of a locale source, following "copy" directives.
    std::function<std::optional<std::string>(const std::string&, int)> numeric =
        [&](const std::string& name, int depth) -> std::optional<std::string> {
        if (depth > 8) return std::nullopt;
        std::ifstream in(dir / name);
        std::string line;
        bool inSection = false;
        while (std::getline(in, line)) {
            if (!inSection) {
                inSection = std::regex_search(line, section);
                continue;
            }
            if (line.rfind("END LC_NUMERIC", 0) == 0) break;
            std::smatch m;
            if (std::regex_search(line, m, decimalPoint)) return m[1].str();
            if (std::regex_search(line, m, copy)) return numeric(m[1].str(), depth + 1);
        }
        return std::nullopt;
    };

    const std::regex localeName(R"(^[a-z]{2,3}_[A-Z]{2}(@[a-z]+)?$)");
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, localeName)) continue;
        const std::optional<std::string> point = numeric(name, 0);
        if (!point) continue;
        char expected = '.';
        if (*point == "," || *point == "<U002C>") expected = ',';
        const std::size_t at = name.find('@');
        const std::string full =
            at == std::string::npos ? name + ".UTF-8" : name.substr(0, at) + ".UTF-8" + name.substr(at);
        EXPECT_EQ(DecimalSeparatorForLocale(full.c_str()), expected) << full;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(CompiledLocale, ConversionIgnoresTheProcessLocale)
{
    if (!Compile("xx_XX.UTF-8", "<U002C>")) GTEST_SKIP() << "localedef is not available";
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(setlocale(LC_NUMERIC, "xx_XX.UTF-8"), nullptr);
    // Long texts go through the C library's reader; a comma locale must not
    // change what they mean.
    long double v = 0;
    const bool pointOk = TryStrToFloat("1.0000000000000000000000000000001e-30", v, '.');
    const long double pointValue = v;
    const bool commaOk = TryStrToFloat("2,50000000000000000000000000000000001", v, ',');
    const long double commaValue = v;
    setlocale(LC_NUMERIC, before.c_str());
    ASSERT_TRUE(pointOk);
    EXPECT_EQ(pointValue, 1e-30L);
    ASSERT_TRUE(commaOk);
    EXPECT_EQ(commaValue, 2.5L);
}

// The one rule for a separator, from the locale or from tarnela-calc's option.
TEST(FormatSettings, UsableSeparators)
{
    for (const char* good : {",", ".", "/", "'", ":", "_", "~"})
        EXPECT_TRUE(IsUsableDecimalSeparator(good)) << good;
    for (const char* bad : {"", ",,", "5", "+", "-", "e", "E", "x", " ", "\t", "\x7f", "ж", "\xd9\xab"})
        EXPECT_FALSE(IsUsableDecimalSeparator(bad)) << bad;
}
