// Rows are independent, so the batch runs as a pipeline: this thread reads
// chunks of whole lines, workers turn each chunk into its output text, and a
// writer thread writes the chunks back in input order. A fixed ring of chunks
// bounds the memory however long the input is.
#include "Batch.h"

#include "Functions.h"
#include "Output.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace tarnela::cli {
namespace {

constexpr size_t kChunkBytes = 256 * 1024;
constexpr size_t kMaxOperands = 32;
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Result, message and operand columns appended to every line.
constexpr std::string_view kOutputColumns = "\tV\tСообщение\tОперанд";

// Hands out whole lines: a chunk ends after its last '\n' (only the end of
// the input may leave a last line without one); the rest waits for the next.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // False at the end of the input or on a read error (then Error() != 0).
    bool Fill(std::vector<char>& buf, size_t& size)
    {
        if (buf.size() < kChunkBytes)
            buf.resize(kChunkBytes);
        if (buf.size() < carry_.size() * 2)
            buf.resize(carry_.size() * 2);
        std::copy(carry_.begin(), carry_.end(), buf.begin());
        size = carry_.size();
        carry_.clear();
        while (true) {
            if (eof_)
                return size > 0;
            if (size == buf.size())  // one line longer than the chunk
                buf.resize(buf.size() * 2);
            const size_t wanted = buf.size() - size;
            const ssize_t n = ::read(fd_, buf.data() + size, wanted);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            if (n == 0) {
                eof_ = true;
                continue;
            }
            size += static_cast<size_t>(n);
            // A full chunk, or a source that paused (pipe, terminal): pass on
            // the complete lines so far, so that rows piped or typed slowly
            // get their answers at once.
            const bool full = size == buf.size();
            const bool paused = static_cast<size_t>(n) < wanted;
            if ((full || paused) && CutAfterLastNewline(buf, size))
                return true;
        }
    }

    int Error() const { return error_; }

private:
    bool CutAfterLastNewline(const std::vector<char>& buf, size_t& size)
    {
        auto rend = std::make_reverse_iterator(buf.begin());
        auto it = std::find(std::make_reverse_iterator(buf.begin() + size), rend, '\n');
        if (it == rend)
            return false;
        size_t keep = static_cast<size_t>(it.base() - buf.begin());
        carry_.assign(buf.begin() + keep, buf.begin() + size);
        size = keep;
        return true;
    }

    int fd_;
    std::vector<char> carry_;
    bool eof_ = false;
    int error_ = 0;
};

// How the header's columns map onto the scheme's reading order.
struct Layout {
    const SchemeDef* def;
    std::vector<int> operandOfColumn;
    char separator;
};

// The position of the next TAB at or after from, or line.size(). Cells are a
// few bytes long: one 16-byte compare (SSE2, always there on x86-64) usually
// finds the end of a cell, cheaper than a byte loop or a library call.
size_t FindTab(std::string_view line, size_t from)
{
    const __m128i tab = _mm_set1_epi8('\t');
    for (; from + 16 <= line.size(); from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
        if (const unsigned mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)))
            return from + __builtin_ctz(mask);
    }
    while (from < line.size() && line[from] != '\t')
        ++from;
    return from;
}

void ProcessRow(const Layout& layout, std::string_view line, std::string& out)
{
    std::array<std::string_view, kMaxOperands> texts{};
    const size_t columns = layout.operandOfColumn.size();
    size_t cells = 0;
    size_t echoed = line.size();
    for (size_t start = 0;;) {
        const size_t tab = FindTab(line, start);
        if (cells < columns)
            texts[layout.operandOfColumn[cells]] = line.substr(start, tab - start);
        ++cells;
        if (tab == line.size())
            break;
        if (cells == columns)
            echoed = tab;  // cells beyond the header are reported, not echoed
        start = tab + 1;
    }
    out.append(line.substr(0, echoed));
    if (cells < columns)
        out.append(columns - cells, '\t');

    if (cells > columns) {
        char message[192];
        std::snprintf(message, sizeof message,
                      "\t\tЯчеек в строке больше, чем столбцов в заголовке (%zu > %zu).\t\n",
                      cells, columns);
        out += message;
        return;
    }
    try {
        const CalcOutcome outcome = Calculate(
            layout.def->scheme, std::span(texts.data(), layout.def->operands.size()),
            layout.separator);
        if (outcome.problem == InputProblem::None) {
            out += '\t';
            out += FormatValue(outcome.value, layout.separator);
            out += "\t\t\n";
        } else {
            out += "\t\t";
            out += ProblemMessage(outcome.problem);
            out += '\t';
            out += layout.def->operands[outcome.operand];
            out += '\n';
        }
    } catch (const EMathError& fault) {
        out += "\t\t";
        out += fault.what();
        out += "\t\n";
    }
}

// "rows done, rows per second" on a terminal once a batch has run for a second.
class Progress {
public:
    explicit Progress(bool enabled) : enabled_(enabled) {}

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
        WriteAll(STDERR_FILENO, line);
        shown_ = true;
        last_ = now;
    }

    void Finish()
    {
        if (shown_)
            WriteAll(STDERR_FILENO, "\r\033[K");
    }

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_;
};

struct Chunk {
    std::vector<char> in;
    size_t begin = 0, size = 0;  // the lines are in[begin, size)
    std::string out;
    size_t rows = 0;
    enum class State { Free, Busy, Done } state = State::Free;
};

class Pipeline {
public:
    Pipeline(const Layout& layout, unsigned workers, bool showProgress)
        : layout_(layout), chunks_(2 * workers + 2), progress_(showProgress)
    {
        for (unsigned i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Work(); });
        threads_.emplace_back([this] { Write(); });
    }

    // The chunk that the next Publish() hands on, once it is free again.
    Chunk& NextFree()
    {
        Chunk& chunk = chunks_[filled_ % chunks_.size()];
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return chunk.state == Chunk::State::Free; });
        return chunk;
    }

    void Publish()
    {
        {
            std::lock_guard lock(mutex_);
            chunks_[filled_ % chunks_.size()].state = Chunk::State::Busy;
            ++filled_;
        }
        changed_.notify_all();
    }

    // Waits until every published chunk is written.
    void Finish()
    {
        {
            std::lock_guard lock(mutex_);
            inputDone_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_)
            thread.join();
        progress_.Finish();
    }

private:
    void Work()
    {
        while (true) {
            size_t seq;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return taken_ < filled_ || inputDone_; });
                if (taken_ == filled_)
                    return;
                seq = taken_++;
            }
            Chunk& chunk = chunks_[seq % chunks_.size()];
            Process(chunk);
            {
                std::lock_guard lock(mutex_);
                chunk.state = Chunk::State::Done;
            }
            changed_.notify_all();
        }
    }

    void Process(Chunk& chunk)
    {
        chunk.out.clear();
        chunk.rows = 0;
        const char* p = chunk.in.data() + chunk.begin;
        const char* const end = chunk.in.data() + chunk.size;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
            std::string_view line(p, (newline ? newline : end) - p);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            ProcessRow(layout_, line, chunk.out);
            ++chunk.rows;
            p = newline ? newline + 1 : end;
        }
    }

    void Write()
    {
        size_t rows = 0;
        while (true) {
            Chunk* chunk;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return (written_ < filled_
                            && chunks_[written_ % chunks_.size()].state == Chunk::State::Done)
                           || (inputDone_ && written_ == filled_);
                });
                if (written_ == filled_)
                    return;
                chunk = &chunks_[written_ % chunks_.size()];
            }
            WriteAll(STDOUT_FILENO, chunk->out);
            rows += chunk->rows;
            progress_.Update(rows);
            {
                std::lock_guard lock(mutex_);
                chunk->state = Chunk::State::Free;
                ++written_;
            }
            changed_.notify_all();
        }
    }

    const Layout& layout_;
    std::vector<Chunk> chunks_;
    Progress progress_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t filled_ = 0, taken_ = 0, written_ = 0;  // chunk sequence numbers
    bool inputDone_ = false;
};

}  // namespace

int RunBatch(Scheme scheme, int fd, std::string_view source, char decimalSeparator)
{
    Layout layout{&GetScheme(scheme), {}, decimalSeparator};
    if (layout.def->operands.size() > kMaxOperands)
        throw std::logic_error("too many operands");
    LineReader reader(fd);
    auto readError = [&] {
        Complain(std::string("не удаётся прочитать «") + std::string(source)
                 + "»: " + ErrnoText(reader.Error()));
        return 2;
    };

    // The header comes first; it decides whether the batch runs at all.
    Chunk first;
    if (!reader.Fill(first.in, first.size)) {
        if (reader.Error())
            return readError();
        Complain(std::string("в «") + std::string(source) + "» нет строки заголовка");
        return 2;
    }
    std::string_view rest(first.in.data(), first.size);
    size_t headerEnd = std::min(rest.find('\n'), rest.size());
    std::string_view header = rest.substr(0, headerEnd);
    first.begin = std::min(headerEnd + 1, first.size);
    if (header.starts_with(kBom))
        header.remove_prefix(kBom.size());
    if (header.ends_with('\r'))
        header.remove_suffix(1);

    std::vector<bool> seen(layout.def->operands.size());
    for (size_t start = 0;;) {
        size_t tab = header.find('\t', start);
        std::string_view name =
            header.substr(start, tab == std::string_view::npos ? tab : tab - start);
        int index = OperandIndex(*layout.def, name);
        if (index < 0) {
            Complain(std::string("столбец «") + std::string(name) + "» заголовка: в схеме "
                     + std::string(layout.def->name) + " нет такого операнда");
            return 2;
        }
        if (seen[index]) {
            Complain(std::string("операнд «") + std::string(name)
                     + "» повторяется в заголовке");
            return 2;
        }
        seen[index] = true;
        layout.operandOfColumn.push_back(index);
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    std::string outHeader(header);
    outHeader += kOutputColumns;
    outHeader += '\n';
    WriteAll(STDOUT_FILENO, outHeader);

    const bool showProgress =
        isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO) && !isatty(fd);
    // Beyond a few workers the single reader and writer set the pace, and
    // each worker adds two chunks of memory.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    Pipeline pipeline(layout, workers, showProgress);
    {
        Chunk& chunk = pipeline.NextFree();
        std::swap(chunk.in, first.in);
        chunk.begin = first.begin;
        chunk.size = first.size;
        pipeline.Publish();
    }
    while (true) {
        Chunk& chunk = pipeline.NextFree();
        chunk.begin = 0;
        if (!reader.Fill(chunk.in, chunk.size))
            break;
        pipeline.Publish();
    }
    pipeline.Finish();
    return reader.Error() ? readError() : 0;
}

}  // namespace tarnela::cli
