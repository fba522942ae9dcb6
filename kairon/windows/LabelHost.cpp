#include "kairon/windows/LabelHost.h"

#include "kairon/windows/LabelTextPainter.h"

#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>

LabelHost::LabelHost(QLabel *label)
    : label_(label)
    , hint_(label->sizeHint())
    , minimumHint_(label->minimumSizeHint())
    , hintText_(label->text())
    , hintFont_(label->font())
    , hintFontFixedPitch_(QFontInfo(label->font()).fixedPitch())
{
    setObjectName(label->objectName() + QStringLiteral("Host"));
    setSizePolicy(label->sizePolicy());
    setMinimumSize(label->minimumSize());
    setMaximumSize(label->maximumSize());
}

LabelHost *LabelHost::wrap(QLabel *label, Background background)
{
    QWidget *parent = label ? label->parentWidget() : nullptr;
    QLayout *layout = parent ? parent->layout() : nullptr;
    if (!layout || layout->indexOf(label) < 0) {
        // indexOf looks at one level only; the label may sit in a nested layout.
        const QList<QLayout *> nested
            = parent ? parent->findChildren<QLayout *>() : QList<QLayout *>();
        layout = nullptr;
        for (QLayout *candidate : nested) {
            if (candidate->indexOf(label) >= 0) {
                layout = candidate;
                break;
            }
        }
    }
    if (!layout)
        return nullptr;
    auto *host = new LabelHost(label);
    host->setParent(parent);
    if (background == Background::WindowColor) {
        host->setBackgroundRole(QPalette::Window);
        host->setAutoFillBackground(true);
    }
    // Keeps the slot's position, stretch and alignment; the layout owns the new item.
    delete layout->replaceWidget(label, host, Qt::FindDirectChildrenOnly);
    const bool visible = !label->isHidden();
    label->setParent(host);
    new LabelTextPainter(label);
    label->move(0, 0);
    host->resize(label->size());
    label->setVisible(visible);
    host->setVisible(visible);
    return host;
}

bool LabelHost::hasHeightForWidth() const
{
    return label_ && label_->hasHeightForWidth();
}

int LabelHost::heightForWidth(int width) const
{
    return label_ ? label_->heightForWidth(width) : -1;
}

bool LabelHost::event(QEvent *event)
{
    // The label asks for a new layout (its text, font or style changed), or
    // it may have changed while the host was hidden and could not ask.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        followLabel();
    return QWidget::event(event);
}

void LabelHost::resizeEvent(QResizeEvent *)
{
    if (label_)
        label_->setGeometry(rect());
}

bool LabelHost::keepsHints() const
{
    const QString text = label_->text();
    if (!hintFontFixedPitch_ || text.size() != hintText_.size() || text == hintText_
        || label_->font() != hintFont_ || label_->textFormat() == Qt::RichText
        || label_->textFormat() == Qt::MarkdownText || label_->wordWrap())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar now = text.at(i), before = hintText_.at(i);
        if (now != before && !(now.isDigit() && before.isDigit()))
            return false;
    }
    return true;
}

void LabelHost::followLabel()
{
    if (!label_)
        return;
    if (keepsHints()) {
        hintText_ = label_->text();
        return;
    }
    hintText_ = label_->text();
    if (label_->font() != hintFont_) {
        hintFont_ = label_->font();
        hintFontFixedPitch_ = QFontInfo(hintFont_).fixedPitch();
    }
    const QSize hint = label_->sizeHint();
    const QSize minimumHint = label_->minimumSizeHint();
    if (hint == hint_ && minimumHint == minimumHint_)
        return;
    hint_ = hint;
    minimumHint_ = minimumHint;
    updateGeometry();
}
