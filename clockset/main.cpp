// Clockset: moves the system clock by a delta once the process that started
// it has shown that it holds the right to set the time. Runs set-user-ID root
// after its first (self-repair) run.
//
//   Clockset SECONDS MICROSECONDS   (32-byte authorization on standard input)
//   Clockset --self-repair          (started by Clockset itself through pkexec)

#include "clockset/PolkitAuthority.h"
#include "clockset/SelfRepair.h"
#include "clockset/TimeDeltaArgument.h"
#include "platform/AuthorizationExternalForm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

namespace {

using platform::AuthorizationExternalForm;

constexpr int kFailure = 255; // the tool's "exit(-1)"
constexpr int kRepairStarted = 3;

void printUsage()
{
    std::fputs(
        "Usage: Clockset SECONDS MICROSECONDS\n"
        "Moves the system clock by SECONDS + MICROSECONDS / 1000000 seconds (at most one\n"
        "day either way). Standard input carries the 32-byte authorization of the\n"
        "calling process, whose user must hold the polkit action org.kairon.kairon.set-the-time.\n"
        "Kairon starts this tool; it is not meant to be run by hand.\n",
        stdout);
}

// A set-user-ID program trusts nothing it inherits: no environment, and the
// three standard descriptors open (so a file it opens never becomes one).
void sanitizeProcess()
{
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
    ::umask(022);
}

std::optional<AuthorizationExternalForm::Bytes> readForm(bool once)
{
    AuthorizationExternalForm::Bytes bytes {};
    size_t have = 0;
    do {
        const ssize_t n = ::read(STDIN_FILENO, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += size_t(n);
    } while (!once && have < bytes.size());
    if (have != bytes.size())
        return std::nullopt;
    return bytes;
}

// The form is only worth checking when it names the process that started us
// as it is now (not a later one that reuses its id) and the user who did.
std::optional<AuthorizationExternalForm> restoreForm(const AuthorizationExternalForm::Bytes &bytes,
                                                     pid_t expectedPid, uid_t expectedUid)
{
    auto form = AuthorizationExternalForm::fromBytes(bytes.data(), bytes.size());
    if (!form) {
        syslog(LOG_WARNING, "refused: the authorization is not well formed");
        return std::nullopt;
    }
    if (form->pid() != expectedPid || form->uid() != expectedUid) {
        syslog(LOG_WARNING, "refused: the authorization names process %d of user %u, not %d of %u",
               int(form->pid()), unsigned(form->uid()), int(expectedPid), unsigned(expectedUid));
        return std::nullopt;
    }
    if (!form->namesLiveProcess()) {
        syslog(LOG_WARNING, "refused: process %d is not the one the authorization was made for",
               int(form->pid()));
        return std::nullopt;
    }
    return form;
}

// Ends the program unless the form's process holds the right.
void checkRightOrExit(const AuthorizationExternalForm &form)
{
    std::string detail;
    const platform::AuthorizationStatus status = clockset::checkSetTimeRight(form, detail);
    if (status != platform::kAuthorizationSuccess) {
        std::fprintf(stderr, "Tool authorizing command failed authorization: %ld.\n", long(status));
        syslog(LOG_WARNING, "user %u (process %d) may not set the time: %s", unsigned(form.uid()),
               int(form.pid()), detail.c_str());
        std::exit(kFailure);
    }
}

void doPrivTimeChange(int, char **argv)
{
    const char *secondsText = argv[1] ? argv[1] : "";
    const char *microsecondsText = argv[1] && argv[2] ? argv[2] : "";
    const auto seconds = clockset::readDeltaField(secondsText);
    const auto microseconds = clockset::readDeltaField(microsecondsText);
    if (!seconds || !microseconds || !clockset::deltaWithinLimit(*seconds, *microseconds)) {
        std::fprintf(stderr, "Refusing time delta %s %s: the clock is moved by at most one day.\n",
                     secondsText, microsecondsText);
        std::exit(kFailure);
    }
    std::fprintf(stderr, "Setting time delta with %ld %ld.\n", long(*seconds), long(*microseconds));

    timeval now {};
    ::gettimeofday(&now, nullptr);
    const timeval target = clockset::addDelta(now, *seconds, *microseconds);
    if (::settimeofday(&target, nullptr) != 0) {
        const int error = errno;
        std::fprintf(stderr, "Setting the time failed: %s.\n", std::strerror(error));
        syslog(LOG_ERR, "setting the time failed: %s", std::strerror(error));
        std::exit(kFailure);
    }
    syslog(LOG_NOTICE, "user %u moved the clock by %ld s %ld us", unsigned(::getuid()),
           long(*seconds), long(*microseconds));
}

void doAuthorizedFunction(int argc, char **argv, const AuthorizationExternalForm &form)
{
    checkRightOrExit(form);
    doPrivTimeChange(argc, argv);
}

int selfRepair(const char *pkexecUid)
{
    // Only root may repair: pkexec (after its own authentication) makes the
    // real user root; a user who merely runs a set-user-ID copy does not.
    if (::getuid() != 0) {
        std::fprintf(stderr, "Tool authorizing command failed authorization: %ld.\n",
                     long(platform::kAuthorizationDenied));
        syslog(LOG_WARNING, "refused self repair for user %u", unsigned(::getuid()));
        return kFailure;
    }
    // Started through pkexec for a user: that user's Kairon, named by the form
    // the launching run handed on, must hold the right before the file is touched.
    if (pkexecUid && *pkexecUid) {
        const auto uid = clockset::readDeltaField(pkexecUid);
        const auto bytes = readForm(false);
        if (!uid || !bytes)
            return kFailure;
        const auto form = AuthorizationExternalForm::fromBytes(bytes->data(), bytes->size());
        if (!form || form->uid() != uid_t(*uid) || !form->namesLiveProcess()) {
            syslog(LOG_WARNING, "refused self repair: the authorization handed on does not hold");
            return kFailure;
        }
        if (form->uid() != 0)
            checkRightOrExit(*form);
    }
    return clockset::repairOwnExecutable();
}

} // namespace

int main(int argc, char **argv)
{
    const char *pkexecUidValue = std::getenv("PKEXEC_UID");
    const std::string pkexecUid = pkexecUidValue ? pkexecUidValue : "";
    sanitizeProcess();
    openlog("Clockset", LOG_PID, LOG_AUTHPRIV);

    if (argc == 2 && std::strcmp(argv[1], clockset::kSelfRepairArgument) == 0)
        return selfRepair(pkexecUid.c_str());
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return 0;
    }

    const auto bytes = readForm(true);
    if (!bytes)
        return kFailure;
    const auto form = restoreForm(*bytes, ::getppid(), ::getuid());
    if (!form)
        return kFailure;

    if (::geteuid() != 0) {
        std::fputs("AuthorizationExecuteWithPrivileges\n", stderr);
        std::fflush(stderr);
        if (!clockset::launchPrivilegedCopy(*bytes))
            return kFailure;
        return kRepairStarted;
    }
    doAuthorizedFunction(argc, argv, *form);
    return 0;
}
