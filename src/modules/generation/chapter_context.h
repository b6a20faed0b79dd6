#pragma once

#include <QString>
#include <optional>

#include "modules/generation/book_language.h"
#include "platform/json_io.h"

// What a chapter request carries of the rest of the book when the setting "Konteks antarbab" is
// on: the book's title, its table of contents with the chapter's place in it, and (one chapter in
// flight at a time) a short summary of the chapter before. Every part is bounded, so the added
// text stays a few thousand characters however long the titles or the summary.
namespace chapter_context {

// One title in the contents list, in characters; longer ones end with "…".
inline constexpr qsizetype kLongestTitle = 120;
// The whole contents list. 30 chapters of the longest titles fit (about 4,000 characters); a far
// longer table keeps the chapters nearest this one and counts the others.
inline constexpr qsizetype kLongestContents = 6000;
// The previous chapter's summary, cut at a sentence's end where it can be.
inline constexpr qsizetype kLongestSummary = 1500;

struct PreviousChapter {
    qint64 number = 0;
    QString title;
    QString summary;
};

// The text inserted into the chapter's prompt for the chapter at `position` (1-based) of `toc`,
// in English for an English book, in Indonesian otherwise (the chapter prompt of a third language
// already asks for the answer in it).
QString block(const QString& book_title, const Json& toc, int position,
              const std::optional<PreviousChapter>& previous, const BookLanguage& language = {});

// The fingerprint of a chapter text a stored summary was made from: a summary whose fingerprint
// differs from the text's is out of date.
std::string fingerprint(const QString& text);

}  // namespace chapter_context
