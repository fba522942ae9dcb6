#include "platform/TerminationSignals.h"

#include "platform/SystemLog.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The pipe's write end, for the handler; -1 while no instance exists.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) [[maybe_unused]]
        ssize_t n = ::write(writeEnd, &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(Handler handler, std::initializer_list<int> watched)
    : handler_(std::move(handler))
{
    int fds[2];
    if (writeEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) < 0) {
        systemLog(LogPriority::Error,
                  QStringLiteral("ERROR: cannot watch for termination signals (%1); they end "
                                 "Kairon without saving its state")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = true;
    for (int signal : watched) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) < 0) {
            active_ = false;
            continue;
        }
        // Started under nohup, or in the background of a shell: whoever
        // started us asked for these to be ignored.
        if (old.sa_handler == SIG_IGN && signal != SIGTERM)
            continue;
        if (::sigaction(signal, &action, nullptr) == 0)
            previous_.emplace_back(signal, old);
        else
            active_ = false;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (auto &[signal, old] : previous_)
        ::sigaction(signal, &old, nullptr);
    if (notifier_) {
        const int fd = writeEnd;
        writeEnd = -1;
        ::close(fd);
        ::close(readEnd);
        readEnd = -1;
    }
}

void TerminationSignals::readSignals()
{
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(readEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            systemLog(LogPriority::Info,
                      QStringLiteral("signal %1 (%2) received; quitting")
                          .arg(numbers[i])
                          .arg(QString::fromLocal8Bit(::strsignal(numbers[i]))));
            handler_(numbers[i]);
        }
    }
}

} // namespace platform
