#include "TextDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnela {
namespace {

constexpr unsigned kReplacement = 0xFFFD;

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

// windows-1251 bytes 0x80..0xFF as code points (0x98 has none).
constexpr std::array<std::uint16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

enum class Seq { Valid, Invalid, Cut };

// The UTF-8 sequence at p (a non-ASCII byte): valid with its length, invalid
// (one byte to replace), or cut short by end.
Seq Utf8At(const unsigned char* p, const unsigned char* end, std::size_t& length)
{
    const unsigned b = p[0];
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        length = 1;
        return Seq::Invalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (p + k >= end) return Seq::Cut;
        const unsigned c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) {
            length = 1;
            return Seq::Invalid;
        }
    }
    return Seq::Valid;
}

bool IsAscii8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080ull) == 0;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::optional<TextEncoding> ParseEncodingName(std::string_view name)
{
    const std::string lower = Lower(name);
    if (lower == "utf-8" || lower == "utf8") return TextEncoding::Utf8;
    if (lower == "utf-16" || lower == "utf16") return TextEncoding::Utf16LE;
    if (lower == "cp1251" || lower == "windows-1251") return TextEncoding::Cp1251;
    return std::nullopt;
}

std::string_view EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return "UTF-16";
    case TextEncoding::Cp1251: return "windows-1251";
    default: return "UTF-8";
    }
}

TextDecoder::TextDecoder(TextEncoding forced) : encoding_(forced), forced_(forced != TextEncoding::Auto) {}

void TextDecoder::Decode(std::string_view bytes, bool atEnd, std::string& out)
{
    std::string joined;
    if (!held_.empty()) {
        joined = std::move(held_);
        joined += bytes;
        held_.clear();
        bytes = joined;
    }
    const std::size_t mark = out.size();
    if (!started_) {
        // A byte order mark: waited for only while the bytes may still be one.
        static constexpr std::string_view marks[] = {"\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
        if (!atEnd && bytes.size() < 3 &&
            std::any_of(std::begin(marks), std::end(marks), [&](std::string_view m) {
                return m.substr(0, std::min(m.size(), bytes.size())) == bytes.substr(0, m.size());
            }) && !(bytes.size() == 2 && (bytes == marks[0] || bytes == marks[1]))) {
            held_.assign(bytes);
            return;
        }
        started_ = true;
        const bool mayBe16 = encoding_ == TextEncoding::Auto || encoding_ == TextEncoding::Utf16LE ||
                             encoding_ == TextEncoding::Utf16BE;
        if (mayBe16 && bytes.starts_with(marks[0])) {
            encoding_ = TextEncoding::Utf16LE;
            bytes.remove_prefix(2);
        } else if (mayBe16 && bytes.starts_with(marks[1])) {
            encoding_ = TextEncoding::Utf16BE;
            bytes.remove_prefix(2);
        }
    }
    if (encoding_ == TextEncoding::Auto) Choose(bytes, atEnd);

    std::size_t used = bytes.size();
    switch (encoding_) {
    case TextEncoding::Auto:  // ASCII so far, but for a sequence still cut short
    case TextEncoding::Utf8: used = DecodeUtf8(bytes, atEnd, out); break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: used = DecodeUtf16(bytes, atEnd, out); break;
    case TextEncoding::Cp1251: DecodeCp1251(bytes, out); break;
    }
    held_.assign(bytes.substr(used));
    MendLineEnds(out, mark, atEnd);
}

void TextDecoder::Choose(std::string_view bytes, bool atEnd)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* p = std::find_if(begin, end, [](unsigned char c) { return c >= 0x80; });
    if (p == end) return;
    const auto* const stop = p + std::min<std::size_t>(kDecideBytes, static_cast<std::size_t>(end - p));
    bool whole = false;  // a whole non-ASCII sequence was seen
    while (p < stop) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        const Seq seq = Utf8At(p, end, length);
        if (seq == Seq::Invalid || (seq == Seq::Cut && atEnd)) {
            encoding_ = TextEncoding::Cp1251;
            guessed_ = true;
            return;
        }
        if (seq == Seq::Cut) break;  // looked at once the next piece completes it
        whole = true;
        p += length;
    }
    if (whole) encoding_ = TextEncoding::Utf8;
}

std::size_t TextDecoder::DecodeUtf8(std::string_view bytes, bool atEnd, std::string& out)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* run = begin;  // the start of valid bytes not yet appended
    const char* p = begin;
    while (p < end) {
        if (end - p >= 8 && IsAscii8(p)) {
            p += 8;
            continue;
        }
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        const Seq seq = Utf8At(reinterpret_cast<const unsigned char*>(p),
                               reinterpret_cast<const unsigned char*>(end), length);
        if (seq == Seq::Valid) {
            p += length;
            continue;
        }
        out.append(run, p);
        if (seq == Seq::Cut && !atEnd) return static_cast<std::size_t>(p - begin);
        AppendUtf8(out, kReplacement);
        p += seq == Seq::Cut ? static_cast<std::size_t>(end - p) : 1;
        run = p;
    }
    out.append(run, end);
    return bytes.size();
}

std::size_t TextDecoder::DecodeUtf16(std::string_view bytes, bool atEnd, std::string& out)
{
    const auto unit = [&](std::size_t at) -> unsigned {
        const auto b0 = static_cast<unsigned char>(bytes[at]);
        const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return encoding_ == TextEncoding::Utf16LE ? b0 | b1 << 8 : b0 << 8 | b1;
    };
    std::size_t i = 0;
    while (i + 2 <= bytes.size()) {
        const unsigned u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) {  // a high surrogate: its pair follows
            if (i + 4 > bytes.size()) {
                if (!atEnd) break;
                AppendUtf8(out, kReplacement);
                i += 2;
                continue;
            }
            const unsigned low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
            } else {
                AppendUtf8(out, kReplacement);
                i += 2;
            }
        } else {
            AppendUtf8(out, u >= 0xDC00 && u < 0xE000 ? kReplacement : u);
            i += 2;
        }
    }
    if (atEnd && i < bytes.size()) {  // an odd byte at the end
        AppendUtf8(out, kReplacement);
        i = bytes.size();
    }
    return i;
}

void TextDecoder::DecodeCp1251(std::string_view bytes, std::string& out)
{
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            AppendUtf8(out, kCp1251[b - 0x80]);
    }
}

void TextDecoder::MendLineEnds(std::string& out, std::size_t from, bool atEnd)
{
    if (lineEnds_ == LineEnds::Lf) return;
    if (heldCr_) {
        out.insert(from, 1, '\r');
        heldCr_ = false;
    }
    std::size_t i = from;
    if (lineEnds_ == LineEnds::Unknown) {
        i = out.find_first_of("\r\n", from);
        if (i == std::string::npos) return;
        if (out[i] == '\n' || (i + 1 < out.size() && out[i + 1] == '\n')) {
            lineEnds_ = LineEnds::Lf;
            return;
        }
        if (i + 1 == out.size()) {
            if (!atEnd) {  // whether a LF follows is up to the next piece
                out.pop_back();
                heldCr_ = true;
            }
            return;
        }
        lineEnds_ = LineEnds::Cr;
    }
    // A text of lone CRs: each CR ends a line, and a CR LF is still one end.
    std::size_t to = i;
    for (; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n' && dropLf_) {
            dropLf_ = false;
            continue;
        }
        dropLf_ = c == '\r';
        out[to++] = c == '\r' ? '\n' : c;
    }
    out.resize(to);
}

}  // namespace tarnela
