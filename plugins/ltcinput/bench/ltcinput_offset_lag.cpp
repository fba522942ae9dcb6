// How far the offset the Audio LTC input reports is from the offset its
// source adds, with latency compensation on and off, at 25 fps and at 29.97
// drop-frame. The source labels each frame with the time its first sample
// is due at the graph, so the difference is the input's error. Prints mean,
// 95th percentile and worst of the error, and the graph's quantum.
//
//   ltcinput_offset_lag [--seconds N] [--offset SECONDS]
#include "platform/UserDefaultsController.h"
#include "plugins/ltcinput/tests/InputHost.h"
#include "tools/testsupport/LtcSourceProcess.h"
#include "tools/testsupport/PrivatePipeWire.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const QString kCompensationKVO = QStringLiteral("values.audioLTC_compensation");

struct Figures
{
    bool ok = false;
    size_t samples = 0;
    double mean = 0, p95 = 0, worst = 0; // ms; p95 and worst of the absolute error
};

Figures summarise(const std::vector<double> &errors)
{
    Figures f;
    if (errors.empty())
        return f;
    f.ok = true;
    f.samples = errors.size();
    std::vector<double> absolute;
    for (double e : errors) {
        f.mean += e;
        absolute.push_back(std::fabs(e));
    }
    f.mean = f.mean / double(errors.size()) * 1e3;
    std::sort(absolute.begin(), absolute.end());
    f.p95 = absolute[std::min(absolute.size() - 1, size_t(0.95 * double(absolute.size())))] * 1e3;
    f.worst = absolute.back() * 1e3;
    return f;
}

// Polls the input at the active timer's 30 per second, as the application
// reads it, once it is green.
Figures measure(tsyncInput &in, double offset, double runSeconds)
{
    const auto greenBy = steady_clock::now() + 20s;
    while (in.statusLevel() != kStatusReliable && steady_clock::now() < greenBy)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(1s); // the smoothing window fills
    std::vector<double> errors;
    const auto end = steady_clock::now() + duration<double>(runSeconds);
    while (steady_clock::now() < end) {
        if (in.statusLevel() == kStatusReliable) {
            const TimeDelta d = in.currentTimeDelta();
            errors.push_back((d.tv_sec + d.tv_usec / 1e6) - offset);
        }
        std::this_thread::sleep_for(33ms);
    }
    return summarise(errors);
}

std::string lastQuantum(testsupport::LtcSourceProcess &source, std::string known)
{
    while (auto line = source.process().readLine(0ms))
        if (line->rfind("ltcsource: quantum ", 0) == 0)
            known = line->substr(19);
    return known;
}

void print(const char *fps, const char *mode, const Figures &f, const std::string &quantum)
{
    if (!f.ok) {
        std::printf("  %-11s %-17s the input never turned green\n", fps, mode);
        return;
    }
    std::printf(
        "  %-11s %-17s mean %+8.3f ms  p95 %8.3f ms  worst %8.3f ms  (%zu queries, quantum %s)\n",
        fps, mode, f.mean, f.p95, f.worst, f.samples, quantum.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    double runSeconds = 60, offset = 2.5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            std::printf(
                "Usage: ltcinput_offset_lag [--seconds N] [--offset SECONDS]\n"
                "Runs an LTC source at a known offset on a private PipeWire, at 25 fps and at\n"
                "29.97 drop-frame, and prints the error of the offset the Audio LTC input\n"
                "reports, with latency compensation on and off (N seconds each, default 60).\n");
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ltcinput_offset_lag: %s needs a value; see --help\n", argv[i]);
            return 2;
        }
        if (!std::strcmp(argv[i], "--seconds"))
            runSeconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--offset"))
            offset = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "ltcinput_offset_lag: unknown option %s; see --help\n", argv[i]);
            return 2;
        }
    }
    // The setting is switched here: keep it out of the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto &defaults = platform::UserDefaultsController::sharedUserDefaultsController();

    std::printf("error of the Audio LTC input's offset (reported - added), %.0f s per row:\n",
                runSeconds);
    for (const char *fps : { "25", "29.97" }) {
        testsupport::PrivatePipeWire pipewire;
        if (!pipewire.ready()) {
            std::fprintf(stderr, "ltcinput_offset_lag: no private PipeWire: %s\n",
                         pipewire.error().c_str());
            return 1;
        }
        testsupport::LtcSourceProcess source(
            pipewire, { "--name", "Lag", "--fps", fps, "--offset", std::to_string(offset) });
        if (!source.ready()) {
            std::fprintf(stderr, "ltcinput_offset_lag: %s\n", source.error().c_str());
            return 1;
        }
        const std::string label = std::string(fps) + (std::strcmp(fps, "25") ? " DF" : " fps");
        defaults.setValueForKeyPath(true, kCompensationKVO);
        ltctest::InputHost host;
        auto in = host.inputNamed(QStringLiteral("Lag (Left)"));
        if (!in) {
            std::fprintf(stderr, "ltcinput_offset_lag: no input \"Lag (Left)\"\n");
            return 1;
        }
        const Figures on = measure(*in, offset, runSeconds);
        const std::string quantumOn = lastQuantum(source, "unknown");
        // Switching restarts the input's Sondeo without stamps.
        defaults.setValueForKeyPath(false, kCompensationKVO);
        const Figures off = measure(*in, offset, runSeconds);
        const std::string quantumOff = lastQuantum(source, quantumOn);
        print(label.c_str(), "compensation on", on, quantumOn);
        print(label.c_str(), "compensation off", off, quantumOff);
        std::fflush(stdout);
    }
    return 0;
}
