// The PDF's drawing: the cover, the title page, the contents and each chapter's pages painted one
// by one into a QPdfWriter, with the page number in the footer.
#include "modules/book_output/pdf_writer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/epub_cover.h"
#include "modules/book_output/pdf_front.h"
#include "modules/book_output/pdf_layout.h"
#include "modules/book_output/pdf_metadata.h"

namespace {

bool failed(QString* reason, const QString& why) {
    *reason = why;
    return false;
}

// The cover fills page 1: the image as large as the page's height allows, centred, on its own
// ground colour out to the page's edges.
void draw_cover_page(QPainter& painter, const QPdfWriter& writer, const QImage& cover) {
    const int dpi = writer.resolution();
    const QRectF full = writer.pageLayout().fullRectPixels(dpi);
    const QRectF paint = writer.pageLayout().paintRectPixels(dpi);
    // The painter's origin is the corner of the text area.
    const QRectF page = full.translated(-paint.topLeft());
    painter.fillRect(page, cover.pixelColor(0, 0));
    const QSizeF size = QSizeF(cover.size()).scaled(page.size(), Qt::KeepAspectRatio);
    const QRectF target(page.center().x() - size.width() / 2, page.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.drawImage(target, cover);
}

// Draws one chapter's pages.
class ChapterPainter {
  public:
    ChapterPainter(QPainter& painter, const PdfFrame& frame) : painter_(painter), frame_(frame) {
        ctx_.palette.setColor(QPalette::Text, Qt::black);
    }

    void draw(PdfChapter& ch, const PdfSlice& slice) {
        if (slice.head >= 0) {
            const PdfTableHead& head = ch.heads[static_cast<size_t>(slice.head)];
            range(ch, head.top, head.bottom, 0, {});
        }
        range(ch, slice.top, slice.bottom, slice.at, crossing(ch, slice));
    }

  private:
    static bool inside(qreal y, qreal top, qreal bottom) { return y >= top - 0.5 && y < bottom; }

    // The blocks the page's edges cut through: those of the atoms at either edge whose lines lie
    // both on this page and off it.
    static std::vector<QTextBlock> crossing(PdfChapter& ch, const PdfSlice& slice) {
        std::vector<QTextBlock> out;
        std::set<int> seen;
        const int n = static_cast<int>(ch.atoms.size());
        auto* layout = ch.document->documentLayout();
        for (const int atom :
             {slice.first_atom - 1, slice.first_atom, slice.end_atom - 1, slice.end_atom}) {
            if (atom < 0 || atom >= n) continue;
            for (const QTextBlock& block : ch.atom_blocks[static_cast<size_t>(atom)]) {
                const QTextLayout* lines = block.layout();
                if (!lines || lines->lineCount() < 2 || !seen.insert(block.blockNumber()).second)
                    continue;
                const qreal top = layout->blockBoundingRect(block).top();
                bool on = false, off = false;
                for (int i = 0; i < lines->lineCount(); ++i) {
                    const bool here = inside(top + lines->lineAt(i).y(), slice.top, slice.bottom);
                    on |= here;
                    off |= !here;
                }
                if (on && off) out.push_back(block);
            }
        }
        return out;
    }

    // The column's range [top, bottom) drawn `at` below the page's top. Qt draws every line of a
    // block that reaches into the range, the neighbour page's lines too: the blocks an edge cuts
    // through are hidden from it and drawn here line by line.
    void range(PdfChapter& ch, qreal top, qreal bottom, qreal at,
               const std::vector<QTextBlock>& cut) {
        QAbstractTextDocumentLayout* layout = ch.document->documentLayout();
        const QRectF view(0, top, frame_.width, bottom - top);
        painter_.save();
        painter_.translate(0, at - top);
        // Qt draws only what reaches into the context's clip, so the painter needs no clip of its
        // own (one would be written again with every change of pen in the PDF: a tenth of the
        // drawing). Lines that only touch the range's edge belong to the neighbour page.
        ctx_.clip = view.adjusted(0, 1, 0, -1);
        for (QTextBlock block : cut) block.setVisible(false);
        layout->draw(&painter_, ctx_);
        grids(ch, top, bottom);
        for (QTextBlock block : cut) {
            block.setVisible(true);
            const QRectF box = layout->blockBoundingRect(block);
            const QBrush background = block.blockFormat().background();
            const QTextLayout* lines = block.layout();
            painter_.setPen(Qt::black);
            // Line by line: QTextLayout::draw with a clip also draws the line above it. The box's
            // corner is the layout's position in the column, also inside a table cell, where the
            // layout's own position is relative to the cell.
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const qreal y = box.top() + line.y();
                if (!inside(y, top, bottom)) continue;
                if (background.style() != Qt::NoBrush) {
                    const qreal next = i + 1 < lines->lineCount()
                                           ? box.top() + lines->lineAt(i + 1).y()
                                           : box.bottom();
                    painter_.fillRect(QRectF(box.left(), y, box.width(), next - y), background);
                }
                line.draw(&painter_, box.topLeft());
            }
        }
        painter_.restore();
    }

    // The tables' lines within [top, bottom), each shared edge once.
    void grids(const PdfChapter& ch, qreal top, qreal bottom) {
        const qreal line = pdf_grid_line(frame_.dpi);
        for (const PdfChapter::Grid& g : ch.grids) {
            if (g.rows.empty() || g.columns.empty()) continue;
            const qreal from = std::max(g.rows.front(), top);
            const qreal to = std::min(g.rows.back(), bottom);
            if (from >= to + line) continue;
            const qreal left = g.columns.front() - line / 2;
            const qreal width = g.columns.back() - g.columns.front() + line;
            for (const qreal y : g.rows) {
                if (y + line / 2 > top && y - line / 2 < bottom)
                    painter_.fillRect(QRectF(left, y - line / 2, width, line), book_ink::kGrid);
            }
            for (const qreal x : g.columns)
                painter_.fillRect(QRectF(x - line / 2, from, line, to - from), book_ink::kGrid);
        }
    }

    QPainter& painter_;
    PdfFrame frame_;
    QAbstractTextDocumentLayout::PaintContext ctx_;
};

// The page layout every PDF page has: A5, the text area inside the margins.
QPageLayout page_layout() {
    return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(17, 16, 17, 10),
                       QPageLayout::Millimeter);
}

constexpr int kDpi = 600;

// Draws the book into PDF bytes. Each chapter is drawn as soon as it is laid out, while the
// threads lay out those after it; the title page and the contents, which name the pages the
// chapters start on, are drawn last and moved to the front of the page tree.
bool draw_book(const BookContent& book, const PreparedBook& prepared, PdfChapterLayouts& layouts,
               const PdfFrame& frame, QByteArray* out, QString* reason) {
    // Made in memory and saved whole, the same way as the other formats: a full disk then fails
    // the save, never a half-written PDF.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kDpi);
    writer.setPageLayout(page_layout());
    writer.setTitle(prepared.title);
    writer.setCreator(book_text::kApplication);
    writer.setDocumentXmpMetadata(pdf_xmp(prepared));
    QImage cover;
    if (book.cover_first) {
        cover = cover_image(prepared);
        if (cover.isNull()) return failed(reason, QStringLiteral("no memory for the cover"));
    }
    // Pages before the title page: the cover's. Page numbers count it, as a reader's page box does.
    const int before = cover.isNull() ? 0 : 1;
    const qreal footer = 10.0 * frame.dpi / 25.4;
    const PdfFrontPages front(prepared, &writer, frame);

    QPainter painter;
    if (!painter.begin(&writer))
        return failed(reason, QStringLiteral("the PDF writer could not start"));
    QFont footer_font(QStringLiteral("DejaVu Sans"));
    footer_font.setPointSizeF(8.5);
    const QFontMetricsF footer_metrics(footer_font, &writer);
    const QColor footer_ink(0x55, 0x55, 0x55);
    bool started = false;
    bool ok = true;
    // A new page of the writer, with its number in the footer (0: none).
    const auto next_page = [&](int number) {
        if (started && !writer.newPage()) ok = false;
        started = true;
        if (number > 0 && ok) {
            // Centred on the footer's bottom line: placed by hand, which costs the painter no
            // layout of its own for every page.
            const QString text = QString::number(number);
            painter.setFont(footer_font);
            painter.setPen(footer_ink);
            painter.drawText(QPointF((frame.width - footer_metrics.horizontalAdvance(text)) / 2,
                                     frame.height + footer - footer_metrics.descent()),
                             text);
        }
        return ok;
    };
    if (before > 0 && next_page(0)) draw_cover_page(painter, writer, cover);

    // The page each chapter starts on; a blank page goes before one that would open on a
    // left-hand (even) page when chapters open on the right.
    std::vector<int> numbers;
    int page = before + 1 + front.contents_pages() + 1;
    ChapterPainter chapter_painter(painter, frame);
    for (size_t i = 0; i < prepared.chapters.size() && ok; ++i) {
        PdfChapter& ch = layouts.chapter(i);
        if (!ch.ok) {
            painter.end();
            return failed(reason, QStringLiteral("the book could not be laid out in pages"));
        }
        if (prepared.chapters_on_right_page && page % 2 == 0 && next_page(0)) ++page;
        numbers.push_back(page);
        for (const PdfSlice& slice : ch.pages) {
            if (next_page(page++)) chapter_painter.draw(ch, slice);
        }
        layouts.drawn(i);
    }
    // The title page carries no number.
    if (next_page(0)) front.draw_title_page(painter);
    for (int i = 0; i < front.contents_pages(); ++i) {
        if (next_page(before + 2 + i)) front.draw_contents_page(painter, i, numbers);
    }
    if (!ok) {
        painter.end();
        return failed(reason, QStringLiteral("the PDF writer could not add a page"));
    }
    if (!painter.end()) return failed(reason, QStringLiteral("the PDF writer failed"));
    buffer.close();
    if (!move_last_pages(bytes, before, 1 + front.contents_pages()))
        return failed(reason, QStringLiteral("the PDF's pages could not be put in order"));
    // The author, the subject and the language go where Qt's writer has no setting for them.
    add_document_info(bytes, prepared);
    *out = bytes;  // shared, not copied
    return true;
}

}  // namespace

bool build_pdf_on(const BookContent& book, QByteArray* out, QString* reason,
                  qsizetype longest_chapter, int threads) {
    const PreparedBook prepared = prepare(book, longest_chapter);
    PdfFrame frame;
    frame.dpi = kDpi;
    const QRectF paint = page_layout().paintRectPixels(kDpi);
    // Whole device pixels: the layout works in fixed point.
    frame.width = std::floor(paint.width());
    frame.height = std::floor(paint.height() - 10.0 * kDpi / 25.4);  // above the footer

    // Outlives the writer in draw_book: the threads that laid the chapters out keep the fonts
    // the drawing used until the writer is done with them.
    PdfChapterLayouts layouts(prepared.chapters, frame, threads);
    const bool drawn = draw_book(book, prepared, layouts, frame, out, reason);
    layouts.release();
    return drawn;
}

bool build_pdf(const BookContent& book, QByteArray* out, QString* reason,
               qsizetype longest_chapter) {
    return build_pdf_on(book, out, reason, longest_chapter, pdf_layout_threads());
}

bool render_pdf(const BookContent& book, const QString& path, QString* error) {
    QByteArray bytes;
    QString reason;
    const bool built = build_pdf(book, &bytes, &reason);
    return save_built(path, built, bytes, reason, error);
}
