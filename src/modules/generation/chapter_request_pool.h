#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "modules/generation/book_usage.h"
#include "platform/chat_client.h"

// Chapter requests running at once, each on a thread of its own, for the one thread that stores
// their results. The requests see nothing but what they were given; their results come back
// through a locked queue, so the project is only ever touched by the thread that owns it.
// Every request shares the pool's cancel token: cancel_all() stops them all at their request in
// flight. The destructor cancels what still runs and waits for it.
class ChapterRequestPool {
  public:
    // What one request gave: its text (none on failure) and how the reply ended.
    struct Reply {
        std::optional<QString> text;
        QString finish_reason;
        bool broke_off = false;      // the text is what came of a streamed reply that broke off
        bool added_nothing = false;  // a continuation added nothing: the text is still cut
        book_usage::Usage usage;     // what the request's replies spent
    };
    // One request, given the pool's token and what it met on its way.
    using Work = std::function<Reply(const CancelToken&, RequestSignals&)>;

    struct Outcome {
        std::size_t request = 0;  // the number start() gave it
        int position = 0;         // the caller's tag (the chapter's place in the table)
        std::optional<QString> text;
        QString finish_reason;
        bool broke_off = false;
        bool added_nothing = false;
        book_usage::Usage usage;
        // What the request met on its way.
        int rate_limited = 0;
        bool quota_exhausted = false;
        bool ran_out_on_rate_limit = false;
        long long retry_after_ms = -1;
        QString notice;  // RequestSignals::notice(): what the user must change
        QString cause;   // RequestSignals::cause(): why the request failed
    };

    ChapterRequestPool() = default;
    ~ChapterRequestPool();
    ChapterRequestPool(const ChapterRequestPool&) = delete;
    ChapterRequestPool& operator=(const ChapterRequestPool&) = delete;

    // Starts `work` on a new thread; returns its number (0, 1, 2, ... in the order started).
    std::size_t start(int position, Work work);
    // The next finished request, waiting at most `wait`; nothing when none finished in time.
    std::optional<Outcome> next(std::chrono::milliseconds wait);
    // Stops every request in flight (they fail as aborted) and waits for all of them; returns
    // what had finished, in the order it finished.
    std::deque<Outcome> cancel_all();

    // Started and not yet handed back by next().
    std::size_t in_flight() const { return running_.size(); }
    std::size_t started() const { return started_; }
    // Calls `visit` with the number, position and RequestSignals of every request in flight.
    void for_each_in_flight(
        const std::function<void(std::size_t, int, const RequestSignals&)>& visit) const;

  private:
    struct Running {
        int position = 0;
        RequestSignals seen;
        std::thread thread;
    };

    void join(std::size_t request);

    CancelToken token_ = make_cancel_token();
    std::map<std::size_t, std::unique_ptr<Running>> running_;  // touched by the owner alone
    std::size_t started_ = 0;

    std::mutex mutex_;  // guards finished_
    std::condition_variable wake_;
    std::deque<Outcome> finished_;
};
