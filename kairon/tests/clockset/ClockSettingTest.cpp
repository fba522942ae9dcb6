#include "../app/AppTestSupport.h"

#include "kairon/core/ClockSetting.h"
#include "kairon/core/tsyncApp.h"
#include "kairon/windows/mainWindow.h"
#include "platform/AuthorizationExternalForm.h"
#include "platform/AuthorizationRequest.h"
#include "platform/AuthorizationRight.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace apptest;

namespace {

class ClockSettingTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QString error;
        ASSERT_TRUE(app().loadMainInterface(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        for (QMessageBox *sheet : sheets())
            delete sheet;
        AppTest::TearDown();
    }
    tsyncApp &controller() { return *app().controller(); }
    QList<QMessageBox *> sheets() { return window()->findChildren<QMessageBox *>(); }
    QWidget *window() { return app().mainWindowController()->window(); }
};

TEST_F(ClockSettingTest, RedInputIsRefusedWithItsOwnSheetAndNothingRuns)
{
    auto input = addInput(QStringLiteral("Line In (Left)"), kStatusNoSignal);
    controller().setActiveInput(input);
    controller().togglePrivilegedChild(nullptr);

    ASSERT_EQ(sheets().size(), 1);
    QMessageBox &sheet = *sheets().first();
    EXPECT_EQ(sheet.text(), QStringLiteral("No Time Signal"));
    EXPECT_EQ(sheet.informativeText(),
              QStringLiteral("Line In (Left) has no usable time signal and cannot be used to set "
                             "the system clock, wait for the green light to appear and try "
                             "again.\n\n If the problem persists, check your cables and the "
                             "input's level."));
    ASSERT_EQ(sheet.buttons().size(), 1);
    EXPECT_EQ(sheet.buttons().first()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(controller().clockSetting(), nullptr);
}

TEST(ClockSettingDelta, IsWrappedIntoTwelveHoursExactly)
{
    struct Case
    {
        TimeDelta given, applied;
    } cases[] = {
        { { 2, 500000 }, { 2, 500000 } },
        { { 1, -500000 }, { 0, 500000 } },
        { { -1, 500000 }, { 0, -500000 } },
        // The source just after midnight, the clock just before: minutes, not a day.
        { { -86399, -500000 }, { 0, 500000 } },
        { { 86340, 0 }, { -60, 0 } },
        { { 43200, 0 }, { 43200, 0 } },
        { { -43200, 0 }, { -43200, 0 } },
        { { 43200, 1 }, { -43199, -999999 } },
        { { 0, 2000000000 }, { 2000, 0 } },
        { { 2147483647, 999999 }, { 11647, 999999 } },
        { { -2147483647 - 1, -999999 }, { -11648, -999999 } },
    };
    for (const Case &c : cases) {
        const TimeDelta applied = ClockSetting::deltaToApply(c.given);
        EXPECT_EQ(applied.tv_sec, c.applied.tv_sec) << c.given.tv_sec << ' ' << c.given.tv_usec;
        EXPECT_EQ(applied.tv_usec, c.applied.tv_usec) << c.given.tv_sec << ' ' << c.given.tv_usec;
    }
}

TEST(ClockSettingDelta, SaysHowFarTheClockMoved)
{
    EXPECT_EQ(ClockSetting::movedByText({ 2, 500000 }), QStringLiteral("+00:00:02.500"));
    EXPECT_EQ(ClockSetting::movedByText({ 0, -500000 }), QStringLiteral("-00:00:00.500"));
    EXPECT_EQ(ClockSetting::movedByText({ -3723, -4000 }), QStringLiteral("-01:02:03.004"));
    EXPECT_EQ(ClockSetting::movedByText({ 43200, 0 }), QStringLiteral("+12:00:00.000"));
}

TEST(PreauthorizationStatus, FollowsPkchecksAnswers)
{
    using platform::AuthorizationRequest;
    EXPECT_EQ(AuthorizationRequest::statusForPkcheck(QProcess::NormalExit, 0), 0);
    EXPECT_EQ(AuthorizationRequest::statusForPkcheck(QProcess::NormalExit, 1), -60005);
    EXPECT_EQ(AuthorizationRequest::statusForPkcheck(QProcess::NormalExit, 2), -60007);
    EXPECT_EQ(AuthorizationRequest::statusForPkcheck(QProcess::NormalExit, 3), -60006);
    EXPECT_EQ(AuthorizationRequest::statusForPkcheck(QProcess::NormalExit, 127), -60008);
    EXPECT_EQ(AuthorizationRequest::statusForPkcheck(QProcess::CrashExit, 0), -60008);
}

TEST_F(ClockSettingTest, PreauthorizationStatusesGetTheirSheets)
{
    struct Case
    {
        int32_t status;
        bool granted;
        const char *informative; // nullptr: no sheet
    } cases[] = {
        { 0, true, nullptr },
        { -60005, false,
          "Unable to preauthorize. (-60005)\n Please run as an administrator from a local "
          "volume." },
        { -60006, false, nullptr },
        { -60007, false, "Unable to preauthorize. Error -60007" },
        { -60008, false, "Unable to preauthorize. Error -60008" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(controller().reportPreauthorization(c.status), c.granted) << c.status;
        const auto shown = sheets();
        if (!c.informative) {
            EXPECT_TRUE(shown.isEmpty()) << c.status;
            continue;
        }
        ASSERT_EQ(shown.size(), 1) << c.status;
        EXPECT_EQ(shown.first()->text(), QStringLiteral("Authorization"));
        EXPECT_EQ(shown.first()->informativeText(), QString::fromUtf8(c.informative));
        delete shown.first();
    }
}

TEST_F(ClockSettingTest, AuthorizationAsDataIsThisProcessInThirtyTwoBytes)
{
    const QByteArray data = controller().authorizationAsData();
    ASSERT_EQ(data.size(), 32);
    const auto form = platform::AuthorizationExternalForm::fromBytes(
        reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->pid(), ::getpid());
    EXPECT_EQ(form->uid(), ::getuid());
    EXPECT_TRUE(form->namesLiveProcess());
    EXPECT_EQ(platform::actionIdForRight(platform::kSetTimeRightName), platform::kSetTimeActionId);
}

TEST_F(ClockSettingTest, TaskRunsTheHelperFromTheTreeWithBothArgumentsAndPipes)
{
    QTemporaryDir tree;
    ASSERT_TRUE(QDir(tree.path()).mkpath(QStringLiteral("libexec/kairon")));
    const QString tool = tree.path() + QStringLiteral("/libexec/kairon/Clockset");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/cat"), tool));
    platform::Bundle::setMainBundleRoot(tree.path());

    auto task = controller().taskForExecutable(QStringLiteral("Clockset"), QStringLiteral("5"),
                                               QStringLiteral("0"));
    EXPECT_EQ(task->program(), tool);
    EXPECT_EQ(task->arguments(), (QStringList { QStringLiteral("5"), QStringLiteral("0") }));
    EXPECT_EQ(task->state(), QProcess::NotRunning);
    // Standard input and output are pipes: what goes in comes out.
    task->setProgram(QStringLiteral("/bin/cat"));
    task->setArguments({});
    task->start();
    ASSERT_TRUE(task->waitForStarted());
    task->write("32 bytes");
    task->closeWriteChannel();
    ASSERT_TRUE(task->waitForFinished());
    EXPECT_EQ(task->readAllStandardOutput(), QByteArray("32 bytes"));

    EXPECT_TRUE(controller()
                    .taskForExecutable(QStringLiteral("NoSuchTool"), QStringLiteral("5"),
                                       QStringLiteral("0"))
                    ->program()
                    .isEmpty());
}

} // namespace
