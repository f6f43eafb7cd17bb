// The batch reads UTF-8. Input in another encoding (UTF-16 with its byte order
// mark, windows-1251; TextDecoder.h) is turned into UTF-8 as it streams.
#pragma once

#include "ByteIo.h"
#include "TextDecoder.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarnela::cli {

class Utf8Source final : public ByteSource {
public:
    explicit Utf8Source(ByteSource& source, TextEncoding forced = TextEncoding::Auto)
        : source_(source), decoder_(forced)
    {
    }
    std::ptrdiff_t Read(char* data, std::size_t size) override;

    const TextDecoder& Decoder() const { return decoder_; }
    // Called once, when the input turns out not to be UTF-8 and is read as
    // windows-1251.
    void OnGuess(std::function<void()> guessed) { guessed_ = std::move(guessed); }

private:
    ByteSource& source_;
    TextDecoder decoder_;
    std::vector<char> raw_;  // bytes read, before decoding
    std::string out_;        // bytes for the caller, from outPos_
    std::size_t outPos_ = 0;
    bool end_ = false;
    std::function<void()> guessed_;
};

}  // namespace tarnela::cli
