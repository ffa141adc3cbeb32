// Time as the flows see it: one-shot delays on the main thread. Tests hand in a scheduler they
// advance by hand.
#pragma once

#include <functional>

namespace halvorine {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs task once on the main thread after delayMs milliseconds.
    virtual void after(unsigned delayMs, std::function<void()> task) = 0;
};

// The GLib main loop's one-shot timers.
class MainLoopScheduler final : public Scheduler {
public:
    void after(unsigned delayMs, std::function<void()> task) override;
};

} // namespace halvorine
