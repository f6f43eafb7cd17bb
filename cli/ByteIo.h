// Byte streams for the batch: a source to read and a sink to write, so that the
// batch runs the same on descriptors (the program) and in memory (tests, fuzzing).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnela::cli {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into data: the number read (a short count is fine, and
    // tells that no more bytes are there yet), 0 at the end, or -errno.
    virtual std::ptrdiff_t Read(char* data, std::size_t size) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // All of bytes: 0, or the errno of the failure (EPIPE: the reader is gone).
    virtual int Write(std::string_view bytes) = 0;
    // After a failed Write: how many of its bytes went out before the failure.
    std::size_t WrittenBeforeFailure() const { return writtenBeforeFailure_; }

protected:
    std::size_t writtenBeforeFailure_ = 0;
};

// The signal (SIGINT, SIGTERM, SIGHUP) that asked the program to stop, or 0.
int StopSignal();
// Records sig as the reason to stop (the first one wins) and wakes a reader
// waiting for input; safe in a signal handler.
void RequestStop(int sig);
// Makes RequestStop wake a FdSource::Read that waits for input, even when the
// signal comes just before the read starts to wait. Call before the signal
// handlers are installed.
void PrepareStopWakeUp();

// A descriptor, blocking or not: a non-blocking one is waited for with poll,
// and EINTR is retried, unless a stop was requested: then Read gives -EINTR.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::ptrdiff_t Read(char* data, std::size_t size) override;

private:
    int fd_;
};

class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    int Write(std::string_view bytes) override;

private:
    int fd_;
};

// Bytes from memory, handed out at most piece bytes per Read: small pieces
// make the short reads that pipes give.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view data, std::size_t piece = 1 << 16)
        : data_(data), piece_(piece ? piece : 1)
    {
    }
    std::ptrdiff_t Read(char* data, std::size_t size) override;

private:
    std::string_view data_;
    std::size_t piece_;
};

class StringSink final : public ByteSink {
public:
    int Write(std::string_view bytes) override
    {
        text.append(bytes);
        return 0;
    }
    std::string text;
};

}  // namespace tarnela::cli
