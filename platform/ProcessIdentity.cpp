#include "platform/ProcessIdentity.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform {

std::optional<ProcessIdentity> ProcessIdentity::of(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t length;
    do
        length = ::read(fd, buffer, sizeof buffer);
    while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return std::nullopt;

    // The command name (field 2) may hold spaces and parentheses: the fields
    // that follow start after its last ')'.
    const std::string_view stat(buffer, size_t(length));
    const size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // rest starts at field 3 (state); we want field 4 (ppid) and field 22 (starttime).
    std::string_view fields[20];
    size_t count = 0;
    size_t pos = 0;
    while (count < 20) {
        pos = rest.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos)
            break;
        const size_t end = rest.find(' ', pos);
        fields[count++] = rest.substr(pos, end == std::string_view::npos ? rest.npos : end - pos);
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    if (count < 20)
        return std::nullopt;

    ProcessIdentity identity;
    identity.pid = pid;
    const std::string_view parent = fields[1];
    const std::string_view start = fields[19];
    if (std::from_chars(parent.data(), parent.data() + parent.size(), identity.parent).ec
            != std::errc()
        || std::from_chars(start.data(), start.data() + start.size(), identity.startTime).ec
            != std::errc())
        return std::nullopt;
    return identity;
}

} // namespace platform
