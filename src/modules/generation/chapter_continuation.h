#pragma once

#include <QString>

// Going on with a chapter whose reply stopped at the token limit: what of its text the request
// carries, what it asks, and how the continuation joins the text.
namespace chapter_continuation {

// The most of the text so far one request carries: its last characters, from a paragraph's or a
// sentence's start. About 3,000 tokens, so the request stays well inside any model's context
// whatever the chapter has grown to; the model needs the end to go on from, not the whole.
inline constexpr qsizetype kLongestTail = 12000;

// The text up to its last paragraph or sentence boundary: a half-written last sentence is dropped,
// so the model goes on from a whole one and the seam falls on a boundary. A boundary at a line's
// end keeps the line break after it (the continuation then starts a new block). A text without
// any boundary is kept whole, trailing blanks aside.
QString kept_part(const QString& text);

// The end of `kept` the request carries (all of it when short enough).
QString tail_for_request(const QString& kept);

// The request's last message, after the chapter's own prompt and the text so far.
QString instruction();

// `kept` (from kept_part) and the model's continuation as one text: a beginning of the continuation
// that repeats the end of `kept` is dropped, and the two meet with a blank line when a new block
// starts there (after a line break, or a continuation that opens with a paragraph, a heading, a
// list, a table or a quote), with a space otherwise, and with nothing before punctuation.
QString join(const QString& kept, const QString& continuation);

}  // namespace chapter_continuation
