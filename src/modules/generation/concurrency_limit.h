#pragma once

#include <cstddef>

// How many requests may be in flight at once against a service that rate-limits: halved after a
// 429 (multiplicative decrease, never below one) and raised by one after a whole window of
// successes (additive increase, never above the ceiling), as TCP does with its window. Requests
// are numbered in the order they start; a 429 of a request that started before the last decrease
// was part of the burst already answered and does not halve again, and only requests started
// since the last change count towards the next increase.
class ConcurrencyLimit {
  public:
    explicit ConcurrencyLimit(int ceiling);

    int current() const { return current_; }
    int ceiling() const { return ceiling_; }

    // The request numbered `request` met a 429; `next_request` is the number the next request to
    // start will get. True when the limit went down.
    bool on_rate_limited(std::size_t request, std::size_t next_request);
    // The request numbered `request` succeeded; `next_request` as above. True when the limit went
    // up.
    bool on_success(std::size_t request, std::size_t next_request);

  private:
    int ceiling_;
    int current_;
    std::size_t window_start_ = 0;  // first request started under the current limit
    int successes_ = 0;             // successes since then of requests started under it
};
