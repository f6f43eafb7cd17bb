// The names --explain gives each scheme's steps: what each linear
// interpolation of its evaluator computes, in the evaluator's order.
#include "SchemeSteps.h"

#include <string_view>

namespace tarnela {

namespace {

// The value at a point: "V(A; B1)".
std::string At(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {})
{
    std::string s = "V(";
    s += a;
    for (std::string_view more : {b, c, d}) {
        if (more.empty()) continue;
        s += "; ";
        s += more;
    }
    s += ')';
    return s;
}

// The steps of Nested21 in the evaluator: four along A (the rows lo and hi of
// the values), two along B, one along BB. outer: "AA1" or "AA2" for 2-2.
void AddNested21(std::vector<StepNames>& out, std::string_view outer, char lo, char hi)
{
    auto point = [&](std::string_view bb, std::string_view b) {
        return outer.empty() ? At("A", bb, b) : At(outer, "A", bb, b);
    };
    const char* const columns[4][2] = {{"BB1", "B1"}, {"BB1", "B2"}, {"BB2", "B1"}, {"BB2", "B2"}};
    for (int j = 0; j < 4; ++j) {
        const std::string column(1, static_cast<char>('1' + j));
        out.push_back({point(columns[j][0], columns[j][1]), "A", "A1", "A2", std::string("V") + lo + column,
                       std::string("V") + hi + column});
    }
    out.push_back({point("BB1", "B"), "B", "B1", "B2", point("BB1", "B1"), point("BB1", "B2")});
    out.push_back({point("BB2", "B"), "B", "B1", "B2", point("BB2", "B1"), point("BB2", "B2")});
    out.push_back({point("BB", "B"), "BB", "BB1", "BB2", point("BB1", "B"), point("BB2", "B")});
}

}  // namespace

namespace detail {

std::vector<StepNames> Steps10() { return {{"V(A)", "A", "A1_1", "A1_2", "V1", "V2"}}; }

std::vector<StepNames> Steps11()
{
    return {{At("A", "B1"), "A", "A1", "A2", "V11", "V21"},
            {At("A", "B2"), "A", "A1", "A2", "V12", "V22"},
            {At("A", "B"), "B", "B1", "B2", At("A", "B1"), At("A", "B2")}};
}

std::vector<StepNames> Steps20()
{
    return {{At("BB1", "B"), "B", "B1", "B2", "V1", "V2"},
            {At("BB2", "B"), "B", "B1", "B2", "V3", "V4"},
            {At("BB", "B"), "BB", "BB1", "BB2", At("BB1", "B"), At("BB2", "B")}};
}

std::vector<StepNames> Steps21()
{
    std::vector<StepNames> out;
    AddNested21(out, {}, '1', '2');
    return out;
}

std::vector<StepNames> Steps22()
{
    std::vector<StepNames> out;
    AddNested21(out, "AA1", '1', '2');
    AddNested21(out, "AA2", '3', '4');
    out.push_back(
        {At("AA", "A", "BB", "B"), "AA", "AA1", "AA2", At("AA1", "A", "BB", "B"), At("AA2", "A", "BB", "B")});
    return out;
}

}  // namespace detail

}  // namespace tarnela
