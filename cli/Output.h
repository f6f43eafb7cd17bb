// Plain descriptor output for tarnela-calc: no stdio buffering to flush.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnela::cli {

// Writes everything to stdout. When the reader has gone away the process ends
// quietly by SIGPIPE, as filters do, so that `set -o pipefail` sees it; on any
// other failure it reports the error and exits with status 2.
void WriteOut(std::string_view bytes);

// Ends the process by SIGPIPE (the reader of stdout has gone away).
[[noreturn]] void DieOfBrokenPipe();

// Writes what it can to stderr. A message that cannot be written (stderr
// closed or gone) is dropped: it never changes how the program ends.
void WriteErr(std::string_view bytes);

// A short Russian text for a file error number; never the C library's text.
std::string ErrnoText(int error);

// After a failed write of which cutBytes went out: a regular file at fd is cut
// back by them, so that it ends where the last whole line ended.
void TruncateCutOutput(int fd, std::size_t cutBytes);

// "tarnela-calc: <message>" on stderr.
void Complain(std::string_view message);

// text in «», with control characters and DEL written as \r, \t, \n or \xHH
// (a terminal would act on them) and cut after maxBytes bytes.
std::string Quoted(std::string_view text, size_t maxBytes = 200);

}  // namespace tarnela::cli
