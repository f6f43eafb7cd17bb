// Shared by the fuzz targets: reading the input a piece at a time, and running
// the engine under a caller's floating-point environment of the input's
// choosing (the engine must give the same bits under every one of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Schemes.h"

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ == end_; }
    std::uint8_t Byte() { return p_ == end_ ? 0 : *p_++; }
    std::string_view Rest()
    {
        std::string_view s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_));
        p_ = end_;
        return s;
    }
    // Up to the next byte equal to stop (dropped), or the rest.
    std::string_view Until(char stop)
    {
        const std::uint8_t* q = p_;
        while (q != end_ && *q != static_cast<std::uint8_t>(stop)) ++q;
        std::string_view s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(q - p_));
        p_ = q == end_ ? q : q + 1;
        return s;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Control words a caller might leave behind: precision 53 or 24 bits, the
// three directed roundings, flush-to-zero with denormals-are-zero. Traps
// stay masked: the harness itself compares NaNs.
struct CallerEnvironment {
    unsigned short x87;
    unsigned mxcsr;
};
inline constexpr CallerEnvironment kDefaultEnvironment{0x037F, 0x1F80};
inline constexpr CallerEnvironment kEnvironments[] = {
    kDefaultEnvironment, {0x027F, 0x1F80}, {0x007F, 0x1F80}, {0x0F7F, 0x7F80},
    {0x0B7F, 0x5F80},    {0x077F, 0x3F80}, {0x037F, 0x9FC0}, {0x0A7F, 0xDFC0},
};

inline void SetEnvironment(const CallerEnvironment& e)
{
    asm volatile("fldcw %0" : : "m"(e.x87) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(e.mxcsr) : "memory");
}

// Sets the environment chosen by selector for its lifetime.
class InEnvironment {
public:
    explicit InEnvironment(std::uint8_t selector)
    {
        SetEnvironment(kEnvironments[selector % (sizeof kEnvironments / sizeof kEnvironments[0])]);
    }
    ~InEnvironment() { SetEnvironment(kDefaultEnvironment); }
};

[[noreturn]] inline void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "MISMATCH: %s: %s\n", what, detail.c_str());
    std::abort();
}

inline std::string Quote(std::string_view s)
{
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            q += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            q += buf;
        }
    }
    return q + "\"";
}

template <typename T>
std::string Hex(const T& v, std::size_t n = sizeof(T))
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    std::string s;
    char buf[4];
    for (std::size_t i = n; i-- > 0;) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    return s;
}

// The first byte of an evaluating target's input: the scheme, the decimal
// separator and the caller's environment (for RunInEnvironment-style use).
struct Control {
    tarnela::Scheme scheme;
    char separator;
    std::uint8_t environment;
};

inline Control ReadControl(Input& in)
{
    const std::uint8_t control = in.Byte();
    return {tarnela::kAllSchemes[control % 5], (control / 5) % 2 ? '.' : ',',
            static_cast<std::uint8_t>(control / 10)};
}

}  // namespace fuzz
