// A whole calculation of one scheme from field texts: no crash, the same
// answer twice, the same answer under every caller environment, and the
// reading phase reporting the first empty, non-numeric or out-of-range field
// in the reading order.
//
// Input: one byte (scheme, separator, caller environment), then pieces
// separated by TAB; each piece's first byte picks the field it fills. Fields
// no piece fills hold a small valid table (nodes 0 and 1, values 2, queries
// 0,5).

#include <cmath>
#include <string>
#include <vector>

#include "Convert.h"
#include "FuzzSupport.h"
#include "Schemes.h"
#include "SysUtils.h"

namespace {

struct Answer {
    std::string kind;  // the problem, or the error raised
    int operand = -1;
    std::string bits;
    bool operator==(const Answer&) const = default;
    std::string Str() const { return kind + " at " + std::to_string(operand) + " " + bits; }
};

Answer Run(tarnela::Scheme scheme, const std::vector<std::string_view>& texts, char separator)
{
    Answer a;
    try {
        const tarnela::CalcOutcome o = tarnela::Calculate(scheme, texts, separator);
        a.kind = "problem " + std::to_string(static_cast<int>(o.problem));
        a.operand = o.operand;
        a.bits = fuzz::Hex(o.value);
    } catch (const tarnela::EOverflow&) {
        a.kind = "EOverflow";
    } catch (const tarnela::EZeroDivide&) {
        a.kind = "EZeroDivide";
    } catch (const tarnela::EInvalidOp&) {
        a.kind = "EInvalidOp";
    }
    return a;
}

std::string DefaultText(std::string_view operand)
{
    if (operand[0] == 'V') return "2";
    if (operand.back() == '1') return "0";
    if (operand.back() == '2') return "1";
    return "0,5";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const auto [scheme, separator, environment] = fuzz::ReadControl(in);
    const tarnela::SchemeDef& def = tarnela::GetScheme(scheme);

    std::vector<std::string> texts;
    for (std::string_view op : def.operands) {
        std::string t = DefaultText(op);
        if (separator == '.')
            for (char& c : t)
                if (c == ',') c = '.';
        texts.push_back(t);
    }
    while (!in.Empty()) {
        std::string_view piece = in.Until('\t');
        if (piece.empty()) continue;
        texts[static_cast<unsigned char>(piece[0]) % texts.size()] = std::string(piece.substr(1));
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());

    std::string where =
        def.name.data() + std::string(" sep ") + separator + " env " + std::to_string(environment) + ":";
    for (std::string_view t : views) where += " " + fuzz::Quote(t);

    const Answer first = Run(scheme, views, separator);
    const Answer second = Run(scheme, views, separator);
    if (!(first == second)) fuzz::Fail("two answers", where + ": " + first.Str() + " / " + second.Str());
    Answer underCaller;
    {
        fuzz::InEnvironment env(environment);
        underCaller = Run(scheme, views, separator);
    }
    if (!(underCaller == first))
        fuzz::Fail("answer depends on the caller's environment",
                   where + ": " + first.Str() + " / " + underCaller.Str());

    // The reading phase: the first field that is empty, no number, or a
    // number beyond the single range ends the calculation there.
    constexpr long double kSingleOverflow = 0x1.fffffep127L + 0x1p103L;
    for (std::size_t i = 0; i < views.size(); ++i) {
        long double v;
        Answer expected;
        if (views[i].empty()) {
            expected = {"problem " + std::to_string(static_cast<int>(tarnela::InputProblem::Empty)), int(i),
                        first.bits};
        } else if (!tarnela::TryStrToFloat(views[i], v, separator)) {
            expected = {"problem " + std::to_string(static_cast<int>(tarnela::InputProblem::NotNumber)),
                        int(i), first.bits};
        } else if (std::fabs(v) >= kSingleOverflow) {
            expected = {"EOverflow", -1, ""};
        } else {
            continue;
        }
        if (!(first == expected))
            fuzz::Fail("reading order", where + ": " + first.Str() + ", expected " + expected.Str());
        return 0;
    }
    if (first.kind == "problem 1" || first.kind == "problem 2")
        fuzz::Fail("reading problem where every field reads", where + ": " + first.Str());
    return 0;
}
