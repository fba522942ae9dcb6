#pragma once

#include "kairon/core/PluginClass.h"
#include "kairon/core/tsyncOutput.h"
#include "platform/KeyValueObserver.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "kairon/outputs/smallWindow.h"
#include <QLabel>

inline const QString smallClockStartKVO = QStringLiteral("values.clockShowClock");

// The small clock: the active input's name, its time with frames and its
// offset in a small floating window, shown while clockShowClock is on.
class smallWindowController : public tsyncOutput, public platform::KeyValueObserver
{
public:
    static inline const QString kName = QStringLiteral("Small Clock");
    static inline const QString kInterfaceFile = QStringLiteral("smallClock.ui");

    // Follows clockShowClock from now on, so a clock switched on starts at once.
    smallWindowController();
    ~smallWindowController() override;
    smallWindowController(const smallWindowController &) = delete;
    smallWindowController &operator=(const smallWindowController &) = delete;

    QString name() const override { return kName; }
    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                void *context) override;
    void start(QObject *sender) override;
    void stop(QObject *sender) override;
    void updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta offset, const QString &name,
                    int32_t offsetFraction, bool showFrames, StatusLevel status) override;

    bool running() const { return running_; }
    bool isSmallTimeNibLoaded() const { return isSmallTimeNibLoaded_; }
    smallWindow *windowArea() const { return windowArea_; }
    QLabel *titleArea() const { return titleArea_; }
    QLabel *timeArea() const { return timeArea_; }
    QLabel *offsetArea() const { return offsetArea_; }

private:
    bool loadInterface();
    void releaseWindow();

    bool isSmallTimeNibLoaded_ = false;
    bool running_ = false;
    QPointer<smallWindow> windowArea_; // ours; released before the application ends
    QPointer<QLabel> titleArea_;
    QPointer<QLabel> timeArea_;
    QPointer<QLabel> offsetArea_;
    QObject lifetime_; // ties our connection to the application's end to our life
};

// The class object of smallWindowController.
class smallWindowControllerClass : public PluginClassFor<smallWindowController>
{
public:
    QString className() const override { return QStringLiteral("smallWindowController"); }
    QString pluginName() const override { return smallWindowController::kName; }
    QWidget *preferenceView() override;
    void initializePluginWithManager(PluginManager *manager) override;
};
