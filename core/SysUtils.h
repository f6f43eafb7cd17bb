// The program's error classes and the silent abort. Plain C++, so that the
// engine throws them without depending on Qt.
#pragma once

#include <stdexcept>
#include <string>

namespace tarnela {

// Base of every error the program raises itself; what() is the user-facing text.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Raised by Abort(): ends the current command; the event loop drops it silently.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A text that is not a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Arithmetic faults of a calculation.
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EOverflow : public EMathError {
public:
    EOverflow();
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide();
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp();
};

[[noreturn]] void Abort();

}  // namespace tarnela
