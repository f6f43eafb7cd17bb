#include "TableFile.h"

#include "Output.h"
#include "Rows.h"
#include "SpreadsheetCell.h"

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
                if (errno == EINTR)
                    continue;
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
    if (decimalSeparator == '+' || decimalSeparator == '-' || decimalSeparator == 'e'
        || decimalSeparator == 'E')
        return false;
    for (const char c : cell)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E'
              || c == decimalSeparator))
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
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<std::size_t>(st.st_size) > kMaxTableBytes) {
        message = tooLarge;
        return std::nullopt;
    }

    // The batch's own reading of records and cells: spreadsheet quoting, and
    // each cell as the spreadsheet shows it. Rows go to the table as they are
    // read, so that only a piece of the file is held at a time.
    RecordRules rules;
    rules.delimiter = IsCsvTableName(path) ? options.csvDelimiter : '\t';
    rules.quoteInCellIsText = !IsCsvTableName(path);
    WholeTableBuilder builder(options.scheme, options.decimalSeparator);
    Pieces pieces(fd);
    RecordCells cells;
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
    int row = 0;
    bool first = true;
    std::size_t more = kPiece;  // bytes to read when what is held runs out
    bool runsOut = true;
    while (true) {
        if (runsOut && !pieces.AtEnd()) {
            if (const int error = pieces.Fill(more)) {
                message = "не удаётся прочитать " + Quoted(path) + ": " + ErrnoText(error);
                return std::nullopt;
            }
            if (pieces.Total() > kMaxTableBytes) {
                message = tooLarge;
                return std::nullopt;
            }
            if (first && std::string_view(pieces.begin(), pieces.Held()).starts_with(kByteOrderMark))
                pieces.Take(pieces.begin() + kByteOrderMark.size());
            first = false;
            runsOut = false;
        }
        if (pieces.Held() == 0)
            break;
        const char* const next = ReadRecord(pieces.begin(), pieces.end(), rules, cells);
        // A record that runs to the end of what is held may go on in the file.
        if (!pieces.AtEnd() && next == pieces.end()
            && (pieces.end()[-1] != '\n' || cells.unclosed)) {
            more = 2 * pieces.Held() + kPiece;
            runsOut = true;
            continue;
        }
        more = kPiece;
        pieces.Take(next);
        runsOut = pieces.Held() == 0;
        if (cells.badCell) {
            const CellRef cell{row, static_cast<int>(cells.badCell) - 1};
            message = where + ": Ячейка " + CellName(cell) + ": кавычка не на месте.";
            return std::nullopt;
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
        if (!builder.AddRow(views))
            break;
    }
    TableProblem problem;
    std::optional<WholeTable> table = builder.Finish(problem);
    if (!table)
        message = where + ": " + problem.message;
    return table;
}

}  // namespace tarnela::cli
