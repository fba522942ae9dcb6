#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// One key to type: a US-layout virtual key code and whether Shift is held
// for it.
struct TypedKey
{
    int32_t virtualKeyCode = 0;
    bool shift = false;
    bool operator==(const TypedKey &) const = default;
};

// Types keys into the focused window of the X server through XTest, as one
// uninterrupted burst. Each virtual key code is mapped to its keysym and from
// there to a key of the keyboard in use. The burst waits for the release of
// a hot key that is still down, then releases the modifiers the user still
// holds (so they do not change the typed characters) and presses them again
// afterwards; nothing that was not held is pressed. The server is grabbed
// for the burst, so no other client's input lands between its keys.
class KeyboardTypist
{
public:
    static KeyboardTypist &shared();

    // False (logged once) when there is no X server or it lacks XTest.
    bool typeKeys(std::vector<TypedKey> keys);

private:
    KeyboardTypist() = default;
    void postBurst(const std::vector<TypedKey> &keys);
    bool reportedUnavailable_ = false;
};

} // namespace platform
