#pragma once

#include <QString>

#include "modules/book_output/book_renderers.h"

// A book that goes where renderers break, generated deterministically: 30 chapters of about 60,000
// words in all, with tables, nested lists (an ordered one starting at 3), block quotes, code,
// rules, very long words and paragraphs, one empty chapter, one chapter full of "<", "&", "]]>",
// control characters, raw HTML, right-to-left and CJK text, a 300-character book title and a
// chapter title of punctuation only.
namespace book_fixture {

inline constexpr int kChapters = 30;
inline constexpr int kEmptyChapter = 4;         // its text is empty
inline constexpr int kHostileChapter = 9;       // markup characters, controls, RTL and CJK
inline constexpr int kPunctuationChapter = 13;  // its title is punctuation only
inline constexpr int kLongParagraphChapter = 7;

BookContent make_book();

// One sentence that appears, as plain text, in every chapter that has a text.
QString marker(int chapter_number);

// Sentences of the hostile chapter that a reader must find intact.
QString cjk_sentence();
QString arabic_sentence();
QString hebrew_sentence();
QString markup_sentence();  // holds "<", "&" and "]]>"

// The whole book as one Markdown document (title, then each chapter under "# Bab n: title"), the
// input a general converter gets in the benchmark.
QString as_markdown(const BookContent& book);

// Number of words (white-space separated runs) in all chapter texts.
int word_count(const BookContent& book);

}  // namespace book_fixture
