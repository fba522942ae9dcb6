#pragma once

#include "sondeo/LtcFrame.h"
#include "sondeo/protocol/LineProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Writing the lines of the protocol (sondeo/protocol) from decoded frames.
namespace sondeo {

using protocol::deviceLine;
using protocol::failureLine;
using protocol::kFrameLineLength;
using protocol::kVersion;
using protocol::usageText;
using protocol::versionLine;

protocol::FrameFields fieldsOf(const LtcFrame &frame);

// "HH:MM:SS.FFdcUU UU UU UU UU UU UU UU\n" with the user-bit groups 8 down to 1.
// Returns the length written into out (always kFrameLineLength).
std::size_t formatFrameLine(const LtcFrame &frame, char (&out)[64]);

// Writes the text with a single write(2) (continuing only after a partial
// write); false when the descriptor refuses it.
bool writeDirect(int fd, const char *text, std::size_t length);
inline bool writeDirect(int fd, const std::string &text)
{
    return writeDirect(fd, text.data(), text.size());
}

// One write of the whole frame line to standard output, then a flush of
// buffered standard output, so diagnostics printed through stdio follow the
// first frame line. False when standard output refused the line.
bool writeFrameLine(const LtcFrame &frame);
// The same with the capture stamp of the frame's first bit.
bool writeFrameLine(const LtcFrame &frame, const protocol::CaptureStamp &stamp);

} // namespace sondeo
