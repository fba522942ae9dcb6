#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace platform {

// What /proc says about a running process. The start time (clock ticks since
// boot) tells a process apart from a later one that reuses its id.
struct ProcessIdentity
{
    pid_t pid = 0;
    uint64_t startTime = 0;
    pid_t parent = 0;

    // Nothing when the process does not exist (or /proc cannot be read).
    static std::optional<ProcessIdentity> of(pid_t pid);
};

} // namespace platform
