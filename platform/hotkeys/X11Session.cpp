#include "platform/hotkeys/X11Session.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb_keysyms.h>

namespace platform::X11Session {

namespace {
constexpr uint32_t kNumLockKeysym = 0xff7f;

template<class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
} // namespace

xcb_connection_t *connection()
{
    auto *app = qGuiApp;
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_window_t> rootWindows(xcb_connection_t *connection)
{
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

xcb_keycode_t keycodeForKeysym(xcb_connection_t *connection, uint32_t keysym)
{
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    if (!symbols)
        return 0;
    Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym), &std::free);
    return codes ? codes.get()[0] : 0;
}

std::vector<std::vector<xcb_keycode_t>> modifierKeycodes(xcb_connection_t *connection)
{
    std::vector<std::vector<xcb_keycode_t>> byModifier(8);
    Reply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (!reply)
        return byModifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (const xcb_keycode_t code = codes[modifier * perModifier + i])
                byModifier[size_t(modifier)].push_back(code);
    return byModifier;
}

uint16_t numLockMask(xcb_connection_t *connection)
{
    const xcb_keycode_t numLock = keycodeForKeysym(connection, kNumLockKeysym);
    if (!numLock)
        return 0;
    const auto byModifier = modifierKeycodes(connection);
    for (size_t modifier = 0; modifier < byModifier.size(); ++modifier)
        for (xcb_keycode_t code : byModifier[modifier])
            if (code == numLock)
                return uint16_t(1u << modifier);
    return 0;
}

} // namespace platform::X11Session
