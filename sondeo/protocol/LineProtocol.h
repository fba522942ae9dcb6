#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines Sondeo prints on standard output and the LTC input plug-in reads
// from its pipe: one owner for both sides. Plain C++, no Qt.
//
// Texts marked "word for word" are read by peers or users as they stand and
// must not change.
namespace sondeo::protocol {

// Word for word: the version text and the flags of the command line.
inline constexpr const char *kVersion = "2.1.4";
inline constexpr const char *kHelpFlag = "-h";
inline constexpr const char *kVersionFlag = "-v";
inline constexpr const char *kListFlag = "-d";
// Asks for frame lines with a capture stamp; without it every frame line is
// the 37-byte line.
inline constexpr const char *kStampFlag = "-t";
// Keeps running and lists the input channels again whenever the set of
// devices changes; each listing ends with kListingEnd. Device lines then
// carry the device's node name as a fourth field.
inline constexpr const char *kWatchFlag = "-w";
// "-n NODENAME" before the device number: capture only when that device
// still has this node name, since numbers shift as devices come and go.
inline constexpr const char *kNodeNameFlag = "-n";

// A frame line without stamp: "HH:MM:SS.FFdcUU UU UU UU UU UU UU UU\n".
inline constexpr std::size_t kFrameLineLength = 37;
// Lines this long or shorter are diagnostics, never frames.
inline constexpr std::size_t kLongestNonFrameLine = 35;
// Word for word: what a child that could not start Sondeo writes instead.
inline constexpr std::string_view kMarkerLine = "11:11:11.11nc11 11 11 11 11 11 11 11\n";
// Word for word: the start of a device listing line and of the failure line.
inline constexpr std::string_view kDevicePrefix = ">device ";
inline constexpr std::string_view kFailurePrefix = "input->startPlayback( ";
// Ends one listing of the watch mode.
inline constexpr std::string_view kListingEnd = ">end of devices\n";
// Word for word: the capture's own error lines; after them the tool runs
// on without capturing.
inline constexpr std::string_view kStreamFormatErrorPrefix
    = "get kAudioDevicePropertyStreamFormat error";
inline constexpr std::string_view kBufferSizeErrorPrefix
    = "get kAudioDevicePropertyBufferSize error";
// Buffer large enough for any frame line, stamped or not.
inline constexpr std::size_t kMaxFrameLine = 128;

enum class LineKind {
    Version, // "Sondeo 2.1.4"
    Usage, // a line of the usage text
    Device, // ">device NAME\tDEVICE\tCHANNEL"
    Frame, // the 37-byte frame line
    StampedFrame, // a frame line followed by " @SECONDS.NANOSECONDS"
    Marker, // the marker line: parsed like a frame line
    Failure, // capture could not start: no frame
    Diagnostic, // anything else (format lines, start messages)
};

// The values a frame line carries, in the order of the line: user-bit
// groups 8 down to 1.
struct FrameFields
{
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;
    bool dropFrame = false;
    bool colourFrame = false;
    int32_t userBits[8] = {}; // groups 8, 7, ..., 1
};

// The system-clock time at which a frame's first bit reached the input.
struct CaptureStamp
{
    int64_t seconds = 0; // since the epoch
    int32_t nanoseconds = 0; // 0 to 999 999 999

    int64_t totalNanoseconds() const { return seconds * 1000000000 + nanoseconds; }
    static CaptureStamp fromNanoseconds(int64_t ns);
};

struct DeviceFields
{
    std::string name;
    int32_t device = 0;
    int32_t channel = 0;
    std::string nodeName; // watch mode only; empty otherwise
};

std::string versionLine();
// Word for word: the nine lines after the version line.
std::string usageText();
// ">device NAME\tDEVICE\tCHANNEL\n". A name that is missing or empty gets a
// made-up one; tabs and line ends in a name become spaces, since they would
// split or end the line for the reader.
std::string deviceLine(const std::string *name, int32_t device, int32_t channel);
// The watch mode's device line: the same with "\tNODENAME" before the line end.
std::string deviceLine(const std::string *name, int32_t device, int32_t channel,
                       const std::string &nodeName);
// Word for word: "input->startPlayback( DEVICE, CHANNEL ); failed \n".
std::string failureLine(int32_t device, int32_t channel);

// Formats a frame line into out, with the stamp before the line end when one
// is given. Returns the length written (37 without stamp for decoder values).
std::size_t formatFrameLine(const FrameFields &fields, const CaptureStamp *stamp, char *out,
                            std::size_t size);

LineKind classify(std::string_view line);
// The failure line or one of the capture's error lines: the tool will not
// deliver frames, though it keeps running.
bool isCaptureFailure(std::string_view line);
bool isListingEnd(std::string_view line);

// Reads the fixed positions of a frame line as the plug-in always has: each
// two-character field like atoi, drop-frame when character 11 is 'd'. Empty
// for lines that are not frame, stamped frame or marker lines.
std::optional<FrameFields> parseFrameLine(std::string_view line);
// The stamp of a stamped frame line; empty for any other line.
std::optional<CaptureStamp> parseStamp(std::string_view line);
// ">device NAME\tDEVICE\tCHANNEL": empty unless both numbers are whole
// decimal fields (so numbers above 9 read right). A fourth field is the
// node name of the watch mode.
std::optional<DeviceFields> parseDeviceLine(std::string_view line);

} // namespace sondeo::protocol
