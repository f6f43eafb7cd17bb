#include "TableFile.h"

#include "Output.h"
#include "Rows.h"
#include "SpreadsheetCell.h"
#include "WorkbookInput.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela::cli {
namespace {

constexpr std::size_t kPiece = 1 << 20;

// Reads a file piece by piece; the text not yet taken stays in the buffer.
class Pieces {
public:
    explicit Pieces(int fd) : fd_(fd) {}

    // Reads at least `more` bytes beyond those held, or up to the end; an errno or 0.
    int Fill(std::size_t more)
    {
        buffer_.erase(0, taken_);
        taken_ = 0;
        const std::size_t goal = buffer_.size() + more;
        while (!end_ && buffer_.size() < goal) {
            const std::size_t size = buffer_.size();
            buffer_.resize(goal);
            const ssize_t got = ::read(fd_, buffer_.data() + size, goal - size);
            buffer_.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
            if (got < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            end_ = got == 0;
            total_ += static_cast<std::size_t>(got);
        }
        return 0;
    }

    const char* begin() const { return buffer_.data() + taken_; }
    const char* end() const { return buffer_.data() + buffer_.size(); }
    std::size_t Held() const { return buffer_.size() - taken_; }
    void Take(const char* to) { taken_ = static_cast<std::size_t>(to - buffer_.data()); }
    bool AtEnd() const { return end_; }
    std::size_t Total() const { return total_; }

private:
    int fd_;
    std::string buffer_;
    std::size_t taken_ = 0;
    std::size_t total_ = 0;
    bool end_ = false;
};

// A cell of digits, signs, exponent letters and the decimal separator only:
// CellToFieldText gives it back unchanged (it changes only grouping, a
// trailing '%' and U+2212), so the usual numeric cell need not go through it.
bool PlainCell(std::string_view cell, char decimalSeparator)
{
    if (decimalSeparator == '+' || decimalSeparator == '-' || decimalSeparator == 'e' ||
        decimalSeparator == 'E')
        return false;
    for (const char c : cell)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' ||
              c == decimalSeparator))
            return false;
    return true;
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
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const std::string tooLarge = where + " больше 64 МиБ (67108864 байт)";
    struct stat st {};
    if (::fstat(fd, &st) != 0) st.st_mode = 0;
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > kMaxTableBytes) {
        message = tooLarge;
        return std::nullopt;
    }
    if (S_ISREG(st.st_mode) && IsWorkbookFd(fd)) return LoadWorkbookTable(path, options, message);

    // The batch's own reading of records and cells: spreadsheet quoting, and
    // each cell as the spreadsheet shows it. Rows go to the table as they are
    // read, so that only a piece of the file is held at a time.
    RecordRules rules;
    rules.delimiter = IsCsvTableName(path) ? options.csvDelimiter : '\t';
    rules.quoteInCellIsText = !IsCsvTableName(path);
    // Each record of the file in turn, until use returns false; the errno of
    // a failed read, or -1 for a file over the limit.
    auto forEachRecord = [&](auto use) -> int {
        Pieces pieces(fd);
        RecordCells cells;
        bool first = true;
        std::size_t more = kPiece;  // bytes to read when what is held runs out
        bool runsOut = true;
        while (true) {
            if (runsOut && !pieces.AtEnd()) {
                if (const int error = pieces.Fill(more)) return error;
                if (pieces.Total() > kMaxTableBytes) return -1;
                if (first && std::string_view(pieces.begin(), pieces.Held()).starts_with(kByteOrderMark))
                    pieces.Take(pieces.begin() + kByteOrderMark.size());
                first = false;
                runsOut = false;
            }
            if (pieces.Held() == 0) return 0;
            const char* const next = ReadRecord(pieces.begin(), pieces.end(), rules, cells);
            // A record that runs to the end of what is held may go on in the file.
            if (!pieces.AtEnd() && next == pieces.end() && (pieces.end()[-1] != '\n' || cells.unclosed)) {
                more = 2 * pieces.Held() + kPiece;
                runsOut = true;
                continue;
            }
            more = kPiece;
            pieces.Take(next);
            runsOut = pieces.Held() == 0;
            if (!use(cells)) return 0;
        }
    };
    auto failed = [&](int error) {
        message = error < 0 ? tooLarge : "не удаётся прочитать " + Quoted(path) + ": " + ErrnoText(error);
        return std::nullopt;
    };

    WholeTableBuilder builder(options.scheme, options.decimalSeparator);
    if (S_ISREG(st.st_mode)) {
        // A first look counts the value cells and their bytes, so that the
        // table is made in one allocation each instead of growing by copies.
        const int headerRows = builder.HeaderRows(), lead = builder.LeadingColumns();
        std::size_t values = 0, bytes = 0;
        int row = 0;
        if (const int error = forEachRecord([&](const RecordCells& cells) {
                std::size_t length = cells.size();
                while (length > 0 && cells[length - 1].empty()) --length;
                if (row++ >= headerRows)
                    for (std::size_t i = lead; i < length; ++i) {
                        ++values;
                        bytes += cells[i].size();
                    }
                return true;
            }))
            return failed(error);
        builder.Reserve(values, bytes);
        if (::lseek(fd, 0, SEEK_SET) != 0) return failed(errno);
    }
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
    int row = 0;
    std::string quoteProblem;
    if (const int error = forEachRecord([&](const RecordCells& cells) {
            if (cells.badCell) {
                const CellRef cell{row, static_cast<int>(cells.badCell) - 1};
                quoteProblem = where + ": Ячейка " + CellName(cell) +
                               (cells.unclosed ? ": кавычка не закрыта." : ": кавычка не на месте.");
                return false;
            }
            texts.resize(cells.size());
            views.resize(cells.size());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (PlainCell(cells[i], options.decimalSeparator)) {
                    views[i] = cells[i];
                } else {
                    texts[i] = CellToFieldText(cells[i], options.decimalSeparator, CellSource::File);
                    views[i] = texts[i];
                }
            }
            ++row;
            return builder.AddRow(views);
        }))
        return failed(error);
    if (!quoteProblem.empty()) {
        message = quoteProblem;
        return std::nullopt;
    }
    TableProblem problem;
    std::optional<WholeTable> table = builder.Finish(problem);
    if (!table) message = where + ": " + problem.message;
    return table;
}

}  // namespace tarnela::cli
