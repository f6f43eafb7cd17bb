// Picking a table's cell for the queries and calculating it as the panel does.
#include "WholeTable.h"

#include <cmath>
#include <stdexcept>

namespace tarnela {

// A binary search over the intervals 0 to n-2, so it needs at least two nodes. A query exactly on
// a node picks the interval below that node, and a query beyond either end picks the end interval.
// Example: ascending nodes 0, 10, 20 and x = 15 give lo 0, hi 1 and mid 0; 15 > 10, so lo = 1 and
// the interval is 10…20. x = 10 gives interval 0, and x = 25 gives interval 1.
int PickInterval(const WholeTable& table, int axis, float x)
{
    const int n = table.NodeCount(axis);
    int lo = 0, hi = n - 2;  // the answer lies in [lo, hi]
    // The first interval i whose far node i + 1 is not passed by x.
    if (table.Ascending(axis)) {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (x <= table.NodeValue(axis, mid + 1))
                hi = mid;
            else
                lo = mid + 1;
        }
    } else {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            // Descending nodes mirror the test: the far node counts as passed while x is still
            // below it.
            if (x >= table.NodeValue(axis, mid + 1))
                hi = mid;
            else
                lo = mid + 1;
        }
    }
    return lo;
}

// For skipAxis, neither values nor pick.lower is written. pick.picked stays false after any
// failure, so a half-filled pick can be told apart from a complete one.
bool PickCell(const WholeTable& table, std::span<const std::string_view> queries, char decimalSeparator,
              TablePick& pick, CalcOutcome& outcome, float* values, int skipAxis)
{
    const int arguments = table.Arguments();
    if (static_cast<int>(queries.size()) != arguments)
        throw std::invalid_argument("CalculateInTable: wrong number of queries");
    // The queries are the scheme's last operands, so a problem in query k is reported as operand
    // firstQuery + k.
    const int firstQuery = static_cast<int>(GetScheme(table.GetScheme()).operands.size()) - arguments;
    pick.picked = false;
    for (int k = 0; k < arguments; ++k) {
        if (k == skipAxis) continue;
        const ReadResult read = ReadValue(queries[k], decimalSeparator);
        if (read.problem != InputProblem::None) {
            outcome = {read.problem, firstQuery + k, 0};
            return false;
        }
        values[k] = read.value;
        pick.lower[k] = PickInterval(table, k, read.value);
    }
    pick.picked = true;
    return true;
}

namespace {

// The value of the reading order's table operand v (bits: axis 0 highest)
// at the picked cell.
void CornerNodes(const WholeTable& table, const TablePick& pick, int v, int* nodes)
{
    const int arguments = table.Arguments();
    // Bit arguments-1-k of v chooses the lower or the upper node of axis k. Example with two
    // arguments and v = 2 (binary 10): axis 0 takes lower+1 and axis 1 takes lower.
    for (int k = 0; k < arguments; ++k) nodes[k] = pick.lower[k] + ((v >> (arguments - 1 - k)) & 1);
}

// The table cell of reading-order operand i, or no cell for a query.
CellRef OperandCell(const WholeTable& table, const TablePick& pick, int i)
{
    const int arguments = table.Arguments();
    // In reading order, operands 0 to 2·arguments-1 are the node pairs (axis i/2, lower then
    // upper), then come the 2^arguments corner values, then the queries, which get the empty
    // CellRef. Example with two arguments: 0–3 are nodes, 4–7 are values (5 is lower A with upper
    // B), and 8–9 are queries.
    if (i < 2 * arguments) return table.NodeCell(i / 2, pick.lower[i / 2] + i % 2);
    const int v = i - 2 * arguments;
    if (v < (1 << arguments)) {
        int nodes[kMaxArguments] = {};
        CornerNodes(table, pick, v, nodes);
        return table.ValueCell(std::span<const int>(nodes, arguments));
    }
    return {};
}

}  // namespace

void AppendPickedCell(const WholeTable& table, const TablePick& pick, std::string& out)
{
    for (int k = 0; k < table.Arguments(); ++k) {
        if (k > 0) out += "; ";
        out += table.ArgumentName(k);
        out += ' ';
        out += table.NodeText(k, pick.lower[k]);
        out += "…";
        out += table.NodeText(k, pick.lower[k] + 1);
    }
}

std::string TableMessage(const WholeTable& table, const TablePick* pick, const CalcOutcome& outcome)
{
    std::string message(ProblemMessage(outcome.problem));
    // Without a pick (a query failed to read) no cell is named, and a query operand gives row -1,
    // so it names no cell either.
    if (pick && outcome.problem != InputProblem::None) {
        const CellRef cell = OperandCell(table, *pick, outcome.operand);
        if (cell.row >= 0) message += " Ячейка " + CellName(cell) + ".";
    }
    return message;
}

TableAnswer CalculateInTable(const WholeTable& table, std::span<const std::string_view> queries,
                             char decimalSeparator)
{
    TableAnswer answer;
    TablePick pick;
    float values[kMaxArguments];
    // A failed PickCell means a query could not be read, so the answer keeps empty texts and cells
    // and carries only the message.
    if (!PickCell(table, queries, decimalSeparator, pick, answer.calc, values)) {
        answer.message = TableMessage(table, nullptr, answer.calc);
        return answer;
    }
    const int arguments = table.Arguments();
    const std::size_t operands = GetScheme(table.GetScheme()).operands.size();
    answer.texts.reserve(operands);
    answer.cells.reserve(operands);
    // Texts and cells are filled in the same reading order that OperandCell uses, so calc.operand
    // indexes both vectors.
    for (int k = 0; k < arguments; ++k)
        for (int i = 0; i < 2; ++i) {
            answer.texts.emplace_back(table.NodeText(k, pick.lower[k] + i));
            answer.cells.push_back(table.NodeCell(k, pick.lower[k] + i));
            // An inner argument's picked nodes repeat in each group of its outer argument; the
            // copies in the two picked outer groups are recorded under operand 2k+i.
            if (table.IsInnerArgument(k))
                for (int o = 0; o < 2; ++o)
                    answer.nodeCopies.emplace_back(
                        2 * k + i, table.NodeCopyCell(k, pick.lower[k] + i, pick.lower[k - 1] + o));
        }
    for (int v = 0; v < (1 << arguments); ++v) {
        int nodes[kMaxArguments] = {};
        CornerNodes(table, pick, v, nodes);
        answer.texts.emplace_back(table.ValueText(std::span<const int>(nodes, arguments)));
        answer.cells.push_back(table.ValueCell(std::span<const int>(nodes, arguments)));
    }
    for (int k = 0; k < arguments; ++k) {
        answer.texts.emplace_back(queries[k]);
        answer.cells.push_back({});
    }
    AppendPickedCell(table, pick, answer.pickedCell);
    // The views are taken only after texts has stopped growing, so they stay valid through
    // Calculate.
    std::vector<std::string_view> texts(answer.texts.begin(), answer.texts.end());
    answer.calc = Calculate(table.GetScheme(), texts, decimalSeparator);
    answer.message = TableMessage(table, &pick, answer.calc);
    return answer;
}

int PickedCellFields(const WholeTable& table, const TablePick& pick, const float* queryValues,
                     char decimalSeparator, FieldRead* fields)
{
    const int arguments = table.Arguments();
    int i = 0;
    for (int k = 0; k < arguments; ++k)
        for (int j = 0; j < 2; ++j)
            fields[i++] = {InputProblem::None, false, table.NodeValue(k, pick.lower[k] + j)};
    const PlainBuffer<float>& reads = table.ValueReads();
    // Kept reads are used only when the separator matches the one they were read with; otherwise
    // the same text could read differently from what CalculateInTable would get.
    if (!reads.empty() && decimalSeparator == table.DecimalSeparator()) {
        const std::size_t first = table.ValueIndex(std::span<const int>(pick.lower.data(), arguments));
        for (int v = 0; v < (1 << arguments); ++v) {
            // NaN marks a value whose text has to be read as the panel reads it, so ReadField
            // gives its problem or number.
            const float value = reads[first + table.CornerOffset(v)];
            if (!std::isnan(value)) {
                fields[i++] = {InputProblem::None, false, value};
                continue;
            }
            int nodes[kMaxArguments] = {};
            CornerNodes(table, pick, v, nodes);
            fields[i++] = ReadField(table.ValueText(std::span<const int>(nodes, arguments)), decimalSeparator);
        }
    } else {
        // The corners two by two: those that differ in the last axis only
        // are neighbours in the table, found at once.
        for (int v = 0; v < (1 << arguments); v += 2) {
        int nodes[kMaxArguments] = {};
        CornerNodes(table, pick, v, nodes);
        std::string_view first, second;
        table.ValuePair(std::span<const int>(nodes, arguments), first, second);
        fields[i++] = ReadField(first, decimalSeparator);
        fields[i++] = ReadField(second, decimalSeparator);
        }
    }
    // The queries were read for the picking, just as Calculate reads them.
    for (int k = 0; k < arguments; ++k) fields[i++] = {InputProblem::None, false, queryValues[k]};
    // i ends at 2·arguments + 2^arguments + arguments, which is at most 8 + 16 + 4 = 28 for four
    // arguments.
    return i;
}

bool PickAndCalculate(const WholeTable& table, std::span<const std::string_view> queries,
                      char decimalSeparator, TablePick& pick, CalcOutcome& outcome)
{
    float queryValues[kMaxArguments];
    if (!PickCell(table, queries, decimalSeparator, pick, outcome, queryValues)) return false;
    // 28 is the most that PickedCellFields writes when kMaxArguments is 4.
    FieldRead fields[28];
    const int count = PickedCellFields(table, pick, queryValues, decimalSeparator, fields);
    outcome = CalculateRead(table.GetScheme(), std::span<const FieldRead>(fields, count));
    return true;
}

}  // namespace tarnela
