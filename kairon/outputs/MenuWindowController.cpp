#include "kairon/outputs/MenuWindowController.h"

#include "kairon/core/PluginManager.h"
#include "kairon/core/fancyStrings.h"
#include "kairon/core/tsyncMainApp.h"
#include "kairon/outputs/TrayTitleIconEngine.h"
#include "kairon/outputs/_MenuTimePrefController.h"
#include "platform/ClassRegistry.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaultsController.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

static platform::ClassRegistration<MenuWindowControllerClass> registration;

MenuWindowController::MenuWindowController()
{
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &lifetime_,
                         [this] { stop(nullptr); });
    platform::UserDefaultsController::sharedUserDefaultsController().addObserver(
        this, menuClockStartKVO,
        platform::UserDefaultsController::New | platform::UserDefaultsController::Old);
    observeValueForKeyPath(QString(), nullptr, QVariantMap(), nullptr);
}

MenuWindowController::~MenuWindowController()
{
    removeItem();
}

void MenuWindowController::observeValueForKeyPath(const QString &keyPath, QObject *,
                                                  const QVariantMap &, void *)
{
    if (!keyPath.isEmpty() && keyPath != menuClockStartKVO)
        return;
    if (platform::UserDefaultsController::sharedUserDefaultsController().intValueForKeyPath(
            menuClockStartKVO)
        != 0)
        start(nullptr);
    else
        stop(nullptr);
}

void MenuWindowController::start(QObject *)
{
    if (statusItem_)
        return;
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    menu_ = std::make_unique<QMenu>(kInitialTitle);

    // Names the application; nothing answers it, so it is never enabled.
    QAction *about = menu_->addAction(QStringLiteral("Kairon v2.0"));
    about->setEnabled(false);
    menu_->addSeparator();
    QAction *preferences = menu_->addAction(QStringLiteral("Preferences..."));
    menu_->addSeparator();
    QAction *quit = menu_->addAction(QStringLiteral("Quit Kairon"));
    // Answered by the application object, as the application's own menu is.
    QObject::connect(preferences, &QAction::triggered, preferences, [preferences] {
        if (auto *app = tsyncMainApp::sharedApplication())
            app->showPreferences(preferences);
    });
    QObject::connect(quit, &QAction::triggered, quit, [quit] {
        if (auto *app = tsyncMainApp::sharedApplication())
            app->terminate(quit);
        else
            QCoreApplication::quit();
    });

    statusItem_->setContextMenu(menu_.get());
    setTitle(kInitialTitle);
    statusItem_->show();
    running_ = true;
    // Qt shows the item as soon as a tray appears; until then say why it is missing.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        platform::systemLog(
            platform::LogPriority::Info,
            QStringLiteral(
                "The tray clock waits for a system tray: this desktop shows none yet (on GNOME, "
                "the AppIndicator extension provides one)"));
}

void MenuWindowController::stop(QObject *)
{
    running_ = false;
    removeItem();
}

void MenuWindowController::removeItem()
{
    // Qt objects cannot outlive the application object.
    if (!QCoreApplication::instance()) {
        (void)statusItem_.release();
        (void)menu_.release();
        return;
    }
    statusItem_.reset();
    menu_.reset();
}

void MenuWindowController::setTitle(const QString &title)
{
    // The same text again (the active tick outpaces the frame rate) would
    // only redraw the same icon.
    const bool changed = title != title_ || title == kInitialTitle;
    title_ = title;
    if (!statusItem_ || !changed)
        return;
    statusItem_->setToolTip(title);
    // QIcon owns its engine.
    statusItem_->setIcon(QIcon(new TrayTitleIconEngine(title)));
}

void MenuWindowController::updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta,
                                      const QString &, int32_t, bool, StatusLevel)
{
    if (!running_)
        return;
    setTitle(fancyTimeString(time, true));
}

QWidget *MenuWindowControllerClass::preferenceView()
{
    return _MenuTimePrefController::globalNib();
}

void MenuWindowControllerClass::initializePluginWithManager(PluginManager *manager)
{
    if (manager)
        manager->addPluginInstance(std::make_shared<MenuWindowController>());
}
