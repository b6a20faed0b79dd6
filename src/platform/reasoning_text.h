#pragma once

#include <QString>

// A model's thinking written into the reply's text: <think>…</think> blocks (llama.cpp with its
// reasoning format off, LM Studio), and everything before a first </think> whose opening tag the
// server left in the prompt. None of it is text of the book.
namespace reasoning_text {

// The reply's text without its reasoning: every <think>…</think> block, an unclosed <think> and
// all after it, everything before a first </think> that has no opening tag, and stray closing
// tags. When something was taken out, the white space it leaves at the start goes too; a text
// without tags comes back unchanged. `removed` (optional) says whether anything was taken out.
QString without_reasoning(const QString& text, bool* removed = nullptr);

// The same for a text that arrives in pieces (a streamed reply): each piece gives the visible
// text to hand on. A </think> without an opening tag shows only once it arrives that what was
// handed on before it was reasoning: `withdraw` then says to drop everything handed on so far.
// The pieces joined may differ from without_reasoning() of the whole in white space only; the
// stored reply is always the latter.
class StreamFilter {
  public:
    struct Out {
        QString visible;
        bool withdraw = false;  // drop what was handed on before `visible`
    };
    Out feed(const QString& piece);
    // The reply has ended: what was held back (a '<' that began no tag) is text after all.
    Out finish();
    // Inside a think block: the model is thinking, nothing visible comes meanwhile.
    bool inside() const { return inside_; }

  private:
    void process(Out& out);
    void pass_on(QString text, Out& out);

    QString held_;  // not yet decided: a think block's text or a piece that may begin a tag
    bool inside_ = false;
    bool opened_ = false;   // a <think> came
    bool closed_ = false;   // a </think> came
    bool removed_ = false;  // reasoning was taken out: leading white space goes too
    bool emitted_ = false;  // something visible was handed on
};

}  // namespace reasoning_text
