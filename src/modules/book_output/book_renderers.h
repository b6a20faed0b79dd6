#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    // The language the book declares (a BCP 47 tag), in every format's metadata, the default
    // included; the books' fixed words follow it (book_words).
    QString language = QString::fromLatin1(setting::book_language.fallback);
    // The PDF and the DOCX open with the EPUB's cover as page 1, before the title page.
    bool cover_first = false;
    // What the title page, the cover and the files' metadata say of the book; empty: not shown.
    QString subtitle;
    QString author;
    QString description;  // only what the user wrote: never our notes on the niche or audience
    QString date;         // YYYY-MM-DD, the day the book was compiled
    // Front and back matter the user put into the book; empty: none.
    QString introduction;
    QString conclusion;
    // Every chapter opens on a right-hand (odd) page of the PDF.
    bool chapters_on_right_page = false;
};

// Whether a chapter goes into the compiled books: one whose text is empty or only white space is
// left out of them and of their contents.
bool has_book_text(const BookChapter& chapter);
// The labels ("Bab 3", as the window names chapters) of the chapters the books leave out.
QStringList chapters_left_out(const BookContent& book);

// The three book writers. Each runs on the worker thread (no widgets), writes the whole file to a
// temporary file beside `path` and renames it into place only when complete, so a failure never
// leaves a partial book under the final name. On failure: false, and *error says why.
bool render_pdf(const BookContent& book, const QString& path, QString* error);
bool render_docx(const BookContent& book, const QString& path, QString* error);
bool render_epub(const BookContent& book, const QString& path, QString* error);

// The same books built in memory, nothing saved: *bytes is what render_* writes. On failure: false,
// and *reason says why (render_* reports it after the path).
bool build_docx(const BookContent& book, QByteArray* bytes, QString* reason);

// The EPUB's cover image is this many pixels wide (and 1.6 times as high). Most of an EPUB's
// making is drawing and compressing it: a caller that builds many books in a row may have it drawn
// smaller, the same drawing scaled down. render_epub uses the default.
inline constexpr int kEpubCoverWidth = 1600;
bool build_epub(const BookContent& book, QByteArray* bytes, QString* reason,
                int cover_width = kEpubCoverWidth);

// The PDF's layout budget: Qt's layout takes a few seconds per million characters, so a chapter
// that would cost it more than this many characters' worth (some 60,000 words of plain text, a
// whole book's worth; see prepare) is printed up to there, with a note that says so. render_pdf
// uses the default; a caller that lays out many books in a row may give less.
inline constexpr qsizetype kPdfLongestChapter = 400000;
bool build_pdf(const BookContent& book, QByteArray* bytes, QString* reason,
               qsizetype longest_chapter = kPdfLongestChapter);
