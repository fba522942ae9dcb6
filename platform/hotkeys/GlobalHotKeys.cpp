#include "platform/hotkeys/GlobalHotKeys.h"

#include "platform/SystemLog.h"
#include "platform/hotkeys/HotKeyModifiers.h"
#include "platform/hotkeys/UsKeyboardLayout.h"
#include "platform/hotkeys/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace platform {

struct GlobalHotKeys::Grab
{
    HotKeyRef ref;
    xcb_keycode_t keycode;
    uint16_t modifiers;
    uint16_t lockMask; // NumLock and CapsLock bits, ignored when matching
    std::vector<xcb_window_t> roots;
    std::vector<uint16_t> combinations; // the modifier sets actually grabbed

    void ungrab(xcb_connection_t *connection) const
    {
        for (xcb_window_t root : roots)
            for (uint16_t combination : combinations)
                xcb_ungrab_key(connection, keycode, root, combination);
    }
};

class GlobalHotKeys::EventFilter : public QAbstractNativeEventFilter
{
public:
    explicit EventFilter(GlobalHotKeys &owner)
        : owner_(owner)
    {
    }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // Press and release events share one layout.
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        return owner_.handleKeyEvent(type == XCB_KEY_PRESS, key->detail, key->state, key->event);
    }

private:
    GlobalHotKeys &owner_;
};

namespace {

QString describe(uint16_t mask)
{
    QStringList names;
    for (uint16_t bit = 1; bit <= XCB_MOD_MASK_5; bit <<= 1)
        if (mask & bit)
            names << QString::fromLatin1(x11ModifierName(bit));
    return names.join(QLatin1Char('+'));
}

} // namespace

GlobalHotKeys &GlobalHotKeys::shared()
{
    static GlobalHotKeys instance;
    return instance;
}

GlobalHotKeys::GlobalHotKeys() = default;

GlobalHotKeys::~GlobalHotKeys()
{
    if (filter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

void GlobalHotKeys::setPressHandler(PressHandler handler)
{
    pressHandler_ = std::move(handler);
}

void GlobalHotKeys::ensureFilter()
{
    if (filter_ || !QCoreApplication::instance())
        return;
    filter_ = std::make_unique<EventFilter>(*this);
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

GlobalHotKeys::HotKeyRef GlobalHotKeys::registerEventHotKey(int32_t virtualKeyCode,
                                                            uint32_t modifiers)
{
    xcb_connection_t *connection = X11Session::connection();
    if (!connection) {
        if (!reportedNoX_) {
            reportedNoX_ = true;
            systemLog(
                LogPriority::Error,
                QStringLiteral(
                    "The global hot key cannot work: Kairon does not run on an X server (a Wayland "
                    "session without XWayland?). Start Kairon with QT_QPA_PLATFORM=xcb to use "
                    "it."));
        }
        return 0;
    }
    const uint32_t keysym = keysymForVirtualKeyCode(virtualKeyCode);
    const xcb_keycode_t keycode = keysym ? X11Session::keycodeForKeysym(connection, keysym) : 0;
    const uint16_t mask = x11ModifierMask(modifiers);
    const QString keyName = keysym >= 0x20 && keysym < 0x7f
        ? QString(QChar(char16_t(keysym))).toUpper()
        : QStringLiteral("key code %1").arg(virtualKeyCode);
    const QString comboName = mask ? describe(mask) + QLatin1Char('+') + keyName : keyName;
    if (!keycode) {
        systemLog(LogPriority::Error,
                  QStringLiteral("Cannot register the hot key %1: the keyboard in use has no "
                                 "such key. Choose another hot key in the preferences.")
                      .arg(comboName));
        return 0;
    }
    ensureFilter();

    Grab grab { nextRef_++, keycode, mask, 0, X11Session::rootWindows(connection), {} };
    const uint16_t numLock = X11Session::numLockMask(connection);
    grab.lockMask = uint16_t(numLock | XCB_MOD_MASK_LOCK);
    // Without a NumLock key its two combinations repeat the first two.
    for (uint16_t locks : { uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock,
                            uint16_t(numLock | XCB_MOD_MASK_LOCK) }) {
        const uint16_t combination = uint16_t(mask | locks);
        if (std::find(grab.combinations.begin(), grab.combinations.end(), combination)
            == grab.combinations.end())
            grab.combinations.push_back(combination);
    }
    for (xcb_window_t root : grab.roots) {
        std::vector<xcb_void_cookie_t> cookies;
        for (uint16_t combination : grab.combinations)
            cookies.push_back(xcb_grab_key_checked(connection, 1, root, combination, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        for (size_t i = 0; i < cookies.size(); ++i) {
            std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                xcb_request_check(connection, cookies[i]), &std::free);
            if (!error)
                continue;
            const uint16_t locks = uint16_t(grab.combinations[i] & grab.lockMask);
            QString held = comboName;
            if (locks) {
                QString lockNames = describe(locks);
                if (numLock)
                    lockNames.replace(QString::fromLatin1(x11ModifierName(numLock)),
                                      QStringLiteral("NumLock"));
                held += QStringLiteral(" (with %1 on)").arg(lockNames);
            }
            systemLog(LogPriority::Error,
                      error->error_code == XCB_ACCESS
                          ? QStringLiteral("Cannot register the hot key %1: another program "
                                           "already uses it. Choose another hot key in the "
                                           "preferences, or free it in that program.")
                                .arg(held)
                          : QStringLiteral("Cannot register the hot key %1: X error %2.")
                                .arg(held)
                                .arg(error->error_code));
        }
    }
    xcb_flush(connection);
    grabs_.push_back(std::move(grab));
    return grabs_.back().ref;
}

void GlobalHotKeys::unregisterEventHotKey(HotKeyRef ref)
{
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
        if (it->ref != ref)
            continue;
        if (xcb_connection_t *connection = X11Session::connection()) {
            it->ungrab(connection);
            xcb_flush(connection);
        }
        grabs_.erase(it);
        return;
    }
}

void GlobalHotKeys::suspendGrabs()
{
    xcb_connection_t *connection = X11Session::connection();
    if (!connection)
        return;
    for (const Grab &grab : grabs_)
        grab.ungrab(connection);
}

void GlobalHotKeys::resumeGrabs()
{
    xcb_connection_t *connection = X11Session::connection();
    if (!connection)
        return;
    // Combinations another client holds fail again, as they did (and were
    // reported) when the key was registered.
    for (const Grab &grab : grabs_)
        for (xcb_window_t root : grab.roots)
            for (uint16_t combination : grab.combinations)
                xcb_discard_reply(connection,
                                  xcb_grab_key_checked(connection, 1, root, combination,
                                                       grab.keycode, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC)
                                      .sequence);
}

bool GlobalHotKeys::isHotKeyHeld() const
{
    return heldKeycode_ != 0;
}

void GlobalHotKeys::runAfterHotKeyRelease(std::function<void()> work)
{
    if (!work)
        return;
    if (!isHotKeyHeld()) {
        work();
        return;
    }
    afterRelease_.push_back(std::move(work));
}

bool GlobalHotKeys::handleKeyEvent(bool press, uint8_t keycode, uint16_t state, uint32_t window)
{
    if (!press) {
        if (!heldKeycode_ || keycode != heldKeycode_)
            return false;
        heldKeycode_ = 0;
        // The active grab has ended with this release: what waited for it
        // now reaches the focused window.
        auto work = std::move(afterRelease_);
        afterRelease_.clear();
        for (auto &w : work)
            w();
        return true;
    }
    for (const Grab &grab : grabs_) {
        if (grab.keycode != keycode)
            continue;
        bool onRoot = false;
        for (xcb_window_t root : grab.roots)
            onRoot = onRoot || root == window;
        const uint16_t modifiers = uint16_t(state & 0xff & ~grab.lockMask);
        if (!onRoot || modifiers != grab.modifiers)
            continue;
        // Auto-repeat sends further presses without releases (Qt asks the
        // server for detectable auto-repeat): one press, one event.
        if (heldKeycode_ == keycode)
            return true;
        heldKeycode_ = keycode;
        if (pressHandler_)
            pressHandler_(grab.ref);
        return true;
    }
    return false;
}

} // namespace platform
