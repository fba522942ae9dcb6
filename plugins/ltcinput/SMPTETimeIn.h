#pragma once

#include "kairon/core/PluginClass.h"
#include "kairon/core/tsyncInput.h"
#include "platform/KeyValueObserver.h"
#include "platform/LocalTimeOfDay.h"
#include "plugins/ltcinput/SondeoProcess.h"
#include "plugins/ltcinput/StampedDelta.h"
#include "plugins/ltcinput/audioDeviceDescription.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TCMDTime;
class UBMDUserBits;

// Audio LTC from one channel of one sound input. Each started instance runs
// its own Sondeo child and reads the child's frame lines on a listener thread
// of its own; the main thread polls time, delta and status at any moment.
//
// With latency compensation on (the default), Sondeo stamps each frame with
// the system-clock time its first bit reached the input: the delta is the
// label's time of day minus that stamp (less a fixed input latency the user
// may set), smoothed over the recent frames, and the time handed out is the
// frame running now. Off, or while lines come without stamps, the label is
// taken as it stands at the moment it is asked for.
//
// Everything the listener writes and the main thread reads is guarded by
// state_; the listener is joined before the instance goes away.
class SMPTETimeIn : public tsyncInput, public platform::KeyValueObserver
{
public:
    using DeviceList = std::vector<std::shared_ptr<audioDeviceDescription>>;

    // A plain, unstarted object (used for discovery, and by tests).
    SMPTETimeIn();
    ~SMPTETimeIn() override;
    SMPTETimeIn(const SMPTETimeIn &) = delete;
    SMPTETimeIn &operator=(const SMPTETimeIn &) = delete;

    // A started input on that device and channel.
    static std::shared_ptr<SMPTETimeIn> initWithThisChannel(int32_t device, int32_t side,
                                                            const QString &name);

    static const QString kCompensationKVO; // bool
    static const QString kInputLatencyKVO; // milliseconds
    // How long the time handed out keeps running after the last frame.
    static constexpr int64_t kFreewheelNs = 1000000000;
    // Applies to the lines that follow; a started input restarts its child
    // when compensation is switched, since only then does it ask for stamps.
    void setCompensation(bool on, double inputLatencyMs);
    bool compensating() const { return compensate_.load(); }

    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                void *context) override;

    static QString pluginName();
    // Discovery plus one input per channel, collected instead of registered.
    static std::vector<std::shared_ptr<SMPTETimeIn>> pluginsFor();

    // tsyncInput
    QString name() const override;
    std::shared_ptr<const TCMDTime> myTime() override;
    TimeDelta currentTimeDelta() override;
    StatusLevel statusLevel() override;

    void startDevice(int32_t device, int32_t side);
    // Ends the reader: closes the pipe, ends the child and collects it. Safe
    // from any thread but the listener's own; waits for the listener to end.
    void stop();

    // The listener loop on the current thread: frame lines when frameLines is
    // true, else device lines. Returns when the pipe reports end of file, on a
    // read error, or when the instance is being destroyed.
    void TClistener(bool frameLines);
    void processTCLine(std::string_view line);
    void setStatus(uint32_t frameCount);

    std::shared_ptr<const UBMDUserBits> nowUB() const;
    uint32_t fps() const;
    int32_t device() const { return device_; }
    int32_t side() const { return side_; }
    pid_t cpid() const { return cpid_.load(); }

    // findDevicesExtension: channel discovery through "Sondeo -d".
    static DeviceList getAllDevicesInit();
    void getDevices();
    void processTCDeviceLine(std::string_view line);
    const DeviceList &allAudioIns() const { return allAudioIns_; }

    // Where Sondeo is looked for: the bundle's resources folder, unless a
    // folder was set here (tests and tools that run the code outside a bundle).
    static void setResourceFolderOverride(const QString &folder);
    static QString resourceFolder();
    static QString sondeoPath();

    static int totalReadersRunning() { return totalReadersRunning_.load(); }

private:
    bool runSondeo(const std::vector<std::string> &args, bool markerOnFailure);
    void wakeListener();
    // Under state_: the smoothed delta and label start of a stamped frame.
    std::optional<int64_t> stampedDeltaNs() const;
    void takeStamp(const TCMDTime &time, int64_t stampNs, bool continues);
    void joinListener();
    // Closes the pipe and collects the child; called by the thread that owns them.
    void closeChild();

    // Written by the listener, read by the main thread.
    mutable std::mutex state_;
    uint32_t fps_ = 30;
    uint32_t fpsLastSecond_ = 0;
    std::shared_ptr<const TCMDTime> nowTime_;
    std::shared_ptr<const UBMDUserBits> nowUB_;
    int32_t statusLevel_ = 0;
    int32_t timeSinceLastError_ = 0;
    int32_t timesCallesStatusSinceLastChange_ = 0;
    uint32_t lastFrame_ = 0;
    // Compensation: the last frame's label start on the system clock, and
    // the smoothed delta. Empty while lines come without stamps.
    std::optional<int64_t> labelStartNs_;
    StampedDelta delta_;

    // Places labels on today's date; shared by the listener and the main thread.
    platform::LocalTimeOfDay localDay_;

    std::atomic<bool> compensate_ { true };
    std::atomic<int64_t> inputLatencyNs_ { 0 };
    bool started_ = false; // main thread

    QString name_;
    DeviceList allAudioIns_;
    int32_t device_ = 0;
    int32_t side_ = 0;

    // The child and its pipe belong to the listener while it runs.
    QString program_;
    SondeoProcess child_;
    std::atomic<pid_t> cpid_ { 0 };
    std::thread listener_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_ { false };

    static std::atomic<int> totalReadersRunning_;
};

// The class object of SMPTETimeIn.
class SMPTETimeInClass : public PluginClassFor<SMPTETimeIn>
{
public:
    QString className() const override;
    QString pluginName() const override;
    QWidget *preferenceView() override;
    void initializePluginWithManager(PluginManager *manager) override;
};
