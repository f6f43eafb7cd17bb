#include "Solve.h"

#include <algorithm>
#include <stdexcept>

#include "Convert.h"
#include "Explain.h"
#include "Functions.h"

namespace tarnela {

namespace {

constexpr std::size_t kMaxFields = 28;

bool Between(float v, float a, float b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// The roots of one cell's line: none, one, or every value between the nodes.
bool SolveLine(float p, float q, float v, float x1, float x2, SolveRoot& root)
{
    root.p = p;
    root.q = q;
    if (p == q) {
        if (p != v) return false;
        root.low = std::min(x1, x2);
        root.high = std::max(x1, x2);
        return true;
    }
    if (!Between(v, p, q)) return false;
    // Formed in extended precision the root stays between the nodes, and so
    // does its rounding (both nodes are singles); held there all the same.
    const float x = std::clamp(InverseInterp(v, q, p, x2, x1), std::min(x1, x2), std::max(x1, x2));
    root.low = root.high = x;
    return true;
}

std::string ReachText(float low, float high, char separator)
{
    if (low == high) return "V = " + NumberText(low, separator);
    return "V от " + NumberText(low, separator) + " до " + NumberText(high, separator);
}

SolveOutcome Problem(const CalcOutcome& calc, std::string message)
{
    SolveOutcome outcome;
    outcome.status = SolveStatus::Problem;
    outcome.calc = calc;
    outcome.message = std::move(message);
    return outcome;
}

// V's text as a field is read; nothing but a number is a target.
bool ReadTarget(const SchemeDef& def, std::string_view target, char separator, float& value,
                SolveOutcome& problem)
{
    const ReadResult read = ReadValue(target, separator);  // EOverflow propagates, as for any field
    if (read.problem != InputProblem::None) {
        problem = Problem({read.problem, TargetOperand(def), 0}, std::string(ProblemMessage(read.problem)));
        return false;
    }
    value = read.value;
    return true;
}

// Sorted ascending; a point that another root already gives (a shared node,
// or the end of a range) once.
void Arrange(std::vector<SolveRoot>& roots)
{
    std::stable_sort(roots.begin(), roots.end(), [](const SolveRoot& a, const SolveRoot& b) {
        return a.low < b.low || (a.low == b.low && a.high < b.high);
    });
    std::vector<SolveRoot> kept;
    kept.reserve(roots.size());
    for (const SolveRoot& root : roots) {
        if (!kept.empty()) {
            SolveRoot& last = kept.back();
            if (!root.IsRange() && root.low <= last.high) continue;
            if (!last.IsRange() && last.low == root.low) {
                last = root;
                continue;
            }
        }
        kept.push_back(root);
    }
    roots = std::move(kept);
}

}  // namespace

int SoughtAxis(const SchemeDef& def, std::string_view argument)
{
    for (std::size_t k = 0; k < def.ranges.size(); ++k)
        if (def.operands[static_cast<std::size_t>(def.ranges[k].query)] == argument) return static_cast<int>(k);
    return -1;
}

std::string_view SolveOperandName(const SchemeDef& def, int operand)
{
    if (operand == TargetOperand(def)) return kResultName;
    return def.operands[static_cast<std::size_t>(operand)];
}

SolveOutcome SolveCell(Scheme scheme, int axis, std::span<const std::string_view> texts,
                       std::string_view target, char decimalSeparator)
{
    const SchemeDef& def = GetScheme(scheme);
    if (texts.size() != def.operands.size()) throw std::invalid_argument("SolveCell: wrong number of field texts");
    if (axis < 0 || axis >= static_cast<int>(def.ranges.size()))
        throw std::invalid_argument("SolveCell: no such argument");
    const RangeTest& range = def.ranges[static_cast<std::size_t>(axis)];

    // Read as Calculate reads, in the reading order, the sought query left out.
    FieldRead fields[kMaxFields];
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (static_cast<int>(i) == range.query) continue;
        fields[i] = ReadField(texts[i], decimalSeparator);
        if (fields[i].problem != InputProblem::None)
            return Problem({fields[i].problem, static_cast<int>(i), 0},
                           std::string(ProblemMessage(fields[i].problem)));
        if (fields[i].overflow) RaiseSingleOverflow();
    }
    float v = 0;
    SolveOutcome outcome;
    if (!ReadTarget(def, target, decimalSeparator, v, outcome)) return outcome;

    const std::span<const FieldRead> all(fields, texts.size());
    const float x1 = fields[range.firstNode].value, x2 = fields[range.secondNode].value;
    float at[2];
    for (int end = 0; end < 2; ++end) {
        fields[range.query] = {InputProblem::None, false, end == 0 ? x1 : x2};
        const CalcOutcome calc = CalculateRead(scheme, all);
        if (calc.problem != InputProblem::None) return Problem(calc, std::string(ProblemMessage(calc.problem)));
        at[end] = calc.value;
    }
    SolveRoot root;
    if (SolveLine(at[0], at[1], v, x1, x2, root)) {
        outcome.status = SolveStatus::Roots;
        outcome.roots.push_back(root);
        return outcome;
    }
    outcome.status = SolveStatus::NoRoot;
    outcome.calc = {InputProblem::None, TargetOperand(def), 0};
    outcome.reachLow = std::min(at[0], at[1]);
    outcome.reachHigh = std::max(at[0], at[1]);
    outcome.message = ReachText(outcome.reachLow, outcome.reachHigh, decimalSeparator) + " в этой ячейке";
    return outcome;
}

SolveOutcome SolveInTable(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                          std::string_view target, char decimalSeparator)
{
    const SchemeDef& def = GetScheme(table.GetScheme());
    if (axis < 0 || axis >= table.Arguments()) throw std::invalid_argument("SolveInTable: no such argument");

    TablePick pick;
    CalcOutcome calc;
    float queryValues[kMaxArguments] = {};
    if (!PickCell(table, queries, decimalSeparator, pick, calc, queryValues, axis))
        return Problem(calc, TableMessage(table, nullptr, calc));
    float v = 0;
    SolveOutcome outcome;
    if (!ReadTarget(def, target, decimalSeparator, v, outcome)) return outcome;

    const int query = def.ranges[static_cast<std::size_t>(axis)].query;
    FieldRead fields[kMaxFields];
    bool reached = false;
    for (int j = 0; j + 1 < table.NodeCount(axis); ++j) {
        pick.lower[axis] = j;
        queryValues[axis] = table.NodeValue(axis, j);
        const int count = PickedCellFields(table, pick, queryValues, decimalSeparator, fields);
        const std::span<const FieldRead> all(fields, static_cast<std::size_t>(count));
        float at[2];
        for (int end = 0; end < 2; ++end) {
            fields[query].value = table.NodeValue(axis, j + end);
            calc = CalculateRead(table.GetScheme(), all);
            if (calc.problem != InputProblem::None) return Problem(calc, TableMessage(table, &pick, calc));
            at[end] = calc.value;
        }
        const float low = std::min(at[0], at[1]), high = std::max(at[0], at[1]);
        outcome.reachLow = reached ? std::min(outcome.reachLow, low) : low;
        outcome.reachHigh = reached ? std::max(outcome.reachHigh, high) : high;
        reached = true;
        SolveRoot root;
        if (SolveLine(at[0], at[1], v, table.NodeValue(axis, j), table.NodeValue(axis, j + 1), root)) {
            root.cell = pick;
            outcome.roots.push_back(root);
        }
    }
    if (!outcome.roots.empty()) {
        Arrange(outcome.roots);
        outcome.status = SolveStatus::Roots;
        outcome.calc = {};
        return outcome;
    }
    outcome.status = SolveStatus::NoRoot;
    outcome.calc = {InputProblem::None, TargetOperand(def), 0};
    outcome.message =
        ReachText(outcome.reachLow, outcome.reachHigh, decimalSeparator) + " в таблице при этих запросах";
    return outcome;
}

namespace {

// A number after a binary operator: a negative one in parentheses.
std::string OperandText(float value, char separator)
{
    std::string text = NumberText(value, separator);
    return text.starts_with('-') ? "(" + text + ")" : text;
}

// The worked solve of one root; values are the cell's in the reading order.
std::string ExplainRoot(Scheme scheme, int axis, std::vector<float> values, float v, const SolveRoot& root,
                        char separator, std::string_view heading)
{
    const SchemeDef& def = GetScheme(scheme);
    const RangeTest& range = def.ranges[static_cast<std::size_t>(axis)];
    const std::string_view name = def.operands[static_cast<std::size_t>(range.query)];
    const std::string_view n1 = def.operands[static_cast<std::size_t>(range.firstNode)];
    const std::string_view n2 = def.operands[static_cast<std::size_t>(range.secondNode)];
    const float x1 = values[static_cast<std::size_t>(range.firstNode)];
    const float x2 = values[static_cast<std::size_t>(range.secondNode)];

    std::string text = "Схема ";
    text += def.name;
    if (!heading.empty()) text += ", " + std::string(heading);
    text += ": найти ";
    text += name;
    text += " при ";
    for (std::size_t r = 0; r < def.ranges.size(); ++r) {
        if (static_cast<int>(r) == axis) continue;
        const int query = def.ranges[r].query;
        text += def.operands[static_cast<std::size_t>(query)];
        text += " = " + NumberText(values[static_cast<std::size_t>(query)], separator) + "; ";
    }
    text += "V = " + NumberText(v, separator) + "\n";

    const char* const ends[2] = {"P", "Q"};
    for (int end = 0; end < 2; ++end) {
        const float node = end == 0 ? x1 : x2;
        values[static_cast<std::size_t>(range.query)] = node;
        InterpTrace trace;
        const float value = EvaluateTraced(scheme, values, trace);
        if (value != (end == 0 ? root.p : root.q))
            throw std::logic_error("ExplainSolve: the traced evaluation differs");
        text += std::string(ends[end]) + " = V при " + std::string(name) + " = " +
                std::string(end == 0 ? n1 : n2) + " = " + NumberText(node, separator) + ":\n";
        text += ExplainSteps(scheme, trace, separator);
        text += std::string(ends[end]) + " = " + NumberText(value, separator) + "\n";
    }
    if (root.IsRange()) {
        text += "P = Q = V = " + NumberText(v, separator) + ": " + std::string(name) +
                " — любое значение от " + NumberText(root.low, separator) + " до " +
                NumberText(root.high, separator) + "\n";
        return text;
    }
    const std::string sx1 = OperandText(x1, separator), sp = OperandText(root.p, separator);
    text += std::string(name) + " = " + std::string(n1) + " + (V − P)·(" + std::string(n2) + " − " +
            std::string(n1) + ")/(Q − P) = " + NumberText(x1, separator) + " + (" + NumberText(v, separator) +
            " − " + sp + ")·(" + NumberText(x2, separator) + " − " + sx1 + ")/(" +
            NumberText(root.q, separator) + " − " + sp + ") = " + NumberText(root.low, separator) + "\n";
    return text;
}

}  // namespace

std::string ExplainSolveCell(Scheme scheme, int axis, std::span<const std::string_view> texts,
                             std::string_view target, char separator, const SolveOutcome& outcome)
{
    if (outcome.status != SolveStatus::Roots) return {};
    const SchemeDef& def = GetScheme(scheme);
    const int query = def.ranges[static_cast<std::size_t>(axis)].query;
    std::vector<float> values(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (static_cast<int>(i) != query) values[i] = ReadValue(texts[i], separator).value;
    const float v = ReadValue(target, separator).value;
    std::string text;
    for (const SolveRoot& root : outcome.roots) text += ExplainRoot(scheme, axis, values, v, root, separator, {});
    return text;
}

std::string ExplainSolveInTable(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                                std::string_view target, char separator, const SolveOutcome& outcome)
{
    if (outcome.status != SolveStatus::Roots) return {};
    TablePick pick;
    CalcOutcome calc;
    float queryValues[kMaxArguments] = {};
    PickCell(table, queries, separator, pick, calc, queryValues, axis);
    const float v = ReadValue(target, separator).value;
    std::string text;
    for (const SolveRoot& root : outcome.roots) {
        queryValues[axis] = table.NodeValue(axis, root.cell.lower[axis]);
        FieldRead fields[kMaxFields];
        const int count = PickedCellFields(table, root.cell, queryValues, separator, fields);
        std::vector<float> values;
        for (int i = 0; i < count; ++i) values.push_back(fields[i].value);
        std::string heading = "ячейка ";
        AppendPickedCell(table, root.cell, heading);
        text += ExplainRoot(table.GetScheme(), axis, std::move(values), v, root, separator, heading);
    }
    return text;
}

std::string RootsText(const std::vector<SolveRoot>& roots, char decimalSeparator)
{
    std::string text;
    for (const SolveRoot& root : roots) {
        if (!text.empty()) text += "; ";
        text += NumberText(root.low, decimalSeparator);
        if (root.IsRange()) text += "…" + NumberText(root.high, decimalSeparator);
    }
    return text;
}

std::string RootCellsText(const WholeTable& table, const std::vector<SolveRoot>& roots)
{
    std::string text;
    for (const SolveRoot& root : roots) {
        if (!text.empty()) text += "; ";
        AppendPickedCell(table, root.cell, text);
    }
    return text;
}

}  // namespace tarnela
