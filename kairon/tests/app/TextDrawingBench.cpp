// Cost of drawing a clock's time at each tick: laid out by QPainter every
// time, or drawn from the glyph positions kept for the last time; and of a
// label's new time, repainted whole or only where its glyphs changed.
#include "kairon/windows/LabelTextPainter.h"
#include "kairon/windows/TextLineCache.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

const QString kTimes[] = { QStringLiteral("12:34:56.07"), QStringLiteral("12:34:56.08") };

void drawTimes(benchmark::State &state, bool throughCache)
{
    QImage image(440, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    TextLineCache cache;
    size_t tick = 0;
    for (auto _ : state) {
        const QString &time = kTimes[++tick % 2];
        if (throughCache)
            cache.draw(painter, QPointF(4, 60), time);
        else
            painter.drawText(QPointF(4, 60), time);
    }
}

BENCHMARK_CAPTURE(drawTimes, drawText, false);
BENCHMARK_CAPTURE(drawTimes, textLineCache, true);

// A shown label given a new time and repainted at once, as at each tick.
void showTimes(benchmark::State &state, bool painted)
{
    QLabel label;
    label.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label.setText(kTimes[0]);
    label.resize(220, 40);
    if (painted)
        new LabelTextPainter(&label);
    label.show();
    if (!QTest::qWaitForWindowExposed(&label)) {
        state.SkipWithError("the label was not shown");
        return;
    }
    QCoreApplication::processEvents();
    size_t tick = 0;
    for (auto _ : state) {
        const QString &time = kTimes[++tick % 2];
        if (painted)
            LabelTextPainter::setText(&label, time);
        else
            label.setText(time);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

BENCHMARK_CAPTURE(showTimes, plainLabel, false);
BENCHMARK_CAPTURE(showTimes, paintedLabel, true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
