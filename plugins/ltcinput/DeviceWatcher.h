#pragma once

#include "plugins/ltcinput/SondeoProcess.h"
#include "plugins/ltcinput/WakeSignal.h"
#include "sondeo/protocol/LineProtocol.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Follows the audio devices as they come and go through one long-running
// "Sondeo -w", which listens to the audio server's registry and prints a
// new listing only when something changed: no discovery process is run
// over and over. A watcher that ends is started again after a growing wait.
class DeviceWatcher
{
public:
    using Listing = std::vector<sondeo::protocol::DeviceFields>;
    // Called on the watcher's own thread with every complete listing.
    using Handler = std::function<void(const Listing &)>;

    DeviceWatcher(std::string program, Handler handler);
    // Stops the watcher and collects its child.
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher &) = delete;
    DeviceWatcher &operator=(const DeviceWatcher &) = delete;

    void stop();

private:
    void run();
    void readListings();

    std::string program_;
    Handler handler_;
    SondeoProcess child_;
    WakeSignal wake_;
    std::atomic<bool> stopping_ { false };
    std::atomic<unsigned> listedCount_ { 0 };
    // Last: starts once everything above exists.
    std::thread thread_;
};
