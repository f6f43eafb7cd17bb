// Rows are independent, so the batch runs as a pipeline: this thread reads
// chunks of whole records, workers turn each chunk into its output text, and a
// writer thread writes the chunks back in input order. A fixed ring of chunks,
// each holding at most one record's limit, bounds the memory however long the
// input or any line of it is.
#include "Batch.h"

#include "Fatal.h"
#include "HeaderNames.h"
#include "Output.h"
#include "Records.h"
#include "Rows.h"
#include "SolveCommand.h"
#include "TextSource.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnela::cli {
namespace {

constexpr std::array<std::string_view, 3> kOutputColumns = {"V", "Сообщение", "Операнд"};
constexpr std::string_view kPickedCellColumn = "Ячейка";  // with --table
constexpr int kMaxTitleRows = 16;

// "rows done, rows per second" once a batch has run for a second. A display
// that cannot be written (a terminal that went away) switches itself off:
// the rows matter more than the display.
class Progress {
public:
    Progress(bool enabled, ByteSink& sink) : enabled_(enabled), sink_(sink) {}

    void Update(size_t rows)
    {
        if (!enabled_) return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) ||
            (shown_ && now - last_ < std::chrono::milliseconds(250)))
            return;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        char line[128];
        std::snprintf(line, sizeof line, "\r\033[Kстрок обработано: %zu, %.0f строк/с", rows, rows / seconds);
        Show(line);
        shown_ = enabled_;
        last_ = now;
    }

    void Finish()
    {
        if (shown_) Show("\r\033[K");
    }

private:
    void Show(std::string_view text)
    {
        if (sink_.Write(text) != 0) enabled_ = false;
    }

    using Clock = std::chrono::steady_clock;
    bool enabled_;
    ByteSink& sink_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_;
};

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The length of the whole output rows at the start of out[0, size): in CSV a
// line end inside quotes belongs to a cell.
size_t WholeRowsLength(std::string_view out, size_t size, bool csv)
{
    size_t whole = 0;
    bool quoted = false;
    for (size_t i = 0; i < size; ++i) {
        if (csv && out[i] == '"')
            quoted = !quoted;
        else if (out[i] == '\n' && !quoted)
            whole = i + 1;
    }
    return whole;
}

struct Chunk {
    std::vector<char> in;
    size_t begin = 0, size = 0;  // the records are in[begin, size)
    bool overlong = false;       // instead: one record too long to read
    std::string out;
    size_t rows = 0;
    enum class State { Free, Busy, Done } state = State::Free;
};

class Pipeline {
public:
    Pipeline(const Layout& layout, unsigned workers, ByteSink& output, Progress& progress)
        : layout_(layout), chunks_(2 * workers + 2), output_(output), progress_(progress)
    {
        // The stop signals reach only the reading thread, so that a read
        // waiting for input returns at once, while the writer never has a
        // write cut short: its output always ends with a whole chunk.
        sigset_t stops, old;
        sigemptyset(&stops);
        for (const int sig : kStopSignals) sigaddset(&stops, sig);
        pthread_sigmask(SIG_BLOCK, &stops, &old);
        // A thread is memory too (its stack): where fewer can be made, fewer
        // workers do; without the writer and one worker, memory has run out.
        try {
            threads_.emplace_back([this] { Write(); });
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            if (threads_.size() < 2) DieOfMemory();
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    ~Pipeline() { Finish(); }

    // The chunk that the next Publish() hands on, once it is free again; null
    // once the output has failed, when reading on is pointless.
    Chunk* NextFree()
    {
        Chunk& chunk = chunks_[filled_ % chunks_.size()];
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return chunk.state == Chunk::State::Free; });
        return writeError_ ? nullptr : &chunk;
    }

    void Publish()
    {
        {
            std::lock_guard lock(mutex_);
            chunks_[filled_ % chunks_.size()].state = Chunk::State::Busy;
            ++filled_;
        }
        published_.notify_one();
    }

    // Of a failed write: the bytes that went out after the last whole row.
    size_t CutBytes() const { return cutBytes_; }

    // Waits until every published chunk is written (after a stop signal, only
    // the one being written); the errno of a failed write, or 0.
    int Finish()
    {
        if (!threads_.empty()) {
            {
                std::lock_guard lock(mutex_);
                inputDone_ = true;
            }
            published_.notify_all();
            done_.notify_all();
            for (auto& thread : threads_) thread.join();
            threads_.clear();
            progress_.Finish();
        }
        return writeError_;
    }

private:
    void Work()
    {
        RowWriter writer(layout_);
        while (true) {
            size_t seq;
            {
                std::unique_lock lock(mutex_);
                published_.wait(lock, [&] { return taken_ < filled_ || inputDone_; });
                if (taken_ == filled_) return;
                seq = taken_++;
            }
            Chunk& chunk = chunks_[seq % chunks_.size()];
            chunk.out.clear();
            if (StopSignal()) {  // nothing more is written
                chunk.rows = 0;
            } else if (chunk.overlong) {
                writer.AnswerOverlong(chunk.out);
                chunk.rows = 1;
            } else {
                chunk.rows =
                    writer.AnswerAll(chunk.in.data() + chunk.begin, chunk.in.data() + chunk.size, chunk.out);
            }
            {
                std::lock_guard lock(mutex_);
                chunk.state = Chunk::State::Done;
            }
            done_.notify_one();
        }
    }

    void Write()
    {
        size_t rows = 0;
        while (true) {
            Chunk* chunk;
            {
                std::unique_lock lock(mutex_);
                done_.wait(lock, [&] {
                    return (written_ < filled_ &&
                            chunks_[written_ % chunks_.size()].state == Chunk::State::Done) ||
                           (inputDone_ && written_ == filled_);
                });
                if (written_ == filled_) return;
                chunk = &chunks_[written_ % chunks_.size()];
            }
            if (!writeError_ && !StopSignal()) {
                const RowsGuard whole;
                if (const int error = output_.Write(chunk->out)) {
                    const size_t sent = output_.WrittenBeforeFailure();
                    cutBytes_ = sent - WholeRowsLength(chunk->out, sent, layout_.options.csv);
                    writeError_ = error;
                }
                rows += chunk->rows;
                progress_.Update(rows);
            }
            // Text kept for a long line is given back.
            if (chunk->out.capacity() > kMaxRecordBytes) std::string().swap(chunk->out);
            {
                std::lock_guard lock(mutex_);
                chunk->state = Chunk::State::Free;
                ++written_;
            }
            freed_.notify_one();
        }
    }

    const Layout& layout_;
    std::vector<Chunk> chunks_;
    ByteSink& output_;
    Progress& progress_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    // One condition each, so that an event wakes only the thread it concerns.
    std::condition_variable published_;            // a chunk to answer (workers)
    std::condition_variable done_;                 // a chunk answered (the writer)
    std::condition_variable freed_;                // a chunk written (the reader)
    size_t filled_ = 0, taken_ = 0, written_ = 0;  // chunk sequence numbers
    bool inputDone_ = false;
    std::atomic<int> writeError_ = 0;
    size_t cutBytes_ = 0;
};

BatchResult OutputResult(int error, size_t cutBytes)
{
    return {error == EPIPE ? BatchEnd::OutputClosed : BatchEnd::OutputFailed, error, cutBytes};
}

// The option that reads a header whose cells are separated by c.
std::string DelimiterOption(char c) { return c == '\t' ? "--tsv" : std::string("--csv='") + c + "'"; }

// Whether c, one of the delimiters spreadsheets write, stands in the header
// and is not the one it was read with.
bool IsOtherDelimiter(char c, std::string_view header, const Layout& layout)
{
    return c != layout.delimiter && header.find(c) != header.npos;
}

// The header's cells as c separates them, trailing empty ones dropped.
std::vector<std::string> SplitHeader(std::string_view header, char c)
{
    std::vector<std::string> names;
    for (size_t start = 0;;) {
        const size_t at = header.find(c, start);
        names.emplace_back(header.substr(start, at == header.npos ? at : at - start));
        if (at == header.npos) break;
        start = at + 1;
    }
    while (names.size() > 1 && names.back().empty()) names.pop_back();
    return names;
}

// For a header read as one cell: the cell delimiter among those spreadsheets
// write that reads it as a usable header, or 0. A header of several cells is
// split right already: a comma in it is a unit's ("A, °C"), no delimiter.
char OtherDelimiter(std::string_view header, const Layout& layout)
{
    if (header.ends_with('\n')) header.remove_suffix(1);
    if (header.ends_with('\r')) header.remove_suffix(1);
    for (const char c : {';', ',', '\t'}) {
        if (!IsOtherDelimiter(c, header, layout)) continue;
        Layout trial = layout;
        if (ResolveColumns(SplitHeader(header, c), trial).empty()) return c;
    }
    return 0;
}

// For a header that names no operands as read: a hint at the cell delimiter
// that reads it, when it holds one of those that spreadsheets write. The one
// that gives a usable header is named first; otherwise the first one found.
std::string DelimiterHint(std::string_view header, const Layout& layout)
{
    char found = OtherDelimiter(header, layout);
    for (const char c : {';', ',', '\t'})
        if (!found && IsOtherDelimiter(c, header, layout)) found = c;
    if (!found) return {};
    const std::string shown = found == '\t' ? "TAB" : "«" + std::string(1, found) + "»";
    std::string hint =
        "; похоже, ячейки разделены знаком " + shown + ": такой файл читает " + DelimiterOption(found);
    if (found == layout.options.decimalSeparator)
        hint += std::string(" --decimal-separator=") + (found == ',' ? '.' : ',');
    return hint;
}

}  // namespace

BatchResult RunBatch(const BatchOptions& options, ByteSource& rawInput, ByteSink& output, ByteSink& messages)
{
    Utf8Source input(rawInput, options.encoding);
    if (options.sayEncoding)
        input.OnGuess([&] {
            messages.Write("tarnela-calc: " + Quoted(options.source) +
                           ": не UTF-8, читается как windows-1251 (кодировку задаёт --encoding)\n");
        });
    auto complain = [&](std::string_view message) {
        messages.Write("tarnela-calc: " + std::string(message) + "\n");
        return BatchResult{BatchEnd::Unusable};
    };
    Layout layout(options);
    const char delimiter = layout.delimiter;
    // Named columns are checked before anything is read.
    if (layout.Headerless()) {
        if (std::string message = ResolveColumns(options.columns, layout); !message.empty())
            return complain(message);
    }

    // A row of queries is answered by a line several times its length; smaller
    // chunks keep each chunk's output as small as in the plain batch.
    RecordReader reader(input, true, delimiter, layout.options.table ? 64 * 1024 : 256 * 1024);
    auto readError = [&] {
        return complain("не удаётся прочитать " + Quoted(options.source) + ": " + ErrnoText(reader.Error()));
    };
    Chunk first;
    RecordReader::Got got = reader.Next(first.in, first.size);  // without the byte order mark
    if (StopSignal()) return {BatchEnd::Stopped};

    if (!layout.Headerless()) {
        if (got == RecordReader::Got::Error) return readError();
        if (got == RecordReader::Got::End)
            return complain("в " + Quoted(options.source) + " нет строки заголовка");
        if (got == RecordReader::Got::Overlong)
            return complain("строка заголовка в " + Quoted(options.source) + " длиннее " + RecordLimitName());
        std::vector<std::string> names;
        RecordCells cells;
        // Title rows above the header (one cell of text, or none) are passed
        // over, a few of them.
        std::string titleMessage;  // what the last row passed over as a title would have got as a header
        for (int titles = 0;; ++titles) {
            const char* const begin = first.in.data() + first.begin;
            const char* const end = first.in.data() + first.size;
            if (begin == end) {
                first.begin = 0;
                got = reader.Next(first.in, first.size);
                if (got == RecordReader::Got::Error) return readError();
                if (got == RecordReader::Got::End)
                    return complain(titleMessage.empty() ? "в " + Quoted(options.source) + " нет строки заголовка"
                                                         : titleMessage);
                if (got == RecordReader::Got::Overlong)
                    return complain("строка заголовка в " + Quoted(options.source) + " длиннее " +
                                    RecordLimitName());
                continue;
            }
            const char* const next = ReadRecord(begin, end, BatchRecordRules(layout), cells);
            if (cells.badCell)
                return complain("заголовок: кавычка не на месте в ячейке " + std::to_string(cells.badCell));
            names.clear();
            for (size_t i = 0; i < cells.size(); ++i) names.emplace_back(cells[i]);
            first.begin = static_cast<size_t>(next - first.in.data());
            // Empty cells after the last name are no columns, as in the rows.
            while (names.size() > 1 && names.back().empty()) names.pop_back();
            std::string message = ResolveColumns(names, layout);
            if (message.empty()) break;
            const std::string_view line(begin, static_cast<size_t>(next - begin));
            const std::vector<std::string_view> views(names.begin(), names.end());
            if (titles < kMaxTitleRows && IsTitleRow(views) && !OtherDelimiter(line, layout)) {
                if (!names[0].empty()) titleMessage = message;
                continue;
            }
            return complain(message + (names.size() == 1 ? DelimiterHint(line, layout) : std::string()));
        }

        std::string outHeader;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) outHeader += delimiter;
            AppendCell(outHeader, names[i], layout);
        }
        for (std::string_view column : kOutputColumns) {
            outHeader += delimiter;
            // --solve: the roots' column is the argument's
            outHeader += column == kResultName && options.solveAxis >= 0
                             ? SoughtName(*layout.def, options.solveAxis)
                             : column;
        }
        if (layout.options.table) {
            outHeader += delimiter;
            outHeader += kPickedCellColumn;
        }
        outHeader += '\n';
        if (const int error = output.Write(outHeader))
            return OutputResult(error, output.WrittenBeforeFailure());
    }

    // Beyond a few workers the single reader and writer set the pace, and
    // each worker adds two chunks of memory.
    const unsigned workers =
        options.workers ? options.workers : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    Progress progress(options.progress, messages);
    Pipeline pipeline(layout, workers, output, progress);
    while (got == RecordReader::Got::Records || got == RecordReader::Got::Overlong) {
        Chunk* chunk = pipeline.NextFree();
        // Records read after a stop signal are not answered: one may be cut.
        if (!chunk || StopSignal()) break;
        if (first.size > 0 || got == RecordReader::Got::Overlong) {
            std::swap(chunk->in, first.in);
            chunk->begin = first.begin;
            chunk->size = first.size;
            chunk->overlong = got == RecordReader::Got::Overlong;
            pipeline.Publish();
        }
        first.begin = 0;
        got = reader.Next(first.in, first.size);
    }
    // A write error comes first: a file that holds a cut row is to be mended.
    if (const int error = pipeline.Finish()) return OutputResult(error, pipeline.CutBytes());
    if (StopSignal()) return {BatchEnd::Stopped};
    if (got == RecordReader::Got::Error) return readError();
    return {};
}

namespace {

std::array<bool, kStopSignals.size()> caughtStopSignals{};

void OnStopSignal(int sig)
{
    RequestStop(sig);
    // Once: any second one of them ends the program at once.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (size_t i = 0; i < kStopSignals.size(); ++i)
        if (caughtStopSignals[i]) sigaction(kStopSignals[i], &fallback, nullptr);
}

// SIGINT, SIGTERM and SIGHUP let the batch end its output with a whole row
// before the program ends by the same signal. A signal the caller ignores
// (nohup) stays ignored.
void CatchStopSignals()
{
    PrepareStopWakeUp();
    for (size_t i = 0; i < kStopSignals.size(); ++i) {
        const int sig = kStopSignals[i];
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        caughtStopSignals[i] = true;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : kStopSignals)  // so that the handler runs once
            sigaddset(&action.sa_mask, other);
        action.sa_flags = 0;  // no SA_RESTART: a waiting read returns
        sigaction(sig, &action, nullptr);
    }
}

[[noreturn]] void DieOfSignal(int sig)
{
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    _exit(128 + sig);  // only if the signal is blocked
}

// A regular file that is both input and output would be read while it grows.
bool SameRegularFile(int a, int b)
{
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

int RunBatchOnFd(BatchOptions options, int fd)
{
    // Buffers that grew for a long line go straight back to the system when
    // freed, instead of staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    if (SameRegularFile(fd, STDOUT_FILENO)) {
        Complain(Quoted(options.source) + " — одновременно вход и вывод: направьте вывод в другой файл");
        return 2;
    }
    CatchStopSignals();
    options.progress = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO) && !isatty(fd);
    options.sayEncoding = isatty(STDERR_FILENO);
    FdSource input(fd);
    FdSink output(STDOUT_FILENO);
    FdSink messages(STDERR_FILENO);
    const BatchResult result = RunBatch(options, input, output, messages);
    switch (result.end) {
    case BatchEnd::Done: return 0;
    case BatchEnd::Unusable: return 2;
    case BatchEnd::OutputClosed: DieOfBrokenPipe();
    case BatchEnd::OutputFailed:
        TruncateCutOutput(STDOUT_FILENO, result.cutBytes);
        Complain("ошибка записи: " + ErrnoText(result.error));
        if (StopSignal()) DieOfSignal(StopSignal());
        return 2;
    case BatchEnd::Stopped: DieOfSignal(StopSignal());
    }
    return 2;
}

}  // namespace tarnela::cli
