#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the
// frame loop. Write them as member functions returning Sequence:
//
//     host::Sequence GameManager::SetState() {
//         co_await host::waitSeconds(1.2f);
//         ...
//     }
//     startSequence(SetState());

#include <cstdint>
#include <exception>

#include "host/compat.hpp"

namespace host {

class Sequence {
public:
    struct promise_type {
        double wakeTime = 0.0;  // game time at which the wait is over
        uint64_t wakeFrame = 0; // first frame number allowed to resume

        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    Handle handle_ = nullptr;
};

/// Waits game time: resumes at the first frame whose time has passed the wait. Time scale 0
/// holds every wait.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float seconds) {
    return WaitSeconds{seconds};
}
inline NextFrame nextFrame() {
    return NextFrame{};
}

} // namespace host
