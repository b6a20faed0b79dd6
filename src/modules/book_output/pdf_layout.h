#pragma once

#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <vector>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/markdown_flow.h"
#include "modules/book_output/pdf_pagination.h"

// The measures of the PDF's text area, in device pixels at `dpi`.
struct PdfFrame {
    qreal dpi = 600;
    qreal width = 0;   // whole pixels: the layout works in fixed point
    qreal height = 0;  // the text area above the footer
};

// The printed look at the device's resolution, shared by the chapters and the front pages.
FlowLook pdf_look(qreal dpi);

// Qt's layout takes block top and bottom margins, tab positions and table lengths in reference
// pixels (96 per inch).
inline qreal ref_pt(qreal v) { return v * 96.0 / 72.0; }

// The width of a table's grid lines, in device pixels.
inline qreal pdf_grid_line(qreal dpi) { return 0.5 * dpi / 72.0; }

// One chapter laid out as one long column in a document of its own and broken into pages. Each
// chapter is laid out on its own, so no chapter's layout depends on another's or on the order
// they are laid out in.
struct PdfChapter {
    std::shared_ptr<QPaintDevice> metrics;  // what the document is laid out against
    std::unique_ptr<QTextDocument> document;
    std::vector<PdfAtom> atoms;
    std::vector<PdfTableHead> heads;
    std::vector<PdfSlice> pages;
    // Each table's grid, drawn by us once per shared edge: the edges between its rows (top to
    // bottom) and between its columns (left to right).
    struct Grid {
        std::vector<qreal> rows;
        std::vector<qreal> columns;
    };
    std::vector<Grid> grids;
    // The blocks an atom's lines belong to (one for a line, a row's cells for a table row): a
    // page edge can only cut through these.
    std::vector<std::vector<QTextBlock>> atom_blocks;
    bool ok = false;  // false: the layout stopped short
};

// At most this many threads lay the chapters out beside the one that draws them, when the caller
// leaves the number open: the drawing takes about twice the layout's time, so more would only
// add each one's fonts and memory.
inline constexpr int kPdfLayoutThreads = 3;
int pdf_layout_threads();  // the number for this machine

// Lays out the chapters, each into its own document, on `threads` threads beside the caller's
// (0: on the caller's, one by one as it asks for them). The result is the same whatever the
// number of threads: chapters are laid out independently of one another. `chapters` must outlive
// this object.
class PdfChapterLayouts {
  public:
    PdfChapterLayouts(const std::vector<PreparedChapter>& chapters, const PdfFrame& frame,
                      int threads);
    ~PdfChapterLayouts();
    PdfChapterLayouts(const PdfChapterLayouts&) = delete;
    PdfChapterLayouts& operator=(const PdfChapterLayouts&) = delete;

    // Chapter i laid out, its document belonging to the calling thread; waits for it if need be.
    PdfChapter& chapter(size_t i);
    // Frees chapter i's document once it is drawn (its pages stay).
    void drawn(size_t i);
    // Frees every document and ends the threads. A font engine a layout holds on to lives in the
    // font cache of the thread that made it, and the PDF writer keeps the engines it drew with
    // until it is destroyed: call this only after the writer is gone.
    void release();

  private:
    struct Workers;
    const std::vector<PreparedChapter>& source_;
    PdfFrame frame_;
    std::vector<PdfChapter> chapters_;
    std::unique_ptr<Workers> workers_;
};

// How far below the top of its first page a chapter's heading begins, in device pixels.
qreal pdf_chapter_drop(qreal dpi);
