// Text files in the encodings users' spreadsheets write, made UTF-8: each case
// is decoded whole and again in pieces of every small size, which must agree.
#include "TextDecoder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

using tarnela::TextDecoder;
using tarnela::TextEncoding;

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    TextEncoding forced;
    std::string expected;
    TextEncoding chosen;
    bool guessed;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

std::string DecodeInPieces(const std::string& bytes, TextEncoding forced, std::size_t piece,
                           TextDecoder* used = nullptr)
{
    TextDecoder decoder(forced);
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        decoder.Decode(std::string_view(bytes).substr(at, piece), false, out);
    decoder.Decode({}, true, out);
    if (used) *used = decoder;
    return out;
}

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, MakesUtf8)
{
    const DecodeCase& c = GetParam();
    TextDecoder whole(c.forced);
    std::string out;
    whole.Decode(c.bytes, true, out);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(whole.Encoding(), c.chosen);
    EXPECT_EQ(whole.Guessed(), c.guessed);
    for (std::size_t piece = 1; piece <= 5; ++piece)
        EXPECT_EQ(DecodeInPieces(c.bytes, c.forced, piece), c.expected) << "pieces of " << piece;
}

constexpr auto Auto = TextEncoding::Auto;
constexpr auto Utf8 = TextEncoding::Utf8;
constexpr auto Utf16LE = TextEncoding::Utf16LE;
constexpr auto Utf16BE = TextEncoding::Utf16BE;
constexpr auto Cp1251 = TextEncoding::Cp1251;

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeTest,
    testing::Values(
        DecodeCase{"Ascii", "A\tV\n1\t2\n", Auto, "A\tV\n1\t2\n", Auto, false},
        DecodeCase{"Utf8", "A, \xC2\xB0\x43\n1\xC2\xA0\x30\x30\x30\n", Auto, "A, °C\n1\u00a0000\n", Utf8, false},
        DecodeCase{"Utf8MarkKept", "\xEF\xBB\xBF\xD0\x90\n", Auto, "\xEF\xBB\xBF\xD0\x90\n", Utf8, false},
        // "Примечание\n1 000" in windows-1251, with a no-break space.
        DecodeCase{"Cp1251Guessed", "\xCF\xF0\xE8\xEC\xE5\xF7\xE0\xED\xE8\xE5\n1\xA0\x30\x30\x30\n", Auto,
                   "Примечание\n1\u00a0000\n", Cp1251, true},
        // windows-1251 bytes that happen to look like a UTF-8 lead byte.
        DecodeCase{"Cp1251LeadAtEnd", "t, \xB0\x43 \\ p, \xCC\xCF\xE0", Auto, "t, °C \\ p, МПа", Cp1251, true},
        DecodeCase{"Cp1251Forced", "\xC0\xE1\x98\xB9", Cp1251, "Аб\uFFFD№", Cp1251, false},
        DecodeCase{"Utf16LE", std::string("\xFF\xFE" "A\0\t\0\x10\x04\n\0", 10), Auto, "A\tА\n", Utf16LE,
                   false},
        DecodeCase{"Utf16BE", std::string("\xFE\xFF\0A\0\t\x04\x10\0\n", 10), Auto, "A\tА\n", Utf16BE, false},
        DecodeCase{"Utf16Pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), Auto, "\U0001F600", Utf16LE, false},
        DecodeCase{"Utf16LoneSurrogateAndOddByte", std::string("\xFF\xFE\x3D\xD8" "A\0" "B", 7), Auto,
                   "\uFFFDA\uFFFD", Utf16LE, false},
        DecodeCase{"Utf16ForcedWithoutMark", std::string("1\0;\0" "2\0", 6), Utf16LE, "1;2", Utf16LE, false},
        // UTF-8 chosen, then a byte that is not: U+FFFD, never raw bytes.
        DecodeCase{"Utf8ThenInvalid", "\xD0\x90\n\xFF\xC0\xAF\xED\xA0\x80x", Utf8,
                   "А\n\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx", Utf8, false},
        DecodeCase{"Utf8CutAtEnd", "\xD0\x90\xE2\x88", Utf8, "А\uFFFD", Utf8, false},
        DecodeCase{"Utf8ForcedOverMark", "\xFF\xFE" "1", Utf8, "\uFFFD\uFFFD" "1", Utf8, false},
        // Line ends: a lone CR ends a line only in a text whose first line
        // ends that way.
        DecodeCase{"LoneCrLines", "A\tV\r1\t2\r\"x\r\ny\"\r", Auto, "A\tV\n1\t2\n\"x\ny\"\n", Auto, false},
        DecodeCase{"CrLfKept", "A\r\n1\r2\r\n", Auto, "A\r\n1\r2\r\n", Auto, false},
        DecodeCase{"LfKeepsLaterCr", "A\n1\r2\n", Auto, "A\n1\r2\n", Auto, false},
        DecodeCase{"CrAtVeryEnd", "A\r", Auto, "A\r", Auto, false},
        DecodeCase{"Cp1251LoneCr", "\xC0\r1\r", Auto, "А\n1\n", Cp1251, true}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Which bytes decide: the first 64 KiB from the first non-ASCII byte. A
// windows-1251 byte beyond them, in a text chosen as UTF-8, is U+FFFD.
TEST(TextDecoder, DecidesOnTheFirstNonAsciiStretch)
{
    const std::string ascii(100000, 'a');
    std::string text = ascii + "\xD0\x90" + std::string(TextDecoder::kDecideBytes, 'b') + "\xC0";
    TextDecoder decoder;
    const std::string out = DecodeInPieces(text, TextEncoding::Auto, 1 << 16, &decoder);
    EXPECT_EQ(decoder.Encoding(), TextEncoding::Utf8);
    EXPECT_FALSE(decoder.Guessed());
    EXPECT_TRUE(out.ends_with("b\uFFFD"));
    // Within them, it makes the whole text windows-1251.
    text = ascii + "\xD0\x90" + std::string(1000, 'b') + "\xC0";
    const std::string guessed = DecodeInPieces(text, TextEncoding::Auto, 1 << 16, &decoder);
    EXPECT_TRUE(decoder.Guessed());
    EXPECT_TRUE(guessed.ends_with("\u0420\u0452" + std::string(1000, 'b') + "\u0410"));
}

// The table of windows-1251 against the C library's own converter.
TEST(TextDecoder, Cp1251AsIconvHasIt)
{
    const iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int compared = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {static_cast<char>(b)};
        char outBuf[8];
        char* inp = in;
        char* outp = outBuf;
        std::size_t inLeft = 1, outLeft = sizeof outBuf;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) continue;  // 0x98
        TextDecoder decoder(TextEncoding::Cp1251);
        std::string ours;
        decoder.Decode(std::string_view(in, 1), true, ours);
        EXPECT_EQ(ours, std::string(outBuf, outp)) << std::hex << b;
        ++compared;
    }
    iconv_close(cd);
    EXPECT_GE(compared, 127);
}

TEST(TextDecoder, EncodingNames)
{
    EXPECT_EQ(tarnela::ParseEncodingName("UTF-8"), TextEncoding::Utf8);
    EXPECT_EQ(tarnela::ParseEncodingName("utf16"), TextEncoding::Utf16LE);
    EXPECT_EQ(tarnela::ParseEncodingName("Windows-1251"), TextEncoding::Cp1251);
    EXPECT_EQ(tarnela::ParseEncodingName("koi8-r"), std::nullopt);
}

}  // namespace
