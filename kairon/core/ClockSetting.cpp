#include "kairon/core/ClockSetting.h"

#include "kairon/core/tsyncApp.h"
#include "kairon/core/tsyncInput.h"
#include "platform/AuthorizationRight.h"
#include "platform/SystemLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QMessageBox>
#include <sys/stat.h>

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kHalfDay = int64_t(43200) * kMicrosecondsPerSecond;
constexpr int64_t kDay = 2 * kHalfDay;
// timedated answers within milliseconds when it runs; do not hold the success
// sheet back for long when it does not.
constexpr int kTimedatedTimeoutMs = 3000;

const QString kNotSetTitle = QStringLiteral("Clock Not Set");

// After the self-repair run Clockset belongs to root and is set-user-ID.
bool isPrivileged(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid == 0
        && (status.st_mode & S_ISUID);
}

QString lastLine(const QByteArray &text)
{
    const QStringList lines
        = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

ClockSetting::ClockSetting(tsyncApp &controller, std::shared_ptr<tsyncInput> input)
    : QObject(&controller)
    , controller_(controller)
    , input_(std::move(input))
{
}

ClockSetting::~ClockSetting()
{
    if (task_)
        task_->disconnect(this);
}

TimeDelta ClockSetting::deltaToApply(TimeDelta delta)
{
    int64_t total = int64_t(delta.tv_sec) * kMicrosecondsPerSecond + delta.tv_usec;
    if (total > kHalfDay)
        total -= (total - kHalfDay + kDay - 1) / kDay * kDay;
    else if (total < -kHalfDay)
        total += (-kHalfDay - total + kDay - 1) / kDay * kDay;
    return { int32_t(total / kMicrosecondsPerSecond), int32_t(total % kMicrosecondsPerSecond) };
}

QString ClockSetting::movedByText(TimeDelta delta)
{
    const int64_t total = int64_t(delta.tv_sec) * kMicrosecondsPerSecond + delta.tv_usec;
    const int64_t magnitude = total < 0 ? -total : total;
    const int64_t ms = (magnitude + 500) / 1000;
    return QString::asprintf("%c%02lld:%02lld:%02lld.%03lld", total < 0 ? '-' : '+',
                             (long long)(ms / 3600000), (long long)(ms / 60000 % 60),
                             (long long)(ms / 1000 % 60), (long long)(ms % 1000));
}

void ClockSetting::start()
{
    running_ = true;
    controller_.preauthorizeForRight(QByteArray(platform::kSetTimeRightName.data(),
                                                qsizetype(platform::kSetTimeRightName.size())),
                                     [self = QPointer<ClockSetting>(this)](bool granted) {
                                         if (self)
                                             self->authorized(granted);
                                     });
}

void ClockSetting::authorized(bool granted)
{
    // A refusal has had its sheet (or, when the user cancelled, none).
    if (!granted) {
        finish();
        return;
    }
    runClockset();
}

void ClockSetting::runClockset()
{
    const QByteArray authorization = controller_.authorizationAsData();
    if (authorization.isEmpty()) {
        reportFailure(QStringLiteral("Kairon could not describe its authorization to Clockset "
                                     "(/proc/self/stat is not readable). Check that /proc is "
                                     "mounted and try again."));
        return;
    }
    // Taken now, after the authentication dialog, not when the user asked.
    applied_ = deltaToApply(input_->currentTimeDelta());
    task_ = controller_.taskForExecutable(QString::fromLatin1(kClocksetName),
                                          QString::number(applied_.tv_sec),
                                          QString::number(applied_.tv_usec));
    if (task_->program().isEmpty()) {
        reportFailure(QStringLiteral("Clockset is missing from this installation of Kairon "
                                     "(it belongs in %1). Reinstall Kairon and try again.")
                          .arg(controller_.clocksetFolder()));
        return;
    }
    connect(task_.get(), &QProcess::finished, this, &ClockSetting::clocksetFinished);
    connect(task_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            clocksetFailedToStart();
    });
    connect(task_.get(), &QProcess::started, this, [this, authorization] {
        // One write, then end of input: Clockset reads the 32 bytes at once.
        task_->write(authorization);
        task_->closeWriteChannel();
    });
    platform::systemLog(platform::LogPriority::Notice,
                        QStringLiteral("Setting the clock from %1: moving it by %2 s %3 us.")
                            .arg(input_->name())
                            .arg(applied_.tv_sec)
                            .arg(applied_.tv_usec));
    task_->start();
}

void ClockSetting::clocksetFailedToStart()
{
    reportFailure(QStringLiteral("Clockset could not be started from %1: %2. Reinstall Kairon and "
                                 "try again.")
                      .arg(task_->program(), task_->errorString()));
}

void ClockSetting::clocksetFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QString said = lastLine(task_->readAllStandardError());
    const QString path = task_->program();
    if (exitStatus != QProcess::NormalExit) {
        reportFailure(QStringLiteral("Clockset stopped unexpectedly (%1). The clock may not have "
                                     "been set; try again.")
                          .arg(task_->errorString()));
        return;
    }
    if (exitCode == kClocksetSet) {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.timedate1"),
            QStringLiteral("/org/freedesktop/timedate1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message << QStringLiteral("org.freedesktop.timedate1") << QStringLiteral("NTP");
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            reportSuccess(false);
            return;
        }
        auto *watcher
            = new QDBusPendingCallWatcher(bus.asyncCall(message, kTimedatedTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *call) {
                    call->deleteLater();
                    QDBusPendingReply<QDBusVariant> reply = *call;
                    reportSuccess(!reply.isError() && reply.value().variant().toBool());
                });
        return;
    }
    if (exitCode == kClocksetRepairStarted) {
        // The first run has just given Clockset the privileges it needs (or
        // the administrator refused): once they are there, go again.
        if (!repairRetried_ && isPrivileged(path)) {
            repairRetried_ = true;
            // Still inside the task's own signal: let it go from the event loop.
            task_->disconnect(this);
            task_.release()->deleteLater();
            start();
            return;
        }
        reportFailure(
            QStringLiteral("Clockset could not install the privileges it needs to set the clock "
                           "(it must belong to root and be set-user-ID: %1). Authenticate as an "
                           "administrator when asked, or have one run “%1 --self-repair” "
                           "through pkexec, and try again.")
                .arg(path));
        return;
    }
    QString text = QStringLiteral("Clockset could not set the clock (status %1).").arg(exitCode);
    if (!said.isEmpty())
        text += QStringLiteral("\n\nIt said: “%1”").arg(said);
    text += QStringLiteral("\n\nCheck that you may set the time on this computer (the polkit "
                           "action %1) and try again.")
                .arg(QString::fromLatin1(platform::kSetTimeActionId.data(),
                                         qsizetype(platform::kSetTimeActionId.size())));
    reportFailure(text);
}

void ClockSetting::reportSuccess(bool networkTimeOn)
{
    QString text = QStringLiteral("The system clock was moved by %1 to the time of %2.")
                       .arg(movedByText(applied_), input_->name());
    if (networkTimeOn)
        text += QStringLiteral(
            "\n\nAutomatic time synchronisation (NTP) is on and will pull the clock back to "
            "network time. To keep this time, turn it off in your desktop's date and time "
            "settings or with “timedatectl set-ntp false”.");
    controller_.showSheet(QStringLiteral("Clock Set"), text, QMessageBox::Information,
                          QStringLiteral("OK"));
    finish();
}

void ClockSetting::reportFailure(const QString &informative)
{
    platform::systemLog(platform::LogPriority::Warning,
                        QStringLiteral("Clock not set: %1").arg(informative));
    controller_.showSheet(kNotSetTitle, informative, QMessageBox::Warning);
    finish();
}

void ClockSetting::finish()
{
    running_ = false;
    emit finished();
}
