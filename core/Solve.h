// Solving for an argument: the values of one argument at which the result
// takes a given value V, the other arguments at their queries. Plain C++; no Qt.
//
// With every other argument fixed, the interpolation is linear in the sought
// argument within a cell. P and Q, the results at the sought argument's two
// nodes, come from the forward calculation itself (the sought query set to
// the node, with the forward run's reading, range checks, messages and
// faults); the root is x = x1 + (V − P)·(x2 − x1)/(Q − P), formed in extended
// precision and rounded once to single (InverseInterp, Functions.h), and
// counts only between the two nodes, both included. P = Q = V: every value
// between the nodes is a root (a range).
//
// Arguments that can be sought, by scheme: 1-0 A; 1-1 A, B; 2-0 BB, B;
// 2-1 A, BB, B; 2-2 AA, A, BB, B. An argument is named by its query operand
// and numbered by its axis: its place among the query operands (2-2: AA 0,
// A 1, BB 2, B 3), as WholeTable numbers its axes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Schemes.h"
#include "WholeTable.h"

namespace tarnela {

// The axis of the argument named by its query operand ("B"); -1 when the
// scheme has none of that name.
int SoughtAxis(const SchemeDef& def, std::string_view argument);

// The operand index that stands for V in a SolveOutcome: one past the
// scheme's operands.
inline int TargetOperand(const SchemeDef& def) { return static_cast<int>(def.operands.size()); }

// "V" for TargetOperand, else the operand's name.
std::string_view SolveOperandName(const SchemeDef& def, int operand);

struct SolveRoot {
    float low = 0, high = 0;  // one root: low == high; a range: every value from low to high (low < high)
    // The cell the root lies in. A whole table: each axis's picked interval
    // (the sought axis: the interval solved); one cell: picked is false.
    TablePick cell;
    float p = 0, q = 0;  // the results at the sought argument's first and second node of the cell
    bool IsRange() const { return low != high; }
};

enum class SolveStatus {
    Roots,    // at least one root
    NoRoot,   // none: reachLow..reachHigh are the values of V reached
    Problem,  // an input problem, as the forward run reports it (calc, message)
};

struct SolveOutcome {
    SolveStatus status = SolveStatus::Problem;
    // Problem: the forward run's problem and the operand to report
    // (reading-order index; TargetOperand for V). NoRoot: operand is
    // TargetOperand, problem None. Roots: operand -1.
    CalcOutcome calc;
    std::vector<SolveRoot> roots;  // ascending; a root on a node shared by two cells is given once
    float reachLow = 0, reachHigh = 0;  // NoRoot: the least and greatest of every P and Q
    // The status text: "" with roots; the forward run's message for a
    // problem (a whole table's naming the cell); for no root the values of
    // V reached: "V от 10 до 20 в этой ячейке", "V от 10 до 20 в таблице при
    // этих запросах".
    std::string message;
};

// One cell: texts in the reading order as the panel holds them (the sought
// argument's query is not read), and V's text. Reading problems in the
// reading order first (the sought query skipped), then V's, then the range
// checks and the evaluations of P and Q. Arithmetic faults propagate as
// EMathError, as from Calculate.
SolveOutcome SolveCell(Scheme scheme, int axis, std::span<const std::string_view> texts,
                       std::string_view target, char decimalSeparator);

// A whole table: the queries (one per axis, the sought one not read) pick
// the other arguments' intervals as CalculateInTable picks them; then every
// interval of the sought axis, in table order, is solved as a cell. The first
// problem of any of them (in table order) is the outcome, with the message
// CalculateInTable would give for that cell. Faults propagate as there.
SolveOutcome SolveInTable(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                          std::string_view target, char decimalSeparator);

// SolveInTable evaluating every interval the forward way. SolveInTable
// gives the same outcome, bit for bit, but evaluates only the intervals that
// an estimate in double cannot rule out (the first, and any whose fields the
// forward run may refuse, always); with no root it falls back to this, for
// the values reached.
SolveOutcome SolveInTableEveryInterval(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                                       std::string_view target, char decimalSeparator);

// The worked solve of an outcome with roots ("" for any other): for the cell
// of each root a heading line, the lines that compute P (the sought query at
// the cell's first node) and Q (at its second) as the worked calculation
// writes them (Explain.h), "P = …" and "Q = …" with the singles in full, and
// the line that solves for the root:
//   B = B1 + (V − P)·(B2 − B1)/(Q − P) = 20 + (25 − 10)·(40 − 20)/(30 − 10) = 35
// (a range: "P = Q = V = 10: B — любое значение от 20 до 40"). The same
// arguments as the call that gave the outcome.
std::string ExplainSolveCell(Scheme scheme, int axis, std::span<const std::string_view> texts,
                             std::string_view target, char decimalSeparator, const SolveOutcome& outcome);
std::string ExplainSolveInTable(const WholeTable& table, int axis, std::span<const std::string_view> queries,
                                std::string_view target, char decimalSeparator, const SolveOutcome& outcome);

// The roots as tarnela-calc prints them: ascending, each in the fewest
// significant digits (at most 9) that read back as the same single, as the
// worked calculation writes numbers, joined by "; "; a range "X…Y".
std::string RootsText(const std::vector<SolveRoot>& roots, char decimalSeparator);

// The cells of the roots for a whole table: each as AppendPickedCell writes
// it, joined by "; ".
std::string RootCellsText(const WholeTable& table, const std::vector<SolveRoot>& roots);

}  // namespace tarnela
