#pragma once

#include <QString>
#include <vector>

#include "platform/chat_client.h"

// Going on with a chapter whose reply stopped short (at the token limit, or a stream that broke
// off): what of its text the request carries, what it asks, and how the continuation joins the
// text. The text so far is never cut back: every word the chapter holds stays, and the
// continuation is added at its exact end.
namespace chapter_continuation {

// The most of the text so far one request carries: its last characters, from a paragraph's start.
// About 3,000 tokens, so the request stays well inside any model's context whatever the chapter
// has grown to; the model needs the end to go on from, not the whole.
inline constexpr qsizetype kLongestTail = 12000;

// The end of `text` the request carries, exactly as stored: all of it when short enough, else
// from the first paragraph (or, lacking one, sentence) that starts inside its last kLongestTail
// characters.
QString tail_for_request(const QString& text);

// The last few words of `text` (from a word's start, trailing blanks aside) that the model is
// asked to begin with: its repeat of them shows exactly where the continuation joins.
QString seam_words(const QString& text);

// The request's last message, after the chapter's own prompt and the text so far.
QString instruction(const QString& text);

// The continuation request: the chapter's system message and prompt, the text so far as the
// model's own words, and the instruction.
std::vector<ChatMessage> request_messages(const QString& system_message,
                                          const QString& chapter_prompt, const QString& text);

// `text` followed by the model's continuation. `text` is kept byte for byte; a beginning of the
// continuation that repeats the end of `text` is dropped; the two meet with nothing or a space as
// the words need, with a new line only where the continuation opens a block, and inside a
// Markdown table or list with one line break, so the rows go on. A continuation that adds nothing
// gives `text` itself.
QString join(const QString& text, const QString& continuation);

}  // namespace chapter_continuation
