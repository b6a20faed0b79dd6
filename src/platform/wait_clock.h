#pragma once

#include <chrono>
#include <functional>

// The clock the program waits by when a service asks it to (retries, rate limits). It runs at
// the real pace in the program; tests run it faster so that waits of minutes take moments, with
// every wait and every reading of the time scaled alike.
class WaitClock {
  public:
    using Real = std::chrono::steady_clock;
    using Duration = std::chrono::duration<double>;  // seconds of this clock

    // `speed`: seconds of this clock per real second (1 in the program; above 0).
    explicit WaitClock(double speed = 1.0);

    double speed() const { return speed_; }
    // Seconds of this clock since it was made.
    double now() const;
    // Waits `seconds` of this clock unless `stopped` turns true first (asked at least every 20 ms
    // of real time); false when cut short. A wait of zero or less returns at once.
    bool wait(double seconds, const std::function<bool()>& stopped = {}) const;
    // Waits until now() reaches `until`, as wait() does.
    bool wait_until(double until, const std::function<bool()>& stopped = {}) const;

  private:
    double speed_;
    Real::time_point start_;
};
