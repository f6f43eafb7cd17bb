// The worked calculation read back as a person would: every number of a line
// must be the evaluator's own, and the line recomputed from its shown numbers
// must round to its shown value.
#include "Explain.h"
#include "Functions.h"
#include "Schemes.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarnela;
using Wide = __float128;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& s, const std::string& by)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(by, from)) != std::string::npos; from = at + by.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

std::string Unparen(const std::string& s)
{
    return s.size() > 2 && s.front() == '(' && s.back() == ')' ? s.substr(1, s.size() - 2) : s;
}

// A shown number, exactly: its value and the place of its last digit.
struct Shown {
    Wide value = 0;
    int place = 0;
};

Shown Exact(const std::string& text)
{
    Shown n;
    bool negative = false;
    std::size_t i = 0;
    if (text[i] == '-') negative = true, ++i;
    Wide digits = 0;
    int fraction = -1;  // digits after the separator; -1: none yet
    for (; i < text.size() && text[i] != 'E'; ++i) {
        if (text[i] == ',') {
            fraction = 0;
            continue;
        }
        EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        digits = digits * 10 + (text[i] - '0');
        if (fraction >= 0) ++fraction;
    }
    int exponent = i < text.size() ? std::stoi(text.substr(i + 1)) : 0;
    n.place = exponent - (fraction > 0 ? fraction : 0);
    Wide scale = 1;
    for (int k = 0; k < std::abs(n.place); ++k) scale *= 10;
    n.value = n.place < 0 ? digits / scale : digits * scale;
    if (negative) n.value = -n.value;
    return n;
}

Wide HalfUnit(int place)
{
    Wide unit = 1;
    for (int k = 0; k < std::abs(place); ++k) unit *= 10;
    // A hair more than half, for a value exactly halfway (either neighbour
    // is then a fair rounding) computed in binary.
    return (place < 0 ? 1 / unit : unit) / 2 * (1 + Wide(1e-25));
}

Wide Abs(Wide v) { return v < 0 ? -v : v; }

float Single(const std::string& text)
{
    const ReadResult read = ReadValue(text, ',');
    EXPECT_EQ(read.problem, InputProblem::None) << text;
    return read.value;
}

bool SameValue(float a, float b) { return a == b; }  // 0 and -0 both show as "0"

const std::string kHeld = " (в одинарной точности: ";

// Checks a worked calculation against the evaluator: returns the number of
// interpolation lines. values: the operand texts by name.
int CheckWorked(Scheme scheme, const std::map<std::string, std::string>& inputs, const std::string& text,
                float result)
{
    const std::vector<std::string> lines = Lines(text);
    EXPECT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines.front().rfind("Схема " + std::string(GetScheme(scheme).name), 0), 0u) << text;
    EXPECT_EQ(lines.back(), "V = " + FormatValue(result, ',')) << text;

    // The singles each name stands for: the inputs as read, then each line's
    // value as the evaluator's own kernel gives it for that line's operands.
    std::map<std::string, float> known;
    for (const auto& [name, input] : inputs) known[name] = Single(input);
    auto expectKnown = [&](const std::string& name, const std::string& number) {
        const auto it = known.find(name);
        EXPECT_NE(it, known.end()) << "unknown operand " << name << "\n" << text;
        if (it != known.end()) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(Single(number)) & 0x7fffffffu,
                      std::bit_cast<std::uint32_t>(it->second) & 0x7fffffffu)
                << name << " = " << number << "\n"
                << text;
        }
    };

    const std::regex formula(R"((.+) \+ \((.+) − (.+)\)·\((.+) − (.+)\)/\((.+) − (.+)\))");
    const std::regex nearZero(
        R"((.+?) = 0: оба значения, (.+) = (\S+) и (.+) = (\S+), по модулю меньше 0,001)");
    float last = NAN;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_match(lines[i], m, nearZero)) {
            expectKnown(m[2], m[3]);
            expectKnown(m[4], m[5]);
            EXPECT_LT(std::fabs(Single(m[3])), 0.001f) << lines[i];
            EXPECT_LT(std::fabs(Single(m[5])), 0.001f) << lines[i];
            known[m[1]] = last = 0.0f;
            continue;
        }
        const std::vector<std::string> parts = Split(lines[i], " = ");
        EXPECT_EQ(parts.size(), 4u) << lines[i];
        if (parts.size() != 4) continue;
        std::smatch names, numbers;
        EXPECT_TRUE(std::regex_match(parts[1], names, formula)) << lines[i];
        EXPECT_TRUE(std::regex_match(parts[2], numbers, formula)) << lines[i];
        if (names.size() != 8 || numbers.size() != 8) continue;
        // y1 + (x − x1)·(y2 − y1)/(x2 − x1): the repeated operands agree.
        EXPECT_EQ(names[1], names[5]);
        EXPECT_EQ(names[3], names[7]);
        EXPECT_EQ(numbers[1].str(), Unparen(numbers[5]));
        EXPECT_EQ(numbers[3], numbers[7]);
        std::string n[8];
        for (int k = 1; k < 8; ++k) {
            n[k] = Unparen(numbers[k]);
            // Only after a minus does a negative number take parentheses.
            const bool afterMinus = k == 3 || k == 5 || k == 7;
            EXPECT_EQ(numbers[k].str() != n[k], afterMinus && n[k][0] == '-') << lines[i];
            expectKnown(names[k], n[k]);
        }
        const float y1 = Single(n[1]), x = Single(n[2]), x1 = Single(n[3]), y2 = Single(n[4]),
                    x2 = Single(n[6]);
        const float value = LinearInterp(x, y2, y1, x2, x1);

        std::string shownText = parts[3];
        float held = NAN;
        if (const std::size_t at = shownText.find(kHeld); at != std::string::npos) {
            EXPECT_EQ(shownText.back(), ')') << lines[i];
            held = Single(shownText.substr(at + kHeld.size(), shownText.size() - at - kHeld.size() - 1));
            shownText.resize(at);
        } else {
            held = Single(shownText);
        }
        EXPECT_TRUE(SameValue(held, value)) << lines[i] << "\nthe evaluator gives " << value;

        // Recomputed from the numbers as shown, the line rounds to its value,
        // and so does the evaluator's own single.
        const Shown shown = Exact(shownText);
        const Wide recomputed = Exact(n[1]).value + (Exact(n[2]).value - Exact(n[3]).value) *
                                                        (Exact(n[4]).value - Exact(n[1]).value) /
                                                        (Exact(n[6]).value - Exact(n[3]).value);
        EXPECT_LE(Abs(recomputed - shown.value), HalfUnit(shown.place))
            << lines[i] << "\nrecomputed " << static_cast<double>(recomputed);
        EXPECT_LE(Abs(static_cast<Wide>(value) - shown.value), HalfUnit(shown.place)) << lines[i];
        known[parts[0]] = last = value;
    }
    EXPECT_TRUE(SameValue(last, result)) << text;
    return static_cast<int>(lines.size()) - 2;
}

// A random field text: a few decimals, any sign, now and then tiny or huge.
std::string RandomNumber(std::mt19937& rng, double lo, double hi, int decimals)
{
    std::uniform_real_distribution<double> u(lo, hi);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, u(rng));
    std::string s = buffer;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string RandomValue(std::mt19937& rng)
{
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: return RandomNumber(rng, -0.0009, 0.0009, 5);  // below the near-zero bound
    case 1: return RandomNumber(rng, -1e-6, 1e-6, 9) + "E-3";
    case 2:
        return RandomNumber(rng, -9.9, 9.9, 3) + "E" +
               std::to_string(std::uniform_int_distribution<int>(-30, 30)(rng));
    case 3: return "7,25";  // equal values now and then
    default: return RandomNumber(rng, -1000, 1000, std::uniform_int_distribution<int>(0, 4)(rng));
    }
}

constexpr int kStepLines[] = {1, 3, 3, 7, 15};

TEST(Explain, EveryLineIsTheEvaluatorsAndRecomputesToItsValue)
{
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        std::mt19937 rng(1900 + static_cast<unsigned>(scheme));
        int explained = 0;
        for (int run = 0; run < 1200; ++run) {
            std::vector<std::string> texts(def.operands.size());
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (def.operands[i].starts_with("V")) texts[i] = RandomValue(rng);
            for (const RangeTest& range : def.ranges) {
                // Nodes in either order, the query inside or just outside.
                const int decimals = std::uniform_int_distribution<int>(0, 3)(rng);
                const std::string a = RandomNumber(rng, -500, 500, decimals);
                const std::string b = RandomNumber(rng, -500, 500, decimals);
                texts[static_cast<std::size_t>(range.firstNode)] = a;
                texts[static_cast<std::size_t>(range.secondNode)] = b;
                const double lo = std::min(Single(a), Single(b)), hi = std::max(Single(a), Single(b));
                texts[static_cast<std::size_t>(range.query)] =
                    run % 7 == 0 ? a : RandomNumber(rng, lo - 0.0009, hi + 0.0009, 5);
            }
            // The repeated node fields read the same as their first copies.
            std::vector<std::string_view> views(texts.begin(), texts.end());
            Explained answer;
            try {
                answer = CalculateExplained(scheme, views, ',');
            } catch (const EMathError&) {
                EXPECT_THROW(Calculate(scheme, views, ','), EMathError);
                continue;
            }
            const CalcOutcome plain = Calculate(scheme, views, ',');
            ASSERT_EQ(answer.outcome.problem, plain.problem);
            if (plain.problem != InputProblem::None) {
                EXPECT_EQ(answer.text, "");
                continue;
            }
            ASSERT_EQ(std::bit_cast<std::uint32_t>(answer.outcome.value),
                      std::bit_cast<std::uint32_t>(plain.value));
            std::map<std::string, std::string> inputs;
            for (std::size_t i = 0; i < texts.size(); ++i) inputs[std::string(def.operands[i])] = texts[i];
            SCOPED_TRACE(def.name);
            EXPECT_EQ(CheckWorked(scheme, inputs, answer.text, plain.value),
                      kStepLines[static_cast<int>(scheme)]);
            ++explained;
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_GT(explained, 500) << def.name;  // the random cases mostly reach a result
    }
}

TEST(Explain, TextOfOneCalculation)
{
    // Negative numbers in parentheses only after a minus; a step of two
    // near-zero values says so; a value rounded beyond its single shows the single.
    const std::string_view texts[] = {"1", "2", "10", "20", "0,0005", "3", "-0,0002", "-4,7", "1,3", "13"};
    const Explained answer = CalculateExplained(Scheme::S11, texts, ',');
    EXPECT_EQ(
        answer.text,
        "Схема 1-1: A = 1,3; B = 13\n"
        "V(A; B1) = 0: оба значения, V11 = 0,0005 и V21 = -0,0002, по модулю меньше 0,001\n"
        "V(A; B2) = V12 + (A − A1)·(V22 − V12)/(A2 − A1) = 3 + (1,3 − 1)·(-4,7 − 3)/(2 − 1) = "
        "0,690000 (в одинарной точности: 0,6900003)\n"
        "V(A; B) = V(A; B1) + (B − B1)·(V(A; B2) − V(A; B1))/(B2 − B1) = 0 + (13 − 10)·(0,6900003 − 0)/(20 − 10) = 0,20700009\n"
        "V = 0,207\n");
    const std::string_view negative[] = {"-2", "-1", "-10", "-20", "-1.5"};
    EXPECT_EQ(
        CalculateExplained(Scheme::S10, negative, '.').text,
        "Схема 1-0: A = -1.5\n"
        "V(A) = V1 + (A − A1_1)·(V2 − V1)/(A1_2 − A1_1) = -10 + (-1.5 − (-2))·(-20 − (-10))/(-1 − (-2)) = -15\n"
        "V = -15\n");
    // Up to nine integer digits are written plainly, though the result field
    // writes the same value with an exponent.
    const std::string_view large[] = {"0", "1", "100000000", "300000000", "0,5"};
    EXPECT_EQ(
        CalculateExplained(Scheme::S10, large, ',').text,
        "Схема 1-0: A = 0,5\n"
        "V(A) = V1 + (A − A1_1)·(V2 − V1)/(A1_2 − A1_1) = 100000000 + (0,5 − 0)·(300000000 − 100000000)/(1 − 0) = 200000000\n"
        "V = 2E8\n");
}

TEST(Explain, NoTextWithoutAResult)
{
    const std::string_view empty[] = {"1", "2", "10", "", "1,5"};
    const Explained answer = CalculateExplained(Scheme::S10, empty, ',');
    EXPECT_EQ(answer.outcome.problem, InputProblem::Empty);
    EXPECT_EQ(answer.text, "");
    // An overflow of the evaluation propagates as from the plain calculation.
    const std::string_view huge[] = {"0", "1", "-3E38", "3E38", "1"};
    EXPECT_THROW(CalculateExplained(Scheme::S10, huge, ','), EOverflow);
}

}  // namespace
