#pragma once

#include "kairon/core/PluginClass.h"
#include "kairon/core/tsyncOutput.h"
#include "platform/KeyValueObserver.h"

#include <QObject>
#include <QString>
#include <memory>

class QMenu;
class QSystemTrayIcon;

inline const QString menuClockStartKVO = QStringLiteral("values.useMenuClock");

// The tray clock: a system-tray item whose title is the active input's time
// with frames, drawn into its icon and given as its tooltip, with a small
// menu (the name and version, Preferences..., Quit Kairon). Present while
// useMenuClock is on.
class MenuWindowController : public tsyncOutput, public platform::KeyValueObserver
{
public:
    static inline const QString kName = QStringLiteral("Menubar Clock");
    static inline const QString kInitialTitle = QStringLiteral("Kairon");

    MenuWindowController();
    ~MenuWindowController() override;
    MenuWindowController(const MenuWindowController &) = delete;
    MenuWindowController &operator=(const MenuWindowController &) = delete;

    QString name() const override { return kName; }
    void observeValueForKeyPath(const QString &keyPath, QObject *object, const QVariantMap &change,
                                void *context) override;
    void start(QObject *sender) override;
    void stop(QObject *sender) override;
    void updateTime(std::shared_ptr<const TCMDTime> time, TimeDelta offset, const QString &name,
                    int32_t offsetFraction, bool showFrames, StatusLevel status) override;

    bool running() const { return running_; }
    QSystemTrayIcon *statusItem() const { return statusItem_.get(); }
    QMenu *menu() const { return menu_.get(); }
    // The item's title: "Kairon" until the first update after a start.
    QString title() const { return title_; }

private:
    void setTitle(const QString &title);
    void removeItem();

    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> menu_; // goes with its item
    QString title_;
    bool running_ = false;
    QObject lifetime_; // ties our connection to the application's end to our life
};

// The class object of MenuWindowController.
class MenuWindowControllerClass : public PluginClassFor<MenuWindowController>
{
public:
    QString className() const override { return QStringLiteral("MenuWindowController"); }
    QString pluginName() const override { return MenuWindowController::kName; }
    QWidget *preferenceView() override;
    void initializePluginWithManager(PluginManager *manager) override;
};
