// The scheme table, the reading of fields, the range tests and the order in
// which a whole calculation reports its first problem.

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Schemes.h"
#include "SysUtils.h"

using namespace tarnela;

namespace {

std::string Join(std::span<const std::string_view> names) {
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
    Fields& Set(std::string_view operand, std::string text) {
        const int i = OperandIndex(def_, operand);
        EXPECT_GE(i, 0) << operand;
        if (i >= 0) texts_[std::size_t(i)] = std::move(text);
        return *this;
    }
    // Sound defaults for every argument: distinct nodes 0 and 1, the query
    // between them.
    Fields& SoundRanges() {
        for (const RangeTest& r : def_.ranges) {
            SetAt(r.firstNode, "0");
            SetAt(r.secondNode, "1");
            SetAt(r.query, "0,5");
        }
        return *this;
    }
    Fields& SetAt(int index, std::string text) {
        texts_.at(std::size_t(index)) = std::move(text);
        return *this;
    }
    int Index(std::string_view operand) const { return OperandIndex(def_, operand); }
    CalcOutcome Calculate(char separator = ',') const {
        std::vector<std::string_view> views(texts_.begin(), texts_.end());
        return tarnela::Calculate(def_.scheme, views, separator);
    }

private:
    const SchemeDef& def_;
    std::vector<std::string> texts_;
};

std::string Text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

TEST(SchemeTable, NamesPrefixesAndReadingOrders) {
    struct Expected {
        Scheme scheme;
        const char* name;
        const char* order;
        const char* ranges;  // first node, second node, query; per argument
    } const table[] = {
        {Scheme::S10, "1-0", "A1_1 A1_2 V1 V2 A", "A1_1 A1_2 A"},
        {Scheme::S11, "1-1", "A1 A2 B1 B2 V11 V12 V21 V22 A B", "A1 A2 A B1 B2 B"},
        {Scheme::S20, "2-0", "BB1 BB2 B1 B2 V1 V2 V3 V4 BB B", "BB1 BB2 BB B1 B2 B"},
        {Scheme::S21, "2-1",
         "A1 A2 BB1 BB2 B1 B2 V11 V12 V13 V14 V21 V22 V23 V24 A BB B",
         "A1 A2 A BB1 BB2 BB B1 B2 B"},
        {Scheme::S22, "2-2",
         "AA1 AA2 A1 A2 BB1 BB2 B1 B2 V11 V12 V13 V14 V21 V22 V23 V24 "
         "V31 V32 V33 V34 V41 V42 V43 V44 AA A BB B",
         "AA1 AA2 AA A1 A2 A BB1 BB2 BB B1 B2 B"},
    };
    for (const Expected& e : table) {
        const SchemeDef& def = GetScheme(e.scheme);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(def.scheme, e.scheme);
        EXPECT_EQ(def.name, e.name);
        EXPECT_EQ(SchemeFromName(e.name), e.scheme);
        EXPECT_EQ(Join(def.operands), e.order);
        std::string ranges;
        for (const RangeTest& r : def.ranges)
            for (int i : {r.firstNode, r.secondNode, r.query}) {
                if (!ranges.empty()) ranges += ' ';
                ranges += def.operands[std::size_t(i)];
            }
        EXPECT_EQ(ranges, e.ranges);
        for (std::size_t i = 0; i < def.operands.size(); ++i)
            EXPECT_EQ(OperandIndex(def, def.operands[i]), int(i));
        EXPECT_EQ(OperandIndex(def, "A3"), -1);  // mirror fields are never read
        EXPECT_EQ(OperandIndex(def, ""), -1);
    }
    for (const char* bad : {"", "1-2", "10", "2-2 ", "1–0"}) EXPECT_FALSE(SchemeFromName(bad)) << bad;
}

// The user tells the problems apart by their messages alone.
TEST(Schemes, EachProblemHasAMessageOfItsOwn) {
    EXPECT_EQ(ProblemMessage(InputProblem::None), "");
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

TEST(Schemes, ReadValue) {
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

TEST(Schemes, CheckRange) {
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
TEST(Schemes, CalculateReproducesMultilinearTables) {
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
                case Scheme::S11: node("A", digits[0] == '2'); node("B", digits[1] == '2'); break;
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

TEST(Schemes, Calculate10Example) {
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

TEST(Schemes, FirstProblemInReadingOrderIsReported) {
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
        {"zero range on the first node", Scheme::S10,
         {{"A1_1", "1"}, {"A1_2", "1,0005"}, {"A", "1"}}, InputProblem::ZeroRange, "A1_1"},
        {"query just inside", Scheme::S10,
         {{"A1_1", "1"}, {"A1_2", "2"}, {"A", "2,0009"}}, InputProblem::None, nullptr},
        {"query just outside", Scheme::S10,
         {{"A1_1", "1"}, {"A1_2", "2"}, {"A", "2,0011"}}, InputProblem::OutOfRange, "A"},
        {"descending nodes, inside", Scheme::S10,
         {{"A1_1", "2"}, {"A1_2", "1"}, {"A", "2,0009"}}, InputProblem::None, nullptr},
        {"descending nodes, outside", Scheme::S10,
         {{"A1_1", "2"}, {"A1_2", "1"}, {"A", "2,0011"}}, InputProblem::OutOfRange, "A"},
        {"all fields read before any range", Scheme::S22,
         {{"AA1", "1"}, {"AA2", "1"}, {"V44", ""}}, InputProblem::Empty, "V44"},
        {"ranges tested in order", Scheme::S21,
         {{"A1", "0"}, {"A2", "1"}, {"A", "5"}, {"BB1", "3"}, {"BB2", "3"}},
         InputProblem::OutOfRange, "A"},
        {"zero range before the same argument's query", Scheme::S20,
         {{"BB1", "0"}, {"BB2", "1"}, {"BB", "0,5"}, {"B1", "7"}, {"B2", "7"}, {"B", "100"}},
         InputProblem::ZeroRange, "B1"},
        {"an earlier argument's zero range before a later query", Scheme::S22,
         {{"A1", "1"}, {"A2", "1"}, {"B", "9"}}, InputProblem::ZeroRange, "A1"},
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

TEST(Schemes, EveryArgumentReportsItsOwnRange) {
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
                EXPECT_EQ(out.operand,
                          problem == InputProblem::ZeroRange ? tested.firstNode : tested.query)
                    << def.name << " argument of query " << def.operands[std::size_t(tested.query)];
            }
        }
    }
}

TEST(Schemes, OverflowingFieldIsAFaultOfTheCalculationAtItsRead) {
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

TEST(Schemes, ArithmeticFaultOfTheEvaluatorPropagates) {
    // A steep reciprocal slope: (3e38 - -3e38) / (tiny difference) leaves the
    // single range.
    Fields f(Scheme::S10);
    f.Set("A1_1", "-3e38").Set("A1_2", "3e38").Set("V1", "1").Set("V2", "1,0000001").Set("A", "0");
    EXPECT_THROW(f.Calculate(), EMathError);
}

TEST(Schemes, WrongNumberOfTextsIsRejected) {
    const std::string_view texts[] = {"1", "2", "3"};
    EXPECT_THROW(Calculate(Scheme::S10, texts, ','), std::invalid_argument);
    const float values[] = {1, 2, 3};
    EXPECT_THROW(Evaluate(Scheme::S11, values), std::invalid_argument);
}
