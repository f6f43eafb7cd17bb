// The five interpolation schemes: their operands, the order in which the
// fields are read and tested, and the validation of a whole scheme.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tarnela {

enum class Scheme { S10, S11, S20, S21, S22 };

struct RangeTest {
    int firstNode, secondNode, query;  // indexes into the reading order
};

struct SchemeDef {
    Scheme scheme;
    std::string_view name;                      // "1-0" ... "2-2"
    std::string_view fieldPrefix;               // "ed10_" ... "ed22_"
    std::span<const std::string_view> operands;  // the reading order, e.g. "A1_1"
    std::span<const RangeTest> ranges;          // in the order they are tested
};

inline constexpr std::array<Scheme, 5> kAllSchemes{Scheme::S10, Scheme::S11, Scheme::S20,
                                                   Scheme::S21, Scheme::S22};

const SchemeDef& GetScheme(Scheme scheme);
std::optional<Scheme> SchemeFromName(std::string_view name);  // "1-0" ...
int OperandIndex(const SchemeDef& def, std::string_view operand);  // -1 when unknown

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
    int operand = -1;   // index into the reading order of the field to report
    float value = 0;    // the result when problem is None
};

// Reads every field in the reading order, tests the ranges, then evaluates.
// texts holds the fields' texts in the reading order. Arithmetic faults
// propagate as EMathError.
CalcOutcome Calculate(Scheme scheme, std::span<const std::string_view> texts,
                      char decimalSeparator);

// A field's text as Calculate reads it, kept so that the same text need not be
// read again (a whole table's cells are read once).
struct FieldRead {
    InputProblem problem = InputProblem::None;  // Empty or NotNumber, or None
    bool overflow = false;  // a number beyond the single range: EOverflow when read
    float value = 0;
};

FieldRead ReadField(std::string_view text, char decimalSeparator);

// Calculate on fields already read: the same outcome, bits and faults as
// Calculate on their texts, from the same code after the reading.
CalcOutcome CalculateRead(Scheme scheme, std::span<const FieldRead> fields);

// The scheme's evaluator on values given in the reading order.
float Evaluate(Scheme scheme, std::span<const float> values);

// Evaluate, recording each linear interpolation into trace (Functions.h).
struct InterpTrace;
float EvaluateTraced(Scheme scheme, std::span<const float> values, InterpTrace& trace);

}  // namespace tarnela
