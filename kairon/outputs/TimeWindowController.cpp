#include "kairon/outputs/TimeWindowController.h"

#include "kairon/core/PluginManager.h"
#include "kairon/core/fancyStrings.h"
#include "kairon/outputs/OutputInterfaceFiles.h"
#include "kairon/outputs/TimeWindow.h"
#include "kairon/outputs/_LargeTimePrefController.h"
#include "kairon/windows/LabelHost.h"
#include "kairon/windows/LabelTextPainter.h"
#include "orrery/TCMDTime.h"
#include "platform/ClassRegistry.h"
#include "platform/InterfaceLoader.h"
#include "platform/UserDefaultsController.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>

static platform::ClassRegistration<TimeWindowControllerClass> registration;

namespace {
platform::UserDefaultsController &userDefaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController();
}
} // namespace

QColor TimeWindowController::colorForStatus(StatusLevel level)
{
    switch (level) {
    case 0:
        return QColor::fromRgbF(1.0f, 0.8f, 0.8f);
    case 1:
        return QColor::fromRgbF(1.0f, 1.0f, 0.8f);
    case 2:
        return QColor::fromRgbF(0.8f, 0.8f, 1.0f);
    default:
        return Qt::white;
    }
}

TimeWindowController::TimeWindowController()
{
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &lifetime_,
                         [this] { releaseWindow(); });
    const int options
        = platform::UserDefaultsController::New | platform::UserDefaultsController::Old;
    userDefaults().addObserver(this, timeClockStartKVO, options);
    userDefaults().addObserver(this, useOffsetKVO, options);
    userDefaults().addObserver(this, useColorKVO, options);
    observeValueForKeyPath(QString(), nullptr, QVariantMap(), nullptr);
}

TimeWindowController::~TimeWindowController()
{
    releaseWindow();
}

void TimeWindowController::releaseWindow()
{
    // Widgets cannot outlive the application object.
    if (QCoreApplication::instance())
        delete windowArea_.data();
    windowArea_ = nullptr;
    isTimeTimeNibLoaded_ = false;
    running_ = false;
}

void TimeWindowController::observeValueForKeyPath(const QString &keyPath, QObject *,
                                                  const QVariantMap &, void *)
{
    // In this order: at launch the clock starts before the switches are read.
    if (keyPath.isEmpty() || keyPath == timeClockStartKVO) {
        if (userDefaults().intValueForKeyPath(timeClockStartKVO) != 0)
            start(nullptr);
        else
            stop(nullptr);
    }
    if (keyPath.isEmpty() || keyPath == useOffsetKVO)
        showOffset_ = userDefaults().intValueForKeyPath(useOffsetKVO) != 0;
    if (keyPath.isEmpty() || keyPath == useColorKVO) {
        showColor_ = userDefaults().intValueForKeyPath(useColorKVO) != 0;
        if (!showColor_) {
            setTitleColor(Qt::white);
            lastStatusColor_.reset();
        }
    }
}

void TimeWindowController::setTitleColor(const QColor &color)
{
    if (!titleArea_)
        return;
    QPalette palette = titleArea_->palette();
    palette.setColor(QPalette::WindowText, color);
    titleArea_->setPalette(palette);
    ++titleColorChanges_;
}

bool TimeWindowController::loadInterface()
{
    QString error;
    std::unique_ptr<QWidget> top(platform::InterfaceLoader::load(
        outputs::interfaceFilePath(kInterfaceFile), nullptr, nullptr, &error));
    auto *window = qobject_cast<TimeWindow *>(top.get());
    auto label = [&top](const char *name) {
        return top ? top->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    };
    QLabel *title = label("titleArea");
    QLabel *time = label("timeArea");
    QLabel *offset = label("offsetArea");
    QLabel *timeFrames = label("timeAreaFrames");
    QLabel *offsetFrames = label("offsetAreaFrames");
    if (top && !(window && title && time && offset && timeFrames && offsetFrames))
        error = QStringLiteral("its window is not a TimeWindow with the labels titleArea, "
                               "timeArea, offsetArea, timeAreaFrames and offsetAreaFrames");
    if (!error.isEmpty()) {
        outputs::showMissingInterfaceAlert(kInterfaceFile, QStringLiteral("TimeClock"), error);
        return false;
    }
    windowArea_ = window;
    titleArea_ = title;
    timeArea_ = time;
    offsetArea_ = offset;
    timeAreaFrames_ = timeFrames;
    offsetAreaFrames_ = offsetFrames;
    top.release();
    // Light text on the dark plate, whatever the desktop's theme.
    for (QLabel *field : { title, time, offset, timeFrames, offsetFrames }) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        field->setPalette(palette);
    }
    // Fields rewritten at every tick: only their text is repainted.
    for (QLabel *field : { title, time, timeFrames })
        LabelHost::wrap(field);
    windowArea_->restoreSavedPosition(QPoint(24, 160));
    windowArea_->setShowKeyPath(timeClockStartKVO);
    return true;
}

void TimeWindowController::start(QObject *)
{
    if (!isTimeTimeNibLoaded_) {
        isTimeTimeNibLoaded_ = loadInterface();
        if (!isTimeTimeNibLoaded_)
            return;
        for (QLabel *field : { titleArea_.data(), timeArea_.data(), offsetArea_.data(),
                               timeAreaFrames_.data(), offsetAreaFrames_.data() })
            field->clear();
        running_ = true;
        // Zeros and ".00" until the relay's first update.
        updateTime(nullptr, TimeDelta { 0, 0 }, QString(), 30, true, kStatusNoActiveInput);
    }
    windowArea_->show();
    windowArea_->raise();
    running_ = true;
}

void TimeWindowController::stop(QObject *)
{
    running_ = false;
    if (windowArea_)
        windowArea_->close();
}

void TimeWindowController::updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta offset,
                                      const QString &name, int32_t offsetFraction, bool showFrames,
                                      StatusLevel status)
{
    if (!running_ || !windowArea_)
        return;
    if (showColor_ && lastStatusColor_ != status) {
        setTitleColor(colorForStatus(status));
        lastStatusColor_ = status;
    }

    QString big;
    QString frames;
    if (!showOffset_) {
        big = fancyTimeString(time, false);
        if (showFrames)
            frames = QLatin1Char('.') + fancyFramesString(time);
    } else {
        big = fancyOffsetString(offset, offsetFraction, false);
        if (showFrames)
            frames = QLatin1Char('.') + fancyOffsetString_FramesOnly(offset, offsetFraction);
    }
    if (timeArea_->text() != big)
        LabelTextPainter::setText(timeArea_, big);
    LabelTextPainter::setText(timeAreaFrames_, frames);

    if (titleArea_->text() != name)
        titleArea_->setText(name);
}

QWidget *TimeWindowControllerClass::preferenceView()
{
    return _LargeTimePrefController::globalNib();
}

void TimeWindowControllerClass::initializePluginWithManager(PluginManager *manager)
{
    if (manager)
        manager->addPluginInstance(std::make_shared<TimeWindowController>());
}
