// Rows are independent, so the batch runs as a pipeline: this thread reads
// chunks of whole records, workers turn each chunk into its output text, and a
// writer thread writes the chunks back in input order. A fixed ring of chunks,
// each holding at most one record's limit, bounds the memory however long the
// input or any line of it is.
#include "Batch.h"

#include "Output.h"
#include "Records.h"
#include "Rows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnela::cli {
namespace {

constexpr std::array<std::string_view, 3> kOutputColumns = {"V", "Сообщение", "Операнд"};
constexpr std::string_view kPickedCellColumn = "Ячейка";  // with --table

// "rows done, rows per second" once a batch has run for a second. A display
// that cannot be written (a terminal that went away) switches itself off:
// the rows matter more than the display.
class Progress {
public:
    Progress(bool enabled, ByteSink& sink) : enabled_(enabled), sink_(sink) {}

    void Update(size_t rows)
    {
        if (!enabled_)
            return;
        const auto now = Clock::now();
        if (now - start_ < std::chrono::seconds(1)
            || (shown_ && now - last_ < std::chrono::milliseconds(250)))
            return;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        char line[128];
        std::snprintf(line, sizeof line, "\r\033[Kстрок обработано: %zu, %.0f строк/с", rows,
                      rows / seconds);
        Show(line);
        shown_ = enabled_;
        last_ = now;
    }

    void Finish()
    {
        if (shown_)
            Show("\r\033[K");
    }

private:
    void Show(std::string_view text)
    {
        if (sink_.Write(text) != 0)
            enabled_ = false;
    }

    using Clock = std::chrono::steady_clock;
    bool enabled_;
    ByteSink& sink_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_;
};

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
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Work(); });
        threads_.emplace_back([this] { Write(); });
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

    // Waits until every published chunk is written; the errno of a failed
    // write, or 0.
    int Finish()
    {
        if (!threads_.empty()) {
            {
                std::lock_guard lock(mutex_);
                inputDone_ = true;
            }
            published_.notify_all();
            done_.notify_all();
            for (auto& thread : threads_)
                thread.join();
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
                if (taken_ == filled_)
                    return;
                seq = taken_++;
            }
            Chunk& chunk = chunks_[seq % chunks_.size()];
            chunk.out.clear();
            if (chunk.overlong) {
                writer.AnswerOverlong(chunk.out);
                chunk.rows = 1;
            } else {
                chunk.rows = writer.AnswerAll(chunk.in.data() + chunk.begin,
                                              chunk.in.data() + chunk.size, chunk.out);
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
                    return (written_ < filled_
                            && chunks_[written_ % chunks_.size()].state == Chunk::State::Done)
                           || (inputDone_ && written_ == filled_);
                });
                if (written_ == filled_)
                    return;
                chunk = &chunks_[written_ % chunks_.size()];
            }
            if (!writeError_) {
                if (const int error = output_.Write(chunk->out))
                    writeError_ = error;
                rows += chunk->rows;
                progress_.Update(rows);
            }
            // Text kept for a long line is given back.
            if (chunk->out.capacity() > kMaxRecordBytes)
                std::string().swap(chunk->out);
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
    std::condition_variable published_;  // a chunk to answer (workers)
    std::condition_variable done_;       // a chunk answered (the writer)
    std::condition_variable freed_;      // a chunk written (the reader)
    size_t filled_ = 0, taken_ = 0, written_ = 0;  // chunk sequence numbers
    bool inputDone_ = false;
    std::atomic<int> writeError_ = 0;
};

BatchResult OutputResult(int error)
{
    return {error == EPIPE ? BatchEnd::OutputClosed : BatchEnd::OutputFailed, error};
}

}  // namespace

BatchResult RunBatch(const BatchOptions& options, ByteSource& input, ByteSink& output,
                     ByteSink& messages)
{
    auto complain = [&](std::string_view message) {
        messages.Write("tarnela-calc: " + std::string(message) + "\n");
        return BatchResult{BatchEnd::Unusable};
    };
    Layout layout;
    layout.def = &GetScheme(options.scheme);
    layout.decimalSeparator = options.decimalSeparator;
    layout.csv = options.csv;
    layout.delimiter = options.csv ? options.delimiter : '\t';
    layout.headerless = !options.columns.empty();
    layout.table = options.table;
    const char delimiter = layout.delimiter;

    // A row of queries is answered by a line several times its length; smaller
    // chunks keep each chunk's output as small as in the plain batch.
    RecordReader reader(input, true, delimiter, layout.table ? 64 * 1024 : 256 * 1024);
    auto readError = [&] {
        return complain("не удаётся прочитать " + Quoted(options.source) + ": "
                        + ErrnoText(reader.Error()));
    };
    Chunk first;
    RecordReader::Got got = reader.Next(first.in, first.size);  // without the byte order mark

    if (layout.headerless) {
        if (std::string message = ResolveColumns(options.columns, layout); !message.empty())
            return complain(message);
    } else {
        if (got == RecordReader::Got::Error)
            return readError();
        if (got == RecordReader::Got::End)
            return complain("в " + Quoted(options.source) + " нет строки заголовка");
        if (got == RecordReader::Got::Overlong)
            return complain("строка заголовка в " + Quoted(options.source)
                            + " длиннее 1 МиБ");
        const char* const begin = first.in.data() + first.begin;
        const char* const end = first.in.data() + first.size;
        std::vector<std::string> names;
        RecordCells cells;
        const char* const next = ReadRecord(begin, end, BatchRecordRules(layout), cells);
        if (cells.badCell)
            return complain("заголовок: кавычка не на месте в ячейке "
                            + std::to_string(cells.badCell));
        for (size_t i = 0; i < cells.size(); ++i)
            names.emplace_back(cells[i]);
        first.begin = static_cast<size_t>(next - first.in.data());
        if (std::string message = ResolveColumns(names, layout); !message.empty())
            return complain(message);

        std::string outHeader;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                outHeader += delimiter;
            AppendCsvCell(outHeader, names[i], delimiter);  // names need no quotes
        }
        for (std::string_view column : kOutputColumns) {
            outHeader += delimiter;
            outHeader += column;
        }
        if (layout.table) {
            outHeader += delimiter;
            outHeader += kPickedCellColumn;
        }
        outHeader += '\n';
        if (const int error = output.Write(outHeader))
            return OutputResult(error);
    }

    // Beyond a few workers the single reader and writer set the pace, and
    // each worker adds two chunks of memory.
    const unsigned workers = options.workers
                                 ? options.workers
                                 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    Progress progress(options.progress, messages);
    Pipeline pipeline(layout, workers, output, progress);
    while (got == RecordReader::Got::Records || got == RecordReader::Got::Overlong) {
        Chunk* chunk = pipeline.NextFree();
        if (!chunk)
            break;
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
    if (const int error = pipeline.Finish())
        return OutputResult(error);
    if (got == RecordReader::Got::Error)
        return readError();
    return {};
}

int RunBatchOnFd(BatchOptions options, int fd)
{
    // Buffers that grew for a long line go straight back to the system when
    // freed, instead of staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    options.progress = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO) && !isatty(fd);
    FdSource input(fd);
    FdSink output(STDOUT_FILENO);
    FdSink messages(STDERR_FILENO);
    const BatchResult result = RunBatch(options, input, output, messages);
    switch (result.end) {
    case BatchEnd::Done:
        return 0;
    case BatchEnd::Unusable:
        return 2;
    case BatchEnd::OutputClosed:
        DieOfBrokenPipe();
    case BatchEnd::OutputFailed:
        Complain(std::string("ошибка записи: ") + std::strerror(result.error));
        return 2;
    }
    return 2;
}

}  // namespace tarnela::cli
