// The batch reader fed in pieces: whatever bytes arrive, and however short
// the reads, every input record (a line, or lines joined by a quoted cell) is
// answered by exactly one output row, in order, and each answer is the one
// the one-row path (Calculate on the same texts, read as spreadsheet cells)
// gives. A quote that never closes costs the line where it opened only.
//
// Input: one byte (scheme, workers), one byte (piece size, 1 to 64), then the
// rows of a header-less TSV batch whose columns are the scheme's operands in
// reading order, with ',' as the decimal separator.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Batch.h"
#include "ByteIo.h"
#include "FuzzSupport.h"
#include "Functions.h"
#include "Rows.h"
#include "Schemes.h"
#include "SpreadsheetCell.h"
#include "SysUtils.h"
#include "TextDecoder.h"

namespace {

using namespace tarnela;
using namespace tarnela::cli;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "batch: %s\n", what.c_str());
    std::abort();
}

// The input's records, each without its line end: a record ends at a LF
// outside quotes; one whose quoted cell holds a line end and never closes, or
// closes with text after it, ends with the line where that quote opened, and
// reading starts afresh after it.
std::vector<std::string_view> Records(std::string_view data)
{
    std::vector<std::string_view> records;
    std::size_t i = 0, start = 0, opened = 0;
    QuoteState state = QuoteState::FieldStart;
    while (true) {
        if (i == data.size()) {
            if (start == data.size()) break;
            std::size_t end = data.size();
            if (state == QuoteState::Quoted) end = std::min(data.find('\n', opened), data.size());
            records.push_back(data.substr(start, end - start));
            if (end == data.size()) break;
            start = i = end + 1;
            state = QuoteState::FieldStart;
            continue;
        }
        if (state == QuoteState::QuoteSeen && data[i] != '"' && data[i] != '\t' && data[i] != '\n' &&
            data[i] != '\r') {
            // Text after a closing quote: when its cell held a line end, the
            // record ends with the line where the quote opened.
            const std::size_t nl = data.substr(0, i - 1).find('\n', opened);
            if (nl != std::string_view::npos) {
                records.push_back(data.substr(start, nl - start));
                start = i = nl + 1;
                state = QuoteState::FieldStart;
                continue;
            }
        }
        if (data[i] == '"' && state == QuoteState::FieldStart) opened = i;
        if (QuoteStep(state, data[i], '\t')) {
            records.push_back(data.substr(start, i - start));
            start = i + 1;
        }
        ++i;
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

// Result, message and operand as the one-row path gives them, on the texts
// read as spreadsheet cells.
std::vector<std::string> Expected(const SchemeDef& def, std::vector<std::string_view> texts)
{
    std::vector<std::string> cells;
    for (std::string_view text : texts) cells.push_back(CellToFieldText(text, ',', CellSource::File));
    const std::vector<std::string_view> read(cells.begin(), cells.end());
    try {
        const CalcOutcome outcome = Calculate(def.scheme, read, ',');
        if (outcome.problem == InputProblem::None) return {FormatValue(outcome.value, ','), "", ""};
        return {"", std::string(ProblemMessage(outcome.problem)),
                std::string(def.operands[static_cast<std::size_t>(outcome.operand)])};
    } catch (const EMathError& fault) {
        return {"", fault.what(), ""};
    }
}

std::vector<std::string> CellsOf(const RecordCells& cells)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < cells.size(); ++i) texts.emplace_back(cells[i]);
    return texts;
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

    // The rows are those of the text the input decodes to (TextDecoder.h:
    // windows-1251 or U+FFFD for bytes that are not UTF-8, lone CR line ends).
    // Whether a text that mixes valid UTF-8 with bytes that are not is taken
    // as UTF-8 depends on what the first read holds, by design (a piped row
    // is answered at once); such a text is compared as forced UTF-8.
    auto decode = [&](std::size_t bytes) {
        TextDecoder decoder(options.encoding);
        std::string out;
        for (std::size_t at = 0; at < body.size(); at += bytes) decoder.Decode(body.substr(at, bytes), false, out);
        decoder.Decode({}, true, out);
        return out;
    };
    std::string text = decode(body.size() + 1);
    if (decode(piece) != text) {
        options.encoding = TextEncoding::Utf8;
        text = decode(body.size() + 1);
    }
    const std::string whole = RunInMemory(options, body, body.size() + 1);
    if (RunInMemory(options, body, piece) != whole) Fail("the output depends on how the input arrives");

    const std::vector<std::string_view> records = Records(text);
    if (!whole.empty() && !whole.ends_with('\n')) Fail("the last output line has no line end");
    RecordRules rules;
    rules.quoteInCellIsText = true;  // TSV
    std::vector<std::vector<std::string>> lines;
    for (const char* p = whole.data(); p < whole.data() + whole.size();) {
        RecordCells cells;
        p = ReadRecord(p, whole.data() + whole.size(), rules, cells);
        if (cells.badCell) Fail("an output row that does not read back");
        lines.push_back(CellsOf(cells));
    }
    if (lines.size() != records.size())
        Fail(std::to_string(records.size()) + " records in, " + std::to_string(lines.size()) + " out");

    const std::size_t columns = def.operands.size();
    for (std::size_t r = 0; r < records.size(); ++r) {
        RecordCells read;
        ReadRecord(records[r].data(), records[r].data() + records[r].size(), rules, read);
        const std::vector<std::string> cells = CellsOf(read);
        const std::vector<std::string>& out = lines[r];
        const std::string where = "row " + std::to_string(r + 1) + ": ";
        if (read.badCell) {
            if (out.size() != columns + 3)
                Fail(where + "the output line has " + std::to_string(out.size()) + " cells");
            if (!out[columns + 1].starts_with("Кавычка"))
                Fail(where + "a misplaced quote, but " + out[columns + 1]);
            continue;
        }
        // Cells beyond the columns come back after the answer, up to the last non-empty one.
        std::size_t extras = cells.size() > columns ? cells.size() - columns : 0;
        while (extras > 0 && cells[columns + extras - 1].empty()) --extras;
        if (out.size() != columns + 3 + extras)
            Fail(where + "the output line has " + std::to_string(out.size()) + " cells");
        for (std::size_t k = 0; k < extras; ++k)
            if (out[columns + 3 + k] != cells[columns + k]) Fail(where + "a cell beyond the columns not echoed");
        std::vector<std::string_view> texts(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            texts[i] = i < cells.size() ? std::string_view(cells[i]) : std::string_view();
            if (out[i] != texts[i]) Fail(where + "cell " + std::to_string(i + 1) + " not echoed");
        }
        const std::vector<std::string> expected = Expected(def, texts);
        for (std::size_t k = 0; k < 3; ++k)
            if (out[columns + k] != expected[k])
                Fail(where + "answered «" + out[columns + k] + "», the one-row path gives «" + expected[k] +
                     "»");
    }
    return 0;
}
