#pragma once
// Runs the timed routines of a world: starts them, resumes those whose wait
// is over once per frame (and at the end of the frame), stops them singly or
// with their owner object.
#include "platform/engine/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velkoda {

struct RoutineState {
    std::uint64_t id = 0;
    std::uint64_t owner = 0; // object id; 0 = the world itself
    Routine::Handle handle;
    bool running = false; // inside resume() right now
    bool cancelled = false;
    bool done = false;
};

class Scheduler {
  public:
    explicit Scheduler(const FrameTime& time) : time_(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineHandle Start(Routine routine, std::uint64_t owner);
    void Stop(const RoutineHandle& handle);
    void StopOwnedBy(std::uint64_t owner);
    void StopAll();

    // Resume every routine whose wait is over: the frame's routine phase.
    void ResumeDue();
    // Resume the routines waiting for the end of this frame.
    void ResumeEndOfFrame();

    const FrameTime& Time() const { return time_; }
    std::size_t Count() const;

  private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    bool IsDue(const RoutineState& s) const;
    void Reap();

    const FrameTime& time_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::uint64_t nextId_ = 1;
};

} // namespace velkoda
