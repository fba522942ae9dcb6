#pragma once

#include "plugins/ltcinput/DeviceWatcher.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class PluginManager;
class SMPTETimeIn;

// The Audio LTC inputs of the running application, kept in step with the
// devices: a channel that appears becomes a new input handed to the plug-in
// manager; a device that goes leaves its inputs waiting (red) and one that
// comes back under the same node name has them capture again. Lives on the
// main thread; the watcher's listings are posted to it.
class LtcInputRoster : public QObject
{
public:
    explicit LtcInputRoster(PluginManager *manager);
    ~LtcInputRoster() override;

    void add(const std::shared_ptr<SMPTETimeIn> &input);
    // Starts following the devices through "Sondeo -w" at that path.
    void watch(const std::string &sondeoPath);
    void stopWatching();
    // At the application's end: the watcher and every reader, collected.
    void stopAll();

    // Main thread: one complete listing of the watch mode.
    void apply(const DeviceWatcher::Listing &listing);

private:
    PluginManager *manager_;
    std::vector<std::weak_ptr<SMPTETimeIn>> inputs_;
    std::unique_ptr<DeviceWatcher> watcher_;
};
