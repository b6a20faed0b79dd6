#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/chat_client.h"

// Runs one model call off the GUI thread, so the window keeps painting while the model writes.
// The work runs on a thread of its own with copies of what it needs (never a pointer into the live
// project) and a cancel token for its requests; what it hands back runs on the GUI thread, in the
// order it was posted. One call at a time. Lives on the GUI thread.
class BackgroundCall : public QObject {
    Q_OBJECT
  public:
    // Queues a closure to run on the GUI thread.
    using Post = std::function<void(std::function<void()>)>;
    // Returns what to do with the result on the GUI thread (may be empty); `post` sends progress
    // on the way.
    using Work = std::function<std::function<void()>(const CancelToken& cancel, const Post& post)>;

    explicit BackgroundCall(QObject* parent = nullptr);
    // Cancels a call still running and waits for its thread.
    ~BackgroundCall() override;

    // Starts `work` on its own thread; false (and nothing runs) while a call is running. What the
    // work returns runs on the GUI thread after everything it posted, once the call counts as
    // finished.
    bool start(Work work);
    // From start until the work's result is handed to the GUI thread.
    bool running() const { return running_; }
    // Called on the GUI thread when a call starts and when it has ended (before its result runs),
    // so that the window can show whether something is running (its Stop button).
    void set_on_running_changed(std::function<void()> callback) {
        on_running_changed_ = std::move(callback);
    }
    // Stops the request in flight (its call fails as aborted); the work still ends normally.
    void cancel();
    // Whether the running call has been cancelled.
    bool cancelled() const { return running_ && cancel_ && cancel_->load(); }
    // Cancels and waits for the thread; nothing it posts runs any more.
    void cancel_and_wait();

  protected:
    bool event(QEvent* event) override;

  private:
    void join();
    void post_from_worker(std::function<void()> closure);

    std::thread thread_;
    CancelToken cancel_;
    bool running_ = false;
    // Closures cross to the GUI thread through this queue, under a lock the race detector sees;
    // an event tells the GUI thread to drain it. A call that was cancelled and waited for is
    // discarded: what it still posts is dropped.
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> on_running_changed_;
    std::shared_ptr<std::atomic<bool>> discarded_;
};
