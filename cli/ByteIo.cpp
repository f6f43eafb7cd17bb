#include "ByteIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tarnela::cli {
namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

// A pipe that RequestStop writes to: a signal that arrives between the check
// of stopSignal and a blocking read() would otherwise leave the read waiting
// for input that may never come. The reader waits on both instead.
int wakeUp[2] = {-1, -1};

// Waits until fd has input or a stop was requested; false for the latter.
bool WaitForInputOrStop(int fd)
{
    if (wakeUp[0] < 0) return !StopSignal();
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeUp[0], POLLIN, 0}};
    while (true) {
        if (StopSignal()) return false;
        if (::poll(p, 2, -1) >= 0) return !(p[1].revents & POLLIN) && !StopSignal();
        if (errno != EINTR) return true;  // let read() report what is wrong
    }
}

// Some parents hand over O_NONBLOCK pipes: wait until the descriptor is ready.
// False when a signal asked to stop meanwhile.
bool WaitFor(int fd, short events)
{
    pollfd p{fd, events, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        if (StopSignal()) return false;
    }
    return true;
}

}  // namespace

int StopSignal() { return stopSignal.load(std::memory_order_relaxed); }

void RequestStop(int sig)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, sig, std::memory_order_relaxed);
    if (wakeUp[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t n = ::write(wakeUp[1], "", 1);
        errno = saved;
    }
}

void PrepareStopWakeUp()
{
    if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeUp[0] = wakeUp[1] = -1;  // then a signal is seen at the next EINTR only
}

std::ptrdiff_t FdSource::Read(char* data, std::size_t size)
{
    while (true) {
        if (!WaitForInputOrStop(fd_)) return -EINTR;
        const ssize_t n = ::read(fd_, data, size);
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd_, POLLIN)) return -EINTR;
        } else if (errno != EINTR) {
            return -errno;
        } else if (StopSignal()) {
            return -EINTR;
        }
    }
}

int FdSink::Write(std::string_view bytes)
{
    const std::size_t total = bytes.size();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(fd_, POLLOUT);
        } else if (errno != EINTR) {
            writtenBeforeFailure_ = total - bytes.size();
            return errno;
        }
    }
    return 0;
}

std::ptrdiff_t MemorySource::Read(char* data, std::size_t size)
{
    const std::size_t n = std::min({size, piece_, data_.size()});
    std::memcpy(data, data_.data(), n);
    data_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace tarnela::cli
