#pragma once

#include <QTextBlock>
#include <QTextDocument>
#include <map>
#include <memory>
#include <vector>

#include "modules/book_output/book_prepared.h"

class QPaintDevice;

// The book laid out in pages: one QTextDocument holding the title page, the contents with the page
// each chapter starts on, and the chapters, broken into pages of the text area's size. The PDF
// writer only draws these pages.
struct PdfPages {
    std::unique_ptr<QTextDocument> document;
    int count = 0;  // 0: the book could not be laid out in pages
    // Blocks whose lines run over a page edge, under every page they touch (0-based); the drawing
    // draws these line by line so no line appears on two pages.
    std::map<int, std::vector<QTextBlock>> across;
};

// Lays the book out against the device's font metrics. width and height are the text area of a
// page in whole device pixels at dpi. The contents give page numbers counted from `first_page`
// for the title page (2 when a cover goes before it).
PdfPages lay_out_pages(const PreparedBook& book, QPaintDevice* device, qreal dpi, qreal width,
                       qreal height, int first_page = 1);
