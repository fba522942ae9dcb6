#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <vector>

namespace {

// Each termination signal reaches the handler on the event loop instead of
// ending the process; the default action is back once the watcher is gone.
TEST(TerminationSignals, EachSignalReachesTheHandlerOnTheEventLoop)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);

    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        std::vector<int> received;
        {
            platform::TerminationSignals watcher([&](int s) {
                received.push_back(s);
                app.quit();
            });
            ASSERT_TRUE(watcher.active());
            ::raise(signal);
            // Nothing runs inside the signal handler itself.
            EXPECT_TRUE(received.empty());
            QTimer::singleShot(5000, &app, &QCoreApplication::quit);
            EXPECT_EQ(app.exec(), 0);
        }
        EXPECT_EQ(received, std::vector<int> { signal });
        struct sigaction now = {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

} // namespace
