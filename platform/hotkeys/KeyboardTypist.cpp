#include "platform/hotkeys/KeyboardTypist.h"

#include "platform/SystemLog.h"
#include "platform/hotkeys/GlobalHotKeys.h"
#include "platform/hotkeys/UsKeyboardLayout.h"
#include "platform/hotkeys/X11Session.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <xcb/xtest.h>

namespace platform {

namespace {

void fakeKey(xcb_connection_t *connection, bool press, xcb_keycode_t keycode)
{
    xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Modifier keys (not the locks, whose state is a toggle) that are down now.
std::vector<xcb_keycode_t> heldModifierKeys(xcb_connection_t *connection)
{
    std::vector<xcb_keycode_t> held;
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!keymap)
        return held;
    const uint16_t numLock = X11Session::numLockMask(connection);
    const auto byModifier = X11Session::modifierKeycodes(connection);
    for (size_t modifier = 0; modifier < byModifier.size(); ++modifier) {
        const uint16_t bit = uint16_t(1u << modifier);
        if (bit == XCB_MOD_MASK_LOCK || bit == numLock)
            continue;
        for (xcb_keycode_t code : byModifier[modifier])
            if (keymap->keys[code / 8] & (1u << (code % 8)))
                held.push_back(code);
    }
    return held;
}

} // namespace

KeyboardTypist &KeyboardTypist::shared()
{
    static KeyboardTypist instance;
    return instance;
}

bool KeyboardTypist::typeKeys(std::vector<TypedKey> keys)
{
    xcb_connection_t *connection = X11Session::connection();
    const xcb_query_extension_reply_t *xtest
        = connection ? xcb_get_extension_data(connection, &xcb_test_id) : nullptr;
    if (!xtest || !xtest->present) {
        if (!reportedUnavailable_) {
            reportedUnavailable_ = true;
            systemLog(LogPriority::Error,
                      connection ? QStringLiteral("The hot key cannot type: the X server lacks the "
                                                  "XTEST extension.")
                                 : QStringLiteral("The hot key cannot type: Kairon does not run on "
                                                  "an X server (a Wayland session without "
                                                  "XWayland?). Start Kairon with "
                                                  "QT_QPA_PLATFORM=xcb to use it."));
        }
        return false;
    }
    if (keys.empty())
        return true;
    GlobalHotKeys::shared().runAfterHotKeyRelease(
        [this, keys = std::move(keys)] { postBurst(keys); });
    return true;
}

void KeyboardTypist::postBurst(const std::vector<TypedKey> &keys)
{
    xcb_connection_t *connection = X11Session::connection();
    if (!connection)
        return;
    std::map<int32_t, xcb_keycode_t> keycodes;
    auto keycodeOf = [&](int32_t virtualKeyCode) {
        auto it = keycodes.find(virtualKeyCode);
        if (it == keycodes.end()) {
            const uint32_t keysym = keysymForVirtualKeyCode(virtualKeyCode);
            it = keycodes
                     .emplace(virtualKeyCode,
                              keysym ? X11Session::keycodeForKeysym(connection, keysym) : 0)
                     .first;
            if (!it->second)
                systemLog(LogPriority::Error,
                          QStringLiteral("The hot key cannot type the key of virtual key code "
                                         "%1: the keyboard in use has no key for it.")
                              .arg(virtualKeyCode));
        }
        return it->second;
    };
    const xcb_keycode_t shiftKey = keycodeOf(kVirtualKeyShift);

    auto &hotKeys = GlobalHotKeys::shared();
    xcb_grab_server(connection);
    hotKeys.suspendGrabs();
    const std::vector<xcb_keycode_t> held = heldModifierKeys(connection);
    for (xcb_keycode_t code : held)
        fakeKey(connection, false, code);
    for (const TypedKey &key : keys) {
        const xcb_keycode_t code = keycodeOf(key.virtualKeyCode);
        if (!code)
            continue;
        const bool shift = key.shift && shiftKey;
        if (shift)
            fakeKey(connection, true, shiftKey);
        fakeKey(connection, true, code);
        fakeKey(connection, false, code);
        if (shift)
            fakeKey(connection, false, shiftKey);
    }
    for (xcb_keycode_t code : held)
        fakeKey(connection, true, code);
    hotKeys.resumeGrabs();
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}

} // namespace platform
