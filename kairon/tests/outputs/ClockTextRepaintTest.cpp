// A running clock repaints only the glyphs of its time that change; what its
// window then shows must be what a full paint of the window shows.
#include "ClocksTestSupport.h"

#include "kairon/outputs/TimeWindow.h"
#include "kairon/outputs/TimeWindowController.h"
#include "kairon/outputs/smallWindow.h"
#include "kairon/outputs/smallWindowController.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

using namespace clockstest;

namespace {

// The regions of the paint events each watched widget receives.
struct PaintRegions : QObject
{
    std::map<QObject *, QRegion> regions;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions[watched] |= static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A clock started by its setting, as at launch.
struct ClockUnderTest
{
    const char *what;
    const char *setting;
    std::function<std::shared_ptr<tsyncOutput>()> make;
    std::function<QWidget *(tsyncOutput &)> window;
    // The label that shows the frames of the time.
    std::function<QLabel *(tsyncOutput &)> framesField;
    // Offscreen, a translucent window's plate lands in a backing store
    // without alpha and darkens at every full repaint too: what the large
    // clock's window shows is compared with nothing there.
    bool screenComparable;
};

class ClockTextRepaint : public ClocksTest
{
};

TEST_F(ClockTextRepaint, NewFramesRepaintTheirGlyphsAloneAndTheWindowLooksAsPaintedWhole)
{
    const ClockUnderTest clocks[] = {
        { "small clock", "clockShowClock", [] { return std::make_shared<smallWindowController>(); },
          [](tsyncOutput &o) -> QWidget * {
              return static_cast<smallWindowController &>(o).windowArea();
          },
          [](tsyncOutput &o) { return static_cast<smallWindowController &>(o).timeArea(); }, true },
        { "large clock", "clockShowTimeClock",
          [] { return std::make_shared<TimeWindowController>(); },
          [](tsyncOutput &o) -> QWidget * {
              return static_cast<TimeWindowController &>(o).windowArea();
          },
          [](tsyncOutput &o) { return static_cast<TimeWindowController &>(o).timeAreaFrames(); },
          false },
    };
    struct Step
    {
        std::shared_ptr<const TCMDTime> time;
        TimeDelta offset;
    };
    // Each a change of digits only: one frame, a carry into seconds, into hours.
    const Step steps[] = {
        { label(1, 2, 3, 8), { 1, 500000 } },  { label(1, 2, 3, 9), { 1, 466000 } },
        { label(1, 2, 3, 10), { 1, 433000 } }, { label(1, 2, 3, 29), { -1, 0 } },
        { label(1, 2, 4, 0), { -1, -33000 } }, { label(1, 59, 59, 29), { 0, 0 } },
        { label(2, 0, 0, 0), { 0, 0 } },
    };
    for (const ClockUnderTest &c : clocks) {
        SCOPED_TRACE(c.what);
        setDefault(QString::fromLatin1(c.setting), true);
        const std::shared_ptr<tsyncOutput> clock = c.make();
        QWidget *window = c.window(*clock);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QLabel *frames = c.framesField(*clock);
        ASSERT_NE(frames, nullptr);
        clock->updateTime(label(1, 2, 3, 7), { 1, 500000 }, QStringLiteral("Studio LTC"), 30, true,
                          kStatusReliable);
        QCoreApplication::processEvents();
        for (const Step &step : steps) {
            PaintRegions paints;
            frames->installEventFilter(&paints);
            clock->updateTime(step.time, step.offset, QStringLiteral("Studio LTC"), 30, true,
                              kStatusReliable);
            QCoreApplication::processEvents();
            frames->removeEventFilter(&paints);
            SCOPED_TRACE(frames->text().toStdString());
            const QRect repainted = paints.regions[frames].boundingRect();
            EXPECT_FALSE(repainted.isEmpty());
            EXPECT_LT(repainted.width(), frames->width());

            if (c.screenComparable) {
                const auto screen
                    = [&] { return window->screen()->grabWindow(window->winId()).toImage(); };
                const QImage shown = screen();
                window->repaint();
                EXPECT_EQ(shown, screen());
            }
        }
        setDefault(QString::fromLatin1(c.setting), false);
    }
}

} // namespace
