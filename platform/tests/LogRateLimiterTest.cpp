#include "platform/LogRateLimiter.h"

#include <gtest/gtest.h>

namespace {

using platform::LogPriority;
using platform::LogRateLimiter;
using namespace std::chrono_literals;

// A line repeated many times a second reaches the log once a second, with
// the count of what was held back; other lines and other sources pass.
TEST(LogRateLimiter, ALineRepeatedWithinASecondIsLoggedOnceWithItsCount)
{
    LogRateLimiter::Clock::time_point now {};
    auto clock = [&] { return now; };
    LogRateLimiter input(1s, clock), otherInput(1s, clock);
    const QString line = QStringLiteral("Line In (Left): the reader could not start");

    testing::internal::CaptureStderr();
    EXPECT_TRUE(input.log(LogPriority::Error, line));
    for (int i = 0; i < 50; ++i) {
        now += 10ms;
        EXPECT_FALSE(input.log(LogPriority::Error, line));
    }
    // Only the numbers differ (a new child each time): still the same line.
    EXPECT_TRUE(input.log(LogPriority::Error, QStringLiteral("child 4711 ended")));
    EXPECT_FALSE(input.log(LogPriority::Error, QStringLiteral("child 4712 ended")));
    EXPECT_TRUE(input.log(LogPriority::Error, QStringLiteral("another line")));
    EXPECT_TRUE(otherInput.log(LogPriority::Error, line));
    now += 500ms; // a second after the first line
    EXPECT_TRUE(input.log(LogPriority::Error, line));
    const std::string log = testing::internal::GetCapturedStderr();

    const std::string first = line.toStdString() + "\n";
    EXPECT_EQ(log,
              first + "child 4711 ended\nanother line\n" + first + line.toStdString()
                  + " (and 50 more times since it was last logged)\n");
}

} // namespace
