// A second, deliberately plain implementation of the result text, for the
// exhaustive check (format_all.cpp) and the format fuzz target: the exact
// decimal expansion of the value (std::to_chars of the widened value with more
// digits than any single needs), then the bands, the two roundings and the
// notations applied to that string. It shares no code with FormatValue.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnela::reference {

struct Digits {
    std::string d;  // significant digits, no leading zeros; empty for zero
    int e = 0;      // value = 0.d * 10^e
};

// The exact decimal expansion, as far as its 19th significant digit (all the
// rules look at). A single has at most 112 significant digits, so 120
// decimals of scientific notation leave nothing to round. Most values are
// done with 20 digits, correctly rounded: that rounding can only have changed
// the first 19 if it carried, which leaves a '0' in the 20th place (as does a
// shorter expansion); only then is the whole expansion written out.
inline Digits ExactDigits(float m)
{
    Digits r;
    if (m == 0) return r;
    char buf[160];
    auto res =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(m), std::chars_format::scientific, 19);
    if (buf[20] == '0')  // "d.ddd...": the 20th digit is at index 20
        res =
            std::to_chars(buf, buf + sizeof buf, static_cast<double>(m), std::chars_format::scientific, 120);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t ePos = s.find('e');
    r.d += s[0];
    r.d += s.substr(2, 18);  // 19 digits in all
    r.e = std::atoi(std::string(s.substr(ePos + 1)).c_str()) + 1;
    while (!r.d.empty() && r.d.back() == '0') r.d.pop_back();
    return r;
}

// Keeps n digits, rounding on the digit after them: 5 or more rounds the
// magnitude up. Trailing zeros go.
inline Digits RoundTo(Digits v, int n)
{
    if (static_cast<int>(v.d.size()) > n) {
        bool up = v.d[static_cast<std::size_t>(n)] >= '5';
        v.d.resize(static_cast<std::size_t>(n));
        if (up) {
            int i = n - 1;
            while (i >= 0 && v.d[static_cast<std::size_t>(i)] == '9')
                v.d[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++v.d[static_cast<std::size_t>(i)];
            } else {
                v.d.insert(v.d.begin(), '1');
                v.d.pop_back();
                ++v.e;
            }
        }
    }
    while (!v.d.empty() && v.d.back() == '0') v.d.pop_back();
    return v;
}

inline std::string General(const Digits& v, int precision, int digits, char separator)
{
    const int k = static_cast<int>(v.d.size());
    const int e = v.e;
    if (k == 0) return "0";
    std::string s;
    if (e >= -3 && e <= precision) {
        if (e > 0) {
            if (k <= e) {
                s = v.d + std::string(static_cast<std::size_t>(e - k), '0');
            } else {
                s = v.d.substr(0, static_cast<std::size_t>(e)) + separator +
                    v.d.substr(static_cast<std::size_t>(e));
            }
        } else {
            s = std::string("0") + separator + std::string(static_cast<std::size_t>(-e), '0') + v.d;
        }
        return s;
    }
    s = v.d.substr(0, 1);
    if (k > 1) s += separator + v.d.substr(1);
    s += 'E';
    if (e - 1 < 0) s += '-';
    std::string power = std::to_string(std::abs(e - 1));
    if (digits <= 4 && static_cast<int>(power.size()) < digits)
        power.insert(0, static_cast<std::size_t>(digits) - power.size(), '0');
    return s + power;
}

inline std::string Fixed(const Digits& v, int precision, int digits, char separator)
{
    if (v.e > precision) return General(v, precision, digits, separator);
    const int k = static_cast<int>(v.d.size());
    const int e = k == 0 ? 0 : v.e;
    std::string s;
    if (e > 0) {
        s = v.d.substr(0, static_cast<std::size_t>(std::min(e, k))) +
            std::string(static_cast<std::size_t>(std::max(0, e - k)), '0');
    } else {
        s = "0";
    }
    if (digits > 0) {
        s += separator;
        for (int i = e; i < e + digits; ++i) s += (i >= 0 && i < k) ? v.d[static_cast<std::size_t>(i)] : '0';
    }
    return s;
}

// The band of a magnitude: significant digits shown, and digits after the
// separator in fixed notation (0: the whole number).
struct Band {
    bool fixed;
    int precision;
    int digits;
};

inline Band BandOf(float value)
{
    const float m = value < 0 ? -value : value;
    const bool fixed = m >= 10000.0f;
    const int precision = fixed ? 7 : m >= 1000.0f ? 5 : m >= 10.0f ? 4 : 3;
    return {fixed, precision, fixed ? 0 : precision};
}

// The result text of a finite value.
inline std::string Text(float value, char separator)
{
    const float m = value < 0 ? -value : value;
    const auto [fixed, precision, digits] = BandOf(value);

    Digits v = RoundTo(ExactDigits(m), 18);
    if (!v.d.empty()) {
        int keep = precision;
        if (fixed && v.e + digits < keep) keep = v.e + digits;
        v = RoundTo(v, keep);
    }
    std::string text =
        fixed ? Fixed(v, precision, digits, separator) : General(v, precision, digits, separator);
    return (value < 0 && !v.d.empty() ? "-" : "") + text;
}

}  // namespace tarnela::reference
