/*
 * Takes think blocks out of a model's reply, either from a whole text at once or from pieces as
 * they arrive. The streaming side appends each piece to a held buffer, and one loop cuts that
 * buffer at the tags and hands on what is certainly visible. Its flags carry over from piece to
 * piece, so one filter object serves one reply, with finish() called last to release what is still
 * held.
 */
#include "platform/reasoning_text.h"

namespace reasoning_text {
namespace {

const QString kOpen = QStringLiteral("<think>");
const QString kClose = QStringLiteral("</think>");

QString left_trimmed(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return text.mid(i);
}

// How many characters at the end of `text` could begin one of the two tags.
qsizetype partial_tag_length(const QString& text) {
    // The longest unfinished tag is "</think", 7 characters, so looking further back is pointless.
    // "Hi <th" gives 3, "a < b" gives 0.
    const qsizetype from = std::max<qsizetype>(0, text.size() - (kClose.size() - 1));
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('<')) continue;
        const QStringView rest = QStringView(text).mid(i);
        if (kOpen.startsWith(rest) || kClose.startsWith(rest)) return text.size() - i;
    }
    return 0;
}

}  // namespace

QString without_reasoning(const QString& text, bool* removed) {
    bool taken = false;
    QString out = text;
    if (out.contains(QLatin1Char('<'))) {
        const qsizetype close = out.indexOf(kClose);
        const qsizetype open = out.indexOf(kOpen);
        // Runs before the loop below, which pairs tags and would leave this leading reasoning in
        // place. "a</think>b<think>c</think>d" becomes "b<think>c</think>d" here and "bd" after
        // the loop.
        if (close >= 0 && (open < 0 || close < open)) {
            out = out.mid(close + kClose.size());
            taken = true;
        }
        for (;;) {
            const qsizetype start = out.indexOf(kOpen);
            if (start < 0) break;
            taken = true;
            const qsizetype end = out.indexOf(kClose, start + kOpen.size());
            if (end < 0) {
                out.truncate(start);  // cut while thinking: all of it was reasoning
                break;
            }
            out.remove(start, end + kClose.size() - start);
        }
        if (out.contains(kClose)) {
            out.remove(kClose);
            taken = true;
        }
        if (taken) out = left_trimmed(out);
    }
    if (removed) *removed = taken;
    return out;
}

StreamFilter::Out StreamFilter::feed(const QString& piece) {
    Out out;
    held_ += piece;
    process(out);
    return out;
}

StreamFilter::Out StreamFilter::finish() {
    Out out;
    // Inside an unclosed block the held text is at most the start of a closing tag, so it is
    // dropped as reasoning.
    if (!inside_) pass_on(held_, out);
    held_.clear();
    return out;
}

void StreamFilter::pass_on(QString text, Out& out) {
    // A piece of nothing but white space becomes empty here and leaves emitted_ false, so the
    // trimming goes on into the next piece.
    if (removed_ && !emitted_) text = left_trimmed(text);
    if (text.isEmpty()) return;
    emitted_ = true;
    out.visible += text;
}

void StreamFilter::process(Out& out) {
    for (;;) {
        if (inside_) {
            const qsizetype close = held_.indexOf(kClose);
            if (close < 0) {
                // Only a possible start of the closing tag is worth keeping.
                held_ = held_.right(partial_tag_length(held_));
                return;
            }
            held_.remove(0, close + kClose.size());
            inside_ = false;
            closed_ = true;
            continue;
        }
        const qsizetype open = held_.indexOf(kOpen);
        const qsizetype close = held_.indexOf(kClose);
        if (close >= 0 && (open < 0 || close < open)) {
            // Only the first tag of the reply can withdraw text; a later stray closing tag is
            // merely dropped. After "plan" was handed on, the piece "ning</think> Hi" gives
            // withdraw with visible "Hi": resetting emitted_ lets the space be trimmed.
            if (!opened_ && !closed_) {
                // The opening tag was never sent: all before this was the model thinking.
                out.visible.clear();
                out.withdraw = true;
                emitted_ = false;
            } else {
                pass_on(held_.left(close), out);
            }
            held_.remove(0, close + kClose.size());
            closed_ = true;
            removed_ = true;
            continue;
        }
        if (open >= 0) {
            pass_on(held_.left(open), out);
            held_.remove(0, open + kOpen.size());
            inside_ = true;
            opened_ = true;
            removed_ = true;
            continue;
        }
        // No whole tag is left, but one may be split across pieces: of "Hi <th", "Hi " goes out
        // and "<th" waits for the next piece.
        const qsizetype keep = partial_tag_length(held_);
        pass_on(held_.left(held_.size() - keep), out);
        held_ = held_.right(keep);
        return;
    }
}

}  // namespace reasoning_text
