#pragma once

#include <QByteArray>
#include <QString>

#include "modules/book_output/book_renderers.h"

// build_pdf with the number of threads the chapters are laid out on (0: one per core, up to
// kPdfLayoutThreads). The bytes
// are the same whatever the number, but for the creation time Qt's writer stamps on the file.
bool build_pdf_on(const BookContent& book, QByteArray* bytes, QString* reason,
                  qsizetype longest_chapter, int threads);
