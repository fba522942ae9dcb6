// libFuzzer target for the reading side of the line protocol: bytes as a
// Sondeo child could write them into the pipe, split into lines the way the
// LTC input splits them, then every parser on every line. Besides memory and
// undefined-behaviour faults it traps on results no caller may receive, and
// on values that do not survive being written and read again.

#include "plugins/ltcinput/LtcLineBuffer.h"
#include "sondeo/protocol/LineProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

namespace protocol = sondeo::protocol;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool isTwoCharacterField(int32_t value)
{
    return value >= -9 && value <= 99;
}

bool sameFields(const protocol::FrameFields &a, const protocol::FrameFields &b)
{
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds
        && a.frames == b.frames && a.dropFrame == b.dropFrame && a.colourFrame == b.colourFrame
        && std::memcmp(a.userBits, b.userBits, sizeof a.userBits) == 0;
}

void checkFrameLine(std::string_view line, protocol::LineKind kind)
{
    const auto fields = protocol::parseFrameLine(line);
    const bool frameKind = kind == protocol::LineKind::Frame
        || kind == protocol::LineKind::StampedFrame || kind == protocol::LineKind::Marker;
    // The input takes any parsed line for a frame: only frame kinds may parse.
    check(!fields || frameKind);
    if (!fields)
        return;
    const int32_t values[] = { fields->hours, fields->minutes, fields->seconds, fields->frames };
    bool inRange = true;
    for (int32_t v : values)
        check(isTwoCharacterField(v));
    for (int32_t v : fields->userBits)
        check(isTwoCharacterField(v));
    for (int32_t v : values)
        inRange = inRange && v >= 0;
    for (int32_t v : fields->userBits)
        inRange = inRange && v >= 0;

    const auto stamp = protocol::parseStamp(line);
    if (stamp)
        check(stamp->seconds >= 0 && stamp->nanoseconds >= 0 && stamp->nanoseconds <= 999999999);
    if (!inRange)
        return;
    // What Sondeo writes for these values reads back as the same values.
    char out[protocol::kMaxFrameLine];
    const std::size_t length
        = protocol::formatFrameLine(*fields, stamp ? &*stamp : nullptr, out, sizeof out);
    check(length < sizeof out && out[length - 1] == '\n');
    const std::string_view written(out, length);
    const auto again = protocol::parseFrameLine(written);
    check(again && sameFields(*fields, *again));
    if (stamp) {
        const auto stampAgain = protocol::parseStamp(written);
        check(stampAgain && stampAgain->totalNanoseconds() == stamp->totalNanoseconds());
    } else {
        check(length == protocol::kFrameLineLength);
    }
}

void checkDeviceLine(std::string_view line, protocol::LineKind kind)
{
    const auto fields = protocol::parseDeviceLine(line);
    check(!fields || kind == protocol::LineKind::Device);
    if (!fields)
        return;
    check(fields->device >= 0 && fields->channel >= 0);
    check(fields->name.find('\t') == std::string::npos
          && fields->name.find('\n') == std::string::npos);
    // Names come from the audio server as C strings: no NUL, and an empty one
    // is replaced by the writer on purpose.
    if (fields->name.empty() || fields->name.find('\0') != std::string::npos)
        return;
    const std::string written
        = protocol::deviceLine(&fields->name, fields->device, fields->channel);
    const auto again = protocol::parseDeviceLine(written);
    check(again && again->device == fields->device && again->channel == fields->channel);
    // A carriage return ends a line for the reader; the writer blanks it.
    std::string expected = fields->name;
    for (char &c : expected) {
        if (c == '\r')
            c = ' ';
    }
    check(again->name == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte splits the input into two reads, as a pipe may.
    if (size == 0)
        return 0;
    const std::size_t split = data[0] % size;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    LtcLineBuffer buffer;
    for (const std::string_view chunk :
         { bytes.substr(0, split), bytes.substr(std::min(split, bytes.size())) }) {
        for (const std::string &line : buffer.append(chunk)) {
            check(!line.empty() && (line.back() == '\n' || line.back() == '\r'));
            const protocol::LineKind kind = protocol::classify(line);
            checkFrameLine(line, kind);
            checkDeviceLine(line, kind);
        }
        check(buffer.pending().size() <= LtcLineBuffer::kMaxPendingBytes);
    }
    return 0;
}
