#include "Explain.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Functions.h"
#include "SchemeSteps.h"
#include "WholeTable.h"

namespace tarnela {

namespace {

// ---- Numbers ---------------------------------------------------------------

// A decimal number: (negative ? -1 : 1) * digits * 10^exponent.
struct Decimal {
    bool negative = false;
    std::uint64_t digits = 0;
    int exponent = 0;
};

// The fewest significant digits that read back as the same single.
Decimal Shortest(float value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    Decimal d;
    const char* p = buffer;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    int count = 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '.') continue;
        d.digits = d.digits * 10 + static_cast<std::uint64_t>(*p - '0');
        ++count;
    }
    int power = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, power);
    d.exponent = power - (count - 1);
    if (d.digits == 0) d = Decimal{};
    return d;
}

// value rounded at the decimal place 10^place (ties away from zero, as the
// result field rounds), from its exact expansion.
Decimal RoundAt(float value, int place)
{
    Decimal d;
    d.negative = std::signbit(value);
    d.exponent = place;
    if (value == 0) return d;
    // A single's exact expansion has at most 112 significant digits.
    char buffer[160];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 120)
            .ptr;
    std::string mantissa;
    const char* p = buffer;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') mantissa += *p;
    int power = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, power);
    // Digits kept: those at places power down to place.
    const int keep = power - place + 1;
    if (keep < 0 || keep > 18) return d;  // callers ask for at most nine digits
    for (int i = 0; i < keep; ++i)
        d.digits = d.digits * 10 + static_cast<std::uint64_t>(mantissa[static_cast<std::size_t>(i)] - '0');
    if (mantissa[static_cast<std::size_t>(keep)] >= '5') ++d.digits;
    if (d.digits == 0) d.negative = false;
    return d;
}

using Wide = __float128;

Wide Power10(int n)
{
    Wide result = 1, base = 10;
    for (unsigned k = static_cast<unsigned>(n < 0 ? -n : n); k != 0; k >>= 1, base *= base)
        if (k & 1) result *= base;
    return n < 0 ? 1 / result : result;
}

Wide ToWide(const Decimal& d)
{
    const Wide m = static_cast<Wide>(d.digits) * Power10(d.exponent);
    return d.negative ? -m : m;
}

// The text of a decimal, in the separator given: positional from 0,0001 up
// to nine integer digits, otherwise with an exponent as the result field
// writes it ("1,5E-7", "3,4E38").
// rounded: the last digit written is the place rounded to, so a whole
// number rounded to tens or more is written with an exponent ("4,2212634E8").
std::string Text(const Decimal& d, char separator, bool rounded = false)
{
    if (d.digits == 0) return rounded && d.exponent > 0 ? "0E" + std::to_string(d.exponent) : "0";
    const std::string digits = std::to_string(d.digits);
    const int n = static_cast<int>(digits.size());
    const int lead = d.exponent + n - 1;  // the place of the first digit
    std::string s = d.negative ? "-" : "";
    if (lead >= -4 && lead <= 8 && !(rounded && d.exponent > 0)) {
        if (d.exponent >= 0) {
            s += digits;
            s.append(static_cast<std::size_t>(d.exponent), '0');
        } else if (lead >= 0) {
            s += digits.substr(0, static_cast<std::size_t>(lead + 1));
            s += separator;
            s += digits.substr(static_cast<std::size_t>(lead + 1));
        } else {
            s += '0';
            s += separator;
            s.append(static_cast<std::size_t>(-lead - 1), '0');
            s += digits;
        }
    } else {
        s += digits[0];
        if (n > 1) {
            s += separator;
            s += digits.substr(1);
        }
        s += 'E';
        s += std::to_string(lead);
    }
    return s;
}

// A number that follows a binary operator: a negative one in parentheses.
std::string Operand(const Decimal& d, char separator)
{
    const std::string s = Text(d, separator);
    return d.negative && d.digits != 0 ? "(" + s + ")" : s;
}

// The shown value of a step: the evaluator's single in the digits that
// identify it, or rounded further until the line recomputed from its shown
// numbers (exactly, for all practical purposes: 113 bits) rounds the same.
Decimal StepValue(const InterpStep& step, const Decimal& x, const Decimal& x1, const Decimal& x2,
                  const Decimal& y1, const Decimal& y2)
{
    const Wide exact =
        ToWide(y1) + (ToWide(x) - ToWide(x1)) * (ToWide(y2) - ToWide(y1)) / (ToWide(x2) - ToWide(x1));
    const Decimal shortest = Shortest(step.value);
    // A whole number written out is tried to the unit first: "20", not "2E1".
    const int lead = shortest.exponent + static_cast<int>(std::to_string(shortest.digits).size()) - 1;
    const int first = shortest.exponent > 0 && lead <= 8 ? 0 : shortest.exponent;
    for (int place = first; place < first + 80; ++place) {
        const Decimal shown = place == shortest.exponent ? shortest : RoundAt(step.value, place);
        Wide off = exact - ToWide(shown);
        if (off < 0) off = -off;
        if (off <= Power10(place) / 2) return shown;
    }
    return shortest;  // not reached: far enough up both round to 0
}

}  // namespace

std::string NumberText(float value, char separator) { return Text(Shortest(value), separator); }

std::string ExplainSteps(Scheme scheme, const InterpTrace& trace, char separator)
{
    const std::vector<StepNames> names = GetScheme(scheme).steps();
    if (static_cast<int>(names.size()) != trace.count)
        throw std::logic_error("ExplainSteps: the trace does not fit the scheme");
    std::string text;
    for (int i = 0; i < trace.count; ++i) {
        const InterpStep& step = trace.steps[static_cast<std::size_t>(i)];
        const StepNames& n = names[static_cast<std::size_t>(i)];
        const Decimal x = Shortest(step.x), x1 = Shortest(step.x1), x2 = Shortest(step.x2);
        const Decimal y1 = Shortest(step.y1), y2 = Shortest(step.y2);
        text += n.name;
        if (step.nearZero) {
            text += " = 0: оба значения, " + n.y1 + " = " + Text(y1, separator) + " и " + n.y2 + " = " +
                    Text(y2, separator) + ", по модулю меньше " + Text({false, 1, -3}, separator) + "\n";
            continue;
        }
        text += " = " + n.y1 + " + (" + n.x + " − " + n.x1 + ")·(" + n.y2 + " − " + n.y1 + ")/(" + n.x2 +
                " − " + n.x1 + ")";
        // Only a number after a minus needs parentheses round its sign.
        const std::string sx1 = Operand(x1, separator), sy1 = Operand(y1, separator);
        text += " = " + Text(y1, separator) + " + (" + Text(x, separator) + " − " + sx1 + ")·(" +
                Text(y2, separator) + " − " + sy1 + ")/(" + Text(x2, separator) + " − " + sx1 + ")";
        const Decimal shown = StepValue(step, x, x1, x2, y1, y2);
        const Decimal held = Shortest(step.value);
        text += " = " + Text(shown, separator, true);
        // Rounded further than the evaluator holds it: the next lines use the
        // value held, so it is given too.
        if (ReadValue(Text(shown, '.', true), '.').value != step.value)
            text += " (в одинарной точности: " + Text(held, separator) + ")";
        text += "\n";
    }
    return text;
}

std::string ExplainTrace(Scheme scheme, std::span<const float> values, const InterpTrace& trace, float result,
                         char separator, std::string_view heading)
{
    const SchemeDef& def = GetScheme(scheme);
    const std::vector<StepNames> names = GetScheme(scheme).steps();
    if (static_cast<int>(names.size()) != trace.count || values.size() != def.operands.size())
        throw std::logic_error("ExplainTrace: the trace does not fit the scheme");

    std::string text = "Схема ";
    text += def.name;
    if (!heading.empty()) {
        text += ", ";
        text += heading;
    }
    text += ':';
    for (std::size_t r = 0; r < def.ranges.size(); ++r) {
        const int query = def.ranges[r].query;
        text += r == 0 ? " " : "; ";
        text += def.operands[static_cast<std::size_t>(query)];
        text += " = ";
        text += Text(Shortest(values[static_cast<std::size_t>(query)]), separator);
    }
    text += '\n';

    text += ExplainSteps(scheme, trace, separator);
    text += "V = " + FormatValue(result, separator) + "\n";
    return text;
}

Explained CalculateExplained(Scheme scheme, std::span<const std::string_view> texts, char separator,
                             std::string_view heading)
{
    Explained answer;
    answer.outcome = Calculate(scheme, texts, separator);
    if (answer.outcome.problem != InputProblem::None) return answer;

    // Read again exactly as Calculate read them (the same texts, the same
    // reading), then the traced run of the same evaluator.
    std::vector<float> values;
    values.reserve(texts.size());
    for (std::string_view t : texts) values.push_back(ReadValue(t, separator).value);
    InterpTrace trace;
    const float traced = EvaluateTraced(scheme, values, trace);
    if (std::bit_cast<std::uint32_t>(traced) != std::bit_cast<std::uint32_t>(answer.outcome.value))
        throw std::logic_error("CalculateExplained: the traced evaluation differs");
    answer.text = ExplainTrace(scheme, values, trace, answer.outcome.value, separator, heading);
    return answer;
}

std::string ExplainTableAnswer(Scheme scheme, const TableAnswer& answer, char separator)
{
    if (answer.calc.problem != InputProblem::None || answer.texts.empty()) return {};
    const std::vector<std::string_view> texts(answer.texts.begin(), answer.texts.end());
    return CalculateExplained(scheme, texts, separator, "ячейка " + answer.pickedCell).text;
}

}  // namespace tarnela
