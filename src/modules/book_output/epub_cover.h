#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "modules/book_output/book_renderers.h"

// A typographic cover for the EPUB (and, when asked, the PDF, the DOCX and the preview): the title
// and the niche set on a plain coloured ground, drawn with Qt. Portrait at 1:1.6, the shape stores
// and reading apps show in a library.
inline constexpr int kCoverWidth = kEpubCoverWidth;
inline constexpr int kCoverHeight = 2560;

// Titles and niches are one line each (already cleaned); an empty title shows as untitled. An
// `image_width` under kCoverWidth draws the same cover scaled down (see build_epub). A null image
// when there is no memory for it.
QImage cover_image(const QString& title, const QString& niche, int image_width = kCoverWidth);

// The same cover as PNG bytes. False with *error set when the image cannot be made.
bool draw_cover(const QString& title, const QString& niche, QByteArray* png, QString* error,
                int image_width = kCoverWidth);
