// The worked calculation: every linear interpolation of a result, with the
// numbers the evaluator really used and got, as plain text for a report.
// Plain C++; no Qt.
//
// The text: a heading line with the scheme and the queries; one line per
// interpolation in the order the evaluator makes them,
//   NAME = y1 + (x − x1)·(y2 − y1)/(x2 − x1) = 10 + (1,5 − 1)·(20 − 10)/(2 − 1) = 15
// (or, when both values are below 0.001 in magnitude, the 0 and why); and
// last "V = " with the result exactly as the result field shows it. Each line
// ends in '\n'.
//
// The numbers going into a line are the evaluator's singles, each in the
// fewest significant digits (at most 9) that read back as the same single. A
// line's value is the evaluator's single in those digits as well, unless the
// line recomputed exactly from its shown numbers would round otherwise
// (the evaluator rounds within the step): then it is rounded to the finest
// decimal place on which the two agree, and the single follows in
// parentheses ("= 1,600000 (в одинарной точности: 1,5999999)").
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "Schemes.h"

namespace tarnela {

struct InterpTrace;
struct TableAnswer;

struct Explained {
    CalcOutcome outcome;  // exactly what Calculate gives for the same texts
    std::string text;     // the worked calculation; empty unless a result
};

// Calculate on the field texts, and for a result the worked calculation.
// heading, when given, is added to the first line (e.g. the cell a whole
// table picked). Arithmetic faults propagate as from Calculate.
Explained CalculateExplained(Scheme scheme, std::span<const std::string_view> texts, char decimalSeparator,
                             std::string_view heading = {});

// The worked calculation of a whole table's answer that has a result, the
// picked cell named in the first line ("" without a result).
std::string ExplainTableAnswer(Scheme scheme, const TableAnswer& answer, char decimalSeparator);

// A number as the lines write it: the fewest significant digits (at most 9)
// that read back as the same single ("1,5", "3,4E38").
std::string NumberText(float value, char decimalSeparator);

// The lines of the interpolations in trace alone, one per step.
std::string ExplainSteps(Scheme scheme, const InterpTrace& trace, char decimalSeparator);

// The text for values in the reading order and the trace of their evaluation.
std::string ExplainTrace(Scheme scheme, std::span<const float> values, const InterpTrace& trace, float result,
                         char decimalSeparator, std::string_view heading = {});

}  // namespace tarnela
