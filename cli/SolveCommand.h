// tarnela-calc --solve: the argument sought instead of the result. V stands in
// the sought argument's query slot of the field texts (its column in a batch,
// its NAME=TEXT on the command line), so the forward code's reading of rows
// and arguments serves the solve unchanged.
#pragma once

#include "Rows.h"
#include "Schemes.h"
#include "WholeTable.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnela::cli {

// The operand a column or argument name stands for under --solve: "V" the
// sought query's slot; the sought argument itself is refused (problem set).
// Any other name: OperandIndex.
int SolveOperandIndex(const SchemeDef& def, int axis, std::string_view name, std::string& problem);

// The argument's name for the output header: the sought query operand.
std::string_view SoughtName(const SchemeDef& def, int axis);

// One solve from field texts in the reading order (V in the sought slot;
// with a table only the queries' are read): the roots on stdout, or "NAME: message" on stderr; the exit
// status (0 roots, 1 none or an input problem, 3 a fault).
int RunSolveOne(const SchemeDef& def, const WholeTable* table, int axis, std::span<const std::string_view> texts,
                char separator, bool explain);

// A batch row's answer under --solve: the cells after the echoed ones
// (delimiter first): the roots, the message, the operand, and with a table
// the cells of the roots. texts: every operand's text in the reading order.
// scratch: the writer's spare texts, as many.
void AnswerSolveRow(const Layout& layout, std::span<const std::string_view> texts,
                    std::vector<std::string>& scratch, std::string& out);

}  // namespace tarnela::cli
