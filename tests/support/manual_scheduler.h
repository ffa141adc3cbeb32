#pragma once

#include "core/scheduler.h"

#include <algorithm>
#include <vector>

namespace testing_support {

// A scheduler whose clock moves only when the test says so.
class ManualScheduler final : public halvorine::Scheduler {
public:
    void after(unsigned delayMs, std::function<void()> task) override {
        tasks_.push_back({now_ + delayMs, sequence_++, std::move(task)});
    }
    // Moves the clock forward, running what falls due in order (including tasks they schedule).
    void advance(unsigned ms) {
        const unsigned long until = now_ + ms;
        for (;;) {
            auto next = std::min_element(tasks_.begin(), tasks_.end(), [](auto& a, auto& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == tasks_.end() || next->due > until)
                break;
            now_ = next->due;
            auto task = std::move(next->task);
            tasks_.erase(next);
            task();
        }
        now_ = until;
    }
    // Delays of the tasks waiting, from now.
    std::vector<unsigned long> pending() const {
        std::vector<unsigned long> delays;
        for (const auto& t : tasks_)
            delays.push_back(t.due - now_);
        return delays;
    }

private:
    struct Task {
        unsigned long due;
        unsigned long sequence;
        std::function<void()> task;
    };
    std::vector<Task> tasks_;
    unsigned long now_ = 0;
    unsigned long sequence_ = 0;
};

} // namespace testing_support
