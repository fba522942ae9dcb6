#include "platform/AuthorizationRequest.h"

#include "platform/AuthorizationExternalForm.h"

#include <QStandardPaths>
#include <QTimer>

namespace platform {

namespace {

QString pkcheckPath()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pkcheck"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/pkcheck") : found;
}

} // namespace

AuthorizationRequest::AuthorizationRequest(QObject *parent)
    : QObject(parent)
{
    connect(&process_, &QProcess::finished, this, &AuthorizationRequest::processFinished);
    connect(&process_, &QProcess::errorOccurred, this, &AuthorizationRequest::processFailed);
}

AuthorizationRequest::~AuthorizationRequest()
{
    process_.disconnect(this);
}

void AuthorizationRequest::start(const QString &actionId)
{
    answered_ = false;
    const auto self = AuthorizationExternalForm::forCurrentProcess();
    if (!self) {
        // Answer from the event loop, as pkcheck would, so callers see one path.
        QTimer::singleShot(0, this, [this] {
            answered_ = true;
            emit finished(kAuthorizationInternal,
                          QStringLiteral("cannot read this process's start time from /proc"));
        });
        return;
    }
    // The subject names the process with its start time, so a later process
    // that reuses the id is never mistaken for it.
    const QString subject = QStringLiteral("%1,%2,%3")
                                .arg(self->pid())
                                .arg(qulonglong(self->startTime()))
                                .arg(self->uid());
    process_.setProgram(pkcheckPath());
    process_.setArguments({ QStringLiteral("--action-id"), actionId, QStringLiteral("--process"),
                            subject, QStringLiteral("--allow-user-interaction") });
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start();
}

AuthorizationStatus AuthorizationRequest::statusForPkcheck(QProcess::ExitStatus exitStatus,
                                                           int exitCode)
{
    if (exitStatus != QProcess::NormalExit)
        return kAuthorizationInternal;
    switch (exitCode) {
    case 0:
        return kAuthorizationSuccess;
    case 1:
        return kAuthorizationDenied;
    case 2:
        return kAuthorizationInteractionNotAllowed;
    case 3:
        return kAuthorizationCanceled;
    default:
        return kAuthorizationInternal;
    }
}

void AuthorizationRequest::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (answered_)
        return;
    answered_ = true;
    const QString said = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
    emit finished(statusForPkcheck(exitStatus, exitCode), said);
}

void AuthorizationRequest::processFailed(QProcess::ProcessError error)
{
    // A crash also ends in finished(); only a failed start ends here alone.
    if (error != QProcess::FailedToStart || answered_)
        return;
    answered_ = true;
    emit finished(kAuthorizationInternal,
                  QStringLiteral("cannot run %1: %2 (install polkit's pkcheck)")
                      .arg(process_.program(), process_.errorString()));
}

} // namespace platform
