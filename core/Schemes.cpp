#include "Schemes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "Convert.h"
#include "FastEval.h"
#include "FastPathStats.h"
#include "FpEnv.h"
#include "Functions.h"
#include "SchemeSteps.h"
#include "SysUtils.h"

namespace tarnela {

namespace {

using Op = std::string_view;

// Reading orders: nodes from the outer arguments inwards, the table row by
// row, then the query values. Each evaluator takes the reverse of this.
constexpr Op kOps10[] = {"A1_1", "A1_2", "V1", "V2", "A"};
constexpr Op kOps11[] = {"A1", "A2", "B1", "B2", "V11", "V12", "V21", "V22", "A", "B"};
constexpr Op kOps20[] = {"BB1", "BB2", "B1", "B2", "V1", "V2", "V3", "V4", "BB", "B"};
constexpr Op kOps21[] = {"A1",  "A2",  "BB1", "BB2", "B1",  "B2", "V11", "V12", "V13",
                         "V14", "V21", "V22", "V23", "V24", "A",  "BB",  "B"};
constexpr Op kOps22[] = {"AA1", "AA2", "A1",  "A2",  "BB1", "BB2", "B1",  "B2",  "V11", "V12",
                         "V13", "V14", "V21", "V22", "V23", "V24", "V31", "V32", "V33", "V34",
                         "V41", "V42", "V43", "V44", "AA",  "A",   "BB",  "B"};

constexpr Role kOuter = Role::OuterArgument;
constexpr Role kInner = Role::InnerArgument;

// The index of a name in the reading order; a name missing from it stops the build.
template <std::size_t N>
consteval int At(const Op (&ops)[N], Op name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (ops[i] == name) return static_cast<int>(i);
    throw "operand not in the reading order";
}

// An argument named by its operands: its two nodes, its query and its role.
template <std::size_t N>
consteval RangeTest Range(const Op (&ops)[N], Op firstNode, Op secondNode, Op query, Role role)
{
    return {At(ops, firstNode), At(ops, secondNode), At(ops, query), role};
}

// Tested in the reading order of the nodes: outer arguments first.
constexpr RangeTest kRanges10[] = {Range(kOps10, "A1_1", "A1_2", "A", kInner)};
constexpr RangeTest kRanges11[] = {Range(kOps11, "A1", "A2", "A", kInner),
                                   Range(kOps11, "B1", "B2", "B", kInner)};
constexpr RangeTest kRanges20[] = {Range(kOps20, "BB1", "BB2", "BB", kOuter),
                                   Range(kOps20, "B1", "B2", "B", kInner)};
constexpr RangeTest kRanges21[] = {Range(kOps21, "A1", "A2", "A", kInner),
                                   Range(kOps21, "BB1", "BB2", "BB", kOuter),
                                   Range(kOps21, "B1", "B2", "B", kInner)};
constexpr RangeTest kRanges22[] = {
    Range(kOps22, "AA1", "AA2", "AA", kOuter), Range(kOps22, "A1", "A2", "A", kInner),
    Range(kOps22, "BB1", "BB2", "BB", kOuter), Range(kOps22, "B1", "B2", "B", kInner)};

// Each operand's role: an argument's nodes and query take the argument's,
// every other operand is a table value.
template <std::size_t N, std::size_t R>
consteval std::array<Role, N> RolesOf(const Op (&)[N], const RangeTest (&ranges)[R])
{
    std::array<Role, N> roles{};
    roles.fill(Role::TableValue);
    for (const RangeTest& r : ranges)
        for (int i : {r.firstNode, r.secondNode, r.query}) roles[static_cast<std::size_t>(i)] = r.role;
    return roles;
}

constexpr auto kRoles10 = RolesOf(kOps10, kRanges10);
constexpr auto kRoles11 = RolesOf(kOps11, kRanges11);
constexpr auto kRoles20 = RolesOf(kOps20, kRanges20);
constexpr auto kRoles21 = RolesOf(kOps21, kRanges21);
constexpr auto kRoles22 = RolesOf(kOps22, kRanges22);

// The inner column nodes repeat under the second outer column node; in 2-2
// the inner row nodes also repeat under the second outer row node.
constexpr MirrorPair kMirrorsB[] = {{"B3", "B1"}, {"B4", "B2"}};
constexpr MirrorPair kMirrorsAB[] = {{"A3", "A1"}, {"A4", "A2"}, {"B3", "B1"}, {"B4", "B2"}};

// A repeat shows an operand and is no operand itself.
template <std::size_t N, std::size_t M>
consteval bool Repeats(const Op (&ops)[N], const MirrorPair (&pairs)[M])
{
    for (const MirrorPair& pair : pairs) {
        At(ops, pair.source);
        for (Op op : ops)
            if (op == pair.mirror) return false;
    }
    return true;
}
static_assert(Repeats(kOps20, kMirrorsB) && Repeats(kOps21, kMirrorsB) && Repeats(kOps22, kMirrorsAB));

// Functions.h's evaluators take the values in the reverse of the reading
// order: On<kOps>::Plain<F> and On<kOps>::Traced<F> take them in the reading
// order kOps, as many as it names.
template <std::size_t>
using Float = float;
template <class Indexes>
struct Reversed;
template <std::size_t... I>
struct Reversed<std::index_sequence<I...>> {
    template <float (*F)(Float<I>...)>
    static float Plain(const float* v)
    {
        return F(v[sizeof...(I) - 1 - I]...);
    }
    template <float (*F)(InterpTrace&, Float<I>...)>
    static float Traced(const float* v, InterpTrace& trace)
    {
        return F(trace, v[sizeof...(I) - 1 - I]...);
    }
};
template <const auto& Ops>
using On = Reversed<std::make_index_sequence<std::size(Ops)>>;

// One row per scheme, in the order of enum Scheme: its name, operands, roles,
// ranges and repeats, its whole table's shape, then its arithmetic.
// clang-format off
constexpr SchemeDef kSchemes[] = {
    {Scheme::S10, "1-0", kOps10, kRoles10, kRanges10, {}, {1, 0, 0, 1},
     On<kOps10>::Plain<LinearInterp>, On<kOps10>::Traced<LinearInterp>, detail::Fast10, detail::Steps10},
    {Scheme::S11, "1-1", kOps11, kRoles11, kRanges11, {}, {1, 1, 1, 1},
     On<kOps11>::Plain<Interp11>, On<kOps11>::Traced<Interp11>, detail::Fast11, detail::Steps11},
    {Scheme::S20, "2-0", kOps20, kRoles20, kRanges20, kMirrorsB, {0, 2, 2, 0},
     On<kOps20>::Plain<Interp20>, On<kOps20>::Traced<Interp20>, detail::Fast20, detail::Steps20},
    {Scheme::S21, "2-1", kOps21, kRoles21, kRanges21, kMirrorsB, {1, 2, 2, 1},
     On<kOps21>::Plain<Interp21>, On<kOps21>::Traced<Interp21>, detail::Fast21, detail::Steps21},
    {Scheme::S22, "2-2", kOps22, kRoles22, kRanges22, kMirrorsAB, {2, 2, 2, 2},
     On<kOps22>::Plain<Interp22>, On<kOps22>::Traced<Interp22>, detail::Fast22, detail::Steps22},
};
// clang-format on

// GetScheme finds a row by the scheme's value; every argument has its place
// in the table.
consteval bool RowsInOrder()
{
    if (std::size(kSchemes) != kAllSchemes.size()) return false;
    for (std::size_t i = 0; i < std::size(kSchemes); ++i) {
        const SchemeDef& def = kSchemes[i];
        if (def.scheme != static_cast<Scheme>(i)) return false;
        if (def.table.rowArguments < 0 || def.table.columnArguments < 0 ||
            static_cast<std::size_t>(def.table.rowArguments + def.table.columnArguments) != def.ranges.size())
            return false;
    }
    return true;
}
static_assert(RowsInOrder(),
              "one row per scheme, in the order of enum Scheme, with a place for each argument");

// The largest scheme's count: the values of a row are read onto the stack.
constexpr std::size_t kMaxOperands = [] {
    std::size_t most = 0;
    for (const SchemeDef& def : kSchemes) most = std::max(most, def.operands.size());
    return most;
}();

// Tolerance of the range tests, the double constant.
constexpr double kTolerance = 0.001;

}  // namespace

const SchemeDef& GetScheme(Scheme scheme) { return kSchemes[static_cast<int>(scheme)]; }

std::optional<Scheme> SchemeFromName(std::string_view name)
{
    for (const SchemeDef& def : kSchemes)
        if (def.name == name) return def.scheme;
    return std::nullopt;
}

int OperandIndex(const SchemeDef& def, std::string_view operand)
{
    for (std::size_t i = 0; i < def.operands.size(); ++i)
        if (def.operands[i] == operand) return static_cast<int>(i);
    return -1;
}

std::optional<Role> FieldRole(const SchemeDef& def, std::string_view field)
{
    if (field == kResultName) return Role::Result;
    if (const std::string_view source = MirrorSource(def, field); !source.empty()) field = source;
    if (const int i = OperandIndex(def, field); i >= 0) return def.roles[static_cast<std::size_t>(i)];
    return std::nullopt;
}

std::string_view MirrorSource(const SchemeDef& def, std::string_view field)
{
    for (const MirrorPair& pair : def.mirrors)
        if (pair.mirror == field) return pair.source;
    return {};
}

std::string_view ProblemMessage(InputProblem problem)
{
    switch (problem) {
    case InputProblem::None: return "";
    case InputProblem::Empty: return "Не задано одно из значений.";
    case InputProblem::NotNumber: return "Введенное значение не является числом.";
    case InputProblem::ZeroRange: return "Задан нулевой диапазон значений.";
    case InputProblem::OutOfRange: return "Значение находится вне диапазона.";
    }
    return "";
}

namespace {

// ReadValue and CheckRange inside an fpenv::Scope held by the caller.
ReadResult ReadInScope(std::string_view text, char decimalSeparator)
{
    if (text.empty()) return {InputProblem::Empty, 0};
    bool isNumber;
    // A number beyond the single range is no input problem of its own: it
    // is an overflow of the calculation, raised here.
    const float value = detail::ReadSingleInScope(text, decimalSeparator, isNumber);
    if (!isNumber) return {InputProblem::NotNumber, 0};
    return {InputProblem::None, value};
}

InputProblem CheckRangeInScope(float p, float q2, float x)
{
    // Sums and differences at 64-bit precision: not before the environment
    // is set, and decided before the caller's returns.
    fpenv::Pin(p);
    fpenv::Pin(q2);
    fpenv::Pin(x);
    const long double lp = p, lq2 = q2, lx = x;
    const long double tolerance = kTolerance;
    int problem = static_cast<int>(InputProblem::None);
    if (std::fabs(lp - lq2) < tolerance) {
        problem = static_cast<int>(InputProblem::ZeroRange);
    } else {
        const long double above = lx + tolerance;
        const long double below = lx - tolerance;
        if ((above < lp && above < lq2) || (below > lp && below > lq2))
            problem = static_cast<int>(InputProblem::OutOfRange);
    }
    fpenv::Pin(problem);
    return static_cast<InputProblem>(problem);
}

// Evaluate on a scheme's values: the double path when it decides, else the
// x87 evaluator from the start (undecided in double, or a fault).
float EvaluateRow(const SchemeDef& def, const float* v)
{
    {
        fpenv::Scope env;
        float fast;
        if (def.fastEvaluate(v, fast)) [[likely]]
            return fast;
    }
    ++tFastPathFallbacks.evaluate;
    return def.evaluate(v);
}

// The range tests and the evaluation of Calculate, on the values read.
CalcOutcome CheckAndEvaluate(const SchemeDef& def, float* values)
{
    for (const RangeTest& range : def.ranges) {
        const InputProblem problem =
            CheckRangeInScope(values[range.firstNode], values[range.secondNode], values[range.query]);
        if (problem == InputProblem::ZeroRange) return {problem, range.firstNode, 0};
        if (problem == InputProblem::OutOfRange) return {problem, range.query, 0};
    }
    return {InputProblem::None, -1, EvaluateRow(def, values)};
}

}  // namespace

ReadResult ReadValue(std::string_view text, char decimalSeparator)
{
    fpenv::Scope env;
    ReadResult read = ReadInScope(text, decimalSeparator);
    fpenv::Pin(read.value);  // rounded to nearest, before the caller's mode returns
    return read;
}

InputProblem CheckRange(float p, float q2, float x)
{
    fpenv::Scope env;
    return CheckRangeInScope(p, q2, x);
}

CalcOutcome Calculate(Scheme scheme, std::span<const std::string_view> texts, char decimalSeparator)
{
    const SchemeDef& def = GetScheme(scheme);
    if (texts.size() != def.operands.size())
        throw std::invalid_argument("Calculate: wrong number of field texts");
    fpenv::Scope env;  // once for the whole row

    // The short reading takes the fields in one loop; a field it does not
    // take goes the whole way, in its turn, and the loop goes on after it.
    float values[kMaxOperands];
    const std::size_t count = texts.size();
    for (std::size_t i = 0;; ++i) {
        i += detail::ReadShortSingles(texts.data() + i, count - i, decimalSeparator, values + i);
        if (i == count) break;
        const ReadResult read = ReadInScope(texts[i], decimalSeparator);
        if (read.problem != InputProblem::None) return {read.problem, static_cast<int>(i), 0};
        values[i] = read.value;
    }
    return CheckAndEvaluate(def, values);
}

FieldRead ReadField(std::string_view text, char decimalSeparator)
{
    fpenv::Scope env;
    FieldRead field;
    try {
        const ReadResult read = ReadInScope(text, decimalSeparator);
        field.problem = read.problem;
        field.value = read.value;
    } catch (const EOverflow&) {
        field.overflow = true;
    }
    fpenv::Pin(field.value);
    return field;
}

CalcOutcome CalculateRead(Scheme scheme, std::span<const FieldRead> fields)
{
    const SchemeDef& def = GetScheme(scheme);
    if (fields.size() != def.operands.size())
        throw std::invalid_argument("CalculateRead: wrong number of fields");
    fpenv::Scope env;

    float values[kMaxOperands];
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].problem != InputProblem::None) return {fields[i].problem, static_cast<int>(i), 0};
        if (fields[i].overflow) RaiseSingleOverflow();  // where ToSingle raises it
        values[i] = fields[i].value;
    }
    return CheckAndEvaluate(def, values);
}

float Evaluate(Scheme scheme, std::span<const float> v)
{
    const SchemeDef& def = GetScheme(scheme);
    if (v.size() != def.operands.size()) throw std::invalid_argument("Evaluate: wrong number of values");
    return EvaluateRow(def, v.data());
}

float EvaluateTraced(Scheme scheme, std::span<const float> v, InterpTrace& trace)
{
    const SchemeDef& def = GetScheme(scheme);
    if (v.size() != def.operands.size()) throw std::invalid_argument("Evaluate: wrong number of values");
    return def.evaluateTraced(v.data(), trace);
}

}  // namespace tarnela
