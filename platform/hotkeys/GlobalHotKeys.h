#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// System-wide hot keys on X11: a key with modifiers grabbed on every root
// window, once for each state of NumLock and CapsLock so that it fires
// whatever their state. A press of a registered key reaches the press
// handler on the main thread, once per press: auto-repeat while the key is
// held does not call it again. Everything runs on the main thread.
class GlobalHotKeys
{
public:
    // 0 stands for "no hot key".
    using HotKeyRef = uint32_t;
    using PressHandler = std::function<void(HotKeyRef)>;

    static GlobalHotKeys &shared();
    ~GlobalHotKeys();
    GlobalHotKeys(const GlobalHotKeys &) = delete;
    GlobalHotKeys &operator=(const GlobalHotKeys &) = delete;

    void setPressHandler(PressHandler handler);

    // Grabs the key of a US-layout virtual key code with the modifiers of
    // HotKeyModifiers. Every combination another client holds is logged by
    // name. 0 when there is no X server to grab on (logged once).
    HotKeyRef registerEventHotKey(int32_t virtualKeyCode, uint32_t modifiers);
    // Releases the grabs; 0 or an unknown reference does nothing.
    void unregisterEventHotKey(HotKeyRef ref);

    // While a hot key is down the keyboard belongs to this application (the
    // passive grab turned active); work that must reach other windows waits
    // for its release. Runs the work at once when no hot key is down.
    void runAfterHotKeyRelease(std::function<void()> work);
    bool isHotKeyHeld() const;

    // Lifts every grab for the keys this application types itself (typed
    // keys would otherwise fire a hot key that shares them) and puts them
    // back. The caller holds the server grab and flushes.
    void suspendGrabs();
    void resumeGrabs();

private:
    GlobalHotKeys();
    class EventFilter;
    struct Grab;
    bool handleKeyEvent(bool press, uint8_t keycode, uint16_t state, uint32_t window);
    void ensureFilter();

    PressHandler pressHandler_;
    std::vector<Grab> grabs_;
    HotKeyRef nextRef_ = 1;
    uint8_t heldKeycode_ = 0;
    std::vector<std::function<void()>> afterRelease_;
    std::unique_ptr<EventFilter> filter_;
    bool reportedNoX_ = false;
};

} // namespace platform
