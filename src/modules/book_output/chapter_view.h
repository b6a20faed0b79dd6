#pragma once

#include <QString>

#include "modules/book_output/book_renderers.h"

class QTextDocument;

// One chapter on screen the way the book prints it: its heading, then its Markdown as the book
// writers read it (the same walk, the same dropped repeat of the title, the same heading levels),
// with headings, lists, quotes, tables, code and emphasis in the PDF's look.
namespace chapter_view {

// What the view lays out at most, in characters' worth as the PDF measures a chapter (prepare):
// a text view lays out in worse than linear time, so a longer chapter shows up to there, with
// cut_note at the end. Tables are split as the PDF splits them.
inline constexpr qsizetype kLongestShown = 200000;
// Of a longer chapter only this much of its Markdown is read (up to a line's end): markup nested
// thousands deep costs the reading far more than it ever shows.
inline constexpr qsizetype kLongestRead = 1000000;

// Replaces the document's content with the chapter, in one edit so it is laid out once.
void show(QTextDocument& doc, const BookChapter& chapter);
// The same for the book's introduction or conclusion, under its name.
void show_matter(QTextDocument& doc, const QString& name, const QString& text);

// What closes a chapter shown cut; `left_out` counts the characters left out (UTF-16 units): of
// its text, and of the Markdown not read as written.
QString cut_note(qsizetype left_out);

}  // namespace chapter_view
