#include "sondeo/IntervalChannel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

IntervalChannel::IntervalChannel() = default;

IntervalChannel::~IntervalChannel()
{
    for (int fd : fds_)
        if (fd >= 0)
            close(fd);
}

bool IntervalChannel::open()
{
    // The audio thread must never wait for the main thread: a full pipe
    // drops the packet and the decoder is told to start over. The main
    // thread polls before it reads.
    return pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0;
}

void IntervalChannel::beginBuffer(const BufferTiming &timing)
{
    timing_ = timing;
    count_ = 0;
}

void IntervalChannel::add(uint8_t interval, uint32_t frame)
{
    if (count_ == kMaxEntries)
        flush(); // only a buffer of noise gets here
    intervals_[count_] = interval;
    frames_[count_] = frame;
    ++count_;
}

void IntervalChannel::endBuffer()
{
    if (count_ > 0)
        flush();
}

void IntervalChannel::flush()
{
    const Header header { count_, lost_ ? kLostBefore : 0u, timing_.firstFrameNs, timing_.rate, 0 };
    std::size_t at = 0;
    std::memcpy(out_, &header, sizeof header);
    at += sizeof header;
    std::memcpy(out_ + at, intervals_, count_);
    at += count_;
    std::memcpy(out_ + at, frames_, count_ * sizeof(uint32_t));
    at += count_ * sizeof(uint32_t);
    count_ = 0;
    ssize_t written;
    do {
        written = write(fds_[1], out_, at);
    } while (written < 0 && errno == EINTR);
    lost_ = written != static_cast<ssize_t>(at);
}

IntervalChannel::ReadResult IntervalChannel::read(IntervalHandler handler, void *context)
{
    const ssize_t got = ::read(fds_[0], in_ + inUsed_, sizeof in_ - inUsed_);
    if (got == 0)
        return ReadResult::Ended;
    if (got < 0)
        return (errno == EINTR || errno == EAGAIN) ? ReadResult::Nothing : ReadResult::Ended;
    inUsed_ += static_cast<std::size_t>(got);

    std::size_t at = 0;
    while (inUsed_ - at >= sizeof(Header)) {
        Header header;
        std::memcpy(&header, in_ + at, sizeof header);
        const std::size_t length = sizeof header + header.count * kEntrySize;
        if (header.count > kMaxEntries)
            return ReadResult::Ended; // not our packets: nothing more can be trusted
        if (inUsed_ - at < length)
            break;
        deliver(in_ + at, handler, context);
        at += length;
    }
    std::memmove(in_, in_ + at, inUsed_ - at);
    inUsed_ -= at;
    return ReadResult::Data;
}

void IntervalChannel::deliver(const unsigned char *packet, IntervalHandler handler,
                              void *context) const
{
    Header header;
    std::memcpy(&header, packet, sizeof header);
    if (header.flags & kLostBefore)
        handler(context, kBreakInterval, 0);
    const unsigned char *intervals = packet + sizeof header;
    const unsigned char *frames = intervals + header.count;
    for (uint32_t i = 0; i < header.count; ++i) {
        uint32_t frame;
        std::memcpy(&frame, frames + i * sizeof frame, sizeof frame);
        const int64_t ns = header.rate ? header.firstFrameNs
                + static_cast<int64_t>(frame) * 1000000000 / static_cast<int64_t>(header.rate)
                                       : 0;
        handler(context, intervals[i], ns);
    }
}
