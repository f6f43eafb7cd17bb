#include "TableFile.h"

#include "Output.h"
#include "Rows.h"
#include "SpreadsheetCell.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela::cli {
namespace {

// The whole file, or an errno; a file beyond the limit stops the reading.
int ReadAll(int fd, std::string& text, bool& tooLarge)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::size_t>(st.st_size) > kMaxTableBytes) {
            tooLarge = true;
            return 0;
        }
        text.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (text.size() + static_cast<std::size_t>(got) > kMaxTableBytes) {
            tooLarge = true;
            return 0;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

bool IsCsvTableName(std::string_view path)
{
    return path.size() >= 4 && path.substr(path.size() - 4) == ".csv";
}

std::optional<WholeTable> LoadTableFile(const std::string& path, const TableFileOptions& options,
                                        std::string& message)
{
    const std::string where = "таблица " + Quoted(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = "не удаётся открыть " + Quoted(path) + ": " + ErrnoText(errno);
        return std::nullopt;
    }
    std::string text;
    bool tooLarge = false;
    const int error = ReadAll(fd, text, tooLarge);
    ::close(fd);
    if (error) {
        message = "не удаётся прочитать " + Quoted(path) + ": " + ErrnoText(error);
        return std::nullopt;
    }
    if (tooLarge) {
        message = where + " больше 64 МиБ (67108864 байт)";
        return std::nullopt;
    }
    std::string_view body = text;
    if (body.starts_with(kByteOrderMark))
        body.remove_prefix(kByteOrderMark.size());

    // The batch's own reading of records and cells: spreadsheet quoting, and
    // each cell as the spreadsheet shows it.
    RecordRules rules;
    rules.delimiter = IsCsvTableName(path) ? options.csvDelimiter : '\t';
    rules.quoteInCellIsText = !IsCsvTableName(path);
    Block block;
    RecordCells cells;
    const char* p = body.data();
    const char* const end = p + body.size();
    while (p < end) {
        p = ReadRecord(p, end, rules, cells);
        if (cells.badCell) {
            const CellRef cell{static_cast<int>(block.size()), static_cast<int>(cells.badCell) - 1};
            message = where + ": Ячейка " + CellName(cell) + ": кавычка не на месте.";
            return std::nullopt;
        }
        auto& row = block.emplace_back();
        row.reserve(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            row.push_back(CellToFieldText(cells[i], options.decimalSeparator, CellSource::File));
    }
    std::string().swap(text);

    TableProblem problem;
    std::optional<WholeTable> table =
        ParseWholeTable(options.scheme, block, options.decimalSeparator, problem);
    if (!table)
        message = where + ": " + problem.message;
    return table;
}

}  // namespace tarnela::cli
