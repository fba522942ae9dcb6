// The whole request to set the clock, run by clockset-sequence.sh in a staged
// tree as a test user, beside a private polkitd, under strace: one test per
// scenario, chosen with --gtest_filter. The script checks the clock call in
// the trace against the window this test writes.
#include "../app/AppTestSupport.h"

#include "kairon/core/tsyncApp.h"
#include "kairon/windows/mainWindow.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/syscall.h>
#include <sys/timex.h>
#include <unistd.h>

using namespace apptest;

namespace {

double realtimeNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Whether this process's clock calls are intercepted: each call carries an
// argument the kernel rejects, so only an injected call returns 0.
bool clockCallsAreIntercepted()
{
    constexpr clockid_t kNoSuchClock = 1000;
    timespec ts {};
    timeval tv {};
    tv.tv_usec = -1;
    timex tx {};
    const bool expectError = qgetenv("CLOCKSET_SEQUENCE_INJECTION") == "error";
    auto injected = [expectError](long result) {
        return expectError ? result == -1 && errno == EPERM : result == 0;
    };
    const bool settime = injected(syscall(SYS_clock_settime, kNoSuchClock, &ts));
    const bool settimeofday = injected(syscall(SYS_settimeofday, &tv, nullptr));
    return settime && settimeofday && injected(syscall(SYS_clock_adjtime, kNoSuchClock, &tx));
}

class ClockSettingSequence : public AppTest
{
protected:
    void SetUp() override
    {
        // Never without the interception: Clockset would set the real clock.
        ASSERT_TRUE(clockCallsAreIntercepted())
            << "run through clockset-sequence.sh, which intercepts the clock calls";
        AppTest::SetUp();
        // This test talks to the sandbox's polkitd on the standard bus path.
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        QString error;
        ASSERT_TRUE(app().loadMainInterface(&error)) << error.toStdString();
    }
    tsyncApp &controller() { return *app().controller(); }
    QWidget *window() { return app().mainWindowController()->window(); }

    // Asks to set the clock from a green input 2.5 s ahead, and waits (with
    // the event loop running, as the window does) for the sheet that ends it.
    QMessageBox *setClockAndWaitForSheet()
    {
        auto input = addInput(QStringLiteral("Line In (Left)"), kStatusReliable);
        input->delta = { 2, 500000 };
        controller().setActiveInput(input);
        before_ = realtimeNow();
        controller().togglePrivilegedChild(nullptr);
        // The request goes on in the background: the window is not held up
        // while polkit (and perhaps its dialog) or Clockset take their time.
        EXPECT_TRUE(controller().clockSetting() && controller().clockSetting()->running());
        EXPECT_TRUE(window()->findChildren<QMessageBox *>().isEmpty());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const auto sheets = window()->findChildren<QMessageBox *>();
            if (!sheets.isEmpty()) {
                after_ = realtimeNow();
                return sheets.first();
            }
        }
        return nullptr;
    }

    // The clock as it was around Clockset's run, for the script.
    void writeWindow()
    {
        const QByteArray path = qgetenv("CLOCKSET_SEQUENCE_WINDOW");
        ASSERT_FALSE(path.isEmpty());
        FILE *file = std::fopen(path.constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "%.6f %.6f\n", before_, after_);
        std::fclose(file);
    }

    double before_ = 0;
    double after_ = 0;
};

TEST_F(ClockSettingSequence, Granted)
{
    QMessageBox *sheet = setClockAndWaitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Clock Set")) << sheet->informativeText().toStdString();
    EXPECT_TRUE(sheet->informativeText().startsWith(QStringLiteral(
        "The system clock was moved by +00:00:02.500 to the time of Line In (Left).")))
        << sheet->informativeText().toStdString();
    ASSERT_EQ(sheet->buttons().size(), 1);
    EXPECT_EQ(sheet->buttons().first()->text(), QStringLiteral("OK"));
    writeWindow();
}

TEST_F(ClockSettingSequence, Denied)
{
    QMessageBox *sheet = setClockAndWaitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Authorization"));
    EXPECT_EQ(sheet->informativeText(),
              QStringLiteral("Unable to preauthorize. (-60005)\n Please run as an administrator "
                             "from a local volume."));
}

TEST_F(ClockSettingSequence, ToolMissing)
{
    QMessageBox *sheet = setClockAndWaitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Clock Not Set"));
    EXPECT_TRUE(sheet->informativeText().startsWith(
        QStringLiteral("Clockset is missing from this installation of Kairon")))
        << sheet->informativeText().toStdString();
}

TEST_F(ClockSettingSequence, ClockRefuses)
{
    QMessageBox *sheet = setClockAndWaitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Clock Not Set"));
    EXPECT_TRUE(sheet->informativeText().startsWith(QStringLiteral(
        "Clockset could not set the clock (status 255).\n\nIt said: “Setting the time failed: "
        "Operation not permitted.”")))
        << sheet->informativeText().toStdString();
}

TEST_F(ClockSettingSequence, RepairRefused)
{
    QMessageBox *sheet = setClockAndWaitForSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Clock Not Set"));
    EXPECT_TRUE(sheet->informativeText().startsWith(
        QStringLiteral("Clockset could not install the privileges it needs")))
        << sheet->informativeText().toStdString();
}

} // namespace
