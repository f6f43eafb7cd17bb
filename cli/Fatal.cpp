#include "Fatal.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <unistd.h>

namespace tarnela::cli {
namespace {

std::mutex rowsMutex;
thread_local bool holdsRows = false;

std::terminate_handler runtimeTerminate = nullptr;

// An exception that says memory ran out: the run-time's own, or a thread (its
// stack) that could not be made.
bool IsMemoryFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::system_error& e) {
        return e.code() == std::errc::not_enough_memory ||
               e.code() == std::errc::resource_unavailable_try_again;
    } catch (...) {
    }
    return false;
}

void OnTerminate()
{
    if (const std::exception_ptr error = std::current_exception(); error && IsMemoryFailure(error))
        DieOfMemory();
    if (runtimeTerminate) runtimeTerminate();
    std::abort();
}

}  // namespace

RowsGuard::RowsGuard()
{
    rowsMutex.lock();
    holdsRows = true;
}

RowsGuard::~RowsGuard()
{
    holdsRows = false;
    rowsMutex.unlock();
}

void DieOfMemory()
{
    // No allocation here: the message is a constant, written as it is.
    if (!holdsRows) rowsMutex.lock();
    static constexpr char kMessage[] = "tarnela-calc: не хватает памяти\n";
    for (const char* p = kMessage; p < kMessage + sizeof kMessage - 1;) {
        const ssize_t n = ::write(STDERR_FILENO, p, kMessage + sizeof kMessage - 1 - p);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
    }
    _exit(2);
}

void HandleMemoryFailures()
{
    std::set_new_handler([] { DieOfMemory(); });
    runtimeTerminate = std::set_terminate(OnTerminate);
}

ClosedStandard OpenClosedStandardOnDevNull()
{
    ClosedStandard closed;
    bool* const flags[] = {&closed.in, &closed.out, &closed.err};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        *flags[fd] = true;
        // The lowest free number is fd itself, as the lower ones are open.
        const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            ::dup2(got, fd);
            ::close(got);
        }
    }
    return closed;
}

}  // namespace tarnela::cli
