#pragma once

#include <QByteArray>

#include "modules/book_output/book_prepared.h"

// What the PDF says of itself beyond what Qt's writer sets (the title and the creating program):
// the author, the subject (only a description the user wrote), the subtitle and the language, in
// the document information and the XMP metadata alike.

// The XMP packet: dc:title, dc:creator, dc:language, dc:date, dc:description, pdfx:Subtitle.
QByteArray pdf_xmp(const PreparedBook& book);

// Adds /Author, /Subject and /Subtitle to the finished file's document information and /Lang to
// its catalog, moving the cross-reference offsets along. False, and the bytes untouched, when
// the file is not laid out as Qt's writer lays it out.
bool add_document_info(QByteArray& pdf, const PreparedBook& book);
