// What ends tarnela-calc whatever it was doing: memory that runs out, and the
// standard descriptors it was started without.
#pragma once

#include <mutex>

namespace tarnela::cli {

// "tarnela-calc: не хватает памяти" and status 2, once the output ends with a
// whole row; never an exception, so that no thread can end the program in
// the C++ run-time's own words.
[[noreturn]] void DieOfMemory();

// Installs DieOfMemory for every failed allocation (operator new in every
// thread) and for an exception of running out of memory that nothing caught.
void HandleMemoryFailures();

// Held by whoever writes whole rows to stdout while other threads run; a
// thread that dies of memory waits for it, so that no row is cut.
class RowsGuard {
public:
    RowsGuard();
    ~RowsGuard();
    RowsGuard(const RowsGuard&) = delete;
    RowsGuard& operator=(const RowsGuard&) = delete;
};

// Which of descriptors 0, 1 and 2 the program was started without.
struct ClosedStandard {
    bool in = false, out = false, err = false;
};

// Opens each closed one of descriptors 0, 1, 2 on /dev/null, so that no file
// or pipe of the program takes its number (a reader of stdin would wait on
// it, messages would go into it). Call before anything opens a file.
ClosedStandard OpenClosedStandardOnDevNull();

}  // namespace tarnela::cli
