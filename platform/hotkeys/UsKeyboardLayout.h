#pragma once

#include <cstdint>

namespace platform {

// The X keysym of a virtual key code of the US (ANSI) layout, the codes in
// which the application names keys; 0 for a code it does not name.
uint32_t keysymForVirtualKeyCode(int32_t virtualKeyCode);

// Virtual key code of the left Shift key.
constexpr int32_t kVirtualKeyShift = 56;

} // namespace platform
