#pragma once

#include <QByteArray>

#include "modules/book_output/book_prepared.h"

// What the finished PDF gets beyond what Qt's writer does: the author, the subject (only a
// description the user wrote), the subtitle and the language, in the document information and the
// XMP metadata alike; and the order of its pages.

// The XMP packet: dc:title, dc:creator, dc:language, dc:date, dc:description, pdfx:Subtitle.
QByteArray pdf_xmp(const PreparedBook& book);

// Adds /Author, /Subject and /Subtitle to the finished file's document information and /Lang to
// its catalog, moving the cross-reference offsets along. False, and the bytes untouched, when
// the file is not laid out as Qt's writer lays it out.
bool add_document_info(QByteArray& pdf, const PreparedBook& book);

// Moves the last `count` pages to just after the first `keep` ones, in the page tree's order
// (the pages' own objects stay where they are). False, and the bytes untouched, when the page
// tree is not where and as Qt's writer puts it.
bool move_last_pages(QByteArray& pdf, int keep, int count);
