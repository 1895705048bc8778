/*
 * Runs coroutines from one list, in start order. An awaiter's await_suspend records in the promise
 * what the routine waits for; ResumeDue later tests that record against the frame time and resumes
 * the routines that are due, while ResumeEndOfFrame serves the end-of-frame waits. Stop marks an
 * entry done without removing it, so a pass can go on indexing the list, and Reap drops the
 * finished entries afterwards.
 */
#include "platform/engine/Scheduler.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <string>

namespace velkoda {

// --- awaitables -----------------------------------------------------------

namespace {
const FrameTime& TimeOf(Routine::Handle h) {
    return h.promise().scheduler->Time();
}
// Starts a wait of the given kind in the current frame.
WaitState& Begin(Routine::Handle h, WaitState::Kind kind) {
    WaitState& w = h.promise().wait;
    w = {};
    w.kind = kind;
    w.frame = TimeOf(h).frameCount;
    return w;
}
} // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const {
    // The deadline is absolute: at scaled time 2 s, a wait of 0.6 s is over at 2.6 s.
    Begin(h, WaitState::Kind::GameTime).deadline = TimeOf(h).scaled + SecondsToMicros(seconds);
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
    Begin(h, WaitState::Kind::RealTime).deadline = TimeOf(h).unscaled + SecondsToMicros(seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    Begin(h, WaitState::Kind::NextFrame);
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
    Begin(h, WaitState::Kind::EndOfFrame);
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    Begin(h, WaitState::Kind::Predicate).predicate = predicate;
}

void Routine::PollAwaiter::await_suspend(Handle h) {
    Begin(h, WaitState::Kind::Predicate).predicate = done;
}

bool RoutineHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->cancelled;
}

// --- scheduler ------------------------------------------------------------

Scheduler::~Scheduler() {
    StopAll();
}

RoutineHandle Scheduler::Start(Routine routine, std::uint64_t owner) {
    auto h = routine.Release();
    if (!h) return {};
    auto s = std::make_shared<RoutineState>();
    s->id = nextId_++;
    s->owner = owner;
    s->handle = h;
    // Must be set before the first resume, as the awaiters reach the frame time through the
    // promise.
    h.promise().scheduler = this;
    routines_.push_back(s);
    Resume(s); // a routine runs at once up to its first wait
    return RoutineHandle(s);
}

void Scheduler::Stop(const RoutineHandle& handle) {
    auto s = handle.Lock();
    if (!s || s->done) return;
    s->cancelled = true;
    // A routine that stops itself is still executing, and destroying a coroutine that is not
    // suspended is undefined behaviour. It is just flagged here, and Resume destroys it once
    // control returns.
    if (!s->running && s->handle) {
        s->handle.destroy();
        s->handle = {};
        s->done = true;
    }
}

void Scheduler::StopOwnedBy(std::uint64_t owner) {
    for (auto& s : routines_)
        if (s->owner == owner) Stop(RoutineHandle(s));
}

void Scheduler::StopAll() {
    for (auto& s : routines_)
        Stop(RoutineHandle(s));
    Reap();
}

std::size_t Scheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->done; }));
}

bool Scheduler::IsDue(const RoutineState& s) const {
    const WaitState& w = s.handle.promise().wait;
    switch (w.kind) {
    case WaitState::Kind::Ready:
        return true;
    case WaitState::Kind::GameTime:
        // The frame test puts off even a zero-second wait to the next frame, so a loop around such
        // a wait cannot spin within one frame.
        return w.frame < time_.frameCount && time_.scaled >= w.deadline;
    case WaitState::Kind::RealTime:
        return w.frame < time_.frameCount && time_.unscaled >= w.deadline;
    case WaitState::Kind::NextFrame:
        return w.frame < time_.frameCount;
    case WaitState::Kind::EndOfFrame:
        // Left to ResumeEndOfFrame, which tests this kind itself.
        return false;
    case WaitState::Kind::Predicate:
        return w.frame < time_.frameCount && w.predicate && w.predicate();
    }
    return false;
}

void Scheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done || s->cancelled || !s->handle) return;
    s->running = true;
    s->handle.resume();
    s->running = false;
    // The final suspend keeps the frame alive after the body ends, so the promise and done() can
    // still be read. The error has to be looked at before destroy, which frees the promise with
    // the frame.
    auto& p = s->handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            Log::Engine(LogLevel::Error, std::string("routine ended by an exception: ") + e.what());
        } catch (...) {
            Log::Engine(LogLevel::Error, "routine ended by an exception");
        }
    }
    if (s->handle.done() || s->cancelled || p.error) {
        s->handle.destroy();
        s->handle = {};
        s->done = true;
    }
}

void Scheduler::ResumeDue() {
    // New routines started during the pass are appended; their first wait
    // began in this frame, so they are not due again before the next one.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        // Copies the shared_ptr, because a routine that starts another during Resume may make the
        // vector reallocate.
        auto s = routines_[i];
        if (!s->done && !s->cancelled && s->handle && IsDue(*s)) Resume(s);
    }
    Reap();
}

void Scheduler::ResumeEndOfFrame() {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        auto s = routines_[i];
        if (s->done || s->cancelled || !s->handle) continue;
        const WaitState& w = s->handle.promise().wait;
        // The current frame counts here, unlike in IsDue, so a routine that began this wait
        // earlier in the frame resumes in that frame's closing pass.
        if (w.kind == WaitState::Kind::EndOfFrame && w.frame <= time_.frameCount) Resume(s);
    }
    Reap();
}

void Scheduler::Reap() {
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
}

} // namespace velkoda
