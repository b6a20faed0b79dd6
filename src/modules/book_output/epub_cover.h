#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "modules/book_output/book_prepared.h"

// A typographic cover for the EPUB (and, when asked, the PDF, the DOCX and the preview): the title
// and, under it, the byline (the author) set on a plain coloured ground, drawn with Qt. Portrait
// at 1:1.6, the shape stores and reading apps show in a library.
inline constexpr int kCoverWidth = kEpubCoverWidth;
inline constexpr int kCoverHeight = 2560;

// Titles and bylines are one line each (already cleaned); an empty title shows as `untitled`, an
// empty byline is left out. An `image_width` under kCoverWidth draws the same cover scaled down
// (see build_epub). A null image when there is no memory for it.
QImage cover_image(const QString& title, const QString& byline, int image_width = kCoverWidth,
                   const QString& untitled = QStringLiteral("(Tanpa judul)"));
// The cover of a prepared book: its title, its author, its language's untitled text.
QImage cover_image(const PreparedBook& book, int image_width = kCoverWidth);

// The same cover as PNG bytes. False with *error set when the image cannot be made.
bool draw_cover(const PreparedBook& book, QByteArray* png, QString* error,
                int image_width = kCoverWidth);

// An image as an RGB PNG, one filter (none) for every row and the fastest deflate: the same pixels
// as Qt's writer, which tries every filter on every row and compresses hard, in a fifth of its
// time. False when the image is null.
bool encode_png(const QImage& image, QByteArray* png);
