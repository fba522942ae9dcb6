#include "sondeo/AudioCapture.h"

#include "sondeo/AudioDeviceList.h"
#include "sondeo/capture/LostAudioDetector.h"
#include "sondeo/capture/PipeWireGraph.h"
#include "sondeo/capture/SourceVolume.h"
#include "sondeo/capture/StreamDescription.h"

#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kIdle = 0;
constexpr int kOpening = 1;
constexpr int kRunning = 10;
constexpr int kStopped = -1;

constexpr float kMinimumInputVolume = 0.4f;
constexpr std::chrono::seconds kServerTimeout { 10 };
// The rates the decoder reads directly.
constexpr uint32_t kLowestDirectRate = 32000;
constexpr uint32_t kHighestDirectRate = 64000;

// The graph's own rate when the decoder reads that rate well (it measures
// bit cells in samples and follows the rate it is given), so that no
// resampler runs in this process for nothing; otherwise the rate asked for
// at start, to which PipeWire resamples.
uint32_t captureRate(uint32_t graphRate, uint32_t requested)
{
    return graphRate >= kLowestDirectRate && graphRate <= kHighestDirectRate ? graphRate
                                                                             : requested;
}

} // namespace

struct AudioCapture::Private
{
    // Written on the main thread, read on PipeWire's threads.
    std::atomic<int> state { kIdle };
    int32_t bufferSize = 0;
    uint32_t requestedRate = 44100;
    SampleCallback callback = nullptr;
    // Set before start, read on the data thread once the stream runs.
    TimingCallback timingCallback = nullptr;
    int32_t channel = 0;
    uint32_t latencyFrames = 0;
    uint32_t latencyRate = 0;
    uint32_t device = 0;
    // The listing's serial of the device: an identifier alone may name
    // another node by the time this process connects again.
    uint64_t deviceSerial = 0;
    std::string expectedNodeName;
    capture::StreamDescription format;
    std::atomic<int32_t> channels { 0 };
    // The process callback reads these on the data thread.
    std::atomic<uint32_t> bytesPerFrame { 0 };
    std::atomic<uint32_t> frameRate { 0 };
    std::atomic<bool> delivering { false };
    // Data thread only.
    capture::LostAudioDetector lostAudio;
    static constexpr uint32_t kSilenceFrames = 128; // longer than the detector's silence limit

    void markLostAudio(const pw_time &time, uint32_t channels, uint32_t frames);
    std::string latency() const;

    std::unique_ptr<capture::PipeWireGraph> graph;
    pw_stream *stream = nullptr;
    spa_hook streamListener {};
    bool formatKnown = false;
    bool formatReadable = false;
    bool streamFailed = false;
    bool watchingDevice = false; // loop lock: device-gone handling is on
    std::string streamError;
    std::vector<pw_proxy *> links;

    void configure();
    bool connectStream(uint32_t sourceChannels, uint64_t serial);
    // With a session manager the stream takes every channel of the device and
    // the manager links it; the data thread then starts each buffer here.
    bool managed = false;
    uint32_t managedPosition = SPA_AUDIO_CHANNEL_UNKNOWN;
    std::atomic<uint32_t> channelOffset { 0 };
    bool linkPort(const capture::PortInfo &sourcePort);
    bool relinkIfPortWasReplaced(const capture::PortInfo &sourcePort);
    uint32_t linkedInputPort = 0;
    void deviceGone();
    void stop();

    static void onParamChanged(void *data, uint32_t id, const spa_pod *param);
    static void onStateChanged(void *data, pw_stream_state old, pw_stream_state state,
                               const char *error);
    static void onProcess(void *data);
};

void AudioCapture::Private::onParamChanged(void *data, uint32_t id, const spa_pod *param)
{
    auto &d = *static_cast<AudioCapture::Private *>(data);
    if (id != SPA_PARAM_Format || !param)
        return;
    d.formatReadable = capture::describeFormat(param, d.format);
    d.formatKnown = true;
    d.graph->wake();
}

void AudioCapture::Private::onStateChanged(void *data, pw_stream_state, pw_stream_state state,
                                           const char *error)
{
    auto &d = *static_cast<AudioCapture::Private *>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        d.streamFailed = true;
        d.streamError = error ? error : "stream error";
    }
    d.graph->wake();
}

// Real-time: no allocation, no locks, buffers passed on in place.
void AudioCapture::Private::onProcess(void *data)
{
    auto &d = *static_cast<AudioCapture::Private *>(data);
    pw_buffer *b = pw_stream_dequeue_buffer(d.stream);
    if (!b)
        return;
    const uint32_t bytesPerFrame = d.bytesPerFrame.load(std::memory_order_acquire);
    const auto channels = static_cast<uint32_t>(d.channels.load(std::memory_order_relaxed));
    if (d.delivering.load(std::memory_order_acquire) && bytesPerFrame && channels) {
        pw_time time {};
        const bool timed = pw_stream_get_time_n(d.stream, &time, sizeof time) >= 0 && time.rate.num
            && time.rate.denom;
        const uint32_t rate = d.frameRate.load(std::memory_order_relaxed);
        if (timed && rate && d.timingCallback) {
            // The graph cycle began at `now` at graph position `ticks`; this
            // buffer's first frame reached the input `delay` ticks before
            // (converters, source latency), and the resampler holds back
            // `buffered` frames of the stream's rate more.
            const double tickNs = 1e9 * double(time.rate.num) / double(time.rate.denom);
            const int64_t firstFrameNs = time.now - int64_t(double(time.delay) * tickNs)
                - int64_t(double(time.buffered) * 1e9 / double(rate));
            d.timingCallback(firstFrameNs, rate);
        }
        const spa_buffer *buf = b->buffer;
        for (uint32_t i = 0; i < buf->n_datas; ++i) {
            const spa_data &data = buf->datas[i];
            if (!data.data || !data.chunk)
                continue;
            // The chunk comes from another process: keep it inside the mapping.
            const uint32_t offset = std::min(data.chunk->offset, data.maxsize);
            const uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
            const uint32_t frames = size / bytesPerFrame;
            if (i == 0 && timed)
                d.markLostAudio(time, channels, frames);
            // The chosen channel becomes channel 0 of what the callback sees.
            const uint32_t first
                = std::min(d.channelOffset.load(std::memory_order_relaxed), channels * frames);
            d.callback(
                channels * frames - first, channels,
                reinterpret_cast<const float *>(static_cast<const uint8_t *>(data.data) + offset)
                    + first);
        }
    }
    pw_stream_queue_buffer(d.stream, b);
}

// Audio lost in missed cycles would let the decoder join the pieces on
// either side into a frame that was never sent; a run of silence makes it
// start over instead.
void AudioCapture::Private::markLostAudio(const pw_time &time, uint32_t channels, uint32_t frames)
{
    static const float silence[kSilenceFrames * SPA_AUDIO_MAX_CHANNELS] = {};
    const uint64_t tickRate = time.rate.denom / time.rate.num;
    if (lostAudio.buffer(time.ticks, tickRate, frames, frameRate.load(std::memory_order_relaxed)))
        callback(channels * kSilenceFrames, channels, silence);
}

AudioCapture::AudioCapture()
    : d(std::make_unique<Private>())
{
}

AudioCapture::~AudioCapture()
{
    // Without a connection there is no stream or link, and maybe no loop to lock.
    if (!d->graph || !d->graph->connected())
        return;
    {
        capture::PipeWireGraph::Lock lock(*d->graph);
        d->graph->onRemoved(nullptr);
        d->graph->onLost(nullptr);
        for (pw_proxy *link : d->links)
            pw_proxy_destroy(link);
        if (d->stream)
            pw_stream_destroy(d->stream);
    }
    d->graph.reset();
}

bool AudioCapture::capturing() const
{
    return d->delivering.load();
}

void AudioCapture::setChannel(int32_t channel)
{
    d->channel = channel;
}

void AudioCapture::setLatency(uint32_t frames, uint32_t rate)
{
    d->latencyFrames = frames;
    d->latencyRate = rate;
}

void AudioCapture::setTimingCallback(TimingCallback callback)
{
    d->timingCallback = callback;
}

void AudioCapture::setExpectedNodeName(const std::string &nodeName)
{
    d->expectedNodeName = nodeName;
}

std::string AudioCapture::Private::latency() const
{
    if (latencyFrames && latencyRate)
        return std::to_string(latencyFrames) + "/" + std::to_string(latencyRate);
    return std::to_string(bufferSize) + "/44100";
}

int AudioCapture::startPlayback(double rate, int32_t bufferSize, int32_t deviceNumber,
                                SampleCallback callback)
{
    // The rate is not applied to the device: the stream takes the graph's
    // rate, or asks PipeWire for this one, whatever the device runs at.
    const AudioDeviceList devices;
    if (d->state.load() != kIdle)
        return 0;
    d->state = kOpening;
    d->bufferSize = bufferSize;
    d->requestedRate = rate >= 1 && rate <= 1e6 ? uint32_t(rate) : 44100;
    d->callback = callback;
    d->device = devices.deviceAt(deviceNumber);
    d->deviceSerial = devices.serialAt(deviceNumber);
    if (!d->expectedNodeName.empty() && devices.nodeName(deviceNumber) != d->expectedNodeName)
        d->device = 0;
    if (d->device == 0 || !callback)
        return 0;
    d->configure();
    return 1;
}

void AudioCapture::Private::configure()
{
    if (state.load() != kOpening)
        return;
    state = kRunning;

    graph = std::make_unique<capture::PipeWireGraph>();
    if (!graph->connected()) {
        std::printf("get kAudioDevicePropertyStreamFormat error: %i\n", -graph->connectErrno());
        return;
    }
    capture::PipeWireGraph::Lock lock(*graph);
    // Only a started capture stops when its device goes; before that a
    // vanished device shows as a failed step below.
    graph->onRemoved([this](uint32_t id) {
        if (id == linkedInputPort)
            linkedInputPort = 0; // replaced by a session manager: link the new one
        if (watchingDevice && id == device)
            deviceGone();
    });
    graph->onLost([this] {
        if (watchingDevice)
            deviceGone();
    });

    // The device's channels are its output ports; a node may get them only
    // once its format is configured, so give it a moment.
    std::vector<capture::PortInfo> sourcePorts;
    const auto sameDevice = [&] {
        const capture::NodeInfo *node = graph->node(device);
        return node && node->serial == deviceSerial;
    };
    const bool found = graph->sync(kServerTimeout) && sameDevice()
        && graph->waitUntil(
            [&] {
                sourcePorts = graph->ports(device, true);
                return sameDevice() && !sourcePorts.empty();
            },
            kServerTimeout);
    if (!found) {
        std::printf("get kAudioDevicePropertyStreamFormat error: %i\n",
                    sameDevice() ? -ENODATA : -ENODEV);
        return;
    }
    const auto sourceChannels = uint32_t(sourcePorts.size());
    if (channel < 0 || uint32_t(channel) >= sourceChannels) {
        std::printf("get kAudioDevicePropertyStreamFormat error: %i\n", -EINVAL);
        return;
    }

    // The format is negotiated once the stream is linked to the device.
    const capture::PortInfo sourcePort = sourcePorts[size_t(channel)];
    managed = graph->sessionManagerRunning();
    if (managed) {
        const uint32_t position = sourcePort.channel.empty()
            ? SPA_ID_INVALID
            : spa_debug_type_find_type_short(spa_type_audio_channel, sourcePort.channel.c_str());
        managedPosition
            = position == SPA_ID_INVALID ? uint32_t(SPA_AUDIO_CHANNEL_UNKNOWN) : position;
        if (managedPosition == SPA_AUDIO_CHANNEL_UNKNOWN)
            channelOffset.store(uint32_t(channel), std::memory_order_relaxed);
    }
    if (!connectStream(sourceChannels, graph->node(device)->serial)
        || (!managed && !linkPort(sourcePort))
        || !graph->waitUntil(
            [&] {
                return (managed || relinkIfPortWasReplaced(sourcePort))
                    && (formatKnown || streamFailed);
            },
            kServerTimeout)
        || !formatReadable) {
        std::printf("get kAudioDevicePropertyStreamFormat error: %i\n",
                    streamFailed ? -EIO : -ETIMEDOUT);
        return;
    }
    if (format.formatID != capture::StreamDescription::kLinearPCM) {
        std::printf("mFormatID !=  kAudioFormatLinearPCM\n");
        return;
    }
    if (!format.isFloat()) {
        std::printf("Sorry, currently only works with float format....\n");
        return;
    }
    std::printf("mSampleRate = %g\n", format.sampleRate);
    std::printf("mFormatFlags = %08lX\n", static_cast<unsigned long>(format.formatFlags));
    std::printf("mBytesPerPacket = %ld\n", static_cast<long>(format.bytesPerPacket));
    std::printf("mFramesPerPacket = %ld\n", static_cast<long>(format.framesPerPacket));
    // The lines describe the device's input, whatever the stream takes of it.
    std::printf("mChannelsPerFrame = %ld\n", static_cast<long>(sourceChannels));
    std::printf("mBytesPerFrame = %ld\n",
                static_cast<long>(format.bytesPerFrame / std::max(format.channelsPerFrame, 1u)
                                  * sourceChannels));
    std::printf("mBitsPerChannel = %ld\n", static_cast<long>(format.bitsPerChannel));

    capture::raiseSourceVolume(*graph, device, kMinimumInputVolume, kServerTimeout);

    channels = static_cast<int32_t>(format.channelsPerFrame);
    // PipeWire sizes buffers through the latency the stream asks the graph
    // for: the buffer size given at start, unless a latency was set.
    const std::string requested = latency();
    bufferSize = bufferSize * int32_t(sourceChannels) * 2;
    const spa_dict_item items[] = { SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, requested.c_str()) };
    const spa_dict dict = SPA_DICT_INIT_ARRAY(items);
    const int res = pw_stream_update_properties(stream, &dict);
    if (res < 0) {
        std::printf("get kAudioDevicePropertyBufferSize error %i\n", res);
        return;
    }

    frameRate.store(uint32_t(format.sampleRate), std::memory_order_relaxed);
    bytesPerFrame.store(format.bytesPerFrame, std::memory_order_release);
    std::printf("AudioDeviceAddIOProc\n");
    if (pw_stream_set_active(stream, true) < 0)
        return;
    delivering.store(true, std::memory_order_release);
    std::printf("AudioDeviceStart\n");
    watchingDevice = true;
}

// The stream takes only the chosen channel, so its cost does not grow with
// the device's channels. Without a session manager it is linked here. A
// session manager replaces a new stream's ports and leaves a stream it does
// not link suspended, so it links this one, by channel position: the stream
// sits at the chosen port's position and is not remixed. A port without a
// known position leaves the stream all of the device's channels.
bool AudioCapture::Private::connectStream(uint32_t sourceChannels, uint64_t serial)
{
    const std::string requested = latency();
    pw_properties *props
        = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                            PW_KEY_MEDIA_ROLE, "Production", PW_KEY_APP_NAME, "Sondeo",
                            PW_KEY_NODE_NAME, "Sondeo", PW_KEY_NODE_LATENCY, requested.c_str(),
                            // Without this a session manager moves the stream to another source
                            // when the device goes, and frames of the wrong device would follow.
                            PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
    if (managed) {
        pw_properties_setf(props, PW_KEY_TARGET_OBJECT, "%llu",
                           static_cast<unsigned long long>(serial));
        pw_properties_set(props, "stream.dont-remix", "true");
    } else
        pw_properties_set(props, "adapter.auto-port-config",
                          "{ mode: dsp monitor: false control: false position: preserve }");
    stream = pw_stream_new(graph->core(), "Sondeo", props);
    if (!stream)
        return false;
    static const pw_stream_events events = [] {
        pw_stream_events e {};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &Private::onStateChanged;
        e.param_changed = &Private::onParamChanged;
        e.process = &Private::onProcess;
        return e;
    }();
    pw_stream_add_listener(stream, &streamListener, &events, this);

    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_audio_info_raw info {};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = captureRate(graph->defaultClockRate(), requestedRate);
    const bool wholeDevice = managed && managedPosition == SPA_AUDIO_CHANNEL_UNKNOWN;
    info.channels = wholeDevice ? std::min<uint32_t>(sourceChannels, SPA_AUDIO_MAX_CHANNELS) : 1;
    if (!wholeDevice)
        info.position[0] = managed ? managedPosition : uint32_t(SPA_AUDIO_CHANNEL_MONO);
    const spa_pod *params[1] = { spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info) };
    auto flags = PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS;
    if (managed)
        flags |= PW_STREAM_FLAG_AUTOCONNECT;
    return pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY, pw_stream_flags(flags), params,
                             1)
        >= 0;
}

// Once the stream's input port exists, links the chosen channel's port to it.
bool AudioCapture::Private::linkPort(const capture::PortInfo &sourcePort)
{
    std::vector<capture::PortInfo> inputPorts;
    const bool ready = graph->waitUntil(
        [&] {
            const uint32_t nodeId = pw_stream_get_node_id(stream);
            if (nodeId == SPA_ID_INVALID)
                return false;
            inputPorts = graph->ports(nodeId, false);
            return !inputPorts.empty() || streamFailed;
        },
        kServerTimeout);
    if (!ready || streamFailed)
        return false;
    pw_properties *props = pw_properties_new(nullptr, nullptr);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", sourcePort.nodeId);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", sourcePort.id);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", inputPorts[0].nodeId);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", inputPorts[0].id);
    auto *link = static_cast<pw_proxy *>(pw_core_create_object(
        graph->core(), "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
    pw_properties_free(props);
    if (!link)
        return false;
    links.push_back(link);
    linkedInputPort = inputPorts[0].id;
    return true;
}

// A session manager configures a new stream's ports itself, replacing the
// port just linked; the link goes with it. Links the new port then. False
// while there is no port to link to.
bool AudioCapture::Private::relinkIfPortWasReplaced(const capture::PortInfo &sourcePort)
{
    if (linkedInputPort != 0)
        return true;
    if (graph->ports(pw_stream_get_node_id(stream), false).empty())
        return false;
    for (pw_proxy *link : links)
        pw_proxy_destroy(link);
    links.clear();
    return linkPort(sourcePort);
}

// On the loop's thread: the device left the graph (or the server went away).
void AudioCapture::Private::deviceGone()
{
    std::fputs("NotifyWhenStopping\nNotifyWhenStopping\nNotifyWhenStopping\n", stderr);
    stop();
}

void AudioCapture::Private::stop()
{
    int expected = kRunning;
    if (!state.compare_exchange_strong(expected, kStopped))
        return;
    delivering.store(false, std::memory_order_release);
    if (!stream || pw_stream_set_active(stream, false) < 0)
        return;
    if (pw_stream_disconnect(stream) < 0)
        return;
    // The main thread may be blocked reading the interval pipe: end here,
    // after the diagnostic lines have reached standard output.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}
