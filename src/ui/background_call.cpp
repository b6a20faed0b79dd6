#include "ui/background_call.h"

#include <QMetaObject>

#include "ui/thread_handoff.h"

BackgroundCall::BackgroundCall(QObject* receiver) : receiver_(receiver) {}

BackgroundCall::~BackgroundCall() { cancel_and_wait(); }

bool BackgroundCall::start(Work work) {
    if (running_) return false;
    join();  // the previous call's thread has posted its last closure; reap it
    running_ = true;
    cancel_ = make_cancel_token();
    discarded_ = std::make_shared<std::atomic<bool>>(false);

    QObject* receiver = receiver_.data();
    auto discarded = discarded_;
    // Each closure crosses to the GUI thread as a queued call on the receiver; Qt delivers them in
    // posting order. thread_handoff marks the hand-over for ThreadSanitizer (see its header).
    Post post = [receiver, discarded](std::function<void()> closure) {
        if (!receiver) return;
        thread_handoff::sending();
        QMetaObject::invokeMethod(
            receiver,
            [discarded, closure = std::move(closure)] {
                thread_handoff::received();
                if (!discarded->load()) closure();
            },
            Qt::QueuedConnection);
    };
    thread_ = std::thread([this, work = std::move(work), cancel = cancel_, post] {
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

void BackgroundCall::cancel() {
    if (cancel_) cancel_->store(true);
}

void BackgroundCall::cancel_and_wait() {
    if (discarded_) discarded_->store(true);
    cancel();
    join();
    running_ = false;
}

void BackgroundCall::join() {
    if (thread_.joinable()) thread_.join();
}
