#include "platform/AuthorizationExternalForm.h"

#include "platform/ProcessIdentity.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint8_t kMagic[4] = { 'K', 'A', 'F', '1' };
constexpr size_t kPidOffset = 4;
constexpr size_t kStartTimeOffset = 8;
constexpr size_t kUidOffset = 16;
constexpr size_t kPaddingOffset = 20;

} // namespace

std::optional<AuthorizationExternalForm> AuthorizationExternalForm::forCurrentProcess()
{
    const auto self = ProcessIdentity::of(::getpid());
    if (!self)
        return std::nullopt;
    return AuthorizationExternalForm(self->pid, self->startTime, ::getuid());
}

std::optional<AuthorizationExternalForm> AuthorizationExternalForm::fromBytes(const uint8_t *data,
                                                                              size_t size)
{
    if (!data || size != kSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    if (!std::all_of(data + kPaddingOffset, data + kSize, [](uint8_t b) { return b == 0; }))
        return std::nullopt;
    int32_t pid;
    uint64_t startTime;
    uint32_t uid;
    std::memcpy(&pid, data + kPidOffset, sizeof pid);
    std::memcpy(&startTime, data + kStartTimeOffset, sizeof startTime);
    std::memcpy(&uid, data + kUidOffset, sizeof uid);
    if (pid <= 0 || uid == uint32_t(-1))
        return std::nullopt;
    return AuthorizationExternalForm(pid, startTime, uid);
}

AuthorizationExternalForm::Bytes AuthorizationExternalForm::bytes() const
{
    Bytes out {};
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    const int32_t pid = pid_;
    const uint32_t uid = uid_;
    std::memcpy(out.data() + kPidOffset, &pid, sizeof pid);
    std::memcpy(out.data() + kStartTimeOffset, &startTime_, sizeof startTime_);
    std::memcpy(out.data() + kUidOffset, &uid, sizeof uid);
    return out;
}

bool AuthorizationExternalForm::namesLiveProcess() const
{
    const auto now = ProcessIdentity::of(pid_);
    return now && now->startTime == startTime_;
}

} // namespace platform
