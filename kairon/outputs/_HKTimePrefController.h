#pragma once

#include "kairon/core/PreferencePaneController.h"

#include <QLineEdit>
#include <QPointer>

// Owner of the hot-key typist's preference pane; one per process
// (globalMe_hkc).
class _HKTimePrefController : public PreferencePaneController
{
    Q_OBJECT
public:
    static constexpr const char *kInterfaceFile = "hkTimePreference.ui";

    // The shared controller's pane; nullptr when the interface file fails to load.
    static QWidget *globalNib();
    static _HKTimePrefController &shared();

    QWidget *preferenceView();
    QLineEdit *hotkey() const { return hotkey_; }
    QLineEdit *format() const { return format_; }

public slots:
    // The hot-key field keeps only the character typed last and commits it at once.
    void controlTextDidChange(QObject *sender);
    // Commits the format, then the hot key.
    void apply(QObject *sender);

private:
    _HKTimePrefController()
        : PreferencePaneController(kInterfaceFile)
    {
    }
    QString interfaceFilePath() const override;
    void connectOutlets(QWidget *view);

    QPointer<QWidget> connectedView_;
    QPointer<QLineEdit> hotkey_;
    QPointer<QLineEdit> format_;
};
