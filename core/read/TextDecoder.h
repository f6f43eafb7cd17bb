// Bytes of a text file or stream made UTF-8, whatever they were written in:
// UTF-8 (with or without its byte order mark), UTF-16 with its byte order mark,
// or windows-1251, the single-byte encoding Russian spreadsheets on Windows
// write. Plain C++; no Qt. It works on pieces as they arrive, so that a batch
// streams and a piped row is answered at once.
//
// The choice, unless forced:
// - a UTF-16 byte order mark (FF FE, FE FF) means UTF-16; the mark is dropped;
// - otherwise the text is UTF-8 until a non-ASCII byte shows up: the first
//   64 KiB from that byte (or what one read gave, if less) decide. All of it
//   valid UTF-8 (a sequence cut by the end of the piece is looked at once it
//   is whole) means UTF-8; anything else means windows-1251.
// Once UTF-8 is chosen, a later byte that is not valid UTF-8 becomes U+FFFD:
// the output is always valid UTF-8, and a number cell holding it gets the
// usual message.
//
// Line ends: a text whose first line ends with a lone CR (old Mac files) has
// every lone CR made LF; in any other text a lone CR stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnela {

enum class TextEncoding : std::uint8_t { Auto, Utf8, Utf16LE, Utf16BE, Cp1251 };

// "utf-8", "utf-16" or "cp1251" (case aside; "utf8", "utf16", "windows-1251"
// too) as a forced encoding; nothing for any other name. UTF-16 is taken as
// little-endian, as Windows writes it, unless a byte order mark says otherwise.
std::optional<TextEncoding> ParseEncodingName(std::string_view name);

// The encoding as the messages name it: "UTF-8", "UTF-16", "windows-1251".
std::string_view EncodingName(TextEncoding encoding);

class TextDecoder {
public:
    explicit TextDecoder(TextEncoding forced = TextEncoding::Auto);

    // Appends the UTF-8 of bytes to out. Bytes that a later piece may still
    // complete (part of a sequence, a CR before a possible LF) are held until
    // then; with atEnd (the last piece, possibly empty) nothing is held.
    void Decode(std::string_view bytes, bool atEnd, std::string& out);

    // The encoding chosen so far (Auto while the text has been ASCII).
    TextEncoding Encoding() const { return encoding_; }
    // windows-1251 was chosen because the text is not UTF-8, not by force.
    bool Guessed() const { return guessed_; }

    // The most bytes judged to choose between UTF-8 and windows-1251.
    static constexpr std::size_t kDecideBytes = 64 * 1024;

private:
    void Choose(std::string_view bytes, bool atEnd);
    std::size_t DecodeUtf8(std::string_view bytes, bool atEnd, std::string& out);
    std::size_t DecodeUtf16(std::string_view bytes, bool atEnd, std::string& out);
    void DecodeCp1251(std::string_view bytes, std::string& out);
    // Line ends of out from `from` on (see above).
    void MendLineEnds(std::string& out, std::size_t from, bool atEnd);

    TextEncoding encoding_;
    bool forced_;
    bool guessed_ = false;
    bool started_ = false;  // the byte order mark has been looked for
    std::string held_;      // input bytes held for the next piece
    enum class LineEnds : std::uint8_t { Unknown, Lf, Cr } lineEnds_ = LineEnds::Unknown;
    bool heldCr_ = false;  // a CR at the end of the output, its line end not yet known
    bool dropLf_ = false;  // in a CR text, a LF right after a CR made LF is part of it
};

}  // namespace tarnela
