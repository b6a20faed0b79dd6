/*
 * Holds the streamed text and state of chapters by number, filled by request callbacks and read by
 * the window. begin() opens an entry with a fresh round; append(), withdraw() and set_thinking()
 * act only while it is being written; end() or stored() closes it with a text left to show. mutex_
 * guards the entries, while changes_ is atomic so that polling it needs no lock.
 */
#include "modules/generation/chapters_in_flight.h"

ChaptersInFlight::ChaptersInFlight() { clock_.start(); }

void ChaptersInFlight::begin(qint64 number) {
    {
        std::lock_guard lock(mutex_);
        Entry& entry = entries_[number];
        entry.text.clear();
        entry.writing = true;
        entry.thinking = false;
        entry.started_ms = clock_.elapsed();
        entry.round = ++rounds_;
    }
    // Raised after the change is in place, so a reader who sees the new count finds the change in
    // view().
    ++changes_;
}

void ChaptersInFlight::append(qint64 number, const QString& piece) {
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(number);
        // A piece that comes after end() or clear() is dropped, so it cannot alter a finished text
        // or bring an entry back.
        if (it == entries_.end() || !it->second.writing) return;
        it->second.text += piece;
    }
    ++changes_;
}

void ChaptersInFlight::withdraw(qint64 number) {
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(number);
        if (it == entries_.end() || !it->second.writing) return;
        it->second.text.clear();
    }
    ++changes_;
}

void ChaptersInFlight::set_thinking(qint64 number, bool thinking) {
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(number);
        if (it == entries_.end() || !it->second.writing || it->second.thinking == thinking) return;
        it->second.thinking = thinking;
    }
    ++changes_;
}

void ChaptersInFlight::end(qint64 number) {
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(number);
        if (it == entries_.end()) return;
        it->second.writing = false;
        it->second.thinking = false;
    }
    ++changes_;
}

void ChaptersInFlight::stored(qint64 number, const QString& text) {
    {
        std::lock_guard lock(mutex_);
        // A chapter that never began gets an entry here with round 0 and an empty text, which any
        // text starts with; hence the separate test for 0. With "abc" shown, a stored "abcde"
        // keeps the round, while "abX" starts a new one.
        Entry& entry = entries_[number];
        // A text that does not go on from what was shown is a new round: the window redraws it
        // whole instead of appending.
        if (!text.startsWith(entry.text) || entry.round == 0) entry.round = ++rounds_;
        entry.text = text;
        entry.writing = false;
    }
    ++changes_;
}

void ChaptersInFlight::watch(qint64 number, RequestSignals& seen) {
    begin(number);
    // The callbacks hold `this`, so the object must outlive their use; calling end() or stored()
    // is left to the caller.
    seen.on_text = [this, number](const QString& piece) { append(number, piece); };
    seen.on_text_withdrawn = [this, number] { withdraw(number); };
    seen.on_thinking = [this, number](bool thinking) { set_thinking(number, thinking); };
}

void ChaptersInFlight::clear() {
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    ++changes_;
}

std::optional<ChaptersInFlight::View> ChaptersInFlight::view(qint64 number) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(number);
    if (it == entries_.end()) return std::nullopt;
    const Entry& entry = it->second;
    View view;
    view.text = entry.text;  // shared, not copied: the next append detaches the writer's copy
    view.writing = entry.writing;
    view.thinking = entry.thinking;
    view.seconds = entry.writing ? double(clock_.elapsed() - entry.started_ms) / 1000.0 : 0;
    view.round = entry.round;
    return view;
}

std::optional<qint64> ChaptersInFlight::latest_writing() const {
    std::lock_guard lock(mutex_);
    std::optional<qint64> latest;
    // Rounds are counted from 1, so 0 lies below any entry being written, and the highest round
    // belongs to the request begun last.
    quint64 round = 0;
    for (const auto& [number, entry] : entries_) {
        if (entry.writing && entry.round > round) {
            round = entry.round;
            latest = number;
        }
    }
    return latest;
}
