#pragma once

#include <QString>
#include <vector>

#include "config/setting_members.h"

// What a compiled book holds; chapter texts are the Markdown the model wrote.
struct BookChapter {
    long long number = 0;  // as stored: a hand-edited file may hold any integer
    QString title;
    QString text;  // empty: not written yet (a short placeholder is shown)
};

struct BookContent {
    QString title;
    QString niche;            // empty when absent
    QString target_audience;  // empty when absent
    std::vector<BookChapter> chapters;
    // What names the book for the whole life of its project (its creation time and idea). The
    // EPUB's identifier is derived from it, so every compilation of one project carries the same
    // identifier and readers keep their place and notes. Empty: derived from the title.
    QString identity;
    // The language the book declares (a BCP 47 tag). The EPUB always declares it; the PDF and the
    // DOCX carry it in their metadata when it is not the default.
    QString language = QString::fromLatin1(setting::book_language.fallback);
    // The PDF and the DOCX open with the EPUB's cover as page 1, before the title page.
    bool cover_first = false;
};

// The three book writers. Each runs on the worker thread (no widgets), writes the whole file to a
// temporary file beside `path` and renames it into place only when complete, so a failure never
// leaves a partial book under the final name. On failure: false, and *error says why.
bool render_pdf(const BookContent& book, const QString& path, QString* error);
bool render_docx(const BookContent& book, const QString& path, QString* error);
bool render_epub(const BookContent& book, const QString& path, QString* error);
