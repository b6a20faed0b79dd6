#pragma once

#include <QString>

// The fixed words a compiled book prints, in the book's language: the contents page's heading,
// the chapter headings, the front and back matter's names, the untitled book and the cover's
// name in a reader's menu. The window's own texts (the chapter label "Bab {n}: {title}") stay
// Indonesian whatever the book's language.
struct BookWords {
    QString contents;
    QString chapter;  // "%1" the chapter's number, "%2" its title
    QString introduction;
    QString conclusion;
    QString untitled;
    QString cover;

    // The heading of chapter `number` titled `title`.
    QString chapter_heading(long long number, const QString& title) const;
};

// The words of a language tag ("en", "pt-BR"), by its language subtag: Indonesian as the program
// has always printed them, a table of the languages we are sure of, English for any other.
const BookWords& book_words(const QString& language);
