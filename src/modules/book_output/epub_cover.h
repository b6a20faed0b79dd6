#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A typographic cover for the EPUB (and, when asked, the PDF, the DOCX and the preview): the title
// and the niche set on a plain coloured ground, drawn with Qt as PNG bytes. Portrait at 1:1.6, the
// shape stores and reading apps show in a library.
inline constexpr int kCoverWidth = 1600;
inline constexpr int kCoverHeight = 2560;

// Titles and niches are one line each (already cleaned); an empty title shows as untitled. A null
// image when there is no memory for it.
QImage cover_image(const QString& title, const QString& niche);

// The same cover as PNG bytes. False with *error set when the image cannot be made.
bool draw_cover(const QString& title, const QString& niche, QByteArray* png, QString* error);
