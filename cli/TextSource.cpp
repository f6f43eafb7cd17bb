#include "TextSource.h"

#include <algorithm>
#include <cstring>

namespace tarnela::cli {
namespace {

constexpr std::size_t kRawBytes = 64 * 1024;

void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr unsigned kReplacement = 0xFFFD;

}  // namespace

std::ptrdiff_t Utf8Source::Sniff()
{
    raw_.resize(kRawBytes);
    // A second byte is waited for only after a first one that may open a mark:
    // a piped first line of one byte is answered at once.
    auto mayBeMark = [&] {
        const auto b = static_cast<unsigned char>(raw_[0]);
        return rawSize_ == 0 || (rawSize_ == 1 && (b == 0xFF || b == 0xFE));
    };
    while (mayBeMark()) {
        const std::ptrdiff_t n = source_.Read(raw_.data() + rawSize_, 2 - rawSize_);
        if (n < 0) {
            if (rawSize_ == 0) return n;
            break;  // the byte read is handed on; the error comes again next time
        }
        if (n == 0) break;
        rawSize_ += static_cast<std::size_t>(n);
    }
    const auto b0 = static_cast<unsigned char>(raw_[0]);
    const auto b1 = static_cast<unsigned char>(raw_[1]);
    if (rawSize_ == 2 && b0 == 0xFF && b1 == 0xFE) {
        encoding_ = Encoding::Utf16LE;
        rawSize_ = 0;  // the mark is no data
    } else if (rawSize_ == 2 && b0 == 0xFE && b1 == 0xFF) {
        encoding_ = Encoding::Utf16BE;
        rawSize_ = 0;
    } else {
        encoding_ = Encoding::Utf8;
        out_.assign(raw_.data(), rawSize_);
        std::vector<char>().swap(raw_);
        rawSize_ = 0;
    }
    return 0;
}

unsigned Utf8Source::Unit(std::size_t at) const
{
    const auto b0 = static_cast<unsigned char>(raw_[at]);
    const auto b1 = static_cast<unsigned char>(raw_[at + 1]);
    return encoding_ == Encoding::Utf16LE ? b0 | b1 << 8 : b0 << 8 | b1;
}

void Utf8Source::Convert(bool atEnd)
{
    std::size_t i = 0;
    while (i + 2 <= rawSize_) {
        const unsigned unit = Unit(i);
        if (unit >= 0xD800 && unit < 0xDC00) {  // a high surrogate: its pair follows
            if (i + 4 > rawSize_) {
                if (!atEnd) break;
                AppendUtf8(out_, kReplacement);
                i += 2;
                continue;
            }
            const unsigned low = Unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out_, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
            } else {
                AppendUtf8(out_, kReplacement);
                i += 2;
            }
        } else {
            AppendUtf8(out_, unit >= 0xDC00 && unit < 0xE000 ? kReplacement : unit);
            i += 2;
        }
    }
    if (atEnd && i < rawSize_) {  // an odd byte at the end
        AppendUtf8(out_, kReplacement);
        i = rawSize_;
    }
    std::memmove(raw_.data(), raw_.data() + i, rawSize_ - i);
    rawSize_ -= i;
}

std::ptrdiff_t Utf8Source::Read(char* data, std::size_t size)
{
    if (encoding_ == Encoding::Unknown)
        if (const std::ptrdiff_t n = Sniff(); n < 0) return n;
    if (outPos_ == out_.size() && encoding_ != Encoding::Utf8) {
        out_.clear();
        outPos_ = 0;
        while (out_.empty() && !end_) {
            const std::ptrdiff_t n = source_.Read(raw_.data() + rawSize_, raw_.size() - rawSize_);
            if (n < 0) return n;
            end_ = n == 0;
            rawSize_ += static_cast<std::size_t>(n);
            Convert(end_);
        }
    }
    if (outPos_ < out_.size()) {
        const std::size_t n = std::min(size, out_.size() - outPos_);
        std::memcpy(data, out_.data() + outPos_, n);
        outPos_ += n;
        if (outPos_ == out_.size() && encoding_ == Encoding::Utf8) {
            std::string().swap(out_);
            outPos_ = 0;
        }
        return static_cast<std::ptrdiff_t>(n);
    }
    if (encoding_ == Encoding::Utf8) return source_.Read(data, size);
    return 0;
}

}  // namespace tarnela::cli
