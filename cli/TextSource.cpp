#include "TextSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarnela::cli {

std::ptrdiff_t Utf8Source::Read(char* data, std::size_t size)
{
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
        // Whatever one read gives is decoded at once, so that a piped row is
        // answered without waiting for more.
        raw_.resize(TextDecoder::kDecideBytes);
        while (out_.empty() && !end_) {
            const std::ptrdiff_t n = source_.Read(raw_.data(), raw_.size());
            if (n < 0) return n;
            end_ = n == 0;
            decoder_.Decode(std::string_view(raw_.data(), static_cast<std::size_t>(n)), end_, out_);
            if (guessed_ && decoder_.Guessed()) std::exchange(guessed_, nullptr)();
        }
    }
    const std::size_t n = std::min(size, out_.size() - outPos_);
    std::memcpy(data, out_.data() + outPos_, n);
    outPos_ += n;
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace tarnela::cli
