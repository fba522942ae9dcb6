#include "kairon/outputs/smallWindowController.h"

#include "kairon/core/PluginManager.h"
#include "kairon/core/fancyStrings.h"
#include "kairon/outputs/OutputInterfaceFiles.h"
#include "kairon/outputs/_SmallTimePrefController.h"
#include "kairon/outputs/smallWindow.h"
#include "kairon/windows/LabelHost.h"
#include "kairon/windows/LabelTextPainter.h"
#include "platform/ClassRegistry.h"
#include "platform/InterfaceLoader.h"
#include "platform/UserDefaultsController.h"

#include <QCoreApplication>
#include <QLabel>

static platform::ClassRegistration<smallWindowControllerClass> registration;

smallWindowController::smallWindowController()
{
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &lifetime_,
                         [this] { releaseWindow(); });
    platform::UserDefaultsController::sharedUserDefaultsController().addObserver(
        this, smallClockStartKVO,
        platform::UserDefaultsController::New | platform::UserDefaultsController::Old);
    observeValueForKeyPath(QString(), nullptr, QVariantMap(), nullptr);
}

smallWindowController::~smallWindowController()
{
    releaseWindow();
}

void smallWindowController::releaseWindow()
{
    // Widgets cannot outlive the application object.
    if (QCoreApplication::instance())
        delete windowArea_.data();
    windowArea_ = nullptr;
    isSmallTimeNibLoaded_ = false;
    running_ = false;
}

void smallWindowController::observeValueForKeyPath(const QString &keyPath, QObject *,
                                                   const QVariantMap &, void *)
{
    if (!keyPath.isEmpty() && keyPath != smallClockStartKVO)
        return;
    if (platform::UserDefaultsController::sharedUserDefaultsController().intValueForKeyPath(
            smallClockStartKVO)
        != 0)
        start(nullptr);
    else
        stop(nullptr);
}

bool smallWindowController::loadInterface()
{
    QString error;
    std::unique_ptr<QWidget> top(platform::InterfaceLoader::load(
        outputs::interfaceFilePath(kInterfaceFile), nullptr, nullptr, &error));
    auto *window = qobject_cast<smallWindow *>(top.get());
    auto *title = top ? top->findChild<QLabel *>(QStringLiteral("titleArea")) : nullptr;
    auto *time = top ? top->findChild<QLabel *>(QStringLiteral("timeArea")) : nullptr;
    auto *offset = top ? top->findChild<QLabel *>(QStringLiteral("offsetArea")) : nullptr;
    if (top && !(window && title && time && offset))
        error = QStringLiteral("its window is not a smallWindow with the labels titleArea, "
                               "timeArea and offsetArea");
    if (!error.isEmpty()) {
        outputs::showMissingInterfaceAlert(kInterfaceFile, QStringLiteral("smallClock"), error);
        return false;
    }
    windowArea_ = window;
    titleArea_ = title;
    timeArea_ = time;
    offsetArea_ = offset;
    top.release();
    // Fields rewritten at every tick: only their text is repainted.
    for (QLabel *field : { title, time, offset })
        LabelHost::wrap(field);
    windowArea_->restoreSavedPosition(QPoint(24, 48));
    windowArea_->setShowKeyPath(smallClockStartKVO);
    return true;
}

void smallWindowController::start(QObject *)
{
    if (!isSmallTimeNibLoaded_) {
        isSmallTimeNibLoaded_ = loadInterface();
        if (!isSmallTimeNibLoaded_)
            return;
    }
    running_ = true;
    windowArea_->show();
    windowArea_->raise();
    windowArea_->activateWindow();
}

void smallWindowController::stop(QObject *)
{
    running_ = false;
    if (windowArea_)
        windowArea_->close();
}

void smallWindowController::updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta offset,
                                       const QString &name, int32_t offsetFraction, bool showFrames,
                                       StatusLevel)
{
    if (!running_ || !windowArea_)
        return;
    LabelTextPainter::setText(timeArea_, fancyTimeString(time, true));
    LabelTextPainter::setText(offsetArea_, fancyOffsetString(offset, offsetFraction, showFrames));
    if (titleArea_->text() != name)
        titleArea_->setText(name);
}

QWidget *smallWindowControllerClass::preferenceView()
{
    return _SmallTimePrefController::globalNib();
}

void smallWindowControllerClass::initializePluginWithManager(PluginManager *manager)
{
    if (manager)
        manager->addPluginInstance(std::make_shared<smallWindowController>());
}
