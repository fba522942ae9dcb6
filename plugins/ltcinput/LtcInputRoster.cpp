#include "plugins/ltcinput/LtcInputRoster.h"

#include "kairon/core/PluginManager.h"
#include "platform/SystemLog.h"
#include "plugins/ltcinput/SMPTETimeIn.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

LtcInputRoster::LtcInputRoster(PluginManager *manager)
    : manager_(manager)
{
}

LtcInputRoster::~LtcInputRoster()
{
    stopWatching();
}

void LtcInputRoster::add(const std::shared_ptr<SMPTETimeIn> &input)
{
    inputs_.push_back(input);
}

void LtcInputRoster::watch(const std::string &sondeoPath)
{
    QPointer<LtcInputRoster> self(this);
    watcher_ = std::make_unique<DeviceWatcher>(sondeoPath, [self](const DeviceWatcher::Listing &l) {
        // Inputs and the manager belong to the main thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, l] {
                if (self)
                    self->apply(l);
            },
            Qt::QueuedConnection);
    });
}

void LtcInputRoster::stopWatching()
{
    watcher_.reset();
}

void LtcInputRoster::stopAll()
{
    stopWatching();
    for (const auto &weak : inputs_)
        if (auto input = weak.lock())
            input->stop();
}

void LtcInputRoster::apply(const DeviceWatcher::Listing &listing)
{
    std::erase_if(inputs_, [](const auto &weak) { return weak.expired(); });
    std::vector<std::shared_ptr<SMPTETimeIn>> inputs;
    for (const auto &weak : inputs_)
        inputs.push_back(weak.lock());
    std::vector<bool> listed(inputs.size(), false);

    for (const auto &channel : listing) {
        const QString name = QString::fromStdString(channel.name);
        auto found = std::find_if(inputs.begin(), inputs.end(), [&](const auto &input) {
            return input->nodeName() == channel.nodeName && input->side() == channel.channel;
        });
        // Inputs from the start-up listing know their device only by number
        // and name until the first watch listing names its node.
        if (found == inputs.end())
            found = std::find_if(inputs.begin(), inputs.end(), [&](const auto &input) {
                return input->nodeName().empty() && input->device() == channel.device
                    && input->side() == channel.channel && input->deviceName() == name;
            });
        if (found != inputs.end()) {
            listed[size_t(found - inputs.begin())] = true;
            (*found)->deviceListed(channel.device, channel.nodeName);
            continue;
        }
        auto input = SMPTETimeIn::initWithThisChannel(channel.device, channel.channel, name,
                                                      channel.nodeName);
        platform::systemLog(platform::LogPriority::Info,
                            QStringLiteral("new Audio LTC input %1").arg(input->name()));
        inputs_.push_back(input);
        // The manager that received the first inputs, while it is still the one in use.
        if (manager_ && AbstractPluginManager::sharedManager() == manager_)
            manager_->addPluginInstance(input);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!listed[i] && inputs[i]->devicePresent()) {
            platform::systemLog(platform::LogPriority::Warning,
                                QStringLiteral("%1: its device is gone; it waits for it to return")
                                    .arg(inputs[i]->name()));
            inputs[i]->deviceGone();
        }
    }
}
