#include "kairon/windows/LabelTextPainter.h"

#include <QEvent>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <optional>
#include <vector>

namespace {

// A paint device that rasterises nothing and notes where QPainter sends each
// run of text: the baseline origins of drawText(rect, flags, text) for a
// device with the metrics of another.
class TextOriginRecorder final : public QPaintDevice, public QPaintEngine
{
public:
    explicit TextOriginRecorder(const QPaintDevice &like)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , like_(like)
    {
    }

    std::vector<QPointF> origins;
    bool clipped = false;

    QPaintEngine *paintEngine() const override { return const_cast<TextOriginRecorder *>(this); }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled))
            clipped = clipped || state.isClipEnabled();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawTextItem(const QPointF &p, const QTextItem &) override { origins.push_back(p); }
    Type type() const override { return QPaintEngine::User; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return like_.width();
        case PdmHeight:
            return like_.height();
        case PdmWidthMM:
            return like_.widthMM();
        case PdmHeightMM:
            return like_.heightMM();
        case PdmNumColors:
            return like_.colorCount();
        case PdmDepth:
            return like_.depth();
        case PdmDpiX:
            return like_.logicalDpiX();
        case PdmDpiY:
            return like_.logicalDpiY();
        case PdmPhysicalDpiX:
            return like_.physicalDpiX();
        case PdmPhysicalDpiY:
            return like_.physicalDpiY();
        case PdmDevicePixelRatio:
            return like_.devicePixelRatio();
        case PdmDevicePixelRatioScaled:
            return int(like_.devicePixelRatioF() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QPaintDevice &like_;
};

} // namespace

LabelTextPainter::LabelTextPainter(QLabel *label)
    : QObject(label)
    , label_(label)
{
    label->installEventFilter(this);
}

void LabelTextPainter::setText(QLabel *label, const QString &text)
{
    if (!label || label->text() == text)
        return;
    const auto *painter
        = label->findChild<LabelTextPainter *>(QString(), Qt::FindDirectChildrenOnly);
    // Updates switched off from above must stay off.
    const std::optional<QRect> changed = painter && label->updatesEnabled() && label->isVisible()
        ? painter->changedRect(text)
        : std::nullopt;
    if (!changed) {
        label->setText(text);
        return;
    }
    // QLabel repaints all of itself for a new text; the attribute QWidget::update
    // looks at keeps it from doing so, and the change alone is repainted.
    label->setAttribute(Qt::WA_UpdatesDisabled, true);
    label->setText(text);
    label->setAttribute(Qt::WA_UpdatesDisabled, false);
    label->update(*changed);
}

std::optional<QRect> LabelTextPainter::changedRect(const QString &text) const
{
    if (!paintedLast_ || !originKnown_ || !label_ || label_->font() != originFont_
        || label_->contentsRect() != originRect_)
        return std::nullopt;
    const std::optional<QRectF> box = line_.changedBox(text, resolvedFont_);
    if (!box)
        return std::nullopt;
    // A pixel around for antialiasing; the whole height, which costs little.
    const QRect glyphs = box->translated(origin_).toAlignedRect().adjusted(-1, 0, 1, 0);
    return QRect(glyphs.left(), 0, glyphs.width(), label_->height()).intersected(label_->rect());
}

bool LabelTextPainter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == label_) {
        paintedLast_ = canPaint() && paint();
        return paintedLast_;
    }
    return false;
}

bool LabelTextPainter::canPaint() const
{
    const QLabel &label = *label_;
    const QString text = label.text();
    if (text.isEmpty() || label.textFormat() == Qt::RichText
        || label.textFormat() == Qt::MarkdownText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    // What QLabel draws besides its text, or draws its text with.
    if (label.wordWrap() || label.frameWidth() != 0 || label.margin() != 0 || label.indent() > 0
        || label.buddy() || !label.isEnabled() || label.hasSelectedText()
        || label.textInteractionFlags() & ~Qt::LinksAccessibleByMouse
        || label.testAttribute(Qt::WA_StyleSheet) || label.style()->inherits("QStyleSheetStyle"))
        return false;
    // QLabel aligns and lays a plain text out in the text's own direction;
    // here it is drawn left to right.
    return !text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char('\n'))
        && !text.isRightToLeft();
}

bool LabelTextPainter::learnOrigin(const QRect &rect, int flags, const QString &text)
{
    const QFont &font = label_->font();
    if (originKnown_ && rect == originRect_ && flags == originFlags_ && font == originFont_
        && line_.reuses(text, resolvedFont_))
        return true;
    originKnown_ = false;
    TextOriginRecorder recorder(*label_);
    {
        QPainter painter(&recorder);
        painter.setFont(font);
        painter.drawText(rect, flags, text);
    }
    if (recorder.origins.size() != 1 || recorder.clipped)
        return false;
    origin_ = recorder.origins.front();
    originRect_ = rect;
    originFlags_ = flags;
    originFont_ = font;
    resolvedFont_ = QFont(font, label_);
    originKnown_ = true;
    return true;
}

bool LabelTextPainter::paint()
{
    QLabel &label = *label_;
    const QString text = label.text();
    // As QLabel::paintEvent and QStyle::drawItemText draw a plain label.
    const int flags = int(QStyle::visualAlignment(Qt::LeftToRight, label.alignment()))
        | Qt::TextForceLeftToRight;
    const QRect rect = label.contentsRect();
    if (!learnOrigin(rect, flags, text))
        return false;
    QStyleOption option;
    option.initFrom(&label);
    QPainter painter(&label);
    painter.setPen(QPen(option.palette.brush(label.foregroundRole()), painter.pen().widthF()));
    line_.draw(painter, origin_, text);
    return true;
}
