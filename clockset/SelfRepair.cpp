#include "clockset/SelfRepair.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace clockset {

namespace {

bool writeAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool launchPrivilegedCopy(const platform::AuthorizationExternalForm::Bytes &form)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';

    int input[2];
    int execStatus[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(execStatus, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        char *const argv[] = { const_cast<char *>(kPkexecPath), self,
                               const_cast<char *>(kSelfRepairArgument), nullptr };
        char *const envp[] = { const_cast<char *>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), nullptr };
        ::execve(kPkexecPath, argv, envp);
        const int error = errno;
        (void)!::write(execStatus[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(execStatus[1]);
    int execError = 0;
    ssize_t got;
    do
        got = ::read(execStatus[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    ::close(execStatus[0]);
    if (got > 0) {
        ::close(input[1]);
        ::waitpid(child, nullptr, 0);
        syslog(LOG_ERR, "cannot start %s: %s", kPkexecPath, std::strerror(execError));
        return false;
    }

    // A copy that ends without reading must not take this run down with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    bool open = writeAll(input[1], form.data(), form.size());
    std::array<uint8_t, 1024> buffer;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (open)
            open = writeAll(input[1], buffer.data(), size_t(n));
    }
    ::close(input[1]);
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return true;
}

int repairOwnExecutable()
{
    // /proc/self/exe is the running file itself: no path anyone passed in,
    // no link anyone could swap.
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr, "Exclusive open failed: %d", error);
        return 255;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return 255;
    }
    bool ok = true;
    if (status.st_uid != 0 && ::fchown(fd, 0, gid_t(-1)) != 0)
        ok = false;
    // Set-group-ID is dropped too: the group stays the installer's.
    const mode_t mode = (status.st_mode & 0777 & ~mode_t(S_IWGRP | S_IWOTH)) | S_ISUID;
    if (ok && ::fchmod(fd, mode) != 0)
        ok = false;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "Tool self repair failed: %s.\n", std::strerror(error));
        syslog(LOG_ERR, "self repair failed: %s", std::strerror(error));
        return 255;
    }
    std::fputs("Tool self repair done.\n", stderr);
    syslog(LOG_NOTICE, "self repair done: the clock setter is set-user-ID root");
    return 0;
}

} // namespace clockset
