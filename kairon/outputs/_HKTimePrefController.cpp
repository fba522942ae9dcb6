#include "kairon/outputs/_HKTimePrefController.h"

#include "platform/Bundle.h"

namespace {
// Ends editing of a field as leaving it would: its binding writes the setting.
void endEditing(QLineEdit *field)
{
    if (field)
        emit field->editingFinished();
}
} // namespace

QWidget *_HKTimePrefController::globalNib()
{
    return shared().preferenceView();
}

_HKTimePrefController &_HKTimePrefController::shared()
{
    static _HKTimePrefController globalMe_hkc;
    return globalMe_hkc;
}

QWidget *_HKTimePrefController::preferenceView()
{
    QWidget *view = PreferencePaneController::preferenceView();
    if (view && view != connectedView_)
        connectOutlets(view);
    return view;
}

void _HKTimePrefController::connectOutlets(QWidget *view)
{
    connectedView_ = view;
    hotkey_ = view->findChild<QLineEdit *>(QStringLiteral("hotkey"));
    format_ = view->findChild<QLineEdit *>(QStringLiteral("format"));
    if (hotkey_)
        connect(hotkey_, &QLineEdit::textEdited, this,
                [this] { controlTextDidChange(hotkey_.data()); });
}

void _HKTimePrefController::controlTextDidChange(QObject *)
{
    if (!hotkey_)
        return;
    const QString text = hotkey_->text();
    // The last character, not the last UTF-16 unit.
    qsizetype last = text.size() - 1;
    if (last > 0 && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate())
        --last;
    if (last > 0)
        hotkey_->setText(text.mid(last));
    endEditing(hotkey_);
}

void _HKTimePrefController::apply(QObject *)
{
    endEditing(format_);
    endEditing(hotkey_);
}

QString _HKTimePrefController::interfaceFilePath() const
{
    return platform::Bundle::mainBundle().pathForResource(interfaceFile_);
}
