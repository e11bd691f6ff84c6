#pragma once
// SingleSenderCheck: a port's ring and the host's MIDI interface take one
// sender at a time, so every message of a port context leaves from one
// thread — the timer thread while it runs. The first thread to send owns the
// port until the owner is released (the context closed, or the timer gone
// and the stopping thread sending the last note-offs itself); a message from
// any other thread meanwhile is a fault. Debug builds assert on it; the
// check itself is always there so that tests can ask it. [any]

#include <atomic>
#include <thread>

namespace ptx {

class SingleSenderCheck {
public:
    // True when the calling thread may send: it owns the port, or nobody
    // did and it takes it.
    bool accept() noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id owner = owner_.load(std::memory_order_relaxed);
        if (owner == self)
            return true;
        if (owner == std::thread::id{} && owner_.compare_exchange_strong(owner, self, std::memory_order_relaxed))
            return true;
        return false;
    }
    // The owner is done sending; the next sender takes the port.
    void release() noexcept { owner_.store(std::thread::id{}, std::memory_order_relaxed); }

private:
    std::atomic<std::thread::id> owner_{};
};

} // namespace ptx
