#include "platform/SystemLog.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(kaironLog, "kairon", QtInfoMsg)

int syslogPriority(LogPriority priority)
{
    switch (priority) {
    case LogPriority::Error:
        return LOG_ERR;
    case LogPriority::Warning:
        return LOG_WARNING;
    case LogPriority::Notice:
        return LOG_NOTICE;
    case LogPriority::Info:
        return LOG_INFO;
    case LogPriority::Debug:
        break;
    }
    return LOG_DEBUG;
}

// Started by the desktop or by systemd, standard error often is the journal
// (JOURNAL_STREAM names it): a second copy there would come at the stream's
// priority, not the line's.
bool standardErrorIsTheJournal()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    if (!stream || !*stream)
        return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    struct stat st
    {
    };
    return ::fstat(STDERR_FILENO, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

} // namespace

bool debugLoggingEnabled()
{
    return kaironLog().isDebugEnabled();
}

void systemLog(LogPriority priority, const QString &message)
{
    if (priority == LogPriority::Debug && !debugLoggingEnabled())
        return;
    static std::once_flag opened;
    static bool toStandardError = true;
    std::call_once(opened, [] {
        // program_invocation_short_name lives as long as the process, as
        // openlog requires of its ident.
        openlog(program_invocation_short_name, LOG_PID, LOG_USER);
        toStandardError = !standardErrorIsTheJournal();
    });
    const QByteArray line = message.toLocal8Bit();
    syslog(syslogPriority(priority), "%s", line.constData());
    if (!toStandardError)
        return;
    // One write per line so lines from several threads do not interleave.
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

void systemLog(const QString &message)
{
    systemLog(LogPriority::Notice, message);
}

} // namespace platform
