#include "plugins/ltcinput/WakeSignal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

WakeSignal::WakeSignal()
    : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeSignal::~WakeSignal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeSignal::raise()
{
    if (fd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
    }
}

void WakeSignal::clear()
{
    if (fd_ >= 0) {
        uint64_t value = 0;
        [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
    }
}

int WakeSignal::pollTimeout(int ms) const
{
    if (fd_ >= 0)
        return ms;
    return ms < 0 ? kFallbackPollMs : std::min(ms, kFallbackPollMs);
}

bool WakeSignal::wait(std::chrono::milliseconds timeout)
{
    const int ms = pollTimeout(int(std::max<int64_t>(timeout.count(), 0)));
    struct pollfd fd = { fd_, POLLIN, 0 };
    const int ready = fd_ >= 0 ? ::poll(&fd, 1, ms) : ::poll(nullptr, 0, ms);
    if (ready > 0) {
        clear();
        return true;
    }
    return false;
}
