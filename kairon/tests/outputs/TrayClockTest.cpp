// The tray clock: its title, its one item, its menu, and its title drawn
// into the icon.
#include "ClocksTestSupport.h"

#include "kairon/outputs/MenuWindowController.h"
#include "kairon/outputs/TrayTitleIconEngine.h"
#include "kairon/windows/preferenceController.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace clockstest;

TEST_F(ClocksTest, TrayTitleIsKaironAfterEachStartThenTheTime)
{
    MenuWindowController clock;
    testing::internal::CaptureStderr();
    setDefault(QStringLiteral("useMenuClock"), true);
    // Offscreen there is no tray: the item waits for one, and the log says so.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("The tray clock waits for a system tray"), std::string::npos) << log;
    QSystemTrayIcon *item = clock.statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(clock.title(), QStringLiteral("Kairon"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Kairon"));

    clock.updateTime(label(10, 0, 0, 7), TimeDelta { 5, 0 }, QStringLiteral("A"), 30, false, 0);
    EXPECT_EQ(clock.title(), QStringLiteral("10:00:00.07")) << "with frames, whatever the switch";
    EXPECT_EQ(item->toolTip(), QStringLiteral("10:00:00.07"));
    // Offset, name, frames switch and status change nothing.
    clock.updateTime(label(10, 0, 0, 7), TimeDelta { -9, 0 }, QStringLiteral("B"), 25, true, 10);
    EXPECT_EQ(clock.title(), QStringLiteral("10:00:00.07"));

    clock.start(nullptr);
    EXPECT_EQ(clock.statusItem(), item) << "a second start made a second item";
    EXPECT_EQ(clock.title(), QStringLiteral("10:00:00.07"));

    setDefault(QStringLiteral("useMenuClock"), false);
    EXPECT_EQ(clock.statusItem(), nullptr);
    clock.updateTime(label(11, 0, 0, 0), TimeDelta {}, QString(), 30, true, 10);
    setDefault(QStringLiteral("useMenuClock"), true);
    ASSERT_NE(clock.statusItem(), nullptr);
    EXPECT_EQ(clock.title(), QStringLiteral("Kairon"));
    clock.updateTime(label(12, 1, 2, 3), TimeDelta {}, QString(), 30, true, 10);
    EXPECT_EQ(clock.title(), QStringLiteral("12:01:02.03"));
}

TEST_F(ClocksTest, TrayMenuNamesTheVersionOpensPreferencesAndQuits)
{
    setDefault(QStringLiteral("useMenuClock"), true);
    MenuWindowController clock;
    ASSERT_NE(clock.menu(), nullptr);
    EXPECT_EQ(clock.statusItem()->contextMenu(), clock.menu());
    EXPECT_EQ(clock.menu()->title(), QStringLiteral("Kairon"));
    QStringList items;
    for (QAction *action : clock.menu()->actions()) {
        items << (action->isSeparator() ? QStringLiteral("--") : action->text());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(items,
              (QStringList { QStringLiteral("Kairon v2.0"), QStringLiteral("--"),
                             QStringLiteral("Preferences..."), QStringLiteral("--"),
                             QStringLiteral("Quit Kairon") }));
    EXPECT_FALSE(clock.menu()->actions()[0]->isEnabled());

    clock.menu()->actions()[2]->trigger();
    QWidget *preferences = preferenceController::globalInstance()->preferenceWindow();
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->isVisible());
    preferences->hide();
}

TEST(TrayTitleIcon, LaysTheTimeOutForTheSlotItGets)
{
    struct Case
    {
        QSizeF slot;
        QStringList lines;
    };
    const QString time = QStringLiteral("12:34:56.12");
    const Case cases[] = {
        { QSizeF(160, 22), { time } },
        { QSizeF(22, 22), { QStringLiteral("12 34"), QStringLiteral("56 12") } },
        { QSizeF(48, 48), { QStringLiteral("12 34"), QStringLiteral("56 12") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot.width());
        EXPECT_EQ(TrayTitleIconEngine::layoutFor(time, c.slot), c.lines);
    }
    // Other titles stay whole or break in two.
    EXPECT_EQ(
        TrayTitleIconEngine::layoutFor(QStringLiteral("Kairon"), QSizeF(200, 22)).join(QString()),
        QStringLiteral("Kairon"));
}

TEST(TrayTitleIcon, DrawsLegibleGlyphsIntoTheIcon)
{
    // Light digits in both halves of a square slot: the title is drawn, not only told.
    QIcon icon(new TrayTitleIconEngine(QStringLiteral("12:34:56.12")));
    const QImage image = icon.pixmap(QSize(22, 22)).toImage();
    int lightTop = 0, lightBottom = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 128 && pixel.lightness() > 200)
                (y < 11 ? lightTop : lightBottom)++;
        }
    EXPECT_GT(lightTop, 15);
    EXPECT_GT(lightBottom, 15);
}

TEST(TrayTitleIcon, EachDigitOfTheTitleIsDrawnInItsOwnPlace)
{
    // Times of one shape share their layout; each must still show its own
    // digits where they belong. In a square slot the fields sit two by two.
    const auto icon = [](const char *title) {
        return QIcon(new TrayTitleIconEngine(QString::fromLatin1(title)))
            .pixmap(QSize(48, 48))
            .toImage();
    };
    const QImage ones = icon("11:11:11.11");
    struct Case
    {
        const char *title;
        QRect field; // where it differs from "11:11:11.11"
    };
    const Case cases[] = {
        { "88:11:11.11", QRect(0, 0, 24, 24) },
        { "11:88:11.11", QRect(24, 0, 24, 24) },
        { "11:11:88.11", QRect(0, 24, 24, 24) },
        { "11:11:11.88", QRect(24, 24, 24, 24) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QImage other = icon(c.title);
        ASSERT_EQ(other.size(), ones.size());
        QRect changed;
        for (int y = 0; y < ones.height(); ++y)
            for (int x = 0; x < ones.width(); ++x)
                if (other.pixel(x, y) != ones.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        EXPECT_FALSE(changed.isEmpty());
        EXPECT_TRUE(c.field.contains(changed)) << changed.x() << "," << changed.y() << " "
                                               << changed.width() << "x" << changed.height();
    }
}
