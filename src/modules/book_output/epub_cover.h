#pragma once

#include <QByteArray>
#include <QString>

#include "modules/book_output/book_renderers.h"

// A typographic cover for the EPUB: the title and the niche set on a plain coloured ground, drawn
// with Qt as PNG bytes. Portrait at 1:1.6, the shape stores and reading apps show in a library.
inline constexpr int kCoverWidth = kEpubCoverWidth;
inline constexpr int kCoverHeight = 2560;

// Titles and niches are one line each (already cleaned); an empty title shows as untitled. False
// with *error set when the image cannot be made. An `image_width` under kCoverWidth draws the same
// cover scaled down (see build_epub).
bool draw_cover(const QString& title, const QString& niche, QByteArray* png, QString* error,
                int image_width = kCoverWidth);
