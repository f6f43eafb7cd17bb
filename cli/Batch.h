// The TSV batch of tarnela-calc: streams rows from a descriptor to stdout.
#pragma once

#include "Schemes.h"

#include <string_view>

namespace tarnela::cli {

// Reads the header and every row from fd (named source in messages), writes
// the result table to stdout and returns the exit status: 0, or 2 when the
// header is unusable or the input cannot be read.
int RunBatch(Scheme scheme, int fd, std::string_view source, char decimalSeparator);

}  // namespace tarnela::cli
