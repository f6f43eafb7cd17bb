// Internals of FormatValue, exposed so that tests can hold the fast digit
// path against the exact one.
#pragma once

#include <cstdint>
#include <string>

namespace tarnela::detail {

// The first 19 significant decimal digits of a positive finite float,
// truncated (10^18 <= digits < 10^19), and the exponent E with
// value = 0.d1d2d3... * 10^E. The fast path declines tiny values.
bool FastLeadingDigits(float value, std::uint64_t& digits, int& exponent);
void ExactLeadingDigits(float value, std::uint64_t& digits, int& exponent);
std::string FormatValueExact(float value, char decimalSeparator);

}  // namespace tarnela::detail
