// Proves that the clock calls of this process tree are intercepted before a
// test lets Clockset run in it. Every call carries an argument the kernel
// rejects (so nothing could change even if it reached the kernel); only an
// injected call returns 0. Exit 0 when all three were injected.
#include <cstdio>
#include <ctime>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>

int main()
{
    constexpr clockid_t kNoSuchClock = 1000;
    timespec ts {};
    timeval tv {};
    tv.tv_usec = -1;
    timex tx {};
    const long settime = syscall(SYS_clock_settime, kNoSuchClock, &ts);
    const long settimeofday = syscall(SYS_settimeofday, &tv, nullptr);
    const long adjtime = syscall(SYS_clock_adjtime, kNoSuchClock, &tx);
    if (settime == 0 && settimeofday == 0 && adjtime == 0)
        return 0;
    std::fprintf(stderr,
                 "injection-probe: clock calls reach the kernel (clock_settime %ld, "
                 "settimeofday %ld, clock_adjtime %ld): refusing to go on\n",
                 settime, settimeofday, adjtime);
    return 1;
}
