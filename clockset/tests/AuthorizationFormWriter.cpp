// Writes an authorization external form to standard output, as the
// application would, for a process the test names, so tests can hand
// Clockset good, forged and short forms.
//   authorization-form PID UID [--start-time N] [--bytes N]
#include "platform/AuthorizationExternalForm.h"
#include "platform/ProcessIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: authorization-form PID UID [--start-time N] [--bytes N]\n", stderr);
        return 2;
    }
    const pid_t pid = pid_t(std::atol(argv[1]));
    const uid_t uid = uid_t(std::strtoul(argv[2], nullptr, 10));
    const auto identity = platform::ProcessIdentity::of(pid);
    uint64_t startTime = identity ? identity->startTime : 0;
    size_t count = platform::AuthorizationExternalForm::kSize;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--start-time") == 0)
            startTime = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--bytes") == 0)
            count = std::strtoul(argv[i + 1], nullptr, 10);
    }
    const auto bytes = platform::AuthorizationExternalForm(pid, startTime, uid).bytes();
    if (count > bytes.size())
        count = bytes.size();
    return ::write(STDOUT_FILENO, bytes.data(), count) == ssize_t(count) ? 0 : 1;
}
