#include "Solve.h"

#include <algorithm>
#include <cmath>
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

namespace {

// What SolveInTable reads before any interval: the other queries' cells and V.
struct TableStart {
    TablePick pick;
    float queryValues[kMaxArguments] = {};
    float v = 0;
};

bool StartInTable(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                  std::string_view target, char separator, TableStart& start, SolveOutcome& problem)
{
    if (axis < 0 || axis >= table.Arguments()) throw std::invalid_argument("SolveInTable: no such argument");
    CalcOutcome calc;
    if (!PickCell(table, queries, separator, start.pick, calc, start.queryValues, axis)) {
        problem = Problem(calc, TableMessage(table, nullptr, calc));
        return false;
    }
    return ReadTarget(GetScheme(table.GetScheme()), target, separator, start.v, problem);
}

SolveOutcome Finish(const WholeTable& table, SolveOutcome outcome, char separator)
{
    if (!outcome.roots.empty()) {
        Arrange(outcome.roots);
        outcome.status = SolveStatus::Roots;
        outcome.calc = {};
        return outcome;
    }
    outcome.status = SolveStatus::NoRoot;
    outcome.calc = {InputProblem::None, TargetOperand(GetScheme(table.GetScheme())), 0};
    outcome.message = ReachText(outcome.reachLow, outcome.reachHigh, separator) + " в таблице при этих запросах";
    return outcome;
}

// Interval j of the sought axis the whole forward way (CalculateRead): its
// problem in problem (returns false), else its P and Q in at.
bool ForwardInterval(const WholeTable& table, int axis, int j, TableStart& start, char separator, float* at,
                     SolveOutcome& problem)
{
    const int query = GetScheme(table.GetScheme()).ranges[static_cast<std::size_t>(axis)].query;
    start.pick.lower[axis] = j;
    start.queryValues[axis] = table.NodeValue(axis, j);
    FieldRead fields[kMaxFields];
    const int count = PickedCellFields(table, start.pick, start.queryValues, separator, fields);
    const std::span<const FieldRead> all(fields, static_cast<std::size_t>(count));
    for (int end = 0; end < 2; ++end) {
        fields[query].value = table.NodeValue(axis, j + end);
        const CalcOutcome calc = CalculateRead(table.GetScheme(), all);
        if (calc.problem != InputProblem::None) {
            problem = Problem(calc, TableMessage(table, &start.pick, calc));
            return false;
        }
        at[end] = calc.value;
    }
    return true;
}

void AddInterval(const WholeTable& table, int axis, int j, const TableStart& start, const float* at,
                 SolveOutcome& outcome, bool& reached)
{
    const float low = std::min(at[0], at[1]), high = std::max(at[0], at[1]);
    outcome.reachLow = reached ? std::min(outcome.reachLow, low) : low;
    outcome.reachHigh = reached ? std::max(outcome.reachHigh, high) : high;
    reached = true;
    SolveRoot root;
    if (SolveLine(at[0], at[1], start.v, table.NodeValue(axis, j), table.NodeValue(axis, j + 1), root)) {
        root.cell = start.pick;
        root.cell.lower[axis] = j;
        outcome.roots.push_back(root);
    }
}

// Far below the magnitudes at which a step can fault (an overflowing slope
// needs a node beyond 1e28 with finite values), and where the screen's
// doubles hold the sums without loss that matters.
constexpr double kScreenLimit = 1e20;

// An estimate of the result at each node of the sought axis, the other
// arguments at their queries, from the multilinear form in double: the
// corners' values weighted by the other axes' interpolation weights. The
// forward result differs from it by the steps' roundings (each at most a few
// units in the 24th bit of its operands) and the near-zero rule (less than
// 0.001 a step), each carried through the later steps with at most the
// weights' magnification; the margin covers 16 times that.
class Screen {
public:
    Screen(const WholeTable& table, int axis, const TableStart& start, char separator)
    {
        const int d = table.Arguments();
        const int n = table.NodeCount(axis);
        if (separator != table.DecimalSeparator()) return;  // the values are read anew each time
        for (int j = 0; j < n; ++j)
            if (!(std::fabs(static_cast<double>(table.NodeValue(axis, j))) < kScreenLimit)) return;
        double w[kMaxArguments] = {};
        double magnification = 1;
        for (int k = 0; k < d; ++k) {
            if (k == axis) continue;
            const double x1 = table.NodeValue(k, start.pick.lower[k]);
            const double x2 = table.NodeValue(k, start.pick.lower[k] + 1);
            const double q = start.queryValues[k];
            if (!(std::fabs(x1) < kScreenLimit && std::fabs(x2) < kScreenLimit && std::fabs(q) < kScreenLimit))
                return;
            w[k] = (q - x1) / (x2 - x1);
            magnification *= std::fabs(1 - w[k]) + std::fabs(w[k]);
        }
        // The corners of the cell with the sought axis at its first node.
        int nodes[kMaxArguments];
        for (int k = 0; k < d; ++k) nodes[k] = start.pick.lower[k];
        nodes[axis] = 0;
        const std::size_t base = table.ValueIndex(std::span<const int>(nodes, d));
        nodes[axis] = 1;
        const std::size_t stride = table.ValueIndex(std::span<const int>(nodes, d)) - base;
        int corners = 0;
        std::size_t offsets[1 << (kMaxArguments - 1)];
        double weights[1 << (kMaxArguments - 1)];
        for (int c = 0; c < (1 << d); ++c) {
            if ((c >> (d - 1 - axis)) & 1) continue;
            double weight = 1;
            for (int k = 0; k < d; ++k)
                if (k != axis) weight *= ((c >> (d - 1 - k)) & 1) ? w[k] : 1 - w[k];
            offsets[corners] = base + table.CornerOffset(c);
            weights[corners++] = weight;
        }
        if (n > kLocalNodes) {
            heap_.resize(2 * static_cast<std::size_t>(n));
            estimate_ = heap_.data();
        }
        margin_ = estimate_ + n;
        for (int j = 0; j < n; ++j) {
            double sum = 0, largest = 0;
            bool ok = true;
            for (int c = 0; c < corners; ++c) {
                const FieldRead& field = table.ValueRead(offsets[c] + static_cast<std::size_t>(j) * stride);
                const double value = field.value;
                ok &= field.problem == InputProblem::None && !field.overflow && std::fabs(value) < kScreenLimit;
                sum += weights[c] * value;
                largest = std::max(largest, std::fabs(value));
            }
            estimate_[j] = sum;
            // A node whose values the forward run may refuse, or fault on,
            // is never screened out (negative margin: not usable).
            margin_[j] =
                ok ? magnification * (largest * 0x1p-16 + 0.01) + std::fabs(sum) * 0x1p-40 : -1;
        }
        usable_ = true;
    }

    // Interval j's value fields are numbers of moderate size: the forward
    // run reads them without a problem and cannot fault on them.
    bool Plain(int j) const { return usable_ && margin_[j] >= 0 && margin_[j + 1] >= 0; }

    // False when interval j, Plain, surely holds no root: V lies beyond what
    // the forward results at its nodes can be.
    bool MayHoldRoot(int j, float v) const
    {
        const std::size_t a = static_cast<std::size_t>(j), b = a + 1;
        const double margin = std::max(margin_[a], margin_[b]);
        const double low = std::min(estimate_[a], estimate_[b]) - margin;
        const double high = std::max(estimate_[a], estimate_[b]) + margin;
        return low <= v && v <= high;
    }

    bool Usable() const { return usable_; }

private:
    static constexpr int kLocalNodes = 64;
    bool usable_ = false;
    double local_[2 * kLocalNodes];
    std::vector<double> heap_;  // more nodes than local_ holds
    double* estimate_ = local_;
    double* margin_ = nullptr;
};

// The sought nodes of interval j are far enough apart for the range test:
// decided in double where that is clear, else by the test itself.
bool WideInterval(const WholeTable& table, int axis, int j)
{
    const float x1 = table.NodeValue(axis, j), x2 = table.NodeValue(axis, j + 1);
    if (std::fabs(static_cast<double>(x2) - static_cast<double>(x1)) > 0.0011) return true;
    return CheckRange(x1, x2, x1) == InputProblem::None;
}

// The range tests of the other arguments pass, as the forward run makes them.
bool RangesPass(const WholeTable& table, int axis, const TableStart& start)
{
    for (int k = 0; k < table.Arguments(); ++k) {
        if (k == axis) continue;
        const int lower = start.pick.lower[k];
        if (CheckRange(table.NodeValue(k, lower), table.NodeValue(k, lower + 1), start.queryValues[k]) !=
            InputProblem::None)
            return false;
    }
    return true;
}

}  // namespace

SolveOutcome SolveInTableEveryInterval(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                                       std::string_view target, char decimalSeparator)
{
    TableStart start;
    SolveOutcome outcome;
    if (!StartInTable(table, axis, queries, target, decimalSeparator, start, outcome)) return outcome;
    bool reached = false;
    for (int j = 0; j + 1 < table.NodeCount(axis); ++j) {
        float at[2];
        if (!ForwardInterval(table, axis, j, start, decimalSeparator, at, outcome)) return outcome;
        AddInterval(table, axis, j, start, at, outcome, reached);
    }
    return Finish(table, std::move(outcome), decimalSeparator);
}

SolveOutcome SolveInTable(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                          std::string_view target, char decimalSeparator)
{
    TableStart start;
    SolveOutcome outcome;
    if (!StartInTable(table, axis, queries, target, decimalSeparator, start, outcome)) return outcome;
    const Screen screen(table, axis, start, decimalSeparator);
    if (!screen.Usable()) return SolveInTableEveryInterval(table, axis, queries, target, decimalSeparator);

    const Scheme scheme = table.GetScheme();
    const int query = GetScheme(scheme).ranges[static_cast<std::size_t>(axis)].query;
    const bool rangesPass = RangesPass(table, axis, start);
    bool reached = false;
    for (int j = 0; j + 1 < table.NodeCount(axis); ++j) {
        // An interval that the forward run may refuse goes the whole forward
        // way, which names the problem: the other arguments' range tests
        // (the same in every interval) failing, a value that is no number
        // or is too large, nodes too close.
        float at[2];
        if (!rangesPass || !screen.Plain(j) || !WideInterval(table, axis, j)) {
            if (!ForwardInterval(table, axis, j, start, decimalSeparator, at, outcome)) return outcome;
            AddInterval(table, axis, j, start, at, outcome, reached);
            continue;
        }
        if (!screen.MayHoldRoot(j, start.v)) continue;
        // Its fields hold no problem (the screen saw them): the forward
        // evaluation alone, on the same values.
        start.pick.lower[axis] = j;
        FieldRead fields[kMaxFields];
        const int count = PickedCellFields(table, start.pick, start.queryValues, decimalSeparator, fields);
        float values[kMaxFields];
        for (int i = 0; i < count; ++i) values[i] = fields[i].value;
        for (int end = 0; end < 2; ++end) {
            values[query] = table.NodeValue(axis, j + end);
            at[end] = Evaluate(scheme, std::span<const float>(values, static_cast<std::size_t>(count)));
        }
        AddInterval(table, axis, j, start, at, outcome, reached);
    }
    // The values reached are named only from every interval.
    if (outcome.roots.empty()) return SolveInTableEveryInterval(table, axis, queries, target, decimalSeparator);
    return Finish(table, std::move(outcome), decimalSeparator);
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
