#include "TableFile.h"

#include "Output.h"
#include "Rows.h"
#include "SpreadsheetCell.h"
#include "WorkbookInput.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela::cli {
namespace {

constexpr std::size_t kPiece = 1 << 20;

// Reads a file piece by piece, made UTF-8 (TextDecoder.h); the text not yet
// taken stays in the buffer.
class Pieces {
public:
    Pieces(int fd, TextEncoding encoding) : fd_(fd), decoder_(encoding) {}

    // Reads at least `more` bytes beyond those held, or up to the end; an errno or 0.
    int Fill(std::size_t more)
    {
        buffer_.erase(0, taken_);
        taken_ = 0;
        const std::size_t goal = buffer_.size() + more;
        while (!end_ && buffer_.size() < goal) {
            raw_.resize(std::min(goal - buffer_.size(), kPiece));
            const ssize_t got = ::read(fd_, raw_.data(), raw_.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            end_ = got == 0;
            total_ += static_cast<std::size_t>(got);
            decoder_.Decode(std::string_view(raw_.data(), static_cast<std::size_t>(got)), end_, buffer_);
        }
        return 0;
    }

    const TextDecoder& Decoder() const { return decoder_; }

    const char* begin() const { return buffer_.data() + taken_; }
    const char* end() const { return buffer_.data() + buffer_.size(); }
    std::size_t Held() const { return buffer_.size() - taken_; }
    void Take(const char* to) { taken_ = static_cast<std::size_t>(to - buffer_.data()); }
    bool AtEnd() const { return end_; }
    std::size_t Total() const { return total_; }

private:
    int fd_;
    TextDecoder decoder_;
    std::string raw_;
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
    // A file another program is still writing would give a table of neither
    // its old nor its new content. A pipe has no size, and its writes are
    // what it is read for.
    auto changed = [&] {
        struct stat after {};
        if (!S_ISREG(st.st_mode)) return false;
        if (::fstat(fd, &after) == 0 && after.st_size == st.st_size && after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            after.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
            return false;
        message = where + " изменилась во время чтения";
        return true;
    };
    if (S_ISREG(st.st_mode) && IsWorkbookFd(fd)) {
        std::optional<WholeTable> table = LoadWorkbookTable(path, options, message);
        if (changed()) return std::nullopt;
        return table;
    }

    // The batch's own reading of records and cells: spreadsheet quoting, and
    // each cell as the spreadsheet shows it. Rows go to the table as they are
    // read, so that only a piece of the file is held at a time.
    RecordRules rules;
    rules.delimiter = IsCsvTableName(path) ? options.csvDelimiter : '\t';
    rules.quoteInCellIsText = !IsCsvTableName(path);
    bool guessed = false;  // the last reading found windows-1251
    // Each record of the file in turn, until use returns false; the errno of
    // a failed read, or -1 for a file over the limit.
    auto forEachRecord = [&](auto use) -> int {
        Pieces pieces(fd, options.encoding);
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
            if (pieces.Held() == 0) {
                guessed = pieces.Decoder().Guessed();
                return 0;
            }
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
    // Large buffers straight from the system: they then grow in place and go
    // back when freed, so that the table's memory is what it keeps.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    if (S_ISREG(st.st_mode)) builder.Reserve(static_cast<std::size_t>(st.st_size));
    // Cells read as shown ("1 012,00") are few: their texts one after another,
    // and which cell each is, rather than a string per cell of a wide row.
    std::string shown;
    std::vector<std::pair<std::size_t, std::size_t>> shownCells;  // cell, where its text ends in shown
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
            views.resize(cells.size());
            shown.clear();
            shownCells.clear();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                views[i] = cells[i];
                if (!PlainCell(cells[i], options.decimalSeparator)) {
                    shown += CellToFieldText(cells[i], options.decimalSeparator, CellSource::File);
                    shownCells.emplace_back(i, shown.size());
                }
            }
            for (std::size_t k = 0, begin = 0; k < shownCells.size(); begin = shownCells[k++].second)
                views[shownCells[k].first] = std::string_view(shown).substr(begin, shownCells[k].second - begin);
            ++row;
            return builder.AddRow(views);
        }))
        return failed(error);
    if (changed()) return std::nullopt;
    if (!quoteProblem.empty()) {
        message = quoteProblem;
        return std::nullopt;
    }
    if (guessed && options.sayEncoding)
        Complain(Quoted(path) + ": не UTF-8, читается как windows-1251 (кодировку задаёт --encoding)");
    TableProblem problem;
    std::optional<WholeTable> table = builder.Finish(problem);
    if (!table) message = where + ": " + problem.message;
    return table;
}

}  // namespace tarnela::cli
