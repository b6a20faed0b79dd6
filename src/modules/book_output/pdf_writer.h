#pragma once

#include <QByteArray>
#include <QString>

#include "modules/book_output/book_renderers.h"

// build_pdf with the number of threads that lay the chapters out beside the one that draws them
// (0: none, the drawing thread lays each out in turn; build_pdf takes pdf_layout_threads()). The
// bytes are the same whatever the number, but for the creation time Qt's writer stamps on them.
bool build_pdf_on(const BookContent& book, QByteArray* bytes, QString* reason,
                  qsizetype longest_chapter, int threads);
