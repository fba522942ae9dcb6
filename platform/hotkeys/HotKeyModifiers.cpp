#include "platform/hotkeys/HotKeyModifiers.h"

#include <xcb/xproto.h>

namespace platform {

uint16_t x11ModifierMask(uint32_t hotKeyModifiers)
{
    uint16_t mask = 0;
    if (hotKeyModifiers & HotKeyModifiers::kCommand)
        mask |= XCB_MOD_MASK_CONTROL;
    if (hotKeyModifiers & HotKeyModifiers::kOption)
        mask |= XCB_MOD_MASK_1;
    if (hotKeyModifiers & HotKeyModifiers::kShift)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

const char *x11ModifierName(uint16_t singleBit)
{
    switch (singleBit) {
    case XCB_MOD_MASK_SHIFT:
        return "Shift";
    case XCB_MOD_MASK_LOCK:
        return "CapsLock";
    case XCB_MOD_MASK_CONTROL:
        return "Control";
    case XCB_MOD_MASK_1:
        return "Alt";
    case XCB_MOD_MASK_2:
        return "Mod2";
    case XCB_MOD_MASK_3:
        return "Mod3";
    case XCB_MOD_MASK_4:
        return "Mod4";
    case XCB_MOD_MASK_5:
        return "Mod5";
    default:
        return "?";
    }
}

} // namespace platform
