// What the three clocks share: their show settings, updates while stopped,
// their registration and preference panes; and the small clock's fields.
#include "ClocksTestSupport.h"

#include "kairon/core/BuiltinPluginFactory.h"
#include "kairon/core/PluginClass.h"
#include "kairon/outputs/MenuWindowController.h"
#include "kairon/outputs/TimeWindowController.h"
#include "kairon/outputs/smallWindow.h"
#include "kairon/outputs/smallWindowController.h"
#include "platform/ClassRegistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QSystemTrayIcon>
#include <functional>

using namespace clockstest;

namespace {

// One clock seen from outside: its show setting, whether it shows, and the
// text it shows for the last update.
struct ClockCase
{
    const char *name;
    const char *showKey;
    std::function<std::shared_ptr<tsyncOutput>()> make;
    std::function<bool(tsyncOutput &)> isShown;
    std::function<QString(tsyncOutput &)> shownTime;
};

const std::vector<ClockCase> &clockCases()
{
    static const std::vector<ClockCase> cases = {
        { "small clock", "clockShowClock", [] { return std::make_shared<smallWindowController>(); },
          [](tsyncOutput &o) {
              auto &c = static_cast<smallWindowController &>(o);
              return c.running() && c.windowArea() && c.windowArea()->isVisible();
          },
          [](tsyncOutput &o) {
              auto &c = static_cast<smallWindowController &>(o);
              return c.timeArea() ? c.timeArea()->text() : QString();
          } },
        { "large clock", "clockShowTimeClock",
          [] { return std::make_shared<TimeWindowController>(); },
          [](tsyncOutput &o) {
              auto &c = static_cast<TimeWindowController &>(o);
              return c.running() && c.windowArea() && c.windowArea()->isVisible();
          },
          [](tsyncOutput &o) {
              auto &c = static_cast<TimeWindowController &>(o);
              return c.timeArea() ? c.timeArea()->text() + c.timeAreaFrames()->text() : QString();
          } },
        { "tray clock", "useMenuClock", [] { return std::make_shared<MenuWindowController>(); },
          [](tsyncOutput &o) {
              auto &c = static_cast<MenuWindowController &>(o);
              return c.running() && c.statusItem() && c.statusItem()->isVisible();
          },
          [](tsyncOutput &o) { return static_cast<MenuWindowController &>(o).title(); } },
    };
    return cases;
}

void PrintTo(const ClockCase &clock, std::ostream *os)
{
    *os << clock.name;
}

class ShowSettings : public ClocksTest, public testing::WithParamInterface<ClockCase>
{
};

void send(tsyncOutput &clock, std::shared_ptr<const TCMDTime> time)
{
    clock.updateTime(std::move(time), TimeDelta { 1, 500000 }, QStringLiteral("Studio LTC"), 30,
                     true, kStatusReliable);
}

} // namespace

TEST_P(ShowSettings, FollowTheirSettingFromLaunchOnAndIgnoreUpdatesWhileStopped)
{
    const ClockCase &clock = GetParam();
    setDefault(QLatin1String(clock.showKey), true);
    auto output = clock.make();
    EXPECT_TRUE(clock.isShown(*output)) << "switched on before launch";

    send(*output, label(10, 20, 30, 12));
    EXPECT_TRUE(clock.shownTime(*output).startsWith(QStringLiteral("10:20:30")))
        << clock.shownTime(*output).toStdString();
    const QString shown = clock.shownTime(*output);

    setDefault(QLatin1String(clock.showKey), false);
    EXPECT_FALSE(clock.isShown(*output));
    send(*output, label(11, 0, 0, 1));
    setDefault(QLatin1String(clock.showKey), true);
    EXPECT_TRUE(clock.isShown(*output));
    if (std::string(clock.name) != "tray clock") {
        EXPECT_EQ(clock.shownTime(*output), shown) << "an update while stopped changed the clock";
    }
    send(*output, label(12, 0, 0, 2));
    EXPECT_TRUE(clock.shownTime(*output).startsWith(QStringLiteral("12:00:00")));
}

TEST_P(ShowSettings, OffAtLaunchShowNothingAndStartWhenSwitchedOn)
{
    const ClockCase &clock = GetParam();
    auto output = clock.make();
    EXPECT_FALSE(clock.isShown(*output));
    send(*output, label(10, 20, 30, 12));
    setDefault(QLatin1String(clock.showKey), 1);
    EXPECT_TRUE(clock.isShown(*output));
    EXPECT_FALSE(clock.shownTime(*output).startsWith(QStringLiteral("10:20:30")))
        << "an update sent while stopped was applied";
}

// Only a close by the window manager switches a clock off (under Xvfb in
// clocks-under-xvfb.sh); Kairon closes every window itself when it quits.
TEST_P(ShowSettings, ClosingEveryWindowAtQuitLeavesTheSettingOn)
{
    const ClockCase &clock = GetParam();
    const QString keyPath = QStringLiteral("values.") + QLatin1String(clock.showKey);
    setDefault(QLatin1String(clock.showKey), true);
    auto output = clock.make();
    ASSERT_TRUE(clock.isShown(*output));
    QApplication::closeAllWindows();
    QCoreApplication::processEvents();
    EXPECT_TRUE(defaults().valueForKeyPath(keyPath).toBool());
}

INSTANTIATE_TEST_SUITE_P(Clocks, ShowSettings, testing::ValuesIn(clockCases()),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(ClocksTest, TheFactoryRegistersTheClocksInOrderWithTheirPanes)
{
    BuiltinPluginFactory factory;
    factory.loadPlugins();
    PluginManager *manager = AbstractPluginManager::sharedManager();
    const auto classes = manager->outputPluginClasses();
    QStringList names;
    for (const auto &cls : classes)
        names << cls->className();
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(0, 3),
              (QStringList { QStringLiteral("smallWindowController"),
                             QStringLiteral("TimeWindowController"),
                             QStringLiteral("MenuWindowController") }));
    const QStringList pluginNames = { QStringLiteral("Small Clock"), QStringLiteral("Large Clock"),
                                      QStringLiteral("Menubar Clock") };
    // Each pane switches its clock; the small clock's also sets its opacity.
    const QStringList showControls
        = { QStringLiteral("clockShowClock"), QStringLiteral("clockShowTimeClock"),
            QStringLiteral("useMenuClock") };
    const auto outputs = manager->outputPluginInstances();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(classes[size_t(i)]->pluginName(), pluginNames[i]);
        EXPECT_EQ(outputs[size_t(i)]->name(), pluginNames[i]);
        QWidget *pane = classes[size_t(i)]->preferenceView();
        ASSERT_NE(pane, nullptr) << pluginNames[i].toStdString();
        auto *show = pane->findChild<QCheckBox *>(showControls[i]);
        ASSERT_NE(show, nullptr);
        show->click();
        EXPECT_EQ(defaults().intValueForKeyPath(QStringLiteral("values.") + showControls[i]), 1);
        show->click();
        EXPECT_EQ(defaults().intValueForKeyPath(QStringLiteral("values.") + showControls[i]), 0);
    }
    QWidget *large = classes[1]->preferenceView();
    for (const char *key : { "largeclock_useOffset", "largeclock_useColor" }) {
        auto *box = large->findChild<QCheckBox *>(QLatin1String(key));
        ASSERT_NE(box, nullptr) << key;
        box->click();
        EXPECT_EQ(defaults().intValueForKeyPath(QStringLiteral("values.") + QLatin1String(key)), 1);
    }
    auto *opacity = classes[0]->preferenceView()->findChild<QSlider *>(
        QStringLiteral("activeClock_transparency"));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(opacity->value(), 85) << "the opacity an unset setting stands for";
    opacity->setValue(40);
    EXPECT_DOUBLE_EQ(
        defaults().doubleValueForKeyPath(QStringLiteral("values.activeClock_transparency")), 0.4);
}

TEST_F(ClocksTest, SettingsChangedInThePanesAreKeptAcrossRestarts)
{
    setDefault(QStringLiteral("clockShowClock"), true);
    setDefault(QStringLiteral("activeClock_transparency"), 0.3);
    setDefault(QStringLiteral("largeclock_useColor"), true);
    defaults().reopen(); // the settings file read again, as at the next launch
    EXPECT_EQ(defaults().intValueForKeyPath(QStringLiteral("values.clockShowClock")), 1);
    EXPECT_DOUBLE_EQ(
        defaults().doubleValueForKeyPath(QStringLiteral("values.activeClock_transparency")), 0.3);
    EXPECT_EQ(defaults().intValueForKeyPath(QStringLiteral("values.largeclock_useColor")), 1);
}

TEST_F(ClocksTest, SmallClockShowsTimeWithFramesAlwaysAndTheOffsetAsTold)
{
    setDefault(QStringLiteral("clockShowClock"), true);
    smallWindowController clock;
    struct Case
    {
        bool showFrames;
        StatusLevel status;
        const char *offset;
    };
    for (const Case &c : { Case { true, kStatusReliable, "+00:00:01.15" },
                           Case { false, kStatusNoSignal, "+00:00:01" } }) {
        clock.updateTime(label(1, 2, 3, 7), TimeDelta { 1, 500000 }, QStringLiteral("Studio LTC"),
                         30, c.showFrames, c.status);
        EXPECT_EQ(clock.timeArea()->text(), QStringLiteral("01:02:03.07"));
        EXPECT_EQ(clock.offsetArea()->text(), QLatin1String(c.offset));
        EXPECT_EQ(clock.titleArea()->text(), QStringLiteral("Studio LTC"));
    }
    const QPalette before = clock.titleArea()->palette();
    clock.updateTime(label(1, 2, 3, 8), TimeDelta { 0, 0 }, QStringLiteral("Studio LTC"), 30, true,
                     1);
    EXPECT_EQ(clock.titleArea()->palette(), before) << "the status level changed the small clock";
}

TEST_F(ClocksTest, MissingClockFilesAlertAtEveryStartAndTheClockStaysStopped)
{
    struct Case
    {
        QString file;
        QString key;
        std::function<std::shared_ptr<tsyncOutput>()> make;
        QString alert;
    };
    const std::vector<Case> cases = {
        { QStringLiteral("smallClock.ui"), QStringLiteral("clockShowClock"),
          [] { return std::make_shared<smallWindowController>(); },
          QStringLiteral(
              "smallClock.ui|Could not load smallClock!\n\nPlease reinstall Kairon.|Shucks!") },
        { QStringLiteral("TimeClock.ui"), QStringLiteral("clockShowTimeClock"),
          [] { return std::make_shared<TimeWindowController>(); },
          QStringLiteral(
              "TimeClock.ui|Could not load TimeClock!\n\nPlease reinstall Kairon.|Shucks!") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QTemporaryDir fresh;
        tree.swap(fresh);
        useResourcesWithout(c.file);
        std::shared_ptr<tsyncOutput> clock;
        QStringList alerts = answerAlerts([&] {
            setDefault(c.key, true);
            clock = c.make(); // starts at once: the setting is on
            setDefault(c.key, false);
            setDefault(c.key, true);
        });
        EXPECT_EQ(alerts, (QStringList { c.alert, c.alert }));
        clock->updateTime(label(1, 0, 0, 0), TimeDelta {}, QStringLiteral("x"), 30, true, 10);
        if (auto *small = dynamic_cast<smallWindowController *>(clock.get())) {
            EXPECT_FALSE(small->running());
            EXPECT_EQ(small->windowArea(), nullptr);
        } else {
            auto *large = dynamic_cast<TimeWindowController *>(clock.get());
            EXPECT_FALSE(large->running());
            EXPECT_EQ(large->windowArea(), nullptr);
        }
        setDefault(c.key, false);
        platform::Bundle::setMainBundleRoot(testsupport::buildRoot());
        // The file is back: the next start loads it.
        EXPECT_TRUE(answerAlerts([&] { setDefault(c.key, true); }).isEmpty());
        setDefault(c.key, false);
    }
}

TEST_F(ClocksTest, AMissingPaneFileIsLoggedGivesNoPaneAndIsTriedAgain)
{
    for (const char *className :
         { "smallWindowController", "TimeWindowController", "MenuWindowController" }) {
        SCOPED_TRACE(className);
        auto cls = std::dynamic_pointer_cast<PluginClass>(
            platform::ClassRegistry::shared().classNamed(QLatin1String(className)));
        ASSERT_TRUE(cls);
        // A pane that went with its window is loaded again on the next request.
        delete cls->preferenceView();
        const QString file = QLatin1String(className) == QLatin1String("smallWindowController")
            ? QStringLiteral("smallTimePreference.ui")
            : QLatin1String(className) == QLatin1String("TimeWindowController")
            ? QStringLiteral("largeTimePreference.ui")
            : QStringLiteral("MenuTimePreference.ui");
        QTemporaryDir copy;
        tree.swap(copy);
        useResourcesWithout(file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(cls->preferenceView(), nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("ERROR: cannot load " + file.toStdString()), std::string::npos) << log;
        platform::Bundle::setMainBundleRoot(testsupport::buildRoot());
        EXPECT_NE(cls->preferenceView(), nullptr) << "not tried again";
    }
}

TEST_F(ClocksTest, SmallClockBackgroundOpacityFollowsTheSetting)
{
    struct Case
    {
        QVariant stored;
        double opacity;
    };
    const Case cases[] = {
        { QVariant(), smallWindow::kUnsetOpacity },
        { 1.0, 1.0 },
        { 0.0, 0.0 },
        { QStringLiteral("0.5"), 0.5 },
        { 1.7, 1.0 },
        { -0.2, 0.0 },
        { QStringLiteral("dim"), smallWindow::kUnsetOpacity },
    };
    smallWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_DOUBLE_EQ(smallWindow::opacityForSetting(c.stored), c.opacity);
        if (c.stored.isValid()) {
            setDefault(QStringLiteral("activeClock_transparency"), c.stored);
            EXPECT_NEAR(window.backgroundColor().alphaF(), c.opacity, 0.002) << "applied at once";
            EXPECT_EQ(window.backgroundColor().rgb(),
                      window.palette().color(QPalette::Window).rgb());
        }
    }
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0) << "only the background fades";
}
