#pragma once

#include "platform/AuthorizationRight.h"

#include <QObject>
#include <QProcess>
#include <QString>

namespace platform {

// Asks polkit whether this process holds an action, allowing polkit to ask
// the user: the desktop's authentication agent shows its dialog. Runs pkcheck
// in the background, so the caller's event loop keeps running while the
// dialog is up; the answer comes through finished().
class AuthorizationRequest : public QObject
{
    Q_OBJECT
public:
    explicit AuthorizationRequest(QObject *parent = nullptr);
    ~AuthorizationRequest() override;

    void start(const QString &actionId);

    // pkcheck's answer as a status: 0 authorized, 1 not authorized
    // (kAuthorizationDenied), 2 authentication needed but no agent to ask
    // (kAuthorizationInteractionNotAllowed), 3 dialog dismissed
    // (kAuthorizationCanceled); anything else kAuthorizationInternal.
    static AuthorizationStatus statusForPkcheck(QProcess::ExitStatus exitStatus, int exitCode);

signals:
    // detail: what pkcheck said, for the log.
    void finished(platform::AuthorizationStatus status, const QString &detail);

private:
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void processFailed(QProcess::ProcessError error);

    QProcess process_;
    bool answered_ = false;
};

} // namespace platform
