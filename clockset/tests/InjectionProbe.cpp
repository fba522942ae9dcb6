// Proves that the clock calls of this process tree are intercepted before a
// test lets Clockset run in it. Every call carries an argument the kernel
// rejects with EINVAL (so nothing could change even if it reached the
// kernel); only an injected call answers as the injection says.
//   clockset_injection_probe retval   every call returns 0
//   clockset_injection_probe error    every call fails with EPERM
// Exit 0 when all three were injected.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const bool expectError = argc > 1 && std::strcmp(argv[1], "error") == 0;
    constexpr clockid_t kNoSuchClock = 1000;
    timespec ts {};
    timeval tv {};
    tv.tv_usec = -1;
    timex tx {};
    auto injected = [expectError](long result) {
        return expectError ? result == -1 && errno == EPERM : result == 0;
    };
    const long settime = syscall(SYS_clock_settime, kNoSuchClock, &ts);
    const bool settimeInjected = injected(settime);
    const long settimeofday = syscall(SYS_settimeofday, &tv, nullptr);
    const bool settimeofdayInjected = injected(settimeofday);
    const long adjtime = syscall(SYS_clock_adjtime, kNoSuchClock, &tx);
    if (settimeInjected && settimeofdayInjected && injected(adjtime))
        return 0;
    std::fprintf(stderr,
                 "injection-probe: clock calls reach the kernel (clock_settime %ld, "
                 "settimeofday %ld, clock_adjtime %ld): refusing to go on\n",
                 settime, settimeofday, adjtime);
    return 1;
}
