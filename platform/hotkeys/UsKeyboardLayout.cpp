#include "platform/hotkeys/UsKeyboardLayout.h"

#include <array>
#include <cstddef>

namespace platform {

namespace {

// Index: virtual key code 0 to 56. The unshifted keysym of each key; Shift
// gives the shifted character through the keyboard's own map.
constexpr std::array<uint32_t, 57> kKeysyms = {
    'a',    's', 'd',  'f', 'h', 'g',  'z', 'x', 'c', 'v', //  0- 9
    0,      'b', 'q',  'w', 'e', 'r',  'y', 't', '1', '2', // 10-19
    '3',    '4', '6',  '5', '=', '9',  '7', '-', '8', '0', // 20-29
    ']',    'o', 'u',  '[', 'i', 'p',
    0xff0d, // 36 Return
    'l',    'j', '\'', 'k', ';', '\\', ',', '/', 'n', 'm', '.',
    0xff09, // 48 Tab
    ' ', // 49 space
    '`', // 50
    0,      0,   0,    0,   0,
    0xffe1, // 56 Shift_L
};

} // namespace

uint32_t keysymForVirtualKeyCode(int32_t virtualKeyCode)
{
    if (virtualKeyCode < 0 || std::size_t(virtualKeyCode) >= kKeysyms.size())
        return 0;
    return kKeysyms[std::size_t(virtualKeyCode)];
}

} // namespace platform
