/*
 * Runs one piece of work on a thread and brings its closures back to the GUI thread. The worker
 * appends to queue_ and posts a wake event; event() then drains the queue in order. The work's
 * result goes through the same queue last, and that closure ends the call, so running_ changes on
 * the GUI thread alone.
 */
#include "ui/background_call.h"

#include <QCoreApplication>
#include <QEvent>

#include "ui/thread_handoff.h"

namespace {

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

BackgroundCall::BackgroundCall(QObject* parent) : QObject(parent) {}

BackgroundCall::~BackgroundCall() { cancel_and_wait(); }

bool BackgroundCall::start(Work work) {
    if (running_) return false;
    join();  // the previous call's thread has posted its last closure; reap it
    running_ = true;
    cancel_ = make_cancel_token();
    // A new flag for each call, shared with its closures, so those left from a discarded call stay
    // dropped after another starts.
    discarded_ = std::make_shared<std::atomic<bool>>(false);
    auto discarded = discarded_;
    thread_ = std::thread([this, work = std::move(work), cancel = cancel_, discarded] {
        const Post post = [this, discarded](std::function<void()> closure) {
            post_from_worker([discarded, closure = std::move(closure)] {
                if (!discarded->load()) closure();
            });
        };
        std::function<void()> result = work(cancel, post);
        post([this, result = std::move(result)] {
            running_ = false;
            if (on_running_changed_) on_running_changed_();
            if (result) result();
        });
    });
    if (on_running_changed_) on_running_changed_();
    return true;
}

void BackgroundCall::post_from_worker(std::function<void()> closure) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(closure));
    }
    auto* wake = new QEvent(kDrainEvent);
    // Qt's event queue orders the post before the delivery, out of the race detector's sight.
    thread_handoff::sending();
    QCoreApplication::postEvent(this, wake);
}

bool BackgroundCall::event(QEvent* event) {
    if (event->type() != kDrainEvent) return QObject::event(event);
    thread_handoff::received();
    for (;;) {
        std::function<void()> closure;
        {
            // The lock covers only the removal, so the worker can post while a closure runs. One
            // event may drain several closures; later events then find the queue empty.
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            closure = std::move(queue_.front());
            queue_.pop_front();
        }
        closure();
    }
    return true;
}

void BackgroundCall::cancel() {
    if (cancel_) cancel_->store(true);
}

void BackgroundCall::cancel_and_wait() {
    // Set before the join, so closures already queued do nothing when their event arrives. The
    // closure that clears running_ is dropped too, hence the reset below; on_running_changed_ is
    // not called on this path.
    if (discarded_) discarded_->store(true);
    cancel();
    join();
    running_ = false;
}

void BackgroundCall::join() {
    if (thread_.joinable()) thread_.join();
}
