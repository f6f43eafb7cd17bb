// Plain descriptor output for tarnela-calc: no stdio buffering to flush, and a
// reader that has gone away (broken pipe) ends the program quietly.
#pragma once

#include <string>
#include <string_view>

namespace tarnela::cli {

// Writes everything to fd. On a broken pipe the process exits at once with
// status 0; on any other failure it reports the error and exits with status 2.
void WriteAll(int fd, std::string_view bytes);

// A short Russian text for a file error number.
std::string ErrnoText(int error);

// "tarnela-calc: <message>" on stderr.
void Complain(std::string_view message);

}  // namespace tarnela::cli
