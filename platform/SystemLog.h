#pragma once

#include <QString>

namespace platform {

// syslog's priorities, in the order of their weight.
enum class LogPriority { Error, Warning, Notice, Info, Debug };

// One line to the system log (syslog, the program's name as ident, so the
// journal shows it at its priority) and the same line on standard error,
// unless standard error is itself the journal. Debug lines, the traces of
// what the program does, are dropped unless the Qt logging rules switch on
// the "kairon" category's debug output (QT_LOGGING_RULES="kairon.debug=true"),
// so a healthy machine's journal stays quiet.
void systemLog(LogPriority priority, const QString &message);
// A notice.
void systemLog(const QString &message);

bool debugLoggingEnabled();

} // namespace platform
