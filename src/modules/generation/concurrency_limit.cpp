/*
 * Moves a request limit between one and the ceiling. Both handlers ignore requests numbered below
 * window_start_, and a counted 429 or a raise starts a new window.
 */
#include "modules/generation/concurrency_limit.h"

#include <algorithm>

ConcurrencyLimit::ConcurrencyLimit(int ceiling)
    : ceiling_(std::max(1, ceiling)), current_(ceiling_) {}

bool ConcurrencyLimit::on_rate_limited(std::size_t request, std::size_t next_request) {
    if (request < window_start_) return false;
    const int before = current_;
    current_ = std::max(1, current_ / 2);
    window_start_ = next_request;
    successes_ = 0;
    return current_ != before;
}

bool ConcurrencyLimit::on_success(std::size_t request, std::size_t next_request) {
    if (request < window_start_ || current_ >= ceiling_) return false;
    // At a limit of 4, the fourth counted success raises it to 5.
    if (++successes_ < current_) return false;
    ++current_;
    window_start_ = next_request;
    successes_ = 0;
    return true;
}
