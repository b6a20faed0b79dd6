/*
 * Runs blocking work on threads and brings the results back to their owner. start() numbers a
 * request and launches its thread, which queues an Outcome under mutex_ and signals wake_. next()
 * takes the oldest Outcome and joins its thread, while cancel_all() sets the shared token and
 * joins whatever is left. running_ is used without a lock, so these methods belong to one thread.
 */
#include "modules/generation/chapter_request_pool.h"

#include <exception>

ChapterRequestPool::~ChapterRequestPool() { cancel_all(); }

std::size_t ChapterRequestPool::start(int position, Work work) {
    const std::size_t request = started_++;
    auto running = std::make_unique<Running>();
    running->position = position;
    // The thread keeps this raw pointer: the Running sits on the heap, and join() erases it only
    // after the thread has ended.
    RequestSignals* seen = &running->seen;
    running->thread = std::thread([this, request, position, seen, work = std::move(work)] {
        Outcome outcome;
        outcome.request = request;
        outcome.position = position;
        try {
            Reply reply = work(token_, *seen);
            outcome.text = std::move(reply.text);
            outcome.finish_reason = std::move(reply.finish_reason);
            outcome.broke_off = reply.broke_off;
            outcome.added_nothing = reply.added_nothing;
            outcome.usage = std::move(reply.usage);
        } catch (...) {
            // A request that throws is a failed chapter like any other.
        }
        outcome.rate_limited = seen->rate_limited.load();
        outcome.quota_exhausted = seen->quota_exhausted.load();
        outcome.ran_out_on_rate_limit = seen->ran_out_on_rate_limit.load();
        outcome.retry_after_ms = seen->retry_after_ms.load();
        outcome.notice = seen->notice();
        outcome.cause = seen->cause();
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(outcome));
        }
        wake_.notify_all();
    });
    running_.emplace(request, std::move(running));
    return request;
}

std::optional<ChapterRequestPool::Outcome> ChapterRequestPool::next(
    std::chrono::milliseconds wait) {
    std::optional<Outcome> outcome;
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, wait, [this] { return !finished_.empty(); })) return outcome;
        outcome = std::move(finished_.front());
        finished_.pop_front();
    }
    join(outcome->request);
    return outcome;
}

std::deque<ChapterRequestPool::Outcome> ChapterRequestPool::cancel_all() {
    // The token goes first, or the joins would wait for requests to run their full course. mutex_
    // is not held meanwhile, since a thread needs it to queue its outcome before it can end.
    token_->store(true);
    while (!running_.empty()) join(running_.begin()->first);
    std::lock_guard lock(mutex_);
    // Cancelled requests are in here too; the emptied queue makes a second call return nothing.
    return std::exchange(finished_, {});
}

void ChapterRequestPool::for_each_in_flight(
    const std::function<void(std::size_t, int, const RequestSignals&)>& visit) const {
    for (const auto& [request, running] : running_)
        visit(request, running->position, running->seen);
}

void ChapterRequestPool::join(std::size_t request) {
    const auto it = running_.find(request);
    if (it == running_.end()) return;
    if (it->second->thread.joinable()) it->second->thread.join();
    running_.erase(it);
}
