// The result text. The fast digit path against the exact one and against the
// plain reference implementation (verify/FormatReference.h), the text made
// only of what the formats write, with no more significant digits than the
// band shows, and read back within the band's precision: half a unit in the
// last significant place.
//
// Input: four bytes of a single (little-endian, zero-padded), then one byte
// (bit 0: separator ',' or '.'; the rest: the caller's environment).

#include <cmath>
#include <string>

#include "Convert.h"
#include "FormatReference.h"
#include "FormatValueDetail.h"
#include "FuzzSupport.h"
#include "Functions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in.Byte()) << (8 * i);
    const std::uint8_t control = in.Byte();
    const char separator = (control & 1) ? '.' : ',';
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) return 0;

    std::string text;
    {
        fuzz::InEnvironment env(static_cast<std::uint8_t>(control >> 1));
        text = tarnela::FormatValue(value, separator);
    }
    const std::string where =
        fuzz::Hex(value) + " -> " + fuzz::Quote(text) + " env " + std::to_string(control >> 1);

    const std::string exact = tarnela::detail::FormatValueExact(value, separator);
    if (text != exact) fuzz::Fail("fast path differs from exact path", where + " vs " + exact);
    const std::string reference = tarnela::reference::Text(value, separator);
    if (text != reference) fuzz::Fail("differs from the reference", where + " vs " + reference);

    const int precision = tarnela::reference::BandOf(value).precision;
    // Significant digits shown: those of the mantissa, leading zeros aside.
    int shown = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'E') break;
        if (c >= '0' && c <= '9') {
            if (c != '0') leading = false;
            if (!leading) ++shown;
        } else if (c != separator && c != '-') {
            fuzz::Fail("character the formats never write", where);
        }
    }
    if (shown > precision) fuzz::Fail("more significant digits than the band shows", where);

    long double back;
    if (!tarnela::TryStrToFloat(text, back, separator)) fuzz::Fail("text does not read back", where);
    // Relative to the value, the last place shown is worth at most 10^(1-P)
    // (fixed notation shows at least five digits). The 18-digit string in
    // between may add its own last-place rounding, far below that.
    const int placeDigits = precision == 7 ? 5 : precision;
    const long double allowed =
        0.5L * std::pow(10.0L, 1 - placeDigits) * std::fabs(static_cast<long double>(value)) * (1 + 1e-15L);
    if (std::fabs(back - static_cast<long double>(value)) > allowed)
        fuzz::Fail("read back outside the band's precision", where);
    if (value == 0 && text != "0") fuzz::Fail("zero", where);
    return 0;
}
