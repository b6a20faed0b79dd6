#pragma once

#include <QString>

// The prompts of a book written in English: the Indonesian prompts' structure and placeholders,
// in English words. Each template begins and ends with a line feed, as the Indonesian ones do.
namespace prompts_en {

QString titles();
QString niche();
QString table_of_contents();
QString chapter();
// The chapter prompt's last line, before which the book's context goes.
QString chapter_closing();
QString tables_line();
QString quotes_line();
// The last message of a request that goes on with a chapter that stopped short; %1 takes the last
// words the model is asked to begin with.
QString continuation();

// The book's context a chapter request may carry.
QString context_heading();   // takes %1 the book's title, %2 the contents list
QString context_current();   // marks the chapter being written in the contents list
QString context_earlier();   // %1 chapters left out before
QString context_later();     // %1 chapters left out after
QString context_place();     // %1 the chapter's place, %2 the number of chapters
QString context_previous();  // %1 number, %2 title, %3 summary of the chapter before

// Enrichment by type ("expand" for any other type) and polish.
QString enhancement(const QString& type);
QString improve();

// The tools.
QString summary();
QString marketing();
QString translation();

}  // namespace prompts_en
