#include "Records.h"

#include <algorithm>
#include <cstring>

namespace tarnela::cli {

RecordReader::RecordReader(ByteSource& source, bool csv, char delimiter, std::size_t chunkBytes)
    : source_(source), csv_(csv), delimiter_(delimiter),
      chunkBytes_(std::min(chunkBytes, kMaxRecordBytes))
{
}

RecordReader::Got RecordReader::Next(std::vector<char>& buf, std::size_t& size)
{
    size = 0;
    const std::size_t normal = chunkBytes_ + kScanSlack;
    if (skipping_) {  // the rest of an overlong record, after it was reported
        skipping_ = false;
        if (buf.size() != normal)
            std::vector<char>(normal).swap(buf);
        SkipRestOfRecord(buf);
    }
    if (error_ && carry_.empty())
        return Got::Error;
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
    if (carry_.capacity() > chunkBytes_)
        std::vector<char>().swap(carry_);
    std::size_t lastEnd = 0;
    if (scanned < size) {  // bytes kept after a skipped record
        Scan(buf.data(), scanned, size, lastEnd);
        if (lastEnd > 0) {
            Keep(buf.data() + lastEnd, size - lastEnd, size - lastEnd);
            size = lastEnd;
            return Got::Records;
        }
    }

    while (true) {
        if (eof_)
            return size > 0 ? Got::Records : (error_ ? Got::Error : Got::End);
        const std::size_t capacity = buf.size() - kScanSlack;
        if (size == capacity) {
            if (lastEnd > 0) {  // a full chunk: the unfinished record waits
                Keep(buf.data() + lastEnd, size - lastEnd, size - lastEnd);
                size = lastEnd;
                return Got::Records;
            }
            if (capacity < kMaxRecordBytes) {  // one record longer than a chunk
                buf.resize(std::min(2 * capacity, kMaxRecordBytes) + kScanSlack);
                continue;
            }
            size = 0;
            state_ = CsvState::FieldStart;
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
        Scan(buf.data(), size, size + static_cast<std::size_t>(n), lastEnd);
        size += static_cast<std::size_t>(n);
        // A source that paused (pipe, terminal): pass on the complete records
        // so far rather than wait for a full chunk.
        if (static_cast<std::size_t>(n) < wanted && lastEnd > 0) {
            Keep(buf.data() + lastEnd, size - lastEnd, size - lastEnd);
            size = lastEnd;
            return Got::Records;
        }
    }
}

void RecordReader::Scan(const char* buf, std::size_t from, std::size_t to, std::size_t& lastEnd)
{
    if (!csv_) {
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
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', to - from));
        const char* const stop = quote ? quote : buf + to;
        if (state_ == CsvState::Quoted) {
            if (!quote)
                return;
            state_ = CsvState::QuoteSeen;
            from = static_cast<std::size_t>(quote - buf) + 1;
            continue;
        }
        if (stop > p) {
            if (const void* nl = ::memrchr(p, '\n', static_cast<std::size_t>(stop - p)))
                lastEnd = static_cast<std::size_t>(static_cast<const char*>(nl) - buf) + 1;
            const char last = stop[-1];
            state_ = last == '\n' || last == delimiter_ ? CsvState::FieldStart : CsvState::Unquoted;
        }
        if (!quote)
            return;
        CsvStep(state_, '"', delimiter_);
        from = static_cast<std::size_t>(quote - buf) + 1;
    }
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
            const char* rest = static_cast<const char*>(nl) + 1;
            Keep(rest, static_cast<std::size_t>(buf.data() + n - rest), 0);
            return;
        }
    }
}

void RecordReader::Keep(const char* data, std::size_t size, std::size_t scanned)
{
    carry_.assign(data, data + size);
    carryScanned_ = scanned;
}

}  // namespace tarnela::cli
