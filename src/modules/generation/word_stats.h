#pragma once

#include <QString>

class EbookProject;

// How long the chapters came out, in words, and whether one is far shorter than its token budget
// allows. The preview, the short-chapter mark and the statistics all count with count_words.
namespace word_stats {

// Words by Unicode's word boundaries (Qt's QTextBoundaryFinder): a word is a stretch between two
// boundaries that holds a letter or a digit. So "e-mail" is two words, "3.14" and "don't" one,
// Markdown marks and emoji none; Chinese and Japanese kanji and kana count one word per character
// (a katakana run is one), as word processors count them; Thai breaks at its word boundaries.
qsizetype count_words(const QString& text);

// About 0.75 English words per token: the provider's own rule of thumb (100 tokens ~ 75 words).
// English is the language its tokenizers pack best; Indonesian and Markdown marks take more tokens
// per word, so a chapter can reach at most about this many words and real ones stay below it.
inline constexpr double words_per_token = 0.75;

// The most words a reply of `max_tokens` tokens can hold, by the rule above.
qsizetype words_for_tokens(int max_tokens);

// A written chapter with fewer than a third of words_for_tokens(max_tokens) words (count_words).
// An unwritten chapter, or one without a single word, is never short: there is nothing to measure.
bool is_short(const QString& text, int max_tokens);

struct Book {
    qsizetype total_words = 0;  // over the chapters of the table of contents that have text
    int chapters = 0;           // entries of the table of contents
    int written = 0;            // entries whose chapter has text (as step 4 counts them)
    int short_chapters = 0;     // written chapters that are short for the budget
};
Book count_book(const EbookProject& project, int max_tokens);

}  // namespace word_stats
