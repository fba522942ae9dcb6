#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Called on the audio thread once per captured buffer: the total number of
// interleaved float samples, the number of interleaved channels (the stride)
// and the samples. Must not allocate or lock.
using SampleCallback = int (*)(uint32_t sampleCount, uint32_t stride, const float *samples);
// Called on the audio thread before each buffer's samples: the monotonic
// time at which the buffer's first frame reached the input (the graph's
// clock less the delay PipeWire reports to the device) and the buffer's rate.
using TimingCallback = void (*)(int64_t firstFrameNs, uint32_t rate);

// Captures one audio device's input and hands every buffer to the callback on
// the audio server's real-time thread. One per process.
class AudioCapture
{
public:
    AudioCapture();
    ~AudioCapture();
    AudioCapture(const AudioCapture &) = delete;
    AudioCapture &operator=(const AudioCapture &) = delete;

    // 1 when the device was handed to configure(), else 0 (no such device, no
    // callback, already started). Diagnostics go to buffered standard output.
    int startPlayback(double rate, int32_t bufferSize, int32_t deviceNumber,
                      SampleCallback callback);

    // True once the stream delivers buffers to the callback.
    bool capturing() const;

    // Before startPlayback. The stream takes only this channel of the
    // device, so its buffers hold one sample per frame (stride 1) and its
    // cost does not grow with the device's channel count.
    void setChannel(int32_t channel);
    // Before startPlayback: the latency the stream asks the graph for; the
    // buffer size given at start (in 1/44100 s) when not set.
    void setLatency(uint32_t frames, uint32_t rate);
    void setTimingCallback(TimingCallback callback);
    // Before startPlayback: the device must carry this node name, or it is
    // treated as not in the list (device numbers shift as devices come and go).
    void setExpectedNodeName(const std::string &nodeName);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
