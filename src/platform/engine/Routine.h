#pragma once
// Timed routines as C++20 coroutines.
//
//   Routine Timer() { co_await WaitSeconds(5); ...; co_await WaitSeconds(0.6); ... }
//   handle_ = StartRoutine(Timer());
//
// A routine belongs to the object that started it and ends with it. Starting
// one runs it at once up to its first wait. Stopping one destroys its frame;
// a routine that stops itself runs on to its next wait and ends there.
// Routines resume in a stable order: first started, first resumed.
//
// What a routine can wait for: seconds of game time (stand still at time
// scale 0), seconds of real time, the next frame, the end of the frame, a
// predicate (polled once per frame), and any object with `bool IsDone()`
// (a pending web request, a database read), given as a reference or a
// shared_ptr, also polled once per frame.
//
// Pitfall: a lambda coroutine's captures live in the lambda, not the frame;
// they dangle once the lambda is gone. Write routines as member functions or
// pass what they need as parameters (parameters are copied into the frame).
#include "platform/engine/Time.h"
#include "platform/engine/compat/Coroutine.h"

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace velkoda {

class Scheduler;
struct RoutineState;

struct WaitState {
    enum class Kind { Ready, GameTime, RealTime, NextFrame, EndOfFrame, Predicate };
    Kind kind = Kind::Ready;
    Micros deadline = 0;
    std::uint64_t frame = 0; // the frame in which the wait began
    std::function<bool()> predicate;
};

template <class T>
concept Pollable = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

// A shared_ptr (or similar) to something Pollable.
template <class T>
concept PollablePointer = requires {
    typename T::element_type;
}
&&Pollable<typename T::element_type>;

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct PollAwaiter {
        std::function<bool()> done;
        bool await_ready() const { return done(); }
        void await_suspend(Handle h);
        void await_resume() const {}
    };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        WaitState wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class A> decltype(auto) await_transform(A&& a) {
            using D = std::remove_cvref_t<A>;
            if constexpr (Pollable<D>) {
                const D* p = &a;
                return PollAwaiter{[p] { return static_cast<bool>(p->IsDone()); }};
            } else if constexpr (PollablePointer<D>) {
                D keep = a; // the awaited object lives as long as the wait
                return PollAwaiter{[keep] { return !keep || static_cast<bool>(keep->IsDone()); }};
            } else {
                return std::forward<A>(a);
            }
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle Release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

  private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// A handle to a started routine. Copyable; empty by default.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<RoutineState> Lock() const { return state_.lock(); }

  private:
    std::weak_ptr<RoutineState> state_;
};

// Awaitables.
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct WaitSecondsRealtime {
    double seconds;
    explicit WaitSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct EndOfFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

} // namespace velkoda
