// The scheme table, the reading of fields, the range tests and the order in
// which a whole calculation reports its first problem.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Schemes.h"
#include "SysUtils.h"

using namespace tarnela;

namespace {

std::string Join(std::span<const std::string_view> names)
{
    std::string s;
    for (std::string_view n : names) {
        if (!s.empty()) s += ' ';
        s += n;
    }
    return s;
}

// Field texts of a scheme, set by operand name; unnamed fields hold "1".
class Fields {
public:
    explicit Fields(Scheme scheme) : def_(GetScheme(scheme)), texts_(def_.operands.size(), "1") {}
    Fields& Set(std::string_view operand, std::string text)
    {
        const int i = OperandIndex(def_, operand);
        EXPECT_GE(i, 0) << operand;
        if (i >= 0) texts_[std::size_t(i)] = std::move(text);
        return *this;
    }
    // Sound defaults for every argument: distinct nodes 0 and 1, the query
    // between them.
    Fields& SoundRanges()
    {
        for (const RangeTest& r : def_.ranges) {
            SetAt(r.firstNode, "0");
            SetAt(r.secondNode, "1");
            SetAt(r.query, "0,5");
        }
        return *this;
    }
    Fields& SetAt(int index, std::string text)
    {
        texts_.at(std::size_t(index)) = std::move(text);
        return *this;
    }
    int Index(std::string_view operand) const { return OperandIndex(def_, operand); }
    CalcOutcome Calculate(char separator = ',') const
    {
        std::vector<std::string_view> views(texts_.begin(), texts_.end());
        return tarnela::Calculate(def_.scheme, views, separator);
    }

private:
    const SchemeDef& def_;
    std::vector<std::string> texts_;
};

std::string Text(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

// Each scheme by its name and its arguments, outer before inner, row
// arguments (A) before column arguments (B). The rest follows by rule: an
// argument's nodes are its name with 1 and 2 (in 1-0 "A1_1", "A1_2"); the
// table has a row per node of the row arguments and a column per node of the
// column arguments, its values named by row and column ("V23"), by one
// number where there is only one row or column; the fields are read nodes
// first, then the values row by row, then the queries; the arguments are
// tested in their order; AA and BB are outer; where an outer argument
// groups them, the inner nodes show again under its second node ("B3", "B4"
// repeat "B1", "B2").
namespace {

struct Shape {
    Scheme scheme;
    const char* name;
    std::vector<std::string> arguments;
};
const Shape kShapes[] = {
    {Scheme::S10, "1-0", {"A"}},
    {Scheme::S11, "1-1", {"A", "B"}},
    {Scheme::S20, "2-0", {"BB", "B"}},
    {Scheme::S21, "2-1", {"A", "BB", "B"}},
    {Scheme::S22, "2-2", {"AA", "A", "BB", "B"}},
};

std::vector<std::string> Nodes(const Shape& shape, const std::string& argument)
{
    if (shape.scheme == Scheme::S10) return {"A1_1", "A1_2"};
    return {argument + "1", argument + "2"};
}

bool IsOuter(const std::string& argument) { return argument.size() == 2; }

std::string ReadingOrder(const Shape& shape)
{
    std::string order;
    auto add = [&order](const std::string& name) {
        if (!order.empty()) order += ' ';
        order += name;
    };
    int rows = 1, columns = 1;
    for (const std::string& argument : shape.arguments) {
        for (const std::string& node : Nodes(shape, argument)) add(node);
        (argument[0] == 'A' ? rows : columns) *= 2;
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            std::string value = "V";
            if (rows > 1) value += std::to_string(r);
            if (columns > 1) value += std::to_string(c);
            add(value);
        }
    for (const std::string& argument : shape.arguments) add(argument);
    return order;
}

}  // namespace

TEST(SchemeTable, NamesOrdersArgumentsAndRoles)
{
    for (const Shape& shape : kShapes) {
        const SchemeDef& def = GetScheme(shape.scheme);
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(def.scheme, shape.scheme);
        EXPECT_EQ(def.name, shape.name);
        EXPECT_EQ(SchemeFromName(shape.name), shape.scheme);
        EXPECT_EQ(Join(def.operands), ReadingOrder(shape));
        for (std::size_t i = 0; i < def.operands.size(); ++i)
            EXPECT_EQ(OperandIndex(def, def.operands[i]), int(i));
        EXPECT_EQ(OperandIndex(def, "A3"), -1);  // mirror fields are never read
        EXPECT_EQ(OperandIndex(def, ""), -1);

        // The arguments in their order: nodes, query and role; every other
        // operand is a table value.
        ASSERT_EQ(def.ranges.size(), shape.arguments.size());
        ASSERT_EQ(def.roles.size(), def.operands.size());
        std::vector<Role> roles(def.operands.size(), Role::TableValue);
        for (std::size_t a = 0; a < shape.arguments.size(); ++a) {
            const std::string& argument = shape.arguments[a];
            const RangeTest& range = def.ranges[a];
            const std::vector<std::string> nodes = Nodes(shape, argument);
            EXPECT_EQ(def.operands[std::size_t(range.firstNode)], nodes[0]);
            EXPECT_EQ(def.operands[std::size_t(range.secondNode)], nodes[1]);
            EXPECT_EQ(def.operands[std::size_t(range.query)], argument);
            const Role role = IsOuter(argument) ? Role::OuterArgument : Role::InnerArgument;
            EXPECT_EQ(range.role, role) << argument;
            for (const std::string& name : {nodes[0], nodes[1], argument})
                roles[std::size_t(OperandIndex(def, name))] = role;
        }
        for (std::size_t i = 0; i < def.operands.size(); ++i) {
            EXPECT_EQ(def.roles[i], roles[i]) << def.operands[i];
            EXPECT_EQ(FieldRole(def, def.operands[i]), roles[i]) << def.operands[i];
        }
        EXPECT_EQ(FieldRole(def, "V"), Role::Result);
    }
    for (const char* bad : {"", "1-2", "10", "2-2 ", "1–0"}) EXPECT_FALSE(SchemeFromName(bad)) << bad;
}

TEST(SchemeTable, RepeatedNodesShowTheirSourceUnderTheSecondOuterNode)
{
    for (const Shape& shape : kShapes) {
        const SchemeDef& def = GetScheme(shape.scheme);
        SCOPED_TRACE(shape.name);
        const auto has = [&shape](const char* argument) {
            return std::find(shape.arguments.begin(), shape.arguments.end(), argument) !=
                   shape.arguments.end();
        };
        std::map<std::string, std::string> expected;  // repeat -> source
        if (has("BB")) expected.insert({{"B3", "B1"}, {"B4", "B2"}});
        if (has("AA")) expected.insert({{"A3", "A1"}, {"A4", "A2"}});
        std::map<std::string, std::string> pairs;
        for (const MirrorPair& pair : def.mirrors) pairs.emplace(pair.mirror, pair.source);
        EXPECT_EQ(pairs, expected);
        for (const char* name : {"A3", "A4", "B3", "B4"}) {
            const auto it = expected.find(name);
            EXPECT_EQ(MirrorSource(def, name), it == expected.end() ? "" : it->second) << name;
            // A repeat is coloured as its source; a name the scheme lacks has no role.
            if (it != expected.end())
                EXPECT_EQ(FieldRole(def, name), FieldRole(def, it->second)) << name;
            else
                EXPECT_EQ(FieldRole(def, name), std::nullopt) << name;
        }
        for (const char* other : {"B1", "V", "", "B5", "BB3"}) {
            EXPECT_EQ(MirrorSource(def, other), "") << other;
        }
        EXPECT_EQ(FieldRole(def, "B5"), std::nullopt);
        EXPECT_EQ(FieldRole(def, ""), std::nullopt);
    }
}

// The user tells the problems apart by their messages alone; the window,
// the table window and tarnela-calc show these texts word for word.
TEST(Schemes, EachProblemHasAMessageOfItsOwn)
{
    EXPECT_EQ(ProblemMessage(InputProblem::None), "");
    EXPECT_EQ(ProblemMessage(InputProblem::Empty), "Не задано одно из значений.");
    EXPECT_EQ(ProblemMessage(InputProblem::NotNumber), "Введенное значение не является числом.");
    EXPECT_EQ(ProblemMessage(InputProblem::ZeroRange), "Задан нулевой диапазон значений.");
    EXPECT_EQ(ProblemMessage(InputProblem::OutOfRange), "Значение находится вне диапазона.");
    const InputProblem problems[] = {InputProblem::Empty, InputProblem::NotNumber, InputProblem::ZeroRange,
                                     InputProblem::OutOfRange};
    for (InputProblem a : problems) {
        EXPECT_FALSE(ProblemMessage(a).empty());
        for (InputProblem b : problems)
            if (a != b) {
                EXPECT_NE(ProblemMessage(a), ProblemMessage(b));
            }
    }
}

TEST(Schemes, ReadValue)
{
    struct Case {
        const char* text;
        char separator;
        InputProblem problem;
        float value;
    } const cases[] = {
        {"", ',', InputProblem::Empty, 0},
        {" ", ',', InputProblem::NotNumber, 0},  // blanks are not empty
        {"   ", ',', InputProblem::NotNumber, 0},
        {"abc", ',', InputProblem::NotNumber, 0},
        {"-", ',', InputProblem::NotNumber, 0},
        {"12-", ',', InputProblem::NotNumber, 0},
        {"1.5", ',', InputProblem::NotNumber, 0},
        {"1,5", ',', InputProblem::None, 1.5f},
        {"1.5", '.', InputProblem::None, 1.5f},
        {",", ',', InputProblem::None, 0.0f},
        {" -2,5e1 ", ',', InputProblem::None, -25.0f},
        {"0,1", ',', InputProblem::None, 0.1f},
        {"1e-50", ',', InputProblem::None, 0.0f},  // underflow is silent
        {"3,4028235e38", ',', InputProblem::None, 3.4028235e38f},
    };
    for (const Case& c : cases) {
        const ReadResult r = ReadValue(c.text, c.separator);
        EXPECT_EQ(r.problem, c.problem) << c.text;
        if (c.problem == InputProblem::None) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
    // Beyond the single range: an overflow of the calculation, not a value.
    EXPECT_THROW(ReadValue("1E39", ','), EOverflow);
    EXPECT_THROW(ReadValue("-1e39", ','), EOverflow);
    EXPECT_THROW(ReadValue("1e4000", ','), EOverflow);
    EXPECT_EQ(ReadValue("1e5000", ',').problem, InputProblem::NotNumber);  // beyond extended
}

TEST(Schemes, CheckRange)
{
    struct Case {
        float p, q2, x;
        InputProblem expected;
    } const cases[] = {
        {1.0f, 1.0005f, 1.0f, InputProblem::ZeroRange},
        {1.0005f, 1.0f, 5.0f, InputProblem::ZeroRange},  // before the query is looked at
        {1.0f, 1.0f, 1.0f, InputProblem::ZeroRange},
        {-0.0004f, 0.0005f, 0.0f, InputProblem::ZeroRange},
        {1.0f, 1.0011f, 1.0f, InputProblem::None},
        {1.0f, 2.0f, 1.5f, InputProblem::None},
        {1.0f, 2.0f, 2.0009f, InputProblem::None},
        {1.0f, 2.0f, 2.0011f, InputProblem::OutOfRange},
        {2.0f, 1.0f, 2.0009f, InputProblem::None},
        {2.0f, 1.0f, 2.0011f, InputProblem::OutOfRange},
        {1.0f, 2.0f, 0.9991f, InputProblem::None},
        {1.0f, 2.0f, 0.9989f, InputProblem::OutOfRange},
        {2.0f, 1.0f, 0.9989f, InputProblem::OutOfRange},
        {-5.0f, 5.0f, -5.0f, InputProblem::None},
        {-5.0f, 5.0f, 5.0f, InputProblem::None},
        {-3e38f, 3e38f, 3e38f, InputProblem::None},
        {-3e38f, 3e38f, -3.4e38f, InputProblem::OutOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRange(c.p, c.q2, c.x), c.expected) << c.p << " " << c.q2 << " " << c.x;
}

// A function linear in each argument is reproduced exactly by the nested
// interpolation, so filling every table value by name and querying between
// the nodes checks that each operand reaches its place in the evaluator.
TEST(Schemes, CalculateReproducesMultilinearTables)
{
    struct Argument {
        double node1, node2, query, weight;
    };
    const std::map<std::string, Argument> args = {
        {"AA", {1, 3, 2.5, 1000}},
        {"A", {10, 14, 11, 100}},
        {"BB", {-2, 2, 1, 10}},
        {"B", {0.5, 4.5, 1.5, 1}},
    };
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        SCOPED_TRACE(def.name);
        Fields fields(scheme);
        double expected = 0;
        std::map<std::string, double> nodeValue;  // "A1" -> 10 ...
        std::vector<std::string> present;
        for (const auto& [name, a] : args) {
            const std::string n1 = scheme == Scheme::S10 ? name + "1_1" : name + "1";
            const std::string n2 = scheme == Scheme::S10 ? name + "1_2" : name + "2";
            if (OperandIndex(def, n1) < 0) continue;
            present.push_back(name);
            fields.Set(n1, Text(a.node1)).Set(n2, Text(a.node2)).Set(name, Text(a.query));
            expected += a.weight * a.query;
        }
        // The argument values that a table value's row and column stand for.
        auto valueAt = [&](std::string_view v) {
            std::map<std::string, double> at;
            auto node = [&](const char* arg, bool second) {
                at[arg] = second ? args.at(arg).node2 : args.at(arg).node1;
            };
            const std::string digits(v.substr(1));
            switch (scheme) {
            case Scheme::S10: node("A", digits == "2"); break;
            case Scheme::S11:
                node("A", digits[0] == '2');
                node("B", digits[1] == '2');
                break;
            case Scheme::S20: {
                const int c = digits[0] - '0';
                node("BB", c > 2), node("B", c % 2 == 0);
                break;
            }
            case Scheme::S21:
            case Scheme::S22: {
                const int r = digits[0] - '0', c = digits[1] - '0';
                if (scheme == Scheme::S22) node("AA", r > 2);
                node("A", r % 2 == 0);
                node("BB", c > 2), node("B", c % 2 == 0);
                break;
            }
            }
            double f = 0;
            for (const auto& [name, x] : at) f += args.at(name).weight * x;
            return f;
        };
        for (std::string_view op : def.operands)
            if (op[0] == 'V') fields.Set(op, Text(valueAt(op)));
        const CalcOutcome out = fields.Calculate();
        ASSERT_EQ(out.problem, InputProblem::None);
        EXPECT_EQ(out.operand, -1);
        EXPECT_NEAR(out.value, expected, 0.01);
    }
}

TEST(Schemes, Calculate10Example)
{
    Fields f(Scheme::S10);
    f.Set("A1_1", "1").Set("A1_2", "2").Set("V1", "10").Set("V2", "20").Set("A", "1,5");
    const CalcOutcome out = f.Calculate();
    EXPECT_EQ(out.problem, InputProblem::None);
    EXPECT_EQ(out.value, 15.0f);
    // The same with the point as separator.
    Fields g(Scheme::S10);
    g.Set("A1_1", "1").Set("A1_2", "2").Set("V1", "10").Set("V2", "20").Set("A", "1.5");
    EXPECT_EQ(g.Calculate('.').value, 15.0f);
    EXPECT_EQ(g.Calculate(',').problem, InputProblem::NotNumber);
}

TEST(Schemes, FirstProblemInReadingOrderIsReported)
{
    struct Case {
        const char* what;
        Scheme scheme;
        std::vector<std::pair<const char*, const char*>> texts;
        InputProblem problem;
        const char* operand;
    };
    const Case cases[] = {
        {"empty first node", Scheme::S10, {{"A1_1", ""}}, InputProblem::Empty, "A1_1"},
        {"letters", Scheme::S10, {{"A1_1", "abc"}}, InputProblem::NotNumber, "A1_1"},
        {"blanks are no empty field", Scheme::S10, {{"V1", "  "}}, InputProblem::NotNumber, "V1"},
        {"earlier field wins", Scheme::S10, {{"V2", ""}, {"V1", "x"}}, InputProblem::NotNumber, "V1"},
        {"empty before not a number", Scheme::S11, {{"V21", ""}, {"B", "?"}}, InputProblem::Empty, "V21"},
        {"zero range on the first node",
         Scheme::S10,
         {{"A1_1", "1"}, {"A1_2", "1,0005"}, {"A", "1"}},
         InputProblem::ZeroRange,
         "A1_1"},
        {"query just inside",
         Scheme::S10,
         {{"A1_1", "1"}, {"A1_2", "2"}, {"A", "2,0009"}},
         InputProblem::None,
         nullptr},
        {"query just outside",
         Scheme::S10,
         {{"A1_1", "1"}, {"A1_2", "2"}, {"A", "2,0011"}},
         InputProblem::OutOfRange,
         "A"},
        {"descending nodes, inside",
         Scheme::S10,
         {{"A1_1", "2"}, {"A1_2", "1"}, {"A", "2,0009"}},
         InputProblem::None,
         nullptr},
        {"descending nodes, outside",
         Scheme::S10,
         {{"A1_1", "2"}, {"A1_2", "1"}, {"A", "2,0011"}},
         InputProblem::OutOfRange,
         "A"},
        {"all fields read before any range",
         Scheme::S22,
         {{"AA1", "1"}, {"AA2", "1"}, {"V44", ""}},
         InputProblem::Empty,
         "V44"},
        {"ranges tested in order",
         Scheme::S21,
         {{"A1", "0"}, {"A2", "1"}, {"A", "5"}, {"BB1", "3"}, {"BB2", "3"}},
         InputProblem::OutOfRange,
         "A"},
        {"zero range before the same argument's query",
         Scheme::S20,
         {{"BB1", "0"}, {"BB2", "1"}, {"BB", "0,5"}, {"B1", "7"}, {"B2", "7"}, {"B", "100"}},
         InputProblem::ZeroRange,
         "B1"},
        {"an earlier argument's zero range before a later query",
         Scheme::S22,
         {{"A1", "1"}, {"A2", "1"}, {"B", "9"}},
         InputProblem::ZeroRange,
         "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fields f(c.scheme);
        f.SoundRanges();
        for (const auto& [name, text] : c.texts) f.Set(name, text);
        const CalcOutcome out = f.Calculate();
        EXPECT_EQ(out.problem, c.problem);
        EXPECT_EQ(out.operand, c.operand ? f.Index(c.operand) : -1);
    }
}

TEST(Schemes, EveryArgumentReportsItsOwnRange)
{
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        for (const RangeTest& tested : def.ranges) {
            for (InputProblem problem : {InputProblem::ZeroRange, InputProblem::OutOfRange}) {
                Fields f(scheme);
                f.SoundRanges();
                if (problem == InputProblem::ZeroRange)
                    f.SetAt(tested.secondNode, "0");
                else
                    f.SetAt(tested.query, "-1");
                const CalcOutcome out = f.Calculate();
                EXPECT_EQ(out.problem, problem) << def.name;
                EXPECT_EQ(out.operand, problem == InputProblem::ZeroRange ? tested.firstNode : tested.query)
                    << def.name << " argument of query " << def.operands[std::size_t(tested.query)];
            }
        }
    }
}

TEST(Schemes, OverflowingFieldIsAFaultOfTheCalculationAtItsRead)
{
    {
        Fields f(Scheme::S10);
        f.Set("A1_1", "1").Set("A1_2", "2").Set("V1", "1E39").Set("A", "1,5");
        EXPECT_THROW(f.Calculate(), EOverflow);
    }
    {
        // An earlier problem in the reading order comes first...
        Fields f(Scheme::S10);
        f.Set("A1_1", "").Set("A1_2", "2").Set("V1", "1E39");
        EXPECT_EQ(f.Calculate().problem, InputProblem::Empty);
    }
    {
        // ...but a later one does not: the read of V1 already failed.
        Fields f(Scheme::S10);
        f.Set("A1_1", "1").Set("A1_2", "2").Set("V1", "1E39").Set("A", "");
        EXPECT_THROW(f.Calculate(), EOverflow);
    }
    {
        // Beyond even the extended range the text is not a number.
        Fields f(Scheme::S10);
        f.Set("V1", "1E5000");
        const CalcOutcome out = f.Calculate();
        EXPECT_EQ(out.problem, InputProblem::NotNumber);
        EXPECT_EQ(out.operand, f.Index("V1"));
    }
}

TEST(Schemes, ArithmeticFaultOfTheEvaluatorPropagates)
{
    // A steep reciprocal slope: (3e38 - -3e38) / (tiny difference) leaves the
    // single range.
    Fields f(Scheme::S10);
    f.Set("A1_1", "-3e38").Set("A1_2", "3e38").Set("V1", "1").Set("V2", "1,0000001").Set("A", "0");
    EXPECT_THROW(f.Calculate(), EMathError);
}

TEST(Schemes, WrongNumberOfTextsIsRejected)
{
    const std::string_view texts[] = {"1", "2", "3"};
    EXPECT_THROW(Calculate(Scheme::S10, texts, ','), std::invalid_argument);
    const float values[] = {1, 2, 3};
    EXPECT_THROW(Evaluate(Scheme::S11, values), std::invalid_argument);
}
