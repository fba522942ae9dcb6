#include "plugins/ltcinput/DeviceWatcher.h"

#include "platform/SystemLog.h"
#include "plugins/ltcinput/LtcLineBuffer.h"
#include "plugins/ltcinput/RestartBackoff.h"

#include <QString>
#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace protocol = sondeo::protocol;

DeviceWatcher::DeviceWatcher(std::string program, Handler handler)
    : program_(std::move(program))
    , handler_(std::move(handler))
    , thread_([this] { run(); })
{
}

DeviceWatcher::~DeviceWatcher()
{
    stop();
}

void DeviceWatcher::stop()
{
    stopping_ = true;
    wake_.raise();
    if (thread_.joinable())
        thread_.join();
}

void DeviceWatcher::run()
{
    RestartBackoff backoff;
    bool failing = false;
    while (!stopping_.load()) {
        bool listed = false;
        if (child_.start(program_, { program_, protocol::kWatchFlag }, false)) {
            const auto before = listedCount_.load();
            readListings();
            listed = listedCount_.load() != before;
        }
        child_.closeReadEnd();
        child_.terminate();
        const int status = child_.reap(std::chrono::milliseconds(1000));
        if (stopping_.load())
            break;
        if (listed) {
            backoff.reset();
            failing = false;
        }
        if (!failing) {
            failing = true;
            platform::systemLog(
                QStringLiteral("ERROR: the device watcher (%1 -w) ended (wait status %2); new and "
                               "returning audio devices are noticed again once it runs")
                    .arg(QString::fromStdString(program_))
                    .arg(status));
        }
        const auto delay = backoff.next();
        const auto until = std::chrono::steady_clock::now() + delay;
        while (!stopping_.load() && std::chrono::steady_clock::now() < until)
            wake_.wait(std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()));
    }
}

void DeviceWatcher::readListings()
{
    LtcLineBuffer buffer;
    Listing pending;
    char chunk[512];
    while (!stopping_.load()) {
        struct pollfd fds[2]
            = { { child_.readFd(), POLLIN, 0 }, { wake_.descriptor(), POLLIN, 0 } };
        const int ready = ::poll(fds, wake_.descriptor() >= 0 ? 2 : 1, wake_.pollTimeout(-1));
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(child_.readFd(), chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        for (const std::string &line : buffer.append(std::string_view(chunk, size_t(n)))) {
            if (protocol::isListingEnd(line)) {
                ++listedCount_;
                handler_(pending);
                pending.clear();
            } else if (auto fields = protocol::parseDeviceLine(line)) {
                pending.push_back(std::move(*fields));
            }
        }
    }
}
