#include "sondeo/capture/DeviceWatch.h"

#include "sondeo/AudioDeviceList.h"
#include "sondeo/LineWriter.h"
#include "sondeo/ParentWatch.h"
#include "sondeo/capture/PipeWireGraph.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace sondeo {

namespace {

using capture::PipeWireGraph;

using namespace std::chrono_literals;

constexpr auto kServerTimeout = 10s;
// A device's ports follow its node: list once the registry has been quiet
// this long, but never later than kLongestSettle after the first change.
constexpr auto kSettle = 150ms;
constexpr auto kLongestSettle = 1s;
// How often the signals and the parent are looked at while nothing changes.
constexpr auto kEndCheck = 500ms;
constexpr int kReconnectMilliseconds = 1000;

std::string listing(const PipeWireGraph &graph)
{
    const AudioDeviceList devices(graph);
    std::string text;
    for (uint32_t i = 0; i < devices.count(); ++i) {
        const auto index = static_cast<int32_t>(i);
        const std::optional<std::string> name = devices.deviceName(index);
        for (int32_t channel = 0; channel < devices.inputChannelCount(index); ++channel)
            text += protocol::deviceLine(name ? &*name : nullptr, index, channel,
                                         devices.nodeName(index));
    }
    return text + std::string(protocol::kListingEnd);
}

bool shouldEnd()
{
    return ParentWatch::shouldEnd();
}

// A failed write means the reader is gone (when SIGPIPE is ignored).
bool publish(const std::string &text, std::string &last)
{
    if (text == last)
        return true;
    last = text;
    return writeDirect(STDOUT_FILENO, text);
}

// Publishes the listing on every change until the connection fails; false
// when the tool should end.
bool watchConnection(PipeWireGraph &graph, std::string &last)
{
    PipeWireGraph::Lock lock(graph);
    if (!graph.sync(kServerTimeout))
        return true;
    uint64_t seen = graph.generation() + 1; // list at once
    while (!graph.failed()) {
        if (graph.generation() != seen) {
            const auto settleEnd = std::chrono::steady_clock::now() + kLongestSettle;
            do {
                seen = graph.generation();
                graph.waitUntil([&] { return graph.generation() != seen || graph.failed(); },
                                kSettle);
            } while (graph.generation() != seen && std::chrono::steady_clock::now() < settleEnd);
            seen = graph.generation();
            if (graph.failed())
                break;
            if (!publish(listing(graph), last))
                return false;
        }
        graph.waitUntil([&] { return graph.generation() != seen || graph.failed(); }, kEndCheck);
        if (shouldEnd())
            return false;
    }
    return true;
}

} // namespace

int watchDevices()
{
    if (!ParentWatch::begin())
        return 0;
    std::string last;
    bool toldUnreachable = false; // once per outage, not every second
    for (;;) {
        {
            PipeWireGraph graph;
            if (graph.connected()) {
                toldUnreachable = false;
                if (!watchConnection(graph, last))
                    return 0;
            } else if (!toldUnreachable) {
                toldUnreachable = true;
                std::fprintf(stderr,
                             "Sondeo: cannot connect to the PipeWire audio server (%s); trying "
                             "again every second\n",
                             graph.connectError().c_str());
            }
        }
        // No server: no devices, until it is back.
        if (!publish(std::string(protocol::kListingEnd), last))
            return 0;
        pollfd fd = { ParentWatch::descriptor(), POLLIN, 0 };
        while (poll(&fd, 1, kReconnectMilliseconds) < 0 && errno == EINTR) { }
        if (shouldEnd())
            return 0;
    }
}

} // namespace sondeo
