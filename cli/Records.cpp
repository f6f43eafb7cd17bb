#include "Records.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tarnela::cli {

RecordReader::RecordReader(ByteSource& source, bool quoted, char delimiter, std::size_t chunkBytes)
    : source_(source), quoted_(quoted), delimiter_(delimiter),
      chunkBytes_(std::min(chunkBytes, kMaxRecordBytes))
{
}

RecordReader::Got RecordReader::Next(std::vector<char>& buf, std::size_t& size)
{
    size = 0;
    const std::size_t normal = chunkBytes_ + kScanSlack;
    if (skipping_) {  // the rest of an overlong record, after it was reported
        skipping_ = false;
        if (buf.size() != normal) std::vector<char>(normal).swap(buf);
        SkipRestOfRecord(buf);
    }
    if (error_ && carry_.empty()) return Got::Error;
    // A buffer that grew for a long record goes back to its normal size, so
    // that memory stays flat after any line.
    if (buf.size() != normal && carry_.size() + kScanSlack <= normal)
        std::vector<char>(normal).swap(buf);
    else if (buf.size() < carry_.size() + kScanSlack)
        buf.resize(std::min(2 * carry_.size(), kMaxRecordBytes) + kScanSlack);

    std::copy(carry_.begin(), carry_.end(), buf.begin());
    size = carry_.size();
    const std::size_t scanned = carryScanned_;
    carry_.clear();
    if (carry_.capacity() > chunkBytes_) std::vector<char>().swap(carry_);
    std::size_t lastEnd = 0;
    if (scanned < size) {  // bytes kept after a skipped or cut record
        Scan(buf.data(), scanned, size, lastEnd);
        if (lastEnd > 0) {
            Keep(buf.data(), lastEnd, size, true);
            size = lastEnd;
            return Got::Records;
        }
    }

    // The unfinished record at buf[lastEnd, size) is inside a quote that does
    // not close in time.
    const auto unclosed = [&] { return quoted_ && state_ == QuoteState::Quoted && size > lastEnd; };
    while (true) {
        if (eof_) {
            if (unclosed()) {
                if (lastEnd > 0) {  // the complete records first
                    Keep(buf.data(), lastEnd, size, true);
                    size = lastEnd;
                    return Got::Records;
                }
                if (const std::size_t cut = CutUnclosed(buf.data(), size)) size = cut;
                state_ = QuoteState::FieldStart;  // a last line without its end: all of it
                return Got::Records;
            }
            return size > 0 ? Got::Records : (error_ ? Got::Error : Got::End);
        }
        const std::size_t capacity = buf.size() - kScanSlack;
        if (size == capacity) {
            if (lastEnd > 0) {  // a full chunk: the unfinished record waits
                Keep(buf.data(), lastEnd, size, true);
                size = lastEnd;
                return Got::Records;
            }
            if (capacity < kMaxRecordBytes) {  // one record longer than a chunk
                buf.resize(std::min(2 * capacity, kMaxRecordBytes) + kScanSlack);
                continue;
            }
            if (unclosed()) {
                if (const std::size_t cut = CutUnclosed(buf.data(), size)) {
                    size = cut;
                    return Got::Records;
                }
            }
            // The line itself is too long (whatever quotes it holds).
            size = 0;
            state_ = QuoteState::FieldStart;
            skipping_ = true;
            return Got::Overlong;
        }
        const std::size_t wanted = capacity - size;
        const std::ptrdiff_t n = source_.Read(buf.data() + size, wanted);
        if (n < 0) {
            error_ = static_cast<int>(-n);
            eof_ = true;
            // The complete records read so far are still answered; the
            // unfinished one is lost with the source.
            size = lastEnd;
            continue;
        }
        if (n == 0) {
            eof_ = true;
            continue;
        }
        std::size_t from = size;
        size += static_cast<std::size_t>(n);
        if (atStart_) {
            const std::string_view head(buf.data(), size);
            if (head.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(head))
                continue;  // perhaps a mark arriving in pieces
            atStart_ = false;
            if (head.starts_with(kByteOrderMark)) {
                size -= kByteOrderMark.size();
                std::memmove(buf.data(), buf.data() + kByteOrderMark.size(), size);
            }
            from = 0;
        }
        Scan(buf.data(), from, size, lastEnd);
        // A source that paused (pipe, terminal): pass on the complete records
        // so far rather than wait for a full chunk.
        if (static_cast<std::size_t>(n) < wanted && lastEnd > 0) {
            Keep(buf.data(), lastEnd, size, true);
            size = lastEnd;
            return Got::Records;
        }
    }
}

void RecordReader::Scan(const char* buf, std::size_t from, std::size_t to, std::size_t& lastEnd)
{
    if (!quoted_) {
        // Only the new bytes are searched: time stays linear in the input
        // however the source splits a long line.
        if (const void* nl = ::memrchr(buf + from, '\n', to - from))
            lastEnd = static_cast<std::size_t>(static_cast<const char*>(nl) - buf) + 1;
        return;
    }
    // Between quotes nothing but a quote matters; outside them, a stretch
    // without quotes ends records at its line ends and leaves the state
    // decided by its last byte.
    while (from < to) {
        const char* p = buf + from;
        if (state_ == QuoteState::QuoteSeen && *p != '"' && *p != delimiter_ && *p != '\n' && *p != '\r') {
            // Text after a closing quote: a quote that did not close right.
            // When its cell holds a line end, the record ends with the line
            // where the quote opened (as ReadRecord reads it), and what
            // follows is read afresh.
            const std::size_t closing = from - 1;
            if (const void* nl =
                    std::memchr(buf + quoteOpened_, '\n', closing - std::min(quoteOpened_, closing))) {
                lastEnd = static_cast<std::size_t>(static_cast<const char*>(nl) - buf) + 1;
                state_ = QuoteState::FieldStart;
                from = lastEnd;
                continue;
            }
        }
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', to - from));
        const char* const stop = quote ? quote : buf + to;
        if (state_ == QuoteState::Quoted) {
            if (!quote) return;
            state_ = QuoteState::QuoteSeen;
            from = static_cast<std::size_t>(quote - buf) + 1;
            continue;
        }
        if (stop > p) {
            if (const void* nl = ::memrchr(p, '\n', static_cast<std::size_t>(stop - p)))
                lastEnd = static_cast<std::size_t>(static_cast<const char*>(nl) - buf) + 1;
            const char last = stop[-1];
            state_ = last == '\n' || last == delimiter_ ? QuoteState::FieldStart : QuoteState::Unquoted;
        }
        if (!quote) return;
        if (state_ == QuoteState::FieldStart) quoteOpened_ = static_cast<std::size_t>(quote - buf);
        QuoteStep(state_, '"', delimiter_);
        from = static_cast<std::size_t>(quote - buf) + 1;
    }
}

std::size_t RecordReader::CutUnclosed(const char* buf, std::size_t size)
{
    const auto* nl =
        static_cast<const char*>(std::memchr(buf + quoteOpened_, '\n', size - std::min(quoteOpened_, size)));
    if (!nl) return 0;
    const std::size_t cut = static_cast<std::size_t>(nl - buf) + 1;
    Keep(buf, cut, size, false);
    return cut;
}

void RecordReader::SkipRestOfRecord(std::vector<char>& buf)
{
    const std::size_t capacity = buf.size() - kScanSlack;
    while (!eof_) {
        const std::ptrdiff_t n = source_.Read(buf.data(), capacity);
        if (n <= 0) {
            error_ = static_cast<int>(-n);
            eof_ = true;
            return;
        }
        if (const void* nl = std::memchr(buf.data(), '\n', static_cast<std::size_t>(n))) {
            const std::size_t rest = static_cast<std::size_t>(static_cast<const char*>(nl) - buf.data()) + 1;
            Keep(buf.data(), rest, static_cast<std::size_t>(n), false);
            return;
        }
    }
}

void RecordReader::Keep(const char* buf, std::size_t from, std::size_t to, bool scanned)
{
    carry_.assign(buf + from, buf + to);
    if (scanned) {
        carryScanned_ = to - from;
        quoteOpened_ -= std::min(quoteOpened_, from);
    } else {
        carryScanned_ = 0;
        state_ = QuoteState::FieldStart;
    }
}

}  // namespace tarnela::cli
