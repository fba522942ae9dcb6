#pragma once

#include <QFont>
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
//
// Where the label's font is fixed-pitch and a new text differs from the shown
// one only in digits, the hints cannot have changed and are not worked out
// again (that alone is a text layout at every frame of a clock).
class LabelHost : public QWidget
{
    Q_OBJECT
public:
    enum class Background {
        // The widgets behind show through, and are repainted with the label.
        SeeThrough,
        // Filled with the palette's window colour, for labels on a plain
        // window: a new text repaints the host and the label only.
        WindowColor,
    };

    // Puts a new host in the label's place in the layout of the label's parent
    // and the label inside it. Returns nullptr and changes nothing when the
    // label is not in a layout.
    static LabelHost *wrap(QLabel *label, Background background = Background::SeeThrough);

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
    // Whether the label's hints must be those taken for hintText_.
    bool keepsHints() const;

    QPointer<QLabel> label_;
    QSize hint_;
    QSize minimumHint_;
    // What the hints were taken for.
    QString hintText_;
    QFont hintFont_;
    bool hintFontFixedPitch_ = false;
};
