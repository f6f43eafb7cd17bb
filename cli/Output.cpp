/*
 * Writes output and messages straight to descriptors 1 and 2 through FdSink, and turns failures
 * into ways of ending. A closed pipe on stdout ends the process by SIGPIPE. Any other write error
 * takes back from a regular output file the bytes that call wrote, reports the error in Russian
 * and exits with status 2. ErrnoText gives those reports their words, Complain adds the program's
 * name, and Quoted makes input text fit to show inside a message.
 */
#include "Output.h"

#include "ByteIo.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela::cli {

void DieOfBrokenPipe()
{
    // The default action comes first: with a handler or SIG_IGN in place, the raise would not end
    // the process.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    // 128 plus the signal's number is the status a shell reports for a death by that signal.
    _exit(128 + SIGPIPE);  // only if SIGPIPE is blocked
}

void WriteOut(std::string_view bytes)
{
    FdSink sink(STDOUT_FILENO);
    const int error = sink.Write(bytes);
    if (error == 0) return;
    // write reports EPIPE only when SIGPIPE did not already end the process; it still ends the way
    // a pipe filter would.
    if (error == EPIPE) DieOfBrokenPipe();
    // A regular file keeps no half line: what this call wrote is taken back.
    TruncateCutOutput(STDOUT_FILENO, sink.WrittenBeforeFailure());
    // _exit skips exit handlers and static destructors; nothing is buffered here, so nothing is
    // lost.
    Complain("ошибка записи: " + ErrnoText(error));
    _exit(2);
}

void WriteErr(std::string_view bytes) { FdSink(STDERR_FILENO).Write(bytes); }

void TruncateCutOutput(int fd, std::size_t cutBytes)
{
    struct stat st;
    // Pipes, terminals and an fd that fstat cannot read are left alone: only a regular file can be
    // shortened.
    if (cutBytes == 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The offset is just past the bytes written last, in append mode too.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    // Example: an offset of 1000 after a write of which 37 bytes went out cuts the file to 963
    // bytes. An offset below cutBytes leaves the file as it is; ftruncate is retried only on
    // EINTR.
    if (end >= static_cast<off_t>(cutBytes))
        while (::ftruncate(fd, end - static_cast<off_t>(cutBytes)) != 0 && errno == EINTR) {
        }
}

std::string ErrnoText(int error)
{
    // Our own words: the C library's texts would mix languages in one line.
    switch (error) {
    case ENOENT: return "файл не найден";
    case EACCES: return "нет доступа";
    case EPERM: return "операция не разрешена";
    case EISDIR: return "это каталог";
    case ENOTDIR: return "в пути есть не каталог";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "слишком много символических ссылок";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENOSPC: return "на диске нет места";
    case EDQUOT: return "исчерпана дисковая квота";
    case EFBIG: return "файл превысил допустимый размер";
    case EROFS: return "файловая система только для чтения";
    case EIO: return "ошибка ввода-вывода";
    case ENXIO:
    case ENODEV: return "устройство недоступно";
    case EBADF: return "файл не открыт";
    case EINVAL: return "файл не поддерживает эту операцию";
    case ENOMEM: return "не хватает памяти";
    case ECONNRESET: return "соединение сброшено другой стороной";
    case ECONNABORTED: return "соединение прервано";
    case ENOTCONN: return "соединение не установлено";
    case ETIMEDOUT: return "истекло время ожидания";
    case EHOSTUNREACH:
    case ENETUNREACH: return "сеть недоступна";
    case ENETDOWN: return "сеть не работает";
    case ESTALE: return "файл на сетевом диске больше не доступен";
    case EAGAIN: return "ресурс временно недоступен";
    case EPIPE: return "читатель вывода закрыл канал";
    default: return "системная ошибка № " + std::to_string(error);
    }
}

void Complain(std::string_view message)
{
    // One string, so the whole message goes to stderr in a single Write.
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
        // A lead byte (0xC0 and up) left last would start a sequence whose rest was cut off.
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.remove_suffix(1);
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
    if (cut) out += "…";
    out += "»";
    return out;
}

}  // namespace tarnela::cli
