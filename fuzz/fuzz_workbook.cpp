// The workbook reader over any bytes: a zip (or not) holding any XML. Whatever
// comes, it either gives a message or rows that keep its promises: no row
// ends in an empty cell, the last row is not empty, and all the cells stay
// within the limit (counted as their TSV text). Memory and time stay bounded
// by the limits, not by what the zip directory or the repeat counts claim.
//
// Input: the workbook's bytes. The seed corpus (fuzz/make_workbook_corpus.py)
// holds real files and hostile ones: a zip bomb, deep nesting, entity
// expansion, a million empty cells, a lying directory.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Workbook.h"

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "workbook: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const tarnela::WorkbookSource source{{}, std::string_view(reinterpret_cast<const char*>(data), size)};
    std::size_t bytes = 0, rows = 0;
    bool lastEmpty = false;
    const std::string message =
        tarnela::ReadWorkbookRows(source, {{}, ','}, [&](std::span<const std::string> cells) {
            if (!cells.empty() && cells.back().empty()) Fail("a row ends in an empty cell");
            for (const std::string& cell : cells) bytes += cell.size() + 1;
            bytes += 1;
            ++rows;
            lastEmpty = cells.empty();
            return true;
        });
    if (bytes > tarnela::kMaxWorkbookBytes + 1) Fail("more cells than the limit");
    if (message.empty() && lastEmpty) Fail("an empty last row");
    std::vector<std::string> names;
    const std::string listed = tarnela::ListWorkbookSheets(source, names);
    // Listing reads the whole document (a sheet read stops at its end), so
    // either may fail alone; when both succeed there is a sheet to name.
    if (message.empty() && listed.empty() && names.empty()) Fail("a read workbook without sheets");
    return 0;
}
