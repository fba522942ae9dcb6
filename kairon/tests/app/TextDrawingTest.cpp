// The clocks' fast text drawing must not be visible: whatever it draws from
// kept glyph positions, and wherever it repaints only part of a label, the
// pixels are those of QPainter::drawText and of a plain QLabel.
#include "kairon/windows/InputCellDelegate.h"
#include "kairon/windows/InputListModel.h"
#include "kairon/windows/LabelTextPainter.h"
#include "kairon/windows/TextLineCache.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

QFont fixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QFont withPixelSize(QFont font, int size)
{
    font.setPixelSize(size);
    return font;
}

QFont bold(QFont font)
{
    font.setBold(true);
    return font;
}

struct NamedFont
{
    const char *what;
    QFont font;
};

// The fonts the clocks use, and the sizes a large clock reaches.
std::vector<NamedFont> clockFonts()
{
    return {
        { "fixed", fixedFont() },
        { "proportional", QApplication::font() },
        { "bold", bold(QApplication::font()) },
        { "large fixed", withPixelSize(fixedFont(), 44) },
        { "large proportional", withPixelSize(QApplication::font(), 41) },
    };
}

// Where and how a line is drawn.
struct Scene
{
    QFont font;
    QPointF origin;
    QPointF translation;
    bool opaque = true;
    qreal devicePixelRatio = 1;
    QColor pen = Qt::black;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    std::string describe() const
    {
        return QStringLiteral("%1 %2px at (%3, %4) + (%5, %6), %7, ratio %8, pen alpha %9")
            .arg(font.family())
            .arg(QFontInfo(font).pixelSize())
            .arg(origin.x())
            .arg(origin.y())
            .arg(translation.x())
            .arg(translation.y())
            .arg(opaque ? QStringLiteral("opaque") : QStringLiteral("transparent"))
            .arg(devicePixelRatio)
            .arg(pen.alpha())
            .toStdString();
    }

    QImage paint(const std::function<void(QPainter &)> &draw) const
    {
        QImage image(QSize(440, 90) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(opaque ? Qt::white : Qt::transparent);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        painter.translate(translation);
        painter.setFont(font);
        painter.setPen(pen);
        draw(painter);
        return image;
    }

    QImage drawText(const QString &text) const
    {
        return paint([&](QPainter &p) { p.drawText(origin, text); });
    }

    QImage drawThrough(TextLineCache &cache, const QString &text) const
    {
        return paint([&](QPainter &p) { cache.draw(p, origin, text); });
    }
};

std::vector<Scene> scenes()
{
    const QPointF origins[] = { { 4, 60 }, { 4.25, 60.5 }, { 3.7, 59.3 } };
    const QPointF translations[] = { { 0, 0 }, { 5.5, -2.25 } };
    std::vector<Scene> all;
    for (const NamedFont &font : clockFonts())
        for (const QPointF &origin : origins)
            for (const QPointF &translation : translations)
                for (const bool opaque : { true, false })
                    all.push_back({ font.font, origin, translation, opaque });
    // A screen of twice the pixels, and the cells' half-transparent pen.
    all.push_back({ fixedFont(), { 4.25, 30.5 }, {}, true, 2 });
    all.push_back({ withPixelSize(QApplication::font(), 21), { 3.5, 30 }, {}, true, 2 });
    all.push_back({ fixedFont(), { 4, 60 }, {}, true, 1, QColor(0, 0, 0, 128) });
    all.push_back({ fixedFont(), { 4.5, 60 }, {}, false, 1, QColor(20, 40, 200, 150) });
    return all;
}

TEST(TextLineCacheTest, DrawsAsDrawTextBothWhenLearningAndWhenReusingForNewDigits)
{
    const std::pair<const char *, const char *> changes[] = {
        { "12:34:56.07", "12:34:56.08" },
        { "09:59:59.29", "10:00:00.00" },
        { "-00:00:02.22", "-11:11:11.11" },
        { "LTC 1 at 12:00", "LTC 9 at 13:47" },
    };
    for (const Scene &scene : scenes()) {
        SCOPED_TRACE(scene.describe());
        for (const auto &[from, to] : changes) {
            SCOPED_TRACE(to);
            TextLineCache cache;
            const QString first = QString::fromLatin1(from), second = QString::fromLatin1(to);
            EXPECT_EQ(scene.drawThrough(cache, first), scene.drawText(first));
            EXPECT_FALSE(cache.lastDrawReused());
            EXPECT_EQ(scene.drawThrough(cache, second), scene.drawText(second));
            EXPECT_TRUE(cache.lastDrawReused());
            // The same text again is drawn from the same glyphs.
            EXPECT_EQ(scene.drawThrough(cache, second), scene.drawText(second));
            EXPECT_TRUE(cache.lastDrawReused());
        }
    }
}

TEST(TextLineCacheTest, TextThatCannotReuseTheLayoutIsDrawnAsDrawTextAndRelearnt)
{
    using FontChange = QFont (*)(QFont);
    const auto same = [](QFont f) { return f; };
    struct Case
    {
        const char *what;
        QString from;
        QString to;
        FontChange firstFont;
        FontChange secondFont;
        Qt::LayoutDirection direction;
        // Whether a digit change after `to` is drawn from the layout of `to`.
        bool relearns;
    };
    const FontChange underline = [](QFont f) {
        f.setUnderline(true);
        return f;
    };
    const FontChange strikeOut = [](QFont f) {
        f.setStrikeOut(true);
        return f;
    };
    const FontChange larger = [](QFont f) { return withPixelSize(f, 30); };
    const FontChange bolder = [](QFont f) { return bold(f); };
    // The fixed font has no ligatures.
    const FontChange proportional = [](QFont) { return QApplication::font(); };
    const QString time = QStringLiteral("12:34:56.07");
    const Case cases[] = {
        { "a longer text", time, QStringLiteral("12:34:56.075"), same, same, Qt::LeftToRight,
          true },
        { "a shorter text", time, QStringLiteral("2:34:56.07"), same, same, Qt::LeftToRight, true },
        { "a letter for a digit", time, QStringLiteral("12:34:56.0a"), same, same, Qt::LeftToRight,
          true },
        { "another sign", QStringLiteral("+00:00:01.15"), QStringLiteral("-00:00:01.15"), same,
          same, Qt::LeftToRight, true },
        { "an accented letter", QStringLiteral("12:34:56.0\u00e9"),
          QStringLiteral("12:34:56.1\u00e9"), same, same, Qt::LeftToRight, false },
        { "a character missing from the font", QStringLiteral("12:34 \U0001F600"),
          QStringLiteral("12:35 \U0001F600"), same, same, Qt::LeftToRight, false },
        { "a tab", QStringLiteral("12\t34"), QStringLiteral("12\t35"), same, same, Qt::LeftToRight,
          false },
        { "a ligature", QStringLiteral("office 1"), QStringLiteral("office 2"), proportional,
          proportional, Qt::LeftToRight, false },
        { "an underlined font", time, QStringLiteral("12:34:56.08"), underline, underline,
          Qt::LeftToRight, false },
        { "a struck-out font", time, QStringLiteral("12:34:56.08"), strikeOut, strikeOut,
          Qt::LeftToRight, false },
        { "another size", time, QStringLiteral("12:34:56.08"), same, larger, Qt::LeftToRight,
          true },
        { "another weight", time, QStringLiteral("12:34:56.08"), same, bolder, Qt::LeftToRight,
          true },
        { "a right-to-left painter", time, QStringLiteral("12:34:56.08"), same, same,
          Qt::RightToLeft, false },
    };
    for (const NamedFont &font : { clockFonts()[0], clockFonts()[1] }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(font.what) + ": " + c.what);
            Scene first { c.firstFont(font.font), { 4.25, 60.5 }, { 1, 2 } };
            first.direction = c.direction;
            Scene second = first;
            second.font = c.secondFont(font.font);
            TextLineCache cache;
            EXPECT_EQ(first.drawThrough(cache, c.from), first.drawText(c.from));
            EXPECT_EQ(second.drawThrough(cache, c.to), second.drawText(c.to));
            EXPECT_FALSE(cache.lastDrawReused());
            QString next = c.to;
            const auto digit = std::find_if(next.begin(), next.end(),
                                            [](QChar ch) { return ch >= u'0' && ch <= u'8'; });
            ASSERT_NE(digit, next.end());
            *digit = QChar(digit->unicode() + 1);
            EXPECT_EQ(second.drawThrough(cache, next), second.drawText(next));
            EXPECT_EQ(cache.lastDrawReused(), c.relearns);
        }
    }
}

TEST(TextLineCacheTest, DigitsOfAnotherScriptAreDrawnAsDrawText)
{
    const QString texts[]
        = { QStringLiteral("12:34:56.07"), QStringLiteral("12:34:56.0\u0667"),
            QStringLiteral("12:34:56.1\u0668"), QStringLiteral("\u0661\u0662:34:56.18") };
    for (const NamedFont &font : { clockFonts()[0], clockFonts()[1] }) {
        SCOPED_TRACE(font.what);
        const Scene scene { font.font, { 4.25, 60.5 }, { 1, 2 } };
        TextLineCache cache;
        for (const QString &text : texts)
            EXPECT_EQ(scene.drawThrough(cache, text), scene.drawText(text));
    }
}

// The smallest rectangle holding every pixel that differs between a and b.
QRect differingPixels(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(TextLineCacheTest, ChangedBoxHoldsEveryPixelThatChangesAndNoUnchangedGlyph)
{
    struct Case
    {
        const char *from;
        const char *to;
        // The first glyph that changes; none from there on is left of the box.
        int firstChanged;
    };
    const Case cases[] = {
        { "12:34:56.07", "12:34:56.08", 10 }, { "12:34:59.24", "12:35:00.00", 4 },
        { "09:59:59.29", "10:00:00.00", 0 },  { "+00:00:01.11", "+00:00:01.18", 11 },
        { "12:34:56.07", "12:34:56.07", -1 },
    };
    for (const NamedFont &font : clockFonts()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(font.what) + ": " + c.to);
            const Scene scene { font.font, { 4.25, 60.5 }, { 3, -1.5 } };
            const QString from = QString::fromLatin1(c.from), to = QString::fromLatin1(c.to);
            TextLineCache cache;
            const QImage before = scene.drawThrough(cache, from);
            const std::optional<QRectF> box = cache.changedBox(to, scene.font);
            ASSERT_TRUE(box);
            const QImage after = scene.drawThrough(cache, to);
            ASSERT_TRUE(cache.lastDrawReused());
            const QRect changed = differingPixels(before, after);
            if (c.firstChanged < 0) {
                EXPECT_TRUE(changed.isEmpty());
                EXPECT_TRUE(box->isEmpty());
                continue;
            }
            ASSERT_FALSE(changed.isEmpty());
            // Pixels the box touches, in the image.
            const QRectF inImage = box->translated(scene.origin + scene.translation);
            const QRect touched(
                QPoint(int(std::floor(inImage.left())), int(std::floor(inImage.top()))),
                QPoint(int(std::ceil(inImage.right())) - 1, int(std::ceil(inImage.bottom())) - 1));
            EXPECT_TRUE(touched.contains(changed))
                << "box " << touched.x() << "," << touched.y() << " " << touched.width() << "x"
                << touched.height() << " changed " << changed.x() << "," << changed.y() << " "
                << changed.width() << "x" << changed.height();
            const qreal unchangedAdvance
                = QFontMetricsF(scene.font).horizontalAdvance(from.left(c.firstChanged));
            EXPECT_GE(box->left(), unchangedAdvance - 2);
        }
    }
}

TEST(TextLineCacheTest, ChangedBoxIsNoneWhereTheLayoutCannotBeReused)
{
    const QFont font = fixedFont();
    struct Case
    {
        const char *what;
        QString learnt; // empty: nothing drawn yet
        QString to;
        QFont toFont;
    };
    const QString time = QStringLiteral("12:34:56.07");
    const Case cases[] = {
        { "nothing drawn yet", QString(), time, font },
        { "a longer text", time, QStringLiteral("12:34:56.075"), font },
        { "a letter for a digit", time, QStringLiteral("12:34:56.0a"), font },
        { "another font", time, QStringLiteral("12:34:56.08"), bold(font) },
        { "a layout that was not kept", QStringLiteral("12:34:56.0\u00e9"),
          QStringLiteral("12:34:56.1\u00e9"), font },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Scene scene { font, { 4, 60 }, {} };
        TextLineCache cache;
        if (!c.learnt.isEmpty())
            scene.drawThrough(cache, c.learnt);
        EXPECT_EQ(cache.changedBox(c.to, c.toFont), std::nullopt);
    }
}

// Two labels alike but for the painter on one of them.
struct LabelPair
{
    LabelPair(const QFont &font, Qt::Alignment alignment, const QString &text,
              const std::function<void(QLabel &)> &setUp = {})
    {
        for (QLabel *label : { &plain, &painted }) {
            label->setFont(font);
            label->setAlignment(alignment);
            label->setText(text);
            label->resize(470, 84);
            if (setUp)
                setUp(*label);
        }
        painter = new LabelTextPainter(&painted);
    }

    void setText(const QString &text)
    {
        plain.setText(text);
        LabelTextPainter::setText(&painted, text);
    }

    QLabel plain;
    QLabel painted;
    LabelTextPainter *painter; // owned by painted
};

TEST(LabelTextPainterTest, PaintsAPlainLabelAsQLabelForEveryAlignment)
{
    const Qt::Alignment horizontals[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    const Qt::Alignment verticals[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };
    const std::pair<const char *, const char *> changes[] = {
        { "12:34:56.07", "12:34:56.08" },
        { "LTC Demo (Left)", "LTC Demo (Right)" },
        { "<none>", "-00:00:01.15" },
    };
    const NamedFont fonts[] = { { "fixed", fixedFont() },
                                { "proportional", QApplication::font() },
                                { "large bold", bold(withPixelSize(fixedFont(), 40)) },
                                { "large", withPixelSize(QApplication::font(), 43) } };
    for (const NamedFont &font : fonts) {
        for (const Qt::Alignment horizontal : horizontals) {
            for (const Qt::Alignment vertical : verticals) {
                for (const auto &[from, to] : changes) {
                    SCOPED_TRACE(std::string(font.what) + " " + std::to_string(horizontal) + "|"
                                 + std::to_string(vertical) + ": " + from);
                    LabelPair labels(font.font, horizontal | vertical, QString::fromLatin1(from));
                    EXPECT_EQ(labels.painted.grab().toImage(), labels.plain.grab().toImage());
                    EXPECT_TRUE(labels.painter->paintedLast());
                    labels.setText(QString::fromLatin1(to));
                    EXPECT_EQ(labels.painted.grab().toImage(), labels.plain.grab().toImage());
                    EXPECT_TRUE(labels.painter->paintedLast());
                }
            }
        }
    }
}

TEST(LabelTextPainterTest, PaintsAsQLabelInItsColoursAtAClocksSizesAndRightToLeft)
{
    const auto colours = [](QColor text, QColor window) {
        return [=](QLabel &l) {
            QPalette palette = l.palette();
            palette.setColor(QPalette::WindowText, text);
            palette.setColor(QPalette::Window, window);
            l.setPalette(palette);
        };
    };
    struct Case
    {
        const char *what;
        QFont font;
        std::function<void(QLabel &)> setUp;
    };
    const Case cases[] = {
        { "white on black", withPixelSize(fixedFont(), 60), colours(Qt::white, Qt::black) },
        { "half-transparent red", QApplication::font(),
          colours(QColor(200, 0, 0, 120), QColor(240, 240, 240)) },
        { "the text role", fixedFont(),
          [](QLabel &l) {
              QPalette palette = l.palette();
              palette.setColor(QPalette::Text, Qt::darkGreen);
              l.setPalette(palette);
              l.setForegroundRole(QPalette::Text);
          } },
        { "a large clock", withPixelSize(fixedFont(), 96), [](QLabel &l) { l.resize(780, 130); } },
        // Brackets a right-to-left paragraph would mirror.
        { "a right-to-left window", fixedFont(),
          [](QLabel &l) {
              l.setLayoutDirection(Qt::RightToLeft);
              l.setText(QStringLiteral("<none> (Left)"));
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LabelPair labels(c.font, Qt::AlignCenter, QStringLiteral("12:34:56.07"), c.setUp);
        const QString plainText = labels.plain.text();
        for (const QString &text :
             { plainText, QStringLiteral("12:34:57.10"), QStringLiteral("12:34:57.11") }) {
            labels.setText(text);
            EXPECT_EQ(labels.painted.grab().toImage(), labels.plain.grab().toImage());
            EXPECT_TRUE(labels.painter->paintedLast());
        }
    }
}

TEST(LabelTextPainterTest, LeavesToQLabelWhatItDrawsBesidesPlainText)
{
    struct Case
    {
        const char *what;
        std::function<void(QLabel &)> setUp;
    };
    const Case cases[] = {
        { "rich text format", [](QLabel &l) { l.setTextFormat(Qt::RichText); } },
        { "markup in automatic format",
          [](QLabel &l) { l.setText(QStringLiteral("<b>12</b>:34")); } },
        { "word wrap", [](QLabel &l) { l.setWordWrap(true); } },
        { "a frame", [](QLabel &l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); } },
        { "a margin", [](QLabel &l) { l.setMargin(4); } },
        { "an indent", [](QLabel &l) { l.setIndent(9); } },
        { "disabled", [](QLabel &l) { l.setEnabled(false); } },
        { "a style sheet", [](QLabel &l) { l.setStyleSheet(QStringLiteral("color: #c03030")); } },
        { "a pixmap",
          [](QLabel &l) {
              QPixmap pixmap(20, 20);
              pixmap.fill(Qt::red);
              l.setPixmap(pixmap);
          } },
        { "selectable text",
          [](QLabel &l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); } },
        { "an ampersand", [](QLabel &l) { l.setText(QStringLiteral("A & B 12")); } },
        { "two lines", [](QLabel &l) { l.setText(QStringLiteral("12:34\n56.07")); } },
        // QLabel aligns and lays out by the text's own direction.
        { "right-to-left text",
          [](QLabel &l) { l.setText(QString::fromUtf8("\u05e7\u05dc\u05d8")); } },
        { "no text", [](QLabel &l) { l.clear(); } },
        { "narrower than its text", [](QLabel &l) { l.resize(40, 30); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LabelPair labels(fixedFont(), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("12:34:56.07"), c.setUp);
        EXPECT_EQ(labels.painted.grab().toImage(), labels.plain.grab().toImage());
        EXPECT_FALSE(labels.painter->paintedLast());
    }
}

// The regions of the paint events a widget receives.
struct PaintRegions : QObject
{
    QRegion region;
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            region |= static_cast<QPaintEvent *>(event)->region();
            ++count;
        }
        return false;
    }
};

TEST(LabelTextPainterTest, SetTextRepaintsOnlyTheChangedGlyphsWhereTheLayoutIsKept)
{
    struct Case
    {
        const char *what;
        QFont font;
        Qt::Alignment alignment;
        const char *from;
        const char *to;
        bool partly;
    };
    const Case cases[] = {
        { "the last digit", fixedFont(), Qt::AlignLeft | Qt::AlignVCenter, "12:34:56.07",
          "12:34:56.08", true },
        { "most digits, centred", withPixelSize(QApplication::font(), 30), Qt::AlignCenter,
          "09:59:59.29", "10:00:00.00", true },
        { "one digit, right-aligned", bold(fixedFont()), Qt::AlignRight | Qt::AlignBottom,
          "+00:00:01.15", "+00:00:01.16", true },
        { "a longer text", fixedFont(), Qt::AlignLeft | Qt::AlignVCenter, "12:34:56.07",
          "12:34:56.075", false },
        { "a letter", fixedFont(), Qt::AlignLeft | Qt::AlignVCenter, "LTC 1", "LTC A", false },
        { "another sign", fixedFont(), Qt::AlignCenter, "+00:00:01.15", "-00:00:01.15", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString from = QString::fromLatin1(c.from), to = QString::fromLatin1(c.to);
        LabelPair labels(c.font, c.alignment, from);
        QLabel &shown = labels.painted;
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        QCoreApplication::processEvents();
        ASSERT_TRUE(labels.painter->paintedLast());
        const QImage plainBefore = labels.plain.grab().toImage();

        PaintRegions paints;
        shown.installEventFilter(&paints);
        labels.setText(to);
        QCoreApplication::processEvents();
        shown.removeEventFilter(&paints);
        EXPECT_EQ(shown.text(), to);
        const QImage plainAfter = labels.plain.grab().toImage();

        ASSERT_GE(paints.count, 1);
        const QRect repainted = paints.region.boundingRect();
        if (c.partly) {
            EXPECT_LT(repainted.width(), shown.width());
            const QRect changed = differingPixels(plainBefore, plainAfter);
            const qreal ratio = plainAfter.devicePixelRatio();
            EXPECT_TRUE(repainted.contains(
                QRectF(QPointF(changed.topLeft()) / ratio, QSizeF(changed.size()) / ratio)
                    .toAlignedRect()));
        } else {
            EXPECT_EQ(repainted, shown.rect());
        }
        // What the screen shows, not a fresh paint of the whole label (offscreen,
        // a scaled screen gives back only a logical size of its pixels).
        if (shown.devicePixelRatio() == 1) {
            const QImage onScreen = shown.screen()->grabWindow(shown.winId()).toImage();
            EXPECT_EQ(onScreen.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      plainAfter.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        shown.hide();
    }
}

TEST(InputCellDelegateTest, CellsDrawnThroughLineCachesLookAsDrawnDirectly)
{
    struct Cell
    {
        const char *name;
        const char *time;
        const char *offset;
    };
    struct Case
    {
        Cell first;
        Cell second;
        bool reuses;
    };
    const Case cases[] = {
        { { "LTC Demo (Left)", "12:34:56.07", "-00:00:02.22" },
          { "LTC Demo (Left)", "12:34:56.08", "-00:00:02.23" },
          true },
        { { "System Time", "09:59:59.29", "+00:00:01.15" },
          { "System Time", "10:00:00.00", "+00:00:01.16" },
          true },
        { { "Constant", "01:02:03.04", "+00:00:00.00" },
          { "Constant", "01:02:03.04", "-00:00:00.01" },
          true },
        { { "A name", "", "" }, { "Another name", "12:00:00.00", "+00:00:00.00" }, false },
    };
    const QRect cell(0, 0, 340, InputCellDelegate::rowHeight() + 5);
    for (const bool opaque : { true, false }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.first.name) + (opaque ? " opaque" : " transparent"));
            std::vector<TextLineCache> caches;
            for (const Cell &shown : { c.first, c.second }) {
                const AttributedText text = InputListModel::attributedCellText(
                    QString::fromLatin1(shown.name), QString::fromLatin1(shown.time),
                    QString::fromLatin1(shown.offset));
                const auto paint = [&](std::vector<TextLineCache> *lineCaches) {
                    QImage image(cell.size() + QSize(0, 40), QImage::Format_ARGB32_Premultiplied);
                    image.fill(opaque ? Qt::white : Qt::transparent);
                    QPainter painter(&image);
                    // As on the view's painter, which takes the widget's direction.
                    painter.setLayoutDirection(Qt::LeftToRight);
                    painter.translate(0, 37); // the row's place in the view
                    InputCellDelegate::paintText(&painter, cell, text, Qt::black, lineCaches);
                    return image;
                };
                EXPECT_EQ(paint(&caches), paint(nullptr)) << shown.time;
            }
            EXPECT_EQ(std::any_of(caches.begin(), caches.end(),
                                  [](const TextLineCache &t) { return t.lastDrawReused(); }),
                      c.reuses);
        }
    }
}

} // namespace
