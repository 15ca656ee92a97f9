// One deadline for a whole call: every wait the call makes, on the Wayland socket or on a
// compositor's own channel, shares it, so a call with several waits is bounded as one.
#pragma once

#include <chrono>
#include <optional>

namespace velvane::wayland {

class CallClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit CallClock(std::chrono::milliseconds budget) : budget_(budget) {}

    // A running call's deadline; calls begun inside it share the outer one.
    class Call {
    public:
        explicit Call(CallClock& clock) : clock_(clock), outer_(!clock.deadline_) {
            if (outer_) clock_.deadline_ = Clock::now() + clock_.budget_;
        }
        ~Call() {
            if (outer_) clock_.deadline_.reset();
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        CallClock& clock_;
        bool outer_;
    };

    // The running call's deadline, or a whole budget from now outside a call.
    Clock::time_point deadline() const { return deadline_.value_or(Clock::now() + budget_); }
    std::chrono::milliseconds budget() const noexcept { return budget_; }

private:
    std::chrono::milliseconds budget_;
    std::optional<Clock::time_point> deadline_;
};

}  // namespace velvane::wayland
