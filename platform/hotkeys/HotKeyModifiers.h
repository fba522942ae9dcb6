#pragma once

#include <cstdint>

namespace platform {

// The modifier bits of a hot key as the application states them (the
// reference platform's values, which stored settings and callers rely on).
namespace HotKeyModifiers {
constexpr uint32_t kCommand = 256;
constexpr uint32_t kShift = 512;
constexpr uint32_t kOption = 2048;
} // namespace HotKeyModifiers

// The X modifier mask of such a mask: Command is Control (as Qt maps it),
// Option is Alt (Mod1), Shift is Shift. Other bits are ignored.
uint16_t x11ModifierMask(uint32_t hotKeyModifiers);

// "Control+Alt+Shift+NumLock" style names of an X modifier mask, for logs.
const char *x11ModifierName(uint16_t singleBit);

} // namespace platform
