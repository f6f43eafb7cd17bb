#include "Output.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tarnela::cli {

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The reader has what it wanted (e.g. `| head`): nothing to report.
            if (errno == EPIPE)
                _exit(0);
            if (fd != STDERR_FILENO)
                Complain(std::string("ошибка записи: ") + std::strerror(errno));
            _exit(2);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string ErrnoText(int error)
{
    switch (error) {
    case ENOENT: return "файл не найден";
    case EACCES: return "нет доступа";
    case EISDIR: return "это каталог";
    default: return std::strerror(error);
    }
}

void Complain(std::string_view message)
{
    std::string line = "tarnela-calc: ";
    line += message;
    line += '\n';
    WriteAll(STDERR_FILENO, line);
}

}  // namespace tarnela::cli
