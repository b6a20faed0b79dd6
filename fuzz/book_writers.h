#pragma once

#include <QByteArray>
#include <QString>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/pdf_writer.h"

// The book writers as the fuzz targets call them: the file's bytes built in memory, nothing saved
// (saving is the same atomic write for every format, and a save would wait for the disk). The
// writers' own entry points are called here and nowhere else in fuzz/, so a change of their
// signature is a change of this file alone.
namespace book_writers {

// The PDF's layout budget: at most this many chapters, each laid out up to this many characters'
// worth (see prepare). The program's budget lays a whole book out in seconds; this one keeps a run
// to a few hundredths of a second (each page costs Qt's PDF engine two 10 MB buffers, which
// AddressSanitizer maps and poisons afresh) while every kind of block, the cut and its note still
// come through.
inline constexpr size_t kPdfChapters = 4;
inline constexpr qsizetype kPdfLongestChapter = 2000;
static_assert(kPdfLongestChapter < ::kPdfLongestChapter);

inline bool pdf(const BookContent& book, QByteArray* bytes, QString* reason) {
    return build_pdf(book, bytes, reason, kPdfLongestChapter);
}

// The same with the chapters laid out on `threads` threads beside the drawing one (0: none).
inline bool pdf_on(const BookContent& book, QByteArray* bytes, QString* reason, int threads) {
    return build_pdf_on(book, bytes, reason, kPdfLongestChapter, threads);
}

inline bool docx(const BookContent& book, QByteArray* bytes, QString* reason) {
    return build_docx(book, bytes, reason);
}

// The EPUB's cover, drawn at an eighth of its size: the same drawing, a sixty-fourth of the pixels
// to fill and compress, which are most of an EPUB's making.
inline constexpr int kEpubCoverWidth = ::kEpubCoverWidth / 8;

inline bool epub(const BookContent& book, QByteArray* bytes, QString* reason) {
    return build_epub(book, bytes, reason, kEpubCoverWidth);
}

// A book from fuzz input: fields cut at the record separator (0x1e). The first is the title (its
// second, third and fourth lines the subtitle, the author and the description); each further one
// is a chapter (up to `chapters`), its first line the chapter's title and the rest its Markdown
// text. The first chapter's text is also the introduction, the last one's the conclusion.
BookContent book_from_input(const uint8_t* data, size_t size, size_t chapters = 8);

// How many chapters the compiled book holds: those with text, and the front and back matter.
inline size_t chapters_in_book(const BookContent& book) { return prepare(book).chapters.size(); }

}  // namespace book_writers
