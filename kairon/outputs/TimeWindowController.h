#pragma once

#include "kairon/core/PluginClass.h"
#include "kairon/core/tsyncOutput.h"
#include "platform/KeyValueObserver.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "kairon/outputs/TimeWindow.h"
#include <QLabel>

inline const QString timeClockStartKVO = QStringLiteral("values.clockShowTimeClock");
inline const QString useOffsetKVO = QStringLiteral("values.largeclock_useOffset");
inline const QString useColorKVO = QStringLiteral("values.largeclock_useColor");

// The large clock: the active input's time (or its offset) in big type on a
// dark plate, a frames field, and the input's name tinted by its status.
// Shown while clockShowTimeClock is on.
class TimeWindowController : public tsyncOutput, public platform::KeyValueObserver
{
public:
    static inline const QString kName = QStringLiteral("Large Clock");
    static inline const QString kInterfaceFile = QStringLiteral("TimeClock.ui");

    // The title colour of a status level while colouring is on.
    static QColor colorForStatus(StatusLevel level);

    TimeWindowController();
    ~TimeWindowController() override;
    TimeWindowController(const TimeWindowController &) = delete;
    TimeWindowController &operator=(const TimeWindowController &) = delete;

    QString name() const override { return kName; }
    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                void *context) override;
    void start(QObject *sender) override;
    void stop(QObject *sender) override;
    void updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta offset, const QString &name,
                    int32_t offsetFraction, bool showFrames, StatusLevel status) override;

    bool running() const { return running_; }
    bool isTimeTimeNibLoaded() const { return isTimeTimeNibLoaded_; }
    bool showOffset() const { return showOffset_; }
    bool showColor() const { return showColor_; }
    std::optional<StatusLevel> lastStatusColor() const { return lastStatusColor_; }
    // How often the title's colour was set: a repeated level sets nothing.
    int titleColorChanges() const { return titleColorChanges_; }
    TimeWindow *windowArea() const { return windowArea_; }
    QLabel *titleArea() const { return titleArea_; }
    QLabel *timeArea() const { return timeArea_; }
    QLabel *offsetArea() const { return offsetArea_; }
    QLabel *timeAreaFrames() const { return timeAreaFrames_; }
    QLabel *offsetAreaFrames() const { return offsetAreaFrames_; }

private:
    bool loadInterface();
    void releaseWindow();
    void setTitleColor(const QColor &color);

    bool isTimeTimeNibLoaded_ = false;
    bool running_ = false;
    bool showOffset_ = false;
    bool showColor_ = false;
    std::optional<StatusLevel> lastStatusColor_;
    int titleColorChanges_ = 0;
    QPointer<TimeWindow> windowArea_; // ours; released before the application ends
    QPointer<QLabel> titleArea_;
    QPointer<QLabel> timeArea_;
    QPointer<QLabel> offsetArea_;
    QPointer<QLabel> timeAreaFrames_;
    QPointer<QLabel> offsetAreaFrames_;
    QObject lifetime_; // ties our connection to the application's end to our life
};

// The class object of TimeWindowController.
class TimeWindowControllerClass : public PluginClassFor<TimeWindowController>
{
public:
    QString className() const override { return QStringLiteral("TimeWindowController"); }
    QString pluginName() const override { return TimeWindowController::kName; }
    QWidget *preferenceView() override;
    void initializePluginWithManager(PluginManager *manager) override;
};
