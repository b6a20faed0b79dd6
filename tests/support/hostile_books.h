#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "modules/book_output/book_renderers.h"
#include "platform/json_io.h"

// Chapter texts that stress the readers and writers where ordinary books never go: one enormous
// word, an enormous paragraph, very wide and very long tables, nesting thousands deep, huge numbers
// of headings, control characters. Generated, never stored: `bytes` is the rough size of each text,
// so tests use a small one and the benchmark a large one.
namespace hostile_books {

struct Input {
    const char* name;  // for figures and test names, e.g. "long_word"
    QString text;      // the chapter's Markdown
};

// Every hostile chapter text at about the given size. Tables and headings scale with it: at 10 MB
// the table is 5,000 columns wide or 50,000 rows long and there are 100,000 headings. Nesting is
// always 10,000 deep (lists, quotes, emphasis), repeated to fill the size.
std::vector<Input> chapter_texts(qsizetype bytes);

// One of the texts above by name (empty when there is none).
QString chapter_text(const char* name, qsizetype bytes);

// A book of one ordinary chapter and one hostile one (chapter 2).
BookContent book_with(const QString& hostile_text);

// A saved project with the same two chapters, as a document to write with json_io.
Json saved_project_with(const QString& hostile_text);

// The bytes of a saved project whose chapter 2 holds raw invalid UTF-8 and raw NUL bytes (not
// escaped), about `bytes` long: no JSON reader may accept it as it is.
QByteArray broken_saved_project(qsizetype bytes);

}  // namespace hostile_books
