/*
 * Loads a space-separated table by reading the whole file into memory, up to the table size limit,
 * and passing the text to ReadSpacedTable. Every failure returns nothing with a message that names
 * the file.
 */
#include "SpacedTable.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "Output.h"
#include "SplitText.h"
#include "TableFile.h"

namespace tarnela::cli {

std::optional<WholeTable> LoadSpacedTableFile(const std::string& path, Scheme scheme, char decimalSeparator,
                                              std::string& message)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = "не удаётся открыть " + Quoted(path) + ": " + ErrnoText(errno);
        return std::nullopt;
    }
    // Such a table is a page's worth: the whole text is held, within the
    // limit of any table file.
    std::string text;
    char buffer[1 << 16];
    int error = 0;
    // Reading stops once the text passes the limit, so an oversized file costs at most one buffer
    // beyond it.
    while (text.size() <= kMaxTableBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried. Any other error is kept for the message after the close.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (error) {
        message = "не удаётся прочитать " + Quoted(path) + ": " + ErrnoText(error);
        return std::nullopt;
    }
    // A file of exactly kMaxTableBytes passes, and only a larger one is refused.
    if (text.size() > kMaxTableBytes) {
        message = "таблица " + Quoted(path) + " больше 64 МиБ (67108864 байт)";
        return std::nullopt;
    }
    std::string problem;
    std::optional<WholeTable> table = ReadSpacedTable(text, scheme, decimalSeparator, problem);
    if (!table) message = "таблица " + Quoted(path) + ": " + problem;
    return table;
}

}  // namespace tarnela::cli
