// Splitting a byte stream into records (lines, where line ends inside a quoted
// cell belong to the cell) without ever holding more than one record of at
// most kMaxRecordBytes. A byte order mark that opens the stream is dropped
// here, once, before anything reads the records.
#pragma once

#include "ByteIo.h"
#include "SpreadsheetCell.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnela::cli {

// The longest record, its line end included. Generous for any real row (a 2-2
// row is about 200 bytes), and small enough that a line that never ends costs
// a fixed amount of memory.
inline constexpr std::size_t kMaxRecordBytes = 1 << 20;
static_assert(kMaxRecordBytes % (1 << 20) == 0, "messages name the limit in whole MiB");

// The limit as the messages name it: "1 МиБ".
inline std::string RecordLimitName() { return std::to_string(kMaxRecordBytes >> 20) + " МиБ"; }

// What the batch says of a record beyond the limit, before what it did with it.
inline std::string OverlongRecordText()
{
    return "Строка длиннее " + RecordLimitName() + " (" + std::to_string(kMaxRecordBytes) +
           " байт вместе с концом строки)";
}

// Chunk buffers stay this many bytes longer than their contents, so that the
// cell scanner may load 32 bytes at any position of the contents.
inline constexpr std::size_t kScanSlack = 32;

class RecordReader {
public:
    // quoted false: records end at every '\n'.
    RecordReader(ByteSource& source, bool quoted, char delimiter, std::size_t chunkBytes = 256 * 1024);

    enum class Got {
        Records,   // buf[0, size) holds whole records; only the input's last may lack its line
                   // end, and only the last may hold a quoted cell that never closes: it is then
                   // cut at the end of the line where that quote opened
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
    // Keeps buf[from, to) for the next call; scanned: Scan has seen it.
    void Keep(const char* buf, std::size_t from, std::size_t to, bool scanned);
    // The unfinished record at buf[lastEnd, size) is inside a quoted cell that
    // will not close (end of input, or the record limit): it ends at the end
    // of the line where that quote opened, and what follows is read afresh.
    // Returns the record's end, or 0 when that line does not end in buf.
    std::size_t CutUnclosed(const char* buf, std::size_t size);

    ByteSource& source_;
    const bool quoted_;
    const char delimiter_;
    const std::size_t chunkBytes_;
    std::vector<char> carry_;  // the start of a record not yet complete
    std::size_t carryScanned_ = 0;
    QuoteState state_ = QuoteState::FieldStart;  // after the scanned bytes
    std::size_t quoteOpened_ = 0;                // in Quoted state: where that cell's quote is in buf
    bool atStart_ = true;                        // a byte order mark may still come
    bool skipping_ = false;                      // an overlong record's rest is still to be skipped
    bool eof_ = false;
    int error_ = 0;
};

}  // namespace tarnela::cli
