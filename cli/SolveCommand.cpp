/*
 * Solves for a scheme's sought argument, either for one command-line call or for one batch row.
 * Both paths go through SolveTexts. It takes the sought slot's text as the target value and passes
 * the texts to the table solver or to the scheme's cell solver. RunSolveOne prints the roots or a
 * message and returns an exit status. AnswerSolveRow appends the row's answer cells and retries
 * with spreadsheet-read texts when the first try reports a problem.
 */
#include "SolveCommand.h"

#include "Output.h"
#include "Solve.h"
#include "SpreadsheetCell.h"
#include "SysUtils.h"

#include <optional>

namespace tarnela::cli {

namespace {

int SoughtQuery(const SchemeDef& def, int axis) { return def.ranges[static_cast<std::size_t>(axis)].query; }

// The solve of field texts in the reading order, V in the sought slot.
SolveOutcome SolveTexts(const SchemeDef& def, const WholeTable* table, int axis,
                        std::span<const std::string_view> texts, char separator, std::string* worked)
{
    // The sought slot holds V's text, the value the roots must reach.
    const std::string_view target = texts[static_cast<std::size_t>(SoughtQuery(def, axis))];
    if (table) {
        // With a table, only the last Arguments() texts are its queries, and earlier texts are not
        // read.
        const auto queries = texts.last(static_cast<std::size_t>(table->Arguments()));
        SolveOutcome outcome = SolveInTable(*table, axis, queries, target, separator);
        // The worked explanation is built only when a caller asks for it.
        if (worked) *worked = ExplainSolveInTable(*table, axis, queries, target, separator, outcome);
        return outcome;
    }
    SolveOutcome outcome = SolveCell(def.scheme, axis, texts, target, separator);
    if (worked) *worked = ExplainSolveCell(def.scheme, axis, texts, target, separator, outcome);
    return outcome;
}

}  // namespace

int SolveOperandIndex(const SchemeDef& def, int axis, std::string_view name, std::string& problem)
{
    const int query = SoughtQuery(def, axis);
    // "V" maps to the sought slot, so its column's text becomes the target.
    if (name == kResultName) return query;
    const int index = OperandIndex(def, name);
    // Naming the sought argument still returns its index, so callers must check problem.
    if (index == query)
        problem = "это искомый аргумент, вместо него задаётся V";
    return index;
}

std::string_view SoughtName(const SchemeDef& def, int axis)
{
    return def.operands[static_cast<std::size_t>(SoughtQuery(def, axis))];
}

int RunSolveOne(const SchemeDef& def, const WholeTable* table, int axis, std::span<const std::string_view> texts,
                char separator, bool explain)
{
    try {
        std::string worked;
        const SolveOutcome outcome = SolveTexts(def, table, axis, texts, separator, explain ? &worked : nullptr);
        // Any status other than Roots prints the failing operand's name before the message.
        if (outcome.status != SolveStatus::Roots) {
            WriteErr(std::string(SolveOperandName(def, outcome.calc.operand)) + ": " + outcome.message + "\n");
            return 1;
        }
        // When explain gives no worked text, the plain roots line is printed instead.
        WriteOut(worked.empty() ? RootsText(outcome.roots, separator) + "\n" : worked);
        return 0;
    } catch (const EMathError& fault) {
        WriteErr(std::string(fault.what()) + "\n");
        return 3;
    }
}

void AnswerSolveRow(const Layout& layout, std::span<const std::string_view> texts,
                    std::vector<std::string>& scratch, std::string& out)
{
    const char delimiter = layout.delimiter;
    const char separator = layout.options.decimalSeparator;
    const WholeTable* table = layout.options.table;
    const int axis = layout.options.solveAxis;
    auto cell = [&](std::string_view text) {
        if (layout.options.csv)
            AppendCsvCell(out, text, delimiter);
        else
            out += text;
    };
    // The echoed cells are already written, and this delimiter opens the answer's cells.
    out += delimiter;
    try {
        SolveOutcome outcome = SolveTexts(*layout.def, table, axis, texts, separator, nullptr);
        // Cells as a spreadsheet shows them ("1 012,00", "10%") read as cells,
        // as the forward rows read them.
        if (outcome.status == SolveStatus::Problem) [[unlikely]] {
            bool changed = false;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                scratch[i] = CellToFieldText(texts[i], separator, CellSource::File);
                changed |= scratch[i] != texts[i];
            }
            if (changed) {
                const std::vector<std::string_view> read(scratch.begin(), scratch.begin() + texts.size());
                outcome = SolveTexts(*layout.def, table, axis, read, separator, nullptr);
            }
        }
        // Roots without a table, for example "2,5", give "\t2,5\t\t\n": roots, then an empty
        // message and an empty operand.
        if (outcome.status == SolveStatus::Roots) {
            cell(RootsText(outcome.roots, separator));
            out += delimiter;
            out += delimiter;
            if (table) {
                out += delimiter;
                cell(RootCellsText(*table, outcome.roots));
            }
        } else {
            out += delimiter;
            cell(outcome.message);
            out += delimiter;
            out += SolveOperandName(*layout.def, outcome.calc.operand);
            if (table) out += delimiter;
        }
    } catch (const EMathError& fault) {
        out += delimiter;
        cell(fault.what());
        out += delimiter;
        if (table) out += delimiter;
    }
    out += '\n';
}

}  // namespace tarnela::cli
