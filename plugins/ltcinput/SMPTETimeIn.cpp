#include "plugins/ltcinput/SMPTETimeIn.h"

#include "kairon/core/PluginManager.h"
#include "orrery/TCMDTime.h"
#include "orrery/UBMDUserBits.h"
#include "platform/Bundle.h"
#include "platform/ClassRegistry.h"
#include "platform/LocalTimeOfDay.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaultsController.h"
#include "plugins/ltcinput/LtcInputRoster.h"
#include "plugins/ltcinput/LtcLineBuffer.h"
#include "plugins/ltcinput/RestartBackoff.h"
#include "plugins/ltcinput/_SMPTETimePrefController.h"
#include "sondeo/protocol/LineProtocol.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

std::atomic<int> SMPTETimeIn::totalReadersRunning_ { 0 };
const QString SMPTETimeIn::kCompensationKVO = QStringLiteral("values.audioLTC_compensation");
const QString SMPTETimeIn::kInputLatencyKVO = QStringLiteral("values.audioLTC_inputLatency");

namespace {

static platform::ClassRegistration<SMPTETimeInClass> registration;

// Main thread: the inputs the class made, following the devices.
std::unique_ptr<LtcInputRoster> roster;

std::mutex overrideMutex;
QString resourceFolderOverride;

namespace protocol = sondeo::protocol;

constexpr int64_t kNsPerSecond = 1000000000;

int64_t systemClockNs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

bool countsDropped(const TCMDTime &time)
{
    return time.isDropFrame() && (time.fps() == 30 || time.fps() == 60);
}

// Frames per second the label runs at, in 1/1001 units: a drop-frame label
// runs at 30000/1001 (or 60000/1001).
int64_t ratePerMille(const TCMDTime &time)
{
    return countsDropped(time) ? int64_t(time.fps()) * 1000 * 1000 / 1001
                               : int64_t(time.fps()) * 1000;
}

// When the label began on the system clock: its time of day placed on the
// local date of `whenNs`. Drop-frame labels meet the clock at every
// ten-minute mark, and ten minutes are exactly 17982 frames (35964 at 60):
// real time runs from the mark at 30000/1001 frames a second. The others
// are seconds and frames at their nominal rate.
int64_t labelStartNs(const TCMDTime &time, int64_t whenNs, platform::LocalTimeOfDay &localDay)
{
    const time_t seconds = time_t(whenNs / kNsPerSecond);
    const int64_t nominal = int64_t(time.hour()) * 3600 + time.minute() * 60 + time.second();
    const int64_t fps = std::max<int64_t>(time.fps(), 1);
    int64_t exactNs = nominal * kNsPerSecond + int64_t(time.frame()) * kNsPerSecond / fps;
    if (countsDropped(time)) {
        const int64_t perTenMinutes = fps * 600 - 9 * 2 * (fps / 30);
        const int64_t count = time.timeInFrames();
        exactNs = count / perTenMinutes * 600 * kNsPerSecond
            + count % perTenMinutes * 1001 * kNsPerSecond / (fps * 1000);
    }
    const time_t labelSeconds
        = localDay.secondsAt(seconds, int(time.hour()), int(time.minute()), int(time.second()));
    return int64_t(labelSeconds) * kNsPerSecond + (exactNs - nominal * kNsPerSecond);
}

} // namespace

SMPTETimeIn::SMPTETimeIn() = default;

SMPTETimeIn::~SMPTETimeIn()
{
    stop();
}

std::shared_ptr<SMPTETimeIn> SMPTETimeIn::initWithThisChannel(int32_t device, int32_t side,
                                                              const QString &name,
                                                              const std::string &nodeName)
{
    auto input = std::make_shared<SMPTETimeIn>();
    input->name_ = name;
    input->nodeName_ = nodeName;
    auto &defaults = platform::UserDefaultsController::sharedUserDefaultsController();
    for (const QString &keyPath : { kCompensationKVO, kInputLatencyKVO })
        defaults.addObserver(input.get(), keyPath,
                             platform::UserDefaultsController::New
                                 | platform::UserDefaultsController::Old);
    input->observeValueForKeyPath(QString(), nullptr, QVariantMap(), nullptr);
    input->started_ = true;
    input->startDevice(device, side);
    return input;
}

void SMPTETimeIn::observeValueForKeyPath(const QString &keyPath, QObject *, const QVariantMap &,
                                         void *)
{
    if (!keyPath.isEmpty() && keyPath != kCompensationKVO && keyPath != kInputLatencyKVO)
        return;
    const auto &defaults = platform::UserDefaultsController::sharedUserDefaultsController();
    setCompensation(defaults.boolValueForKeyPath(kCompensationKVO),
                    defaults.doubleValueForKeyPath(kInputLatencyKVO));
}

void SMPTETimeIn::setCompensation(bool on, double inputLatencyMs)
{
    inputLatencyNs_ = std::isfinite(inputLatencyMs) ? int64_t(inputLatencyMs * 1e6) : 0;
    if (compensate_.exchange(on) == on || !started_ || cpid_.load() == 0)
        return;
    // Only a child started with the stamp option stamps its lines.
    platform::systemLog(platform::LogPriority::Info,
                        QStringLiteral("%1: latency compensation %2; restarting its reader")
                            .arg(name(), on ? QStringLiteral("on") : QStringLiteral("off")));
    stop();
    {
        std::lock_guard lock(state_);
        labelStartNs_.reset();
        delta_.reset();
    }
    startDevice(device_, side_);
}

QString SMPTETimeIn::pluginName()
{
    return QStringLiteral("Audio LTC");
}

std::vector<std::shared_ptr<SMPTETimeIn>> SMPTETimeIn::pluginsFor()
{
    const DeviceList devices = getAllDevicesInit();
    QStringList described;
    for (const auto &d : devices)
        described << QStringLiteral("%1 %2 %3").arg(d->name()).arg(d->device()).arg(d->side());
    platform::systemLog(
        platform::LogPriority::Debug,
        QStringLiteral("allAudioDevices (%1)").arg(described.join(QStringLiteral(", "))));
    std::vector<std::shared_ptr<SMPTETimeIn>> inputs;
    for (const auto &d : devices)
        inputs.push_back(initWithThisChannel(d->device(), d->side(), d->name()));
    return inputs;
}

QString SMPTETimeIn::name() const
{
    QString channel;
    if (side_ == 0)
        channel = QStringLiteral("Left");
    else if (side_ == 1)
        channel = QStringLiteral("Right");
    else
        channel = QString::number(side_);
    return QStringLiteral("%1 (%2)").arg(name_, channel);
}

std::shared_ptr<const TCMDTime> SMPTETimeIn::myTime()
{
    std::lock_guard lock(state_);
    if (!nowTime_ || !compensate_.load() || !labelStartNs_ || delta_.empty())
        return nowTime_;
    // The frame running now: the source is at the system clock plus the
    // delta, so as many frames have passed since the label began.
    const int64_t sinceLabel = systemClockNs() + delta_.median() - *labelStartNs_;
    const int64_t elapsed = std::clamp<int64_t>(sinceLabel, 0, kFreewheelNs);
    const int64_t frames = elapsed * ratePerMille(*nowTime_) / (1000 * kNsPerSecond);
    if (frames == 0)
        return nowTime_;
    return nowTime_->timeAddingFrames(frames);
}

std::optional<int64_t> SMPTETimeIn::stampedDeltaNs() const
{
    if (!compensate_.load() || !labelStartNs_ || delta_.empty())
        return std::nullopt;
    return delta_.median();
}

void SMPTETimeIn::takeStamp(const TCMDTime &time, int64_t stampNs, bool continues)
{
    // The frame's first bit reached the converter this much before the stamp.
    const int64_t reachedInput = stampNs - inputLatencyNs_.load();
    const int64_t start = labelStartNs(time, reachedInput, localDay_);
    if (!continues)
        delta_.reset();
    delta_.add(start - reachedInput);
    labelStartNs_ = start;
}

std::shared_ptr<const UBMDUserBits> SMPTETimeIn::nowUB() const
{
    std::lock_guard lock(state_);
    return nowUB_;
}

uint32_t SMPTETimeIn::fps() const
{
    std::lock_guard lock(state_);
    return fps_;
}

TimeDelta SMPTETimeIn::currentTimeDelta()
{
    TimeDelta result;
    std::optional<int64_t> stamped;
    {
        std::lock_guard lock(state_);
        stamped = stampedDeltaNs();
    }
    if (stamped) {
        // The same for every query of one frame: it no longer depends on
        // when it is asked for.
        int64_t seconds = *stamped / kNsPerSecond;
        int64_t microseconds = (*stamped % kNsPerSecond) / 1000;
        if (microseconds < 0) {
            microseconds += 1000000;
            seconds -= 1;
        }
        result.tv_sec = int32_t(seconds);
        result.tv_usec = int32_t(microseconds);
        return result;
    }
    const std::shared_ptr<const TCMDTime> time = myTime();
    uint32_t hour = 0, minute = 0, second = 0, frame = 0;
    float rate = 30.0f;
    if (time) {
        hour = time->hour();
        minute = time->minute();
        second = time->second();
        frame = time->frame();
        rate = float(time->fps());
        if (!time->isDropFrame())
            rate = rate - 0.03f;
    }

    struct timeval a;
    ::gettimeofday(&a, nullptr);

    // Frame 0 contributes nothing whatever the rate, so an empty time needs no rate.
    const float fraction = float(frame) / rate;
    const int32_t microseconds = int32_t(fraction * 1000000.0f);

    const time_t labelSeconds = localDay_.secondsAt(a.tv_sec, int(hour), int(minute), int(second));

    struct timeval b;
    ::gettimeofday(&b, nullptr);
    result.tv_sec = int32_t(labelSeconds - b.tv_sec);
    result.tv_usec = microseconds - int32_t(b.tv_usec);
    if (result.tv_usec < 0) {
        result.tv_usec += 1000000;
        result.tv_sec -= 1;
    }
    return result;
}

StatusLevel SMPTETimeIn::statusLevel()
{
    std::lock_guard lock(state_);
    timesCallesStatusSinceLastChange_ += 1;
    if (timesCallesStatusSinceLastChange_ > 10)
        statusLevel_ = kStatusNoSignal;
    return statusLevel_;
}

void SMPTETimeIn::setStatus(uint32_t frameCount)
{
    std::lock_guard lock(state_);
    timesCallesStatusSinceLastChange_ = 0;
    timeSinceLastError_ += 1;
    if (frameCount != lastFrame_ + 1) {
        timeSinceLastError_ = 0;
        statusLevel_ = kStatusNoSignal;
    }
    if (statusLevel_ == kStatusNoSignal && timeSinceLastError_ > 4)
        statusLevel_ = kStatusUnsteady;
    if (statusLevel_ == kStatusUnsteady && timeSinceLastError_ > 59)
        statusLevel_ = kStatusReliable;
    if (timeSinceLastError_ > 1000)
        timeSinceLastError_ = 1000;
    lastFrame_ = frameCount;
}

void SMPTETimeIn::processTCLine(std::string_view line)
{
    if (line.size() <= protocol::kLongestNonFrameLine)
        return;
    // The failure line and error messages are long, but no frames.
    const std::optional<protocol::FrameFields> fields = protocol::parseFrameLine(line);
    if (!fields) {
        // Such a reader runs on without frames: it is ended and started again.
        if (protocol::isCaptureFailure(line))
            readerFailed_ = true;
        if (protocol::classify(line) == protocol::LineKind::Failure) {
            std::string_view text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.remove_suffix(1);
            log_.log(platform::LogPriority::Error,
                     QStringLiteral("%1: Sondeo could not start capturing (%2)")
                         .arg(name(), QString::fromUtf8(text.data(), qsizetype(text.size()))));
        }
        return;
    }
    const std::optional<protocol::CaptureStamp> stamp = protocol::parseStamp(line);
    uint8_t ub[8];
    for (size_t i = 0; i < 8; ++i)
        ub[i] = uint8_t(fields->userBits[i] & 0xff);

    std::shared_ptr<const TCMDTime> time;
    {
        std::lock_guard lock(state_);
        if (fields->frames == 0) {
            const uint32_t count = fpsLastSecond_ + 1;
            if (count == 24 || count == 25 || count == 30)
                fps_ = count;
        }
        fpsLastSecond_ = uint32_t(fields->frames);
        nowUB_ = UBMDUserBits::ubitsWithU(ub[0], ub[1], ub[2], ub[3], ub[4], ub[5], ub[6], ub[7]);
        nowTime_ = TCMDTime::initWithHour(uint32_t(fields->hours), uint32_t(fields->minutes),
                                          uint32_t(fields->seconds), uint32_t(fields->frames), fps_,
                                          fields->dropFrame);
        time = nowTime_;
        if (time && stamp)
            takeStamp(*time, stamp->totalNanoseconds(), time->timeInFrames() == lastFrame_ + 1);
        else
            labelStartNs_.reset();
    }
    if (restartEpisode_ && protocol::classify(line) != protocol::LineKind::Marker) {
        restartEpisode_ = false;
        log_.log(platform::LogPriority::Info,
                 QStringLiteral("%1: its reader runs again (started %2 times)")
                     .arg(name())
                     .arg(restarts_));
    }
    setStatus(time ? time->timeInFrames() : 0);
}

void SMPTETimeIn::setResourceFolderOverride(const QString &folder)
{
    std::lock_guard lock(overrideMutex);
    resourceFolderOverride = folder;
}

QString SMPTETimeIn::resourceFolder()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!resourceFolderOverride.isEmpty())
            return resourceFolderOverride;
    }
    if (auto bundle = platform::Bundle::bundleForClass(QStringLiteral("SMPTETimeIn")))
        return bundle->resourcePath();
    return QString();
}

QString SMPTETimeIn::sondeoPath()
{
    return QStringLiteral("%1/Sondeo").arg(resourceFolder());
}

bool SMPTETimeIn::runSondeo(const std::vector<std::string> &args, bool markerOnFailure)
{
    program_ = sondeoPath();
    const std::string program = program_.toStdString();
    std::vector<std::string> argv { program };
    argv.insert(argv.end(), args.begin(), args.end());
    if (!child_.start(program, argv, markerOnFailure)) {
        log_.log(platform::LogPriority::Error,
                 QStringLiteral("ERROR: cannot start %1: %2 (too many processes or open files?)")
                     .arg(QString::fromStdString(program),
                          QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    cpid_ = child_.pid();
    return true;
}

void SMPTETimeIn::startDevice(int32_t device, int32_t side)
{
    if (cpid_.load() != 0) {
        log_.log(platform::LogPriority::Warning,
                 QStringLiteral("Attempt to restart Sondeo while in use thwarted!"));
        return;
    }
    // A listener that stopped by itself is finished; collect its thread.
    joinListener();
    {
        std::lock_guard lock(state_);
        device_ = device;
        side_ = side;
    }
    stopping_ = false;
    if (!runSondeo(readerArguments(), true))
        return;
    // Made after the pipe: without it the listener still sees a stop in time.
    wake_ = std::make_unique<WakeSignal>();
    if (wake_->descriptor() < 0)
        log_.log(platform::LogPriority::Warning,
                 QStringLiteral("%1: no wake-up descriptor (%2); its reader is "
                                "watched by polling instead")
                     .arg(name(), QString::fromLocal8Bit(std::strerror(errno))));
    listener_ = std::thread([this] { superviseReader(); });
}

std::vector<std::string> SMPTETimeIn::readerArguments() const
{
    std::lock_guard lock(state_);
    std::vector<std::string> args;
    if (compensate_.load())
        args.push_back(protocol::kStampFlag);
    if (!nodeName_.empty()) {
        args.push_back(protocol::kNodeNameFlag);
        args.push_back(nodeName_);
    }
    args.push_back(std::to_string(device_));
    args.push_back(std::to_string(side_));
    return args;
}

std::string SMPTETimeIn::nodeName() const
{
    std::lock_guard lock(state_);
    return nodeName_;
}

void SMPTETimeIn::deviceListed(int32_t device, const std::string &nodeName)
{
    bool renumbered = false;
    {
        std::lock_guard lock(state_);
        renumbered = device_ != device;
        device_ = device;
        nodeName_ = nodeName;
    }
    // A reader waiting to start again may have been refused under the old
    // number (another device went): it need not wait out its delay.
    if (!devicePresent_.exchange(true) || renumbered) {
        retryNow_ = true;
        if (wake_)
            wake_->raise();
    }
}

void SMPTETimeIn::deviceGone()
{
    devicePresent_ = false;
}

void SMPTETimeIn::wakeListener()
{
    stopping_ = true;
    if (wake_)
        wake_->raise();
}

void SMPTETimeIn::joinListener()
{
    if (!listener_.joinable())
        return;
    wakeListener();
    listener_.join();
    wake_.reset();
}

void SMPTETimeIn::stop()
{
    // The pipe and the child belong to a running listener: it closes and
    // collects them itself once woken, so no other thread touches them.
    joinListener();
    closeChild();
}

void SMPTETimeIn::closeChild()
{
    if (child_.readFd() >= 0) {
        log_.log(platform::LogPriority::Debug,
                 QStringLiteral("CLosing fd[0] <%1>").arg(child_.readFd()));
        child_.closeReadEnd();
    }
    if (child_.pid() > 0) {
        // After end of file the child has normally exited already; when we
        // stop first, or it will deliver nothing, the closed pipe would only
        // end it at its next line.
        if (stopping_.load() || readerFailed_)
            child_.terminate();
        const pid_t pid = child_.pid();
        const int status = child_.reap(std::chrono::milliseconds(1000));
        lastWaitStatus_ = status;
        if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            log_.log(
                platform::LogPriority::Error,
                QStringLiteral("ERROR: could not run %1 (child %2); check that Kairon is installed "
                               "completely")
                    .arg(program_)
                    .arg(pid));
    }
    cpid_ = 0;
}

namespace {

QString describeEnd(int waitStatus, bool failed)
{
    if (failed)
        return QStringLiteral("it could not capture");
    if (waitStatus >= 0 && WIFSIGNALED(waitStatus))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(waitStatus));
    // Sondeo ends by itself, with status 0, when its device or the audio server goes.
    if (waitStatus >= 0 && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0)
        return QStringLiteral("its device or the audio server went away");
    if (waitStatus >= 0 && WIFEXITED(waitStatus))
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(waitStatus));
    return QStringLiteral("it could not be started");
}

} // namespace

void SMPTETimeIn::superviseReader()
{
    RestartBackoff backoff;
    for (;;) {
        if (cpid_.load() != 0)
            TClistener(true);
        if (stopping_.load())
            return;
        if (!restartEpisode_) {
            // Once per episode: the restarts that follow are quiet until
            // frames come again.
            restartEpisode_ = true;
            restarts_ = 0;
            backoff.reset();
            // A device or server that went away is news, not a failure.
            const bool wentAway = !readerFailed_ && lastWaitStatus_ >= 0
                && WIFEXITED(lastWaitStatus_) && WEXITSTATUS(lastWaitStatus_) == 0;
            log_.log(wentAway ? platform::LogPriority::Warning : platform::LogPriority::Error,
                     QStringLiteral("%1%2: its reader (%3) ended (%4)%5; starting it again after "
                                    "1 s, then at growing intervals up to %6 s")
                         .arg(wentAway ? QString() : QStringLiteral("ERROR: "), name(), program_,
                              describeEnd(lastWaitStatus_, readerFailed_),
                              devicePresent_.load() ? QString()
                                                    : QStringLiteral(" and its device is gone"))
                         .arg(RestartBackoff::kLongest.count() / 1000));
        }
        if (!waitBeforeRestart(backoff.next()))
            return;
        readerFailed_ = false;
        lastWaitStatus_ = -1;
        ++restarts_;
        if (!runSondeo(readerArguments(), true))
            continue;
    }
}

bool SMPTETimeIn::waitBeforeRestart(std::chrono::milliseconds delay)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + delay;
    while (!stopping_.load() && !retryNow_.load() && Clock::now() < until)
        wake_->wait(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    // A device that is gone is waited for, however long.
    while (!stopping_.load() && !devicePresent_.load())
        wake_->wait(std::chrono::milliseconds(60000));
    retryNow_ = false;
    return !stopping_.load();
}

void SMPTETimeIn::TClistener(bool frameLines)
{
    totalReadersRunning_ += 1;
    LtcLineBuffer buffer;
    // Discovery must not hang the start of the application on a stuck child.
    const int discoveryTimeoutMs = 15000;
    const int wakeFd = wake_ ? wake_->descriptor() : -1;
    // Without a wake-up descriptor the frame listener looks at the stop flag
    // between short waits, so it can never hang.
    const int timeoutMs = !frameLines ? discoveryTimeoutMs
        : wake_                       ? wake_->pollTimeout(-1)
                                      : WakeSignal::kFallbackPollMs;
    char chunk[127];
    while (child_.readFd() >= 0) {
        struct pollfd fds[2] = { { child_.readFd(), POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        const nfds_t count = wakeFd >= 0 ? 2 : 1;
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && frameLines) {
            if (stopping_.load()) {
                closeChild();
                break;
            }
            continue;
        }
        if (ready == 0) {
            platform::systemLog(
                platform::LogPriority::Error,
                QStringLiteral("ERROR: %1 -d gave no answer for %2 s; no Audio LTC inputs")
                    .arg(program_)
                    .arg(discoveryTimeoutMs / 1000));
            stopping_ = true;
            closeChild();
            break;
        }
        // A wake-up that is no stop (the device is back or renumbered)
        // leaves a running reader alone; should it end soon after, it is
        // started again without delay.
        if (count == 2 && fds[1].revents != 0 && !stopping_.load())
            wake_->clear();
        if (ready < 0 || stopping_.load() || readerFailed_) {
            closeChild();
            break;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(child_.readFd(), chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            closeChild();
            break;
        }
        for (const std::string &line : buffer.append(std::string_view(chunk, size_t(n)))) {
            if (frameLines)
                processTCLine(line);
            else
                processTCDeviceLine(line);
        }
        if (readerFailed_) {
            closeChild();
            break;
        }
    }
    log_.log(platform::LogPriority::Debug,
             QStringLiteral("*** > TClistener<%1> stopped < ***").arg(totalReadersRunning_.load()));
    totalReadersRunning_ -= 1;
}

QString SMPTETimeInClass::className() const
{
    return QStringLiteral("SMPTETimeIn");
}

QString SMPTETimeInClass::pluginName() const
{
    return SMPTETimeIn::pluginName();
}

QWidget *SMPTETimeInClass::preferenceView()
{
    return _SMPTETimePrefController::globalNib();
}

void SMPTETimeInClass::initializePluginWithManager(PluginManager *manager)
{
    platform::systemLog(platform::LogPriority::Debug, QStringLiteral("SMPTETimeIn init"));
    const SMPTETimeIn::DeviceList devices = SMPTETimeIn::getAllDevicesInit();
    platform::systemLog(platform::LogPriority::Debug, QStringLiteral("SMPTETimeIn init a"));
    if (!manager)
        return;
    roster = std::make_unique<LtcInputRoster>(manager);
    for (const auto &d : devices) {
        auto input = SMPTETimeIn::initWithThisChannel(d->device(), d->side(), d->name());
        roster->add(input);
        manager->addPluginInstance(input);
    }
    // Devices that come and go while the application runs; the watcher's
    // listings reach the roster through the main event loop.
    if (QCoreApplication::instance()) {
        roster->watch(SMPTETimeIn::sondeoPath().toStdString());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, roster.get(),
                         &LtcInputRoster::stopAll);
    }
}

void SMPTETimeInClass::terminateClass()
{
    roster.reset();
}
