// The large clock: status colours, time and offset modes, frames fields,
// the state after its first start, and the plate it draws.
#include "ClocksTestSupport.h"

#include "kairon/outputs/TimeWindow.h"
#include "kairon/outputs/TimeWindowController.h"
#include "kairon/outputs/TimeWindowView.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cmath>

using namespace clockstest;

namespace {

class LargeClock : public ClocksTest
{
protected:
    void SetUp() override
    {
        ClocksTest::SetUp();
        setDefault(QStringLiteral("clockShowTimeClock"), true);
        clock = std::make_unique<TimeWindowController>();
        ASSERT_TRUE(clock->running());
    }
    void TearDown() override
    {
        clock.reset();
        ClocksTest::TearDown();
    }
    void send(StatusLevel status, std::shared_ptr<const TCMDTime> time = label(1, 2, 3, 7),
              TimeDelta delta = { 1, 500000 }, bool showFrames = true)
    {
        clock->updateTime(std::move(time), delta, QStringLiteral("Studio LTC"), 30, showFrames,
                          status);
    }
    QColor titleColor() const { return clock->titleArea()->palette().color(QPalette::WindowText); }
    QString big() const { return clock->timeArea()->text(); }
    QString frames() const { return clock->timeAreaFrames()->text(); }

    std::unique_ptr<TimeWindowController> clock;
};

} // namespace

TEST_F(LargeClock, AfterItsFirstStartShowsZerosAndAnEmptyTitle)
{
    EXPECT_EQ(big(), QStringLiteral("00:00:00"));
    EXPECT_EQ(frames(), QStringLiteral(".00"));
    EXPECT_EQ(clock->titleArea()->text(), QString());
    EXPECT_EQ(clock->offsetArea()->text(), QString());
    EXPECT_EQ(clock->offsetAreaFrames()->text(), QString());
}

TEST_F(LargeClock, TitleColourFollowsTheStatusOnlyWhileColouringIsOn)
{
    send(0);
    EXPECT_EQ(titleColor(), QColor(Qt::white)) << "coloured while colouring is off";
    setDefault(QStringLiteral("largeclock_useColor"), true);
    struct Case
    {
        StatusLevel level;
        float r, g, b;
    };
    for (const Case &c : { Case { 0, 1.0f, 0.8f, 0.8f }, Case { 1, 1.0f, 1.0f, 0.8f },
                           Case { 2, 0.8f, 0.8f, 1.0f }, Case { 10, 1.0f, 1.0f, 1.0f },
                           Case { -1, 1.0f, 1.0f, 1.0f }, Case { 0, 1.0f, 0.8f, 0.8f } }) {
        SCOPED_TRACE(c.level);
        send(c.level);
        EXPECT_EQ(titleColor().rgb(), QColor::fromRgbF(c.r, c.g, c.b).rgb());
        EXPECT_EQ(clock->lastStatusColor(), c.level);
        const int changes = clock->titleColorChanges();
        send(c.level);
        EXPECT_EQ(clock->titleColorChanges(), changes) << "a repeated level set the colour again";
    }
    setDefault(QStringLiteral("largeclock_useColor"), false);
    EXPECT_EQ(titleColor(), QColor(Qt::white)) << "not white at once";
    EXPECT_FALSE(clock->lastStatusColor().has_value());
    setDefault(QStringLiteral("largeclock_useColor"), true);
    send(0); // the same level as before colouring went off
    EXPECT_EQ(titleColor().rgb(), QColor::fromRgbF(1.0f, 0.8f, 0.8f).rgb());
}

TEST_F(LargeClock, BigFieldAndFramesFieldInBothModes)
{
    struct Case
    {
        const char *what;
        bool offsetMode;
        TimeDelta delta;
        bool showFrames;
        const char *big;
        const char *frames;
    };
    const Case cases[] = {
        { "time", false, { 1, 500000 }, true, "01:02:03", ".07" },
        { "time, frames off", false, { 1, 500000 }, false, "01:02:03", "" },
        { "offset ahead", true, { 1, 500000 }, true, "+00:00:01", ".15" },
        { "offset behind", true, { -3661, -500000 }, true, "-01:01:01", ".15" },
        { "offset, frames off", true, { -1, 0 }, false, "-00:00:01", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setDefault(QStringLiteral("largeclock_useOffset"), c.offsetMode);
        send(10, label(1, 2, 3, 7), c.delta, c.showFrames);
        EXPECT_EQ(big(), QLatin1String(c.big));
        EXPECT_EQ(frames(), QLatin1String(c.frames));
        EXPECT_EQ(clock->titleArea()->text(), QStringLiteral("Studio LTC"));
    }
    setDefault(QStringLiteral("largeclock_useOffset"), false);
    clock->updateTime(nullptr, TimeDelta {}, QString(), 30, true, -1);
    EXPECT_EQ(big(), QStringLiteral("00:00:00"));
    EXPECT_EQ(frames(), QStringLiteral(".00"));
    EXPECT_EQ(clock->titleArea()->text(), QString());
}

TEST_F(LargeClock, NeverTakesKeyboardFocus)
{
    const Qt::WindowFlags flags = clock->windowArea()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(clock->windowArea()->testAttribute(Qt::WA_ShowWithoutActivating));
}

namespace {

// Whether a point (pixel centre, y down) lies on the plate of a view w by h,
// and how far it is from the plate's outline (to skip anti-aliased edges).
struct PlateSample
{
    bool inside;
    double edgeDistance;
};

PlateSample plateAt(double x, double y, double w, double h)
{
    const double up = h - y; // height above the bottom edge
    auto corner = [&](double cx, double cy, double r) -> PlateSample {
        const double d = std::hypot(x - cx, up - cy);
        return { d < r, std::abs(d - r) };
    };
    if (up < 0 || up > TimeWindowView::kPlateHeight || x < 0 || x > w)
        return { false, 10 };
    if (up < 20 && x < 20)
        return corner(20, 20, 20);
    if (up < 20 && x > w - 20)
        return corner(w - 20, 20, 20);
    if (up > 52.5 && x < 12.5)
        return corner(12.5, 52.5, 12.5);
    if (up > 52.5 && x > w - 12.5)
        return corner(w - 12.5, 52.5, 12.5);
    const double edge = std::min({ x, w - x, TimeWindowView::kPlateHeight - up, up });
    return { true, edge };
}

} // namespace

TEST(TimeWindowViewPlate, RoundedCornersHeight65AndOneEvenFill)
{
    const int plateAlpha = int(std::lround(255 * TimeWindowView::kPlateAlpha));
    for (const QSize size : { QSize(300, 65), QSize(180, 120) }) {
        SCOPED_TRACE(size.width());
        TimeWindowView view;
        view.resize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int insideSeen = 0;
        int outsideSeen = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const PlateSample s = plateAt(x + 0.5, y + 0.5, size.width(), size.height());
                if (s.edgeDistance < 1.5)
                    continue; // anti-aliased outline
                const QColor pixel = image.pixelColor(x, y);
                if (s.inside) {
                    ++insideSeen;
                    ASSERT_NEAR(pixel.alpha(), plateAlpha, 1) << "at " << x << "," << y;
                    ASSERT_EQ(pixel.red() + pixel.green() + pixel.blue(), 0);
                } else {
                    ++outsideSeen;
                    ASSERT_EQ(pixel.alpha(), 0) << "drawn outside the plate at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(insideSeen, size.width() * 50);
        EXPECT_GT(outsideSeen, 0);
    }
}
