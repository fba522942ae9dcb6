// What Audio LTC inputs cost the machine, side by side in one run:
//  1. one input capturing a mono 48 kHz LTC node: its Sondeo, and the
//     PipeWire daemon's work for it (the daemon with the Sondeo, less the
//     daemon with the source alone);
//  2. one 64-channel LTC node and 64 inputs: the input host (the plug-in
//     in a process polling every input as the application's timers do),
//     all 64 Sondeo processes and the daemon together.
// Latency compensation is on (Sondeo stamps its frames), as by default.
//
//   ltcinput_cpu_share [--seconds N] [--channels N]
#include "platform/UserDefaultsController.h"
#include "plugins/ltcinput/tests/InputHost.h"
#include "tools/testsupport/LtcSourceProcess.h"
#include "tools/testsupport/PrivatePipeWire.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double selfCpuSeconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec
        + u.ru_stime.tv_usec / 1e6;
}

double cpuOf(const std::vector<pid_t> &pids)
{
    double total = 0;
    for (pid_t p : pids)
        total += std::max(0.0, ltctest::processCpuSeconds(p));
    return total;
}

// Runs the host's polling for `seconds` and returns the wall time taken.
double poll(const InputList &inputs, double seconds, int &green)
{
    const auto begin = steady_clock::now();
    const auto end = begin + duration<double>(seconds);
    auto nextTable = begin, nextActive = begin;
    while (steady_clock::now() < end) {
        const auto now = steady_clock::now();
        if (now >= nextTable) {
            green = 0;
            for (const auto &in : inputs)
                green += in->statusLevel() == kStatusReliable;
            nextTable += microseconds(1000000 / 13);
        }
        if (now >= nextActive) {
            for (const auto &in : inputs)
                if (in->statusLevel() == kStatusReliable) {
                    in->myTime();
                    in->currentTimeDelta();
                    break;
                }
            nextActive += microseconds(1000000 / 30);
        }
        std::this_thread::sleep_until(std::min(nextTable, nextActive));
    }
    return duration<double>(steady_clock::now() - begin).count();
}

double percent(double cpu, double wall)
{
    return 100 * cpu / wall;
}

} // namespace

int main(int argc, char **argv)
{
    double runSeconds = 30;
    int channels = 64;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            std::printf(
                "Usage: ltcinput_cpu_share [--seconds N] [--channels N]\n"
                "On a private PipeWire, prints the CPU share of one capturing Sondeo with the\n"
                "daemon's work for it, then of a 64-channel LTC node read by 64 Audio LTC\n"
                "inputs (input host, every Sondeo and the daemon), N seconds each (default 30).\n");
            return 0;
        }
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            runSeconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--channels") && i + 1 < argc)
            channels = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "ltcinput_cpu_share: unknown option %s; see --help\n", argv[i]);
            return 2;
        }
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::UserDefaultsController::sharedUserDefaultsController().setValueForKeyPath(
        true, QStringLiteral("values.audioLTC_compensation"));

    {
        testsupport::PrivatePipeWire pipewire;
        if (!pipewire.ready()) {
            std::fprintf(stderr, "ltcinput_cpu_share: no private PipeWire: %s\n",
                         pipewire.error().c_str());
            return 1;
        }
        testsupport::LtcSourceProcess source(pipewire,
                                             { "--name", "One", "--fps", "25", "--rate", "48000" });
        if (!source.ready()) {
            std::fprintf(stderr, "ltcinput_cpu_share: %s\n", source.error().c_str());
            return 1;
        }
        const pid_t daemon = pipewire.daemonPid();
        const double idleBefore = cpuOf({ daemon });
        std::this_thread::sleep_for(duration<double>(runSeconds / 3));
        const double daemonAlone = percent(cpuOf({ daemon }) - idleBefore, runSeconds / 3);

        ltctest::InputHost host;
        const InputList inputs = host.inputs();
        std::this_thread::sleep_for(3s);
        const std::vector<pid_t> sondeos = ltctest::sondeoChildren();
        const double sondeoBefore = cpuOf(sondeos), daemonBefore = cpuOf({ daemon });
        int green = 0;
        const double wall = poll(inputs, runSeconds, green);
        const double sondeo = percent(cpuOf(sondeos) - sondeoBefore, wall);
        const double daemonWith = percent(cpuOf({ daemon }) - daemonBefore, wall);
        std::printf(
            "one Sondeo capturing mono 48 kHz LTC at 25 fps for %.0f s (%d of %zu inputs green):\n",
            wall, green, inputs.size());
        std::printf("  Sondeo:                              %6.2f %% of one core\n", sondeo);
        std::printf("  daemon's work for it:                %6.2f %% (daemon %.2f %% with it, %.2f "
                    "%% with the "
                    "source alone)\n",
                    daemonWith - daemonAlone, daemonWith, daemonAlone);
        std::printf("  together:                            %6.2f %% of one core\n",
                    sondeo + daemonWith - daemonAlone);
        std::fflush(stdout);
    }

    testsupport::PrivatePipeWire pipewire;
    if (!pipewire.ready()) {
        std::fprintf(stderr, "ltcinput_cpu_share: no private PipeWire: %s\n",
                     pipewire.error().c_str());
        return 1;
    }
    testsupport::LtcSourceProcess source(pipewire,
                                         { "--name", "Bus", "--channels", std::to_string(channels),
                                           "--other", "ltc", "--fps", "25" });
    if (!source.ready()) {
        std::fprintf(stderr, "ltcinput_cpu_share: %s\n", source.error().c_str());
        return 1;
    }
    const double cpuBeforeStart = selfCpuSeconds();
    const auto startAt = steady_clock::now();
    ltctest::InputHost host;
    const InputList inputs = host.inputs();
    const double startSeconds = duration<double>(steady_clock::now() - startAt).count();
    const double startCpu = selfCpuSeconds() - cpuBeforeStart;
    std::this_thread::sleep_for(5s); // every child started and locked
    const std::vector<pid_t> sondeos = ltctest::sondeoChildren();
    const pid_t daemon = pipewire.daemonPid();
    const double sondeoBefore = cpuOf(sondeos), daemonBefore = cpuOf({ daemon }),
                 selfBefore = selfCpuSeconds(), sourceBefore = cpuOf({ source.process().pid() });
    int green = 0;
    const double wall = poll(inputs, runSeconds, green);
    const double self = percent(selfCpuSeconds() - selfBefore, wall);
    const double sondeo = percent(cpuOf(sondeos) - sondeoBefore, wall);
    const double daemonShare = percent(cpuOf({ daemon }) - daemonBefore, wall);
    const double sourceShare = percent(cpuOf({ source.process().pid() }) - sourceBefore, wall);
    std::printf(
        "%d-channel LTC node, %zu inputs (%zu Sondeo processes, started in %.0f ms, %.0f ms CPU), "
        "%.0f s, %d inputs green at the end:\n",
        channels, inputs.size(), sondeos.size(), startSeconds * 1e3, startCpu * 1e3, wall, green);
    std::printf("  input host (listeners and polling):  %6.2f %% of one core\n", self);
    std::printf("  Sondeo processes, total:             %6.2f %% (%.3f %% each)\n", sondeo,
                sondeos.empty() ? 0.0 : sondeo / double(sondeos.size()));
    std::printf("  PipeWire daemon:                     %6.2f %%\n", daemonShare);
    std::printf("  together:                            %6.2f %% of one core (the test source: "
                "%.2f %% more)\n",
                self + sondeo + daemonShare, sourceShare);
    return 0;
}
