#pragma once

#include <chrono>

// Wakes a thread that waits in poll(2) beside its other descriptors: an
// eventfd. When none can be made (descriptors used up), waiters fall back to
// short timeouts, so a stop request is still seen and nothing hangs for good.
class WakeSignal
{
public:
    // How often a waiter without a descriptor looks at its flags.
    static constexpr int kFallbackPollMs = 100;

    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal &) = delete;
    WakeSignal &operator=(const WakeSignal &) = delete;

    // -1 when no descriptor could be made.
    int descriptor() const { return fd_; }
    void raise();
    // Consumes a raised signal.
    void clear();
    // A poll timeout that respects the fallback: `ms` (-1 for none) when the
    // descriptor exists, else at most kFallbackPollMs.
    int pollTimeout(int ms) const;
    // Sleeps until raised or `timeout` passed; true when raised. Without a
    // descriptor it returns after kFallbackPollMs at the latest, so callers
    // re-check their flags in a loop.
    bool wait(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
};
