#include "sondeo/protocol/LineProtocol.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace sondeo::protocol {

namespace {

// Word for word: the usage text after the version line.
constexpr std::string_view kUsageLines[] = {
    "Usage: Sondeo [[-hvd] | device side]",
    "  -h         Help (this screen)",
    "  -v         Sondeo Version",
    "  -d         Display all audio devices",
    "  device     The audio device to use (number, 0 is default)",
    "  side       L or R for the Left and Right audio chanels",
    "",
    "  If no parameters are taken, the left side of the default",
    "  device is used.",
};

// Where the stamp starts in a stamped frame line: after the 36 characters
// of the unstamped line.
constexpr std::size_t kStampAt = kFrameLineLength - 1;
constexpr std::string_view kStampLead = " @";
// The latest stamp whose total in nanoseconds fits 64 bits (in the year 2262):
// a broken child's larger number must not overflow the reader's arithmetic.
constexpr int64_t kLatestStampSeconds
    = (std::numeric_limits<int64_t>::max() - 999999999) / 1000000000;

template<typename... Args> std::string format(const char *fmt, Args... args)
{
    const int length = std::snprintf(nullptr, 0, fmt, args...);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, fmt, args...);
    return text;
}

std::string_view withoutTerminator(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// A two-character field read like atoi: leading blanks, a sign, then digits.
int32_t fieldValue(std::string_view line, std::size_t pos)
{
    const std::string_view s = line.substr(pos, 2);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10 + (s[i] - '0');
    return negative ? -value : value;
}

bool digits(std::string_view s, int64_t &value, std::size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Long enough and punctuated like a frame line: error messages of the
// capture are long too, and must not read as 00:00:00 frames.
bool shapedLikeFrame(std::string_view line)
{
    return line.size() > kLongestNonFrameLine && line[2] == ':' && line[5] == ':' && line[8] == '.';
}

} // namespace

CaptureStamp CaptureStamp::fromNanoseconds(int64_t ns)
{
    CaptureStamp stamp;
    stamp.seconds = ns / 1000000000;
    int64_t rest = ns % 1000000000;
    if (rest < 0) {
        rest += 1000000000;
        stamp.seconds -= 1;
    }
    stamp.nanoseconds = int32_t(rest);
    return stamp;
}

std::string versionLine()
{
    return format("Sondeo %s\n", kVersion);
}

std::string usageText()
{
    std::string text;
    for (std::string_view line : kUsageLines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string deviceLine(const std::string *name, int32_t device, int32_t channel)
{
    std::string shown = (name && !name->empty()) ? *name : format("Audio input %d", device);
    for (char &c : shown) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return format(">device %s\t%i\t%i\n", shown.c_str(), device, channel);
}

std::string deviceLine(const std::string *name, int32_t device, int32_t channel,
                       const std::string &nodeName)
{
    std::string line = deviceLine(name, device, channel);
    std::string node = nodeName;
    for (char &c : node) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    line.insert(line.size() - 1, "\t" + node);
    return line;
}

bool isCaptureFailure(std::string_view line)
{
    return line.starts_with(kFailurePrefix) || line.starts_with(kStreamFormatErrorPrefix)
        || line.starts_with(kBufferSizeErrorPrefix);
}

bool isListingEnd(std::string_view line)
{
    return withoutTerminator(line) == withoutTerminator(kListingEnd);
}

std::string failureLine(int32_t device, int32_t channel)
{
    return format("input->startPlayback( %d, %d ); failed \n", device, channel);
}

std::size_t formatFrameLine(const FrameFields &f, const CaptureStamp *stamp, char *out,
                            std::size_t size)
{
    if (size == 0)
        return 0;
    const int32_t *u = f.userBits;
    int length
        = std::snprintf(out, size, "%02i:%02i:%02i.%02i%c%c%02i %02i %02i %02i %02i %02i %02i %02i",
                        f.hours, f.minutes, f.seconds, f.frames, f.dropFrame ? 'd' : 'n',
                        f.colourFrame ? 'c' : 'n', u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]);
    if (length < 0)
        return 0;
    // snprintf reports the length it wanted: never hand out more than it wrote.
    auto used = std::min(static_cast<std::size_t>(length), size - 1);
    if (stamp && used < size - 1) {
        length = std::snprintf(out + used, size - used, " @%lld.%09d",
                               static_cast<long long>(stamp->seconds), stamp->nanoseconds);
        if (length > 0)
            used = std::min(used + static_cast<std::size_t>(length), size - 1);
    }
    if (used < size - 1) {
        out[used++] = '\n';
        out[used] = '\0';
    }
    return used;
}

LineKind classify(std::string_view line)
{
    const std::string_view text = withoutTerminator(line);
    if (text.starts_with(kDevicePrefix))
        return LineKind::Device;
    if (text.starts_with(kFailurePrefix))
        return LineKind::Failure;
    if (text == withoutTerminator(kMarkerLine))
        return LineKind::Marker;
    if (text == withoutTerminator(versionLine()))
        return LineKind::Version;
    if (!text.empty()
        && std::find(std::begin(kUsageLines), std::end(kUsageLines), text) != std::end(kUsageLines))
        return LineKind::Usage;
    if (!shapedLikeFrame(line))
        return LineKind::Diagnostic;
    return parseStamp(line) ? LineKind::StampedFrame : LineKind::Frame;
}

std::optional<FrameFields> parseFrameLine(std::string_view line)
{
    if (withoutTerminator(line) != withoutTerminator(kMarkerLine) && !shapedLikeFrame(line))
        return std::nullopt;
    if (line.starts_with(kFailurePrefix) || line.starts_with(kDevicePrefix))
        return std::nullopt;
    FrameFields f;
    f.hours = fieldValue(line, 0);
    f.minutes = fieldValue(line, 3);
    f.seconds = fieldValue(line, 6);
    f.frames = fieldValue(line, 9);
    f.dropFrame = line[11] == 'd';
    f.colourFrame = line[12] == 'c';
    for (std::size_t i = 0; i < 8; ++i)
        f.userBits[i] = fieldValue(line, 13 + 3 * i);
    return f;
}

std::optional<CaptureStamp> parseStamp(std::string_view line)
{
    const std::string_view text = withoutTerminator(line);
    if (text.size() <= kStampAt + kStampLead.size()
        || text.substr(kStampAt, kStampLead.size()) != kStampLead)
        return std::nullopt;
    const std::string_view stamp = text.substr(kStampAt + kStampLead.size());
    const std::size_t dot = stamp.find('.');
    int64_t seconds = 0, nanoseconds = 0;
    if (dot == std::string_view::npos || stamp.size() - dot - 1 != 9
        || !digits(stamp.substr(0, dot), seconds, 12)
        || !digits(stamp.substr(dot + 1), nanoseconds, 9) || seconds > kLatestStampSeconds)
        return std::nullopt;
    CaptureStamp result;
    result.seconds = seconds;
    result.nanoseconds = int32_t(nanoseconds);
    return result;
}

std::optional<DeviceFields> parseDeviceLine(std::string_view line)
{
    if (!line.starts_with(kDevicePrefix))
        return std::nullopt;
    const std::string_view text = withoutTerminator(line);
    const std::size_t t1 = text.find('\t', kDevicePrefix.size());
    if (t1 == std::string_view::npos)
        return std::nullopt;
    const std::size_t t2 = text.find('\t', t1 + 1);
    if (t2 == std::string_view::npos)
        return std::nullopt;
    std::string_view last = text.substr(t2 + 1);
    std::string_view nodeName;
    if (const std::size_t t3 = last.find('\t'); t3 != std::string_view::npos) {
        nodeName = last.substr(t3 + 1);
        last = last.substr(0, t3);
    }
    while (!last.empty() && last.back() == ' ')
        last.remove_suffix(1);
    int64_t device = 0, channel = 0;
    if (!digits(text.substr(t1 + 1, t2 - t1 - 1), device, 9) || !digits(last, channel, 9))
        return std::nullopt;
    DeviceFields fields;
    fields.name = std::string(text.substr(kDevicePrefix.size(), t1 - kDevicePrefix.size()));
    fields.device = int32_t(device);
    fields.channel = int32_t(channel);
    fields.nodeName = std::string(nodeName);
    return fields;
}

} // namespace sondeo::protocol
