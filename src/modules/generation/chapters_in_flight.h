#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "platform/chat_client.h"

// The chapters step 4 or a regeneration is writing, with their text as it arrives, for the window
// to show while they are written. The request threads write, the GUI thread reads; each piece
// costs one short lock, so the window can look as often as it likes without slowing a request.
class ChaptersInFlight {
  public:
    struct View {
        QString text;          // what has arrived so far (of a streamed reply)
        bool writing = false;  // the request is still under way
        double seconds = 0;    // since the request started, while it is under way
        quint64 round = 0;     // a new request for the chapter starts a new round
        // The stream is inside the model's reasoning (a think block, reasoning deltas): the
        // window says the model is thinking instead of showing nothing new.
        bool thinking = false;
    };

    ChaptersInFlight();

    // A request for the chapter starts: what it had before is dropped.
    void begin(qint64 number);
    void append(qint64 number, const QString& piece);
    // What came so far was the model's reasoning after all: dropped.
    void withdraw(qint64 number);
    void set_thinking(qint64 number, bool thinking);
    // The request ended, whole or not; the text stays for the window until clear().
    void end(qint64 number);
    // The chapter's text as it was stored, whole: the window shows it at once, also when no
    // streamed piece came (a service that refuses streaming) or the stored text differs from what
    // streamed (a continuation joined to it).
    void stored(qint64 number, const QString& text);
    // begin(), and the request's streamed text is appended as it arrives (withdrawn and marked
    // thinking as the stream says).
    void watch(qint64 number, RequestSignals& seen);
    void clear();

    std::optional<View> view(qint64 number) const;
    // Of the chapters still being written, the one whose request started last.
    std::optional<qint64> latest_writing() const;
    // Goes up with every change: the window redraws only when it moved.
    quint64 changes() const { return changes_.load(); }

  private:
    struct Entry {
        QString text;
        bool writing = false;
        bool thinking = false;
        qint64 started_ms = 0;
        quint64 round = 0;
    };

    mutable std::mutex mutex_;
    std::map<qint64, Entry> entries_;
    quint64 rounds_ = 0;
    QElapsedTimer clock_;
    std::atomic<quint64> changes_{0};
};
