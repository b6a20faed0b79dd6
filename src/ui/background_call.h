#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <thread>

#include "platform/chat_client.h"

// Runs one model call off the GUI thread, so the window keeps painting while the model writes.
// The work runs on a thread of its own with copies of what it needs (never a pointer into the live
// project) and a cancel token for its requests; what it hands back runs on the GUI thread, through
// the receiver's event queue, in the order it was posted. One call at a time.
class BackgroundCall {
  public:
    // Queues a closure to run on the GUI thread.
    using Post = std::function<void(std::function<void()>)>;
    // Returns what to do with the result on the GUI thread (may be empty); `post` sends progress
    // on the way.
    using Work = std::function<std::function<void()>(const CancelToken& cancel, const Post& post)>;

    explicit BackgroundCall(QObject* receiver);
    // Cancels a call still running and waits for its thread.
    ~BackgroundCall();
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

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

  private:
    void join();

    QPointer<QObject> receiver_;
    std::thread thread_;
    CancelToken cancel_;
    bool running_ = false;
    std::function<void()> on_running_changed_;
    // Closures posted by a call that was cancelled and waited for are dropped.
    std::shared_ptr<std::atomic<bool>> discarded_;
};
