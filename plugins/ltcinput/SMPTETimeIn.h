#pragma once

#include "kairon/core/PluginClass.h"
#include "kairon/core/tsyncInput.h"
#include "platform/KeyValueObserver.h"
#include "platform/LocalTimeOfDay.h"
#include "platform/LogRateLimiter.h"
#include "plugins/ltcinput/SondeoProcess.h"
#include "plugins/ltcinput/StampedDelta.h"
#include "plugins/ltcinput/WakeSignal.h"
#include "plugins/ltcinput/audioDeviceDescription.h"

#include <QString>
#include <atomic>
#include <chrono>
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

    // A started input on that device and channel. With a node name the
    // reader captures only while the device number still names that node.
    static std::shared_ptr<SMPTETimeIn> initWithThisChannel(int32_t device, int32_t side,
                                                            const QString &name,
                                                            const std::string &nodeName = {});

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

    // Starts the reader; a reader that ends by itself is started again after
    // a growing wait (RestartBackoff) until stop().
    void startDevice(int32_t device, int32_t side);

    // The device watcher's news, on the main thread. Listed: the device is
    // present under this number (which may have changed); a reader waiting
    // for it starts at once. Gone: no reader is started until it is back.
    void deviceListed(int32_t device, const std::string &nodeName);
    void deviceGone();
    bool devicePresent() const { return devicePresent_.load(); }
    std::string nodeName() const;
    // The device's name as listed, without the channel word.
    QString deviceName() const { return name_; }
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
    // The listener thread: reads until the reader ends, then starts it again.
    void superviseReader();
    std::vector<std::string> readerArguments() const;
    // Waits `delay`, or until stopped or told that the device is back; then
    // for as long as the device is known to be absent. False when stopping.
    bool waitBeforeRestart(std::chrono::milliseconds delay);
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
    // device_ and nodeName_ change on the main thread while the listener
    // may read them for a restart: under state_ once started.
    int32_t device_ = 0;
    int32_t side_ = 0;
    std::string nodeName_;
    std::atomic<bool> devicePresent_ { true };
    std::atomic<bool> retryNow_ { false };
    // The reader said it will deliver no frames (listener thread only).
    bool readerFailed_ = false;
    // Listener thread: restarts since the reader last delivered frames.
    bool restartEpisode_ = false;
    int restarts_ = 0;
    int lastWaitStatus_ = -1;

    // The child and its pipe belong to the listener while it runs.
    QString program_;
    SondeoProcess child_;
    // This input's lines, each at most once a second however often it fails.
    platform::LogRateLimiter log_;
    std::atomic<pid_t> cpid_ { 0 };
    std::thread listener_;
    std::unique_ptr<WakeSignal> wake_;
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
    void terminateClass() override;
};
