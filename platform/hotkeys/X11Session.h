#pragma once

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

// The application's own X connection (Qt's), for the hot-key and typing
// layers. Everything here runs on the main thread.
namespace X11Session {

// nullptr when the application does not run on an X server (Wayland without
// XWayland, offscreen).
xcb_connection_t *connection();

// The root window of every screen.
std::vector<xcb_window_t> rootWindows(xcb_connection_t *connection);

// The first keycode that produces the keysym on the keyboard in use, or 0.
xcb_keycode_t keycodeForKeysym(xcb_connection_t *connection, uint32_t keysym);

// The modifier bit NumLock is mapped to, or 0 when no key carries it.
uint16_t numLockMask(xcb_connection_t *connection);

// Keycodes of every modifier key, one list per modifier bit (Shift .. Mod5).
std::vector<std::vector<xcb_keycode_t>> modifierKeycodes(xcb_connection_t *connection);

} // namespace X11Session

} // namespace platform
