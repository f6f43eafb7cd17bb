// The five interpolation schemes: their operands and what each stands for, the
// order in which the fields are read and tested, the nodes repeated for the
// eye, and the validation of a whole scheme.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarnela {

struct InterpTrace;  // Functions.h
struct StepNames;    // Explain.h

enum class Scheme { S10, S11, S20, S21, S22 };

// What a field of a scheme stands for. The window colours its fields by it;
// the two argument roles set the outer arguments (AA, BB: the groups of the
// table) apart from the inner ones (A, B).
enum class Role { InnerArgument, OuterArgument, TableValue, Result };

// One argument: its two nodes and its query, tested in this order.
struct RangeTest {
    int firstNode, secondNode, query;  // indexes into the reading order
    Role role = Role::InnerArgument;   // InnerArgument or OuterArgument
};

// A node shown twice, once under each node of an outer argument, so that the
// table reads as printed: the repeat always shows its source's text and is
// never read ("B3" repeats "B1").
struct MirrorPair {
    std::string_view mirror, source;
};

// Where a scheme's arguments sit in its whole table (WholeTable.h), in files
// and in the table window's grid alike: the first rowArguments of its ranges
// run down the rows, the rest across the columns.
struct TableShape {
    int rowArguments;     // the first axes, down the rows
    int columnArguments;  // the other axes, across the columns
    int headerRows;       // rows above the values
    int leadingColumns;   // columns left of the values
};

// Everything the engine knows of a scheme: one row of the table in
// Schemes.cpp. The arithmetic that is the scheme's own is reached through
// the row, each function taking the values in the reading order.
struct SchemeDef {
    Scheme scheme;
    std::string_view name;                       // "1-0" ... "2-2"
    std::span<const std::string_view> operands;  // the reading order, e.g. "A1_1"
    std::span<const Role> roles;                 // each operand's, in the reading order
    std::span<const RangeTest> ranges;           // in the order they are tested
    std::span<const MirrorPair> mirrors;         // the repeated nodes
    TableShape table;                            // the layout of its whole table
    // The x87 evaluator of Functions.h, and the same recording every step.
    float (*evaluate)(const float* values);
    float (*evaluateTraced)(const float* values, InterpTrace& trace);
    // The double-precision path (FastEval.h): false when undecided, result
    // then untouched. Inside an fpenv::Scope.
    bool (*fastEvaluate)(const float* values, float& result);
    // What each step of the evaluator computes, in its order (Explain.h).
    std::vector<StepNames> (*steps)();
};

// The name of the result's field, in every scheme.
inline constexpr std::string_view kResultName = "V";

inline constexpr std::array<Scheme, 5> kAllSchemes{Scheme::S10, Scheme::S11, Scheme::S20, Scheme::S21,
                                                   Scheme::S22};

const SchemeDef& GetScheme(Scheme scheme);
std::optional<Scheme> SchemeFromName(std::string_view name);       // "1-0" ...
int OperandIndex(const SchemeDef& def, std::string_view operand);  // -1 when unknown

// The role of any field of the scheme by its name: an operand's own, a
// repeated node's that of its source, Result for kResultName; nullopt for a
// name the scheme has no field of.
std::optional<Role> FieldRole(const SchemeDef& def, std::string_view field);
// The operand a repeated node shows ("B1" for "B3"); "" for any other name.
std::string_view MirrorSource(const SchemeDef& def, std::string_view field);

enum class InputProblem { None, Empty, NotNumber, ZeroRange, OutOfRange };

// The status text of a problem ("" for None).
std::string_view ProblemMessage(InputProblem problem);

struct ReadResult {
    InputProblem problem = InputProblem::None;
    float value = 0;
};

// One field: empty text, not a number, or the value rounded to single
// precision (EOverflow when it lies beyond the single range).
ReadResult ReadValue(std::string_view text, char decimalSeparator);

// ZeroRange, OutOfRange or None for the two nodes and the query.
InputProblem CheckRange(float p, float q2, float x);

struct CalcOutcome {
    InputProblem problem = InputProblem::None;
    int operand = -1;  // index into the reading order of the field to report
    float value = 0;   // the result when problem is None
};

// Reads every field in the reading order, tests the ranges, then evaluates.
// texts holds the fields' texts in the reading order. Arithmetic faults
// propagate as EMathError.
CalcOutcome Calculate(Scheme scheme, std::span<const std::string_view> texts, char decimalSeparator);

// A field's text as Calculate reads it, kept so that the same text need not be
// read again (a whole table's cells are read once).
struct FieldRead {
    InputProblem problem = InputProblem::None;  // Empty or NotNumber, or None
    bool overflow = false;                      // a number beyond the single range: EOverflow when read
    float value = 0;
};

FieldRead ReadField(std::string_view text, char decimalSeparator);

// Calculate on fields already read: the same outcome, bits and faults as
// Calculate on their texts, from the same code after the reading.
CalcOutcome CalculateRead(Scheme scheme, std::span<const FieldRead> fields);

// The scheme's evaluator on values given in the reading order.
float Evaluate(Scheme scheme, std::span<const float> values);

// Evaluate, recording each linear interpolation into trace (Functions.h).
float EvaluateTraced(Scheme scheme, std::span<const float> values, InterpTrace& trace);

}  // namespace tarnela
