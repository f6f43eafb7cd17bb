// Splitting a byte stream into records (lines; for CSV, lines whose line ends
// inside quotes belong to the cell) without ever holding more than one record
// of at most kMaxRecordBytes.
#pragma once

#include "ByteIo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnela::cli {

// The longest record, its line end included. Generous for any real row (a 2-2
// row is about 200 bytes), and small enough that a line that never ends costs
// a fixed amount of memory.
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;

// Chunk buffers stay this many bytes longer than their contents, so that the
// cell scanner may load 32 bytes at any position of the contents.
inline constexpr std::size_t kScanSlack = 32;

// Where a CSV scan stands after a byte.
enum class CsvState : std::uint8_t {
    FieldStart,  // at the start of a cell: a quote here opens a quoted cell
    Unquoted,    // inside an unquoted cell: quotes are plain bytes
    Quoted,      // inside quotes: delimiters and line ends are cell content
    QuoteSeen,   // a quote inside quotes: closes the cell, or "" for one quote
};

// The record separator test for one byte; the row parser follows the same rules.
// Returns true when c ends a record.
inline bool CsvStep(CsvState& state, char c, char delimiter)
{
    switch (state) {
    case CsvState::Quoted:
        if (c == '"')
            state = CsvState::QuoteSeen;
        return false;
    case CsvState::FieldStart:
    case CsvState::QuoteSeen:
        if (c == '"') {
            state = CsvState::Quoted;
            return false;
        }
        [[fallthrough]];
    case CsvState::Unquoted:
        if (c == '\n') {
            state = CsvState::FieldStart;
            return true;
        }
        state = c == delimiter ? CsvState::FieldStart : CsvState::Unquoted;
        return false;
    }
    return false;
}

class RecordReader {
public:
    // csv false: records end at every '\n'.
    RecordReader(ByteSource& source, bool csv, char delimiter,
                 std::size_t chunkBytes = 256 * 1024);

    enum class Got {
        Records,   // buf[0, size) holds whole records; only the input's last may lack its line end
        Overlong,  // one record longer than kMaxRecordBytes was skipped (buf is unused)
        End,       // no more input
        Error,     // the source failed: Error() gives the errno
    };

    // The next records, in a buffer of the caller's that is reused from call to
    // call (and given back its normal size after a long record). Complete
    // records are handed on as soon as the source pauses, so that rows piped
    // slowly are answered at once.
    Got Next(std::vector<char>& buf, std::size_t& size);

    int Error() const { return error_; }

private:
    // Looks for record ends in buf[from, to), after those already seen; lastEnd
    // becomes the position after the last one found (unchanged when none).
    void Scan(const char* buf, std::size_t from, std::size_t to, std::size_t& lastEnd);
    // Reads on to the next '\n' and keeps what follows it.
    void SkipRestOfRecord(std::vector<char>& buf);
    void Keep(const char* data, std::size_t size, std::size_t scanned);

    ByteSource& source_;
    const bool csv_;
    const char delimiter_;
    const std::size_t chunkBytes_;
    std::vector<char> carry_;   // the start of a record not yet complete
    std::size_t carryScanned_ = 0;
    CsvState state_ = CsvState::FieldStart;  // after the scanned bytes
    bool skipping_ = false;  // an overlong record's rest is still to be skipped
    bool eof_ = false;
    int error_ = 0;
};

}  // namespace tarnela::cli
