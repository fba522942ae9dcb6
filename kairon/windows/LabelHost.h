#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

class QLabel;

// Takes a label's place in its layout and holds the label. A label in a
// layout has every window layout above it worked out again whenever its text
// changes, even when the new text needs exactly the room of the old one (the
// digits of a running clock, many times a second). Here such a change only
// repaints the label; the layouts are asked again only when the label's size
// hints change. The host is as big as the label wants to be, so the window
// looks the same.
class LabelHost : public QWidget
{
    Q_OBJECT
public:
    // Puts a new host in the label's place in the layout of the label's parent
    // and the label inside it. Returns nullptr and changes nothing when the
    // label is not in a layout.
    static LabelHost *wrap(QLabel *label);

    QLabel *label() const { return label_; }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimumHint_; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit LabelHost(QLabel *label);
    // Takes the label's hints; tells the layouts only when they changed.
    void followLabel();

    QPointer<QLabel> label_;
    QSize hint_;
    QSize minimumHint_;
};
