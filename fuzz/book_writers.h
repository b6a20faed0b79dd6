#pragma once

#include <QString>

#include "modules/book_output/book_renderers.h"

// The book writers as the fuzz targets call them. The writers' own entry points are called here
// and nowhere else in fuzz/, so a change of their signature is a change of this file alone.
namespace book_writers {

inline bool pdf(const BookContent& book, const QString& path, QString* error) {
    return render_pdf(book, path, error);
}

inline bool docx(const BookContent& book, const QString& path, QString* error) {
    return render_docx(book, path, error);
}

inline bool epub(const BookContent& book, const QString& path, QString* error) {
    return render_epub(book, path, error);
}

// A book from fuzz input: fields cut at the record separator (0x1e). The first is the title; each
// further one is a chapter (up to eight), its first line the chapter's title and the rest its
// Markdown text.
BookContent book_from_input(const uint8_t* data, size_t size);

}  // namespace book_writers
