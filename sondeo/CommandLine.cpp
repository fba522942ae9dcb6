#include "sondeo/CommandLine.h"

#include "sondeo/protocol/LineProtocol.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace sondeo {

int32_t parseNumber(const char *text)
{
    if (!text)
        return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

CommandLine scanArguments(int argc, const char *const *argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, protocol::kHelpFlag) == 0 || std::strcmp(arg, "--help") == 0) {
            line.action = Action::Help;
            return line;
        }
        if (std::strcmp(arg, protocol::kVersionFlag) == 0) {
            line.action = Action::Version;
            return line;
        }
        if (std::strcmp(arg, protocol::kListFlag) == 0) {
            line.action = Action::ListDevices;
            return line;
        }
        if (std::strcmp(arg, protocol::kWatchFlag) == 0) {
            line.action = Action::WatchDevices;
            return line;
        }
    }
    const char *numbers[2] = { nullptr, nullptr };
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], protocol::kStampFlag) == 0)
            line.stamp = true;
        else if (std::strcmp(argv[i], protocol::kNodeNameFlag) == 0 && i + 1 < argc)
            line.nodeName = argv[++i];
        else if (count++ < 2)
            numbers[count - 1] = argv[i];
    }
    if (count == 2) {
        line.device = parseNumber(numbers[0]);
        line.side = parseNumber(numbers[1]);
    }
    return line;
}

} // namespace sondeo
