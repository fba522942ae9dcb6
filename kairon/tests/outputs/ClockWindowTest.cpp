// Dragging the clock windows and keeping where the user put them.
#include "ClocksTestSupport.h"

#include "kairon/outputs/ClockWindow.h"
#include "kairon/outputs/TimeWindowController.h"
#include "kairon/outputs/smallWindow.h"
#include "kairon/outputs/smallWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace clockstest;

TEST(ClockWindowDrag, TopEdgeStopsAtTheScreenTopEverythingElseIsFree)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect lowerScreen(0, 800, 1280, 800); // a second screen below the first
    struct Case
    {
        const char *what;
        QPointF cursor;
        QPointF anchor;
        QRect screen;
        QPoint topLeft;
    };
    const Case cases[] = {
        { "inside", { 500, 300 }, { 30, 10 }, screen, { 470, 290 } },
        { "above the top", { 500, 4 }, { 30, 10 }, screen, { 470, 0 } },
        { "off the left", { 10, 300 }, { 30, 10 }, screen, { -20, 290 } },
        { "off the bottom", { 500, 799 }, { 30, 10 }, screen, { 470, 789 } },
        { "off the right", { 1279, 300 }, { 30, 10 }, screen, { 1249, 290 } },
        { "top of a lower screen", { 500, 805 }, { 30, 10 }, lowerScreen, { 470, 800 } },
        { "fraction of a pixel", { 500.6, 300.4 }, { 30.2, 10.1 }, screen, { 470, 290 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClockWindow::draggedTopLeft(c.cursor, c.anchor, c.screen), c.topLeft);
    }
}

TEST_F(ClocksTest, ClocksComeBackWhereTheUserLeftThem)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        const char *what;
        QVariant saved;
        bool restored;
    };
    const QPoint onScreen = screen.topLeft() + QPoint(300, 200);
    const Case cases[] = {
        { "on a screen", onScreen, true },
        { "on a monitor that has gone", QPoint(screen.right() + 5000, 0), false },
        { "a hand-edited value", QStringLiteral("here"), false },
    };
    setDefault(QStringLiteral("clockShowClock"), true);
    setDefault(QStringLiteral("clockShowTimeClock"), true);
    QPoint smallDefault, largeDefault; // where the interface files put them
    {
        smallWindowController small;
        TimeWindowController large;
        smallDefault = small.windowArea()->pos();
        largeDefault = large.windowArea()->pos();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setDefault(QStringLiteral("smallClock_position"), c.saved);
        setDefault(QStringLiteral("largeclock_position"), c.saved);
        setDefault(QStringLiteral("clockShowClock"), true);
        setDefault(QStringLiteral("clockShowTimeClock"), true);
        smallWindowController small;
        TimeWindowController large;
        EXPECT_EQ(small.windowArea()->pos(), c.restored ? onScreen : smallDefault);
        EXPECT_EQ(large.windowArea()->pos(), c.restored ? onScreen : largeDefault);
    }
}

TEST_F(ClocksTest, ADragIsSavedForTheNextLaunch)
{
    smallWindow window;
    window.resize(200, 80);
    window.move(100, 100);
    window.show();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
    QCursor::setPos(window.mapToGlobal(QPoint(60, 40)));
    QTest::mouseMove(&window, QPoint(60, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(60, 40));
    const QVariant saved = defaults().valueForKeyPath(window.positionKeyPath());
    ASSERT_EQ(saved.typeId(), QMetaType::QPoint);
    EXPECT_EQ(saved.toPoint(), window.pos());
    defaults().reopen(); // the settings file read again, as at the next launch
    EXPECT_EQ(defaults().valueForKeyPath(window.positionKeyPath()).toPoint(), window.pos());
}
