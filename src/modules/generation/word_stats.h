#pragma once

#include <QString>

class EbookProject;

// How long the chapters came out, in words as the edit dialog counts them (text::word_count), and
// whether one is far shorter than its token budget allows.
namespace word_stats {

// About 0.75 English words per token: the provider's own rule of thumb (100 tokens ~ 75 words).
// English is the language its tokenizers pack best; Indonesian and Markdown marks take more tokens
// per word, so a chapter can reach at most about this many words and real ones stay below it.
inline constexpr double words_per_token = 0.75;

// The most words a reply of `max_tokens` tokens can hold, by the rule above.
qsizetype words_for_tokens(int max_tokens);

// A written chapter under a third of words_for_tokens(max_tokens). Scripts written without blanks
// between words (Chinese, Japanese) count one word per character here, the way word processors
// count them, so a full chapter in them is not taken for a short one. An unwritten (empty)
// chapter is never short: there is nothing to measure yet.
bool is_short(const QString& text, int max_tokens);

struct Book {
    qsizetype total_words = 0;  // over the chapters of the table of contents that have text
    int chapters = 0;           // entries of the table of contents
    int written = 0;            // entries whose chapter has text (as step 4 counts them)
    int short_chapters = 0;     // written chapters that are short for the budget
};
Book count_book(const EbookProject& project, int max_tokens);

}  // namespace word_stats
