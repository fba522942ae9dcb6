#include "sondeo/LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace sondeo {

protocol::FrameFields fieldsOf(const LtcFrame &f)
{
    protocol::FrameFields fields;
    fields.hours = f.hours();
    fields.minutes = f.minutes();
    fields.seconds = f.seconds();
    fields.frames = f.frames();
    fields.dropFrame = f.dropFrame != 0;
    fields.colourFrame = f.colourFrame != 0;
    const int32_t groups[8] = { f.userBits8, f.userBits7, f.userBits6, f.userBits5,
                                f.userBits4, f.userBits3, f.userBits2, f.userBits1 };
    std::copy(std::begin(groups), std::end(groups), fields.userBits);
    return fields;
}

std::size_t formatFrameLine(const LtcFrame &f, char (&out)[64])
{
    return protocol::formatFrameLine(fieldsOf(f), nullptr, out, sizeof out);
}

bool writeDirect(int fd, const char *text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

namespace {

bool writeLine(const char *line, std::size_t length)
{
    const bool written = writeDirect(STDOUT_FILENO, line, length);
    const int writeError = errno;
    std::fflush(stdout);
    errno = writeError; // the caller asks why the line was refused
    return written;
}

} // namespace

bool writeFrameLine(const LtcFrame &frame)
{
    char line[64];
    return writeLine(line, formatFrameLine(frame, line));
}

bool writeFrameLine(const LtcFrame &frame, const protocol::CaptureStamp &stamp)
{
    char line[protocol::kMaxFrameLine];
    return writeLine(line, protocol::formatFrameLine(fieldsOf(frame), &stamp, line, sizeof line));
}

} // namespace sondeo
