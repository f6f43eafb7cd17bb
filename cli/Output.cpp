#include "Output.h"

#include "ByteIo.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tarnela::cli {

void DieOfBrokenPipe()
{
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    _exit(128 + SIGPIPE);  // only if SIGPIPE is blocked
}

void WriteOut(std::string_view bytes)
{
    const int error = FdSink(STDOUT_FILENO).Write(bytes);
    if (error == 0)
        return;
    if (error == EPIPE)
        DieOfBrokenPipe();
    Complain(std::string("ошибка записи: ") + std::strerror(error));
    _exit(2);
}

void WriteErr(std::string_view bytes)
{
    FdSink(STDERR_FILENO).Write(bytes);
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
    WriteErr(line);
}

std::string Quoted(std::string_view text, size_t maxBytes)
{
    std::string out = "«";
    const bool cut = text.size() > maxBytes;
    if (cut) {
        text = text.substr(0, maxBytes);
        // Do not end inside a UTF-8 sequence.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.remove_suffix(1);
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.remove_suffix(1);
    }
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    if (cut)
        out += "…";
    out += "»";
    return out;
}

}  // namespace tarnela::cli
