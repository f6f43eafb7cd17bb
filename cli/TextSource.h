// The batch reads UTF-8. A spreadsheet's "Unicode text" export is UTF-16 with a
// byte order mark: such input is turned into UTF-8 as it streams, and any
// other input passes through untouched.
#pragma once

#include "ByteIo.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarnela::cli {

class Utf8Source final : public ByteSource {
public:
    explicit Utf8Source(ByteSource& source) : source_(source) {}
    std::ptrdiff_t Read(char* data, std::size_t size) override;

private:
    enum class Encoding { Unknown, Utf8, Utf16LE, Utf16BE };

    // Reads the first bytes, as many as it takes to tell a mark, and decides.
    std::ptrdiff_t Sniff();
    // Turns the whole code units of raw_ into UTF-8 in out_; at the end, what
    // is left (an odd byte, a lone surrogate) becomes U+FFFD.
    void Convert(bool atEnd);
    unsigned Unit(std::size_t at) const;

    ByteSource& source_;
    Encoding encoding_ = Encoding::Unknown;
    std::vector<char> raw_;  // UTF-16 bytes read but not yet converted
    std::size_t rawSize_ = 0;
    std::string out_;  // bytes for the caller, from outPos_
    std::size_t outPos_ = 0;
    bool end_ = false;
};

}  // namespace tarnela::cli
