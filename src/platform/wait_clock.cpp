/*
 * Measures scaled time from a steady clock, so changes to the system time do not disturb it, and
 * waits in short sleeps.
 */
#include "platform/wait_clock.h"

#include <algorithm>
#include <thread>

namespace {

// How often a wait looks at its stop condition, in real time.
constexpr std::chrono::milliseconds kPoll{20};

}  // namespace

// speed_ is a divisor in wait_until, so zero or less falls back to 1.
WaitClock::WaitClock(double speed) : speed_(speed > 0 ? speed : 1.0), start_(Real::now()) {}

double WaitClock::now() const {
    return std::chrono::duration_cast<Duration>(Real::now() - start_).count() * speed_;
}

bool WaitClock::wait(double seconds, const std::function<bool()>& stopped) const {
    return wait_until(now() + seconds, stopped);
}

bool WaitClock::wait_until(double until, const std::function<bool()>& stopped) const {
    for (;;) {
        // Asked before the deadline, so a stop wins even when no time is left.
        if (stopped && stopped()) return false;
        const double left = until - now();
        if (left <= 0) return true;
        // At speed 60, 30 seconds left are half a real second, slept in steps of up to kPoll.
        const auto real_left = std::chrono::duration_cast<Real::duration>(Duration(left / speed_));
        std::this_thread::sleep_for(std::min<Real::duration>(real_left, kPoll));
    }
}
