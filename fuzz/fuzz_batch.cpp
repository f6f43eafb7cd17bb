// The batch reader fed in pieces: whatever bytes arrive, and however short
// the reads, every input line is answered by exactly one output line, in
// order, and each answer is the one the one-row path (Calculate on the same
// texts) gives.
//
// Input: one byte (scheme, workers), one byte (piece size, 1 to 64), then the
// rows of a header-less TSV batch whose columns are the scheme's operands in
// reading order, with ',' as the decimal separator.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Batch.h"
#include "ByteIo.h"
#include "FuzzSupport.h"
#include "Functions.h"
#include "Schemes.h"
#include "SysUtils.h"

namespace {

using namespace tarnela;
using namespace tarnela::cli;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "batch: %s\n", what.c_str());
    std::abort();
}

std::vector<std::string_view> Split(std::string_view line, char separator)
{
    std::vector<std::string_view> cells;
    for (;;) {
        const std::size_t at = line.find(separator);
        cells.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return cells;
        line.remove_prefix(at + 1);
    }
}

// The record's lines as the reader sees them: split at LF, a last line
// without its LF still a line, one CR at a line's end (before its LF or the
// end of the input) part of the line end.
std::vector<std::string_view> Records(std::string_view data)
{
    std::vector<std::string_view> records;
    while (!data.empty()) {
        const std::size_t at = data.find('\n');
        std::string_view line = data.substr(0, at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        records.push_back(line);
        data.remove_prefix(at == std::string_view::npos ? data.size() : at + 1);
    }
    return records;
}

std::string RunInMemory(const BatchOptions& options, std::string_view data, std::size_t piece)
{
    MemorySource source(data, piece);
    StringSink output, messages;
    const BatchResult result = RunBatch(options, source, output, messages);
    if (result.end != BatchEnd::Done) Fail("the batch did not finish: " + messages.text);
    if (!messages.text.empty()) Fail("messages about a header-less batch: " + messages.text);
    return output.text;
}

// Result, message and operand as the one-row path gives them.
std::vector<std::string> Expected(const SchemeDef& def, std::vector<std::string_view> texts)
{
    try {
        const CalcOutcome outcome = Calculate(def.scheme, texts, ',');
        if (outcome.problem == InputProblem::None) return {FormatValue(outcome.value, ','), "", ""};
        return {"", std::string(ProblemMessage(outcome.problem)),
                std::string(def.operands[static_cast<std::size_t>(outcome.operand)])};
    } catch (const EMathError& fault) {
        return {"", fault.what(), ""};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::size_t piece = in.Byte() % 64 + 1;
    const std::string_view body = in.Rest();
    // A byte-order mark opens a file, not a row: left to the CSV corpus.
    if (body.starts_with("\xEF\xBB\xBF")) return 0;
    // A UTF-16 byte-order mark makes the whole input UTF-16, read as converted text.
    if (body.starts_with("\xFF\xFE") || body.starts_with("\xFE\xFF")) return 0;

    const SchemeDef& def = GetScheme(kAllSchemes[mode % kAllSchemes.size()]);
    BatchOptions options;
    options.scheme = def.scheme;
    options.decimalSeparator = ',';
    for (std::string_view operand : def.operands) options.columns.emplace_back(operand);
    options.workers = (mode & 0x80) ? 2 : 1;

    const std::string whole = RunInMemory(options, body, body.size() + 1);
    if (RunInMemory(options, body, piece) != whole) Fail("the output depends on how the input arrives");

    const std::vector<std::string_view> records = Records(body);
    const std::vector<std::string_view> lines = Records(whole);
    if (!whole.empty() && !whole.ends_with('\n')) Fail("the last output line has no line end");
    if (lines.size() != records.size())
        Fail(std::to_string(records.size()) + " rows in, " + std::to_string(lines.size()) + " out");

    const std::size_t columns = def.operands.size();
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::vector<std::string_view> cells = Split(records[r], '\t');
        const std::vector<std::string_view> out = Split(lines[r], '\t');
        const std::string where = "row " + std::to_string(r + 1) + ": ";
        if (out.size() != columns + 3) Fail(where + "the output line has " + std::to_string(out.size()) + " cells");

        bool extraNonEmpty = false;
        for (std::size_t i = columns; i < cells.size(); ++i) extraNonEmpty |= !cells[i].empty();
        if (extraNonEmpty) {
            if (!out[columns + 1].starts_with("Ячеек в строке больше"))
                Fail(where + "too many cells, but " + std::string(out[columns + 1]));
            continue;
        }
        std::vector<std::string_view> texts(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            texts[i] = i < cells.size() ? cells[i] : std::string_view();
            if (out[i] != texts[i]) Fail(where + "cell " + std::to_string(i + 1) + " not echoed");
        }
        const std::vector<std::string> expected = Expected(def, texts);
        for (std::size_t k = 0; k < 3; ++k)
            if (out[columns + k] != expected[k])
                Fail(where + "answered «" + std::string(out[columns + k]) + "», the one-row path gives «" +
                     expected[k] + "»");
    }
    return 0;
}
