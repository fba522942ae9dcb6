#pragma once

#include <QObject>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP (or the signals given) into a call on
// the main thread's event loop, so the application ends through its normal
// quit path instead of by the signal. The handler only writes the signal's
// number into a pipe (async-signal-safe); the event loop reads it. One per
// process; the previous dispositions come back when it is destroyed. A
// SIGINT or SIGHUP that was ignored when the process started (nohup, a
// shell's background job) stays ignored.
class TerminationSignals : public QObject
{
public:
    using Handler = std::function<void(int signal)>;

    explicit TerminationSignals(Handler handler,
                                std::initializer_list<int> watched = { SIGTERM, SIGINT, SIGHUP });
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe could not be made or a handler not installed; the
    // signals then keep their default action.
    bool active() const { return active_; }

private:
    void readSignals();

    Handler handler_;
    QSocketNotifier *notifier_ = nullptr;
    std::vector<std::pair<int, struct sigaction>> previous_;
    bool active_ = false;
};

} // namespace platform
