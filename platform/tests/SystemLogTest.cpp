#include "platform/SystemLog.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

namespace {

// The line reaches standard error as written: conversions in a message are
// text, never format directives.
TEST(SystemLog, WritesTheLineVerbatimToStandardError)
{
    const char *messages[] = {
        "sharedManager does not exist!",
        "100% done: %s %n %d",
        "Zeit: 12:00:00 – ö",
    };
    for (const char *message : messages) {
        testing::internal::CaptureStderr();
        platform::systemLog(QString::fromUtf8(message));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(message) + "\n");
    }
}

// Traces stay out of a healthy machine's log unless asked for; every other
// priority always goes out.
TEST(SystemLog, DebugLinesOnlyWhenTheLoggingRulesAskForThem)
{
    using platform::LogPriority;
    struct Case
    {
        LogPriority priority;
        const char *rules;
        bool written;
    };
    const Case cases[] = {
        { LogPriority::Debug, "", false },
        { LogPriority::Debug, "kairon.debug=true", true },
        { LogPriority::Debug, "*.debug=false", false },
        { LogPriority::Info, "", true },
        { LogPriority::Error, "", true },
        { LogPriority::Error, "kairon.debug=false", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rules);
        QLoggingCategory::setFilterRules(QString::fromUtf8(c.rules));
        testing::internal::CaptureStderr();
        platform::systemLog(c.priority, QStringLiteral("trace line"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written ? "trace line\n" : "");
    }
    QLoggingCategory::setFilterRules(QString());
}

} // namespace
