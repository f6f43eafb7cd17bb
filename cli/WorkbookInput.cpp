/*
 * Turns a workbook sheet into one of two inputs the command line already reads: a WholeTable built
 * row by row through WholeTableBuilder, or an in-memory file of TSV or CSV records returned as an
 * open descriptor. Both go through ReadWorkbookRows, which calls back once per row with its cells
 * and stops when a callback returns false. LoadWorkbookTable reads the sheet twice, first only to
 * size the builder and then to add the rows. WorkbookBatchInput writes each record as its row
 * arrives and rewinds the file before handing it over, so the caller owns the descriptor and must
 * close it.
 */
#include "WorkbookInput.h"

#include "Output.h"
#include "SpreadsheetCell.h"
#include "TableText.h"
#include "Workbook.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnela::cli {
namespace {

// Keeps writing until every byte is out: an interrupted write is retried, a short write goes on
// from where it stopped, and a failing or zero-byte write gives false.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

}  // namespace

// pread at offset 0 leaves the descriptor's own offset untouched, so the caller can still read the
// file from its start. Only the first kWorkbookSignatureBytes bytes are looked at; an empty file
// or a failed read gives false.
bool IsWorkbookFd(int fd)
{
    char start[kWorkbookSignatureBytes];
    ssize_t got;
    do got = ::pread(fd, start, sizeof start, 0);
    while (got < 0 && errno == EINTR);
    return got > 0 && LooksLikeWorkbook(std::string_view(start, static_cast<std::size_t>(got)));
}

std::optional<WholeTable> LoadWorkbookTable(const std::string& path, const TableFileOptions& options,
                                            std::string& message)
{
    const std::string where = "таблица " + Quoted(path);
    const WorkbookSource source{path, {}};
    const SheetRequest request{options.sheet, options.decimalSeparator};
    WholeTableBuilder builder(options.scheme, options.decimalSeparator);
    // A first reading counts the sheet's bytes as a TSV file of it would
    // have them (each cell and its delimiter), so that the table is made in
    // one allocation and held to the same memory bound as that file; the
    // sheet is never held whole.
    std::size_t bytes = 0;
    std::string problem = ReadWorkbookRows(source, request, [&](std::span<const std::string> cells) {
        // Each cell counts its size plus one delimiter or line end: a row of "1" and "22" adds 2 +
        // 3 = 5 bytes.
        for (const std::string& cell : cells) bytes += cell.size() + 1;
        return true;
    });
    if (problem.empty()) {
        builder.Reserve(bytes);
        // texts backs the converted text that each view may refer to, so it must stay alive, and
        // unmoved, until AddRow has taken the row.
        std::vector<std::string> texts;
        std::vector<std::string_view> views;
        problem = ReadWorkbookRows(source, request, [&](std::span<const std::string> cells) {
            texts.resize(cells.size());
            views.resize(cells.size());
            for (std::size_t i = 0; i < cells.size(); ++i)
                views[i] = WorkbookFieldText(cells[i], options.decimalSeparator, texts[i]);
            return builder.AddRow(views);
        });
    }
    // A problem from either reading is reported after the quoted path; the builder's own
    // complaints come only from Finish.
    if (!problem.empty()) {
        message = where + ": " + problem;
        return std::nullopt;
    }
    TableProblem tableProblem;
    std::optional<WholeTable> table = builder.Finish(tableProblem);
    if (!table) message = where + ": " + tableProblem.message;
    return table;
}

int WorkbookBatchInput(const std::string& path, const std::string& sheet, const BatchOptions& options,
                       std::string& message)
{
    // An anonymous file in memory; MFD_CLOEXEC keeps it from being inherited by any program this
    // one starts.
    const int fd = ::memfd_create("tarnela-workbook", MFD_CLOEXEC);
    if (fd < 0) {
        message = "не удаётся прочитать " + Quoted(path) + ": " + ErrnoText(errno);
        return -1;
    }
    // TSV separates with TAB; CSV uses the batch's delimiter and lets AppendTableCell quote the
    // cells that need it.
    const TableTextFormat format{options.csv ? options.delimiter : '\t', options.csv};
    std::string record;
    bool written = true;
    const std::string problem = ReadWorkbookRows(
        WorkbookSource{path, {}}, SheetRequest{sheet, options.decimalSeparator},
        [&](std::span<const std::string> cells) {
            record.clear();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i > 0) record += format.delimiter;
                AppendTableCell(record, cells[i], format);
            }
            record += '\n';
            // A failed write returns false from the callback, which stops the reading of the
            // sheet.
            written = WriteAll(fd, record);
            return written;
        });
    // The rewind lets the batch read from the first record; without a problem text from the
    // reader, the message falls back to errno from the failed write or seek.
    if (!problem.empty() || !written || ::lseek(fd, 0, SEEK_SET) != 0) {
        message = problem.empty() ? "не удаётся прочитать " + Quoted(path) + ": " + ErrnoText(errno)
                                  : Quoted(path) + ": " + problem;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace tarnela::cli
