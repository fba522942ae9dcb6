#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace platform {

// The 32 bytes that Kairon hands Clockset on its standard input: which
// process holds the authorization (its id and start time) and on behalf of
// which user. Both sides use this class; the layout is fixed:
//
//   0..3   magic "KAF1"
//   4..7   process id            (int32, host order)
//   8..15  process start time    (uint64, clock ticks since boot, host order)
//   16..19 user id               (uint32, host order)
//   20..31 zero
//
// Host order suffices: both ends run on the same machine.
class AuthorizationExternalForm
{
public:
    static constexpr size_t kSize = 32;
    using Bytes = std::array<uint8_t, kSize>;

    AuthorizationExternalForm(pid_t pid, uint64_t startTime, uid_t uid)
        : pid_(pid)
        , startTime_(startTime)
        , uid_(uid)
    {
    }

    // The form for the calling process and its real user; nothing when /proc
    // cannot tell this process's start time.
    static std::optional<AuthorizationExternalForm> forCurrentProcess();
    // Nothing unless the bytes are exactly one well-formed form.
    static std::optional<AuthorizationExternalForm> fromBytes(const uint8_t *data, size_t size);

    Bytes bytes() const;

    pid_t pid() const { return pid_; }
    uint64_t startTime() const { return startTime_; }
    uid_t uid() const { return uid_; }

    // Whether the named process is alive now and is the same process (not a
    // later one that reuses its id).
    bool namesLiveProcess() const;

private:
    pid_t pid_;
    uint64_t startTime_;
    uid_t uid_;
};

} // namespace platform
