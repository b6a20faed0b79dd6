// The PDF's page layout: the prepared book written into a QTextDocument in A5 pages, headings kept
// with their text, the contents filled with page numbers once the pages are known.
#include "modules/book_output/pdf_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "modules/book_output/markdown_flow.h"

namespace {

using namespace book_text;
using Face = MarkdownFlow::Face;

// The title page's greys: a missing title, and the niche and audience under the title.
const QColor kUntitledInk(0x77, 0x77, 0x77);
const QColor kSubtitleInk(0x44, 0x44, 0x44);

// Qt's layout scales some lengths from its reference pixels (96 per inch) to the device and takes
// others as device pixels: block top and bottom margins, tab positions and table lengths are
// reference pixels (ref_*); left and right margins, the first-line indent and the page size are
// device pixels (mm in print_look).
qreal ref_pt(qreal v) { return v * 96.0 / 72.0; }
qreal ref_mm(qreal v) { return v * 96.0 / 25.4; }

// The printed look, at the device's resolution.
FlowLook print_look(qreal dpi) {
    const auto mm = [dpi](qreal v) { return v * dpi / 25.4; };
    FlowLook look;
    // Symbola last, for emoji: left to itself Qt takes the colour emoji font, whose bitmap glyphs
    // a PDF cannot carry, and the emoji come out as blank gaps.
    look.serif = {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif CJK SC"),
                  QStringLiteral("Symbola")};
    look.sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Symbola")};
    look.mono = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                 QStringLiteral("Symbola")};
    look.device_per_reference = dpi / 96.0;
    look.body_size = 10.5;
    look.heading_sizes[0] = 13.5;
    look.heading_sizes[1] = 11.5;
    look.heading_sizes[2] = 10.5;
    look.code_size = 8.5;
    look.cell_size = 9.5;
    look.paragraph_gap = ref_pt(5);
    look.list_gap = ref_pt(3);
    look.heading_top[0] = ref_pt(14);
    look.heading_top[1] = ref_pt(10);
    look.heading_bottom[0] = ref_pt(6);
    look.heading_bottom[1] = ref_pt(4);
    look.code_top = ref_pt(2);
    look.code_bottom = ref_pt(7);
    look.rule_top = ref_pt(4);
    look.rule_bottom = ref_pt(8);
    look.table_top = ref_pt(3);
    look.table_bottom = ref_pt(8);
    look.cell_padding = ref_mm(1.2);
    look.cell_border = ref_pt(0.5);
    look.table_width = 98.5;
    look.list_indent = mm(6.5);
    look.quote_indent = mm(5);
    look.code_inset = mm(2);
    return look;
}

class PdfBuilder {
  public:
    PdfBuilder(QTextDocument& doc, qreal dpi, qreal text_width, qreal text_height, int first_page)
        : doc_(doc),
          flow_(doc, print_look(dpi)),
          dpi_(dpi),
          width_(text_width),
          height_(text_height),
          first_page_(first_page) {}

    void build(const PreparedBook& book) {
        title_page(book);
        contents(book);
        for (const PreparedChapter& ch : book.chapters) chapter(ch);
    }

    // Qt has no keep-with-next: a heading that ends up last on its page, its text on the next,
    // moves to the next page itself. And Qt can leave the first line of a block straddling a page
    // edge (seen right after a table); such a block starts the next page too. Each move shifts
    // what follows, so this repeats a few times; every round is one relayout.
    void settle_page_breaks() {
        for (int round = 0; round < 4; ++round) {
            std::vector<QTextBlock> to_move;
            // Blocks of the page flow only; tables split their rows over pages themselves.
            for (auto it = doc_.rootFrame()->begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (block.isValid() && straddles(block)) to_move.push_back(block);
            }
            for (const int position : flow_.heading_starts()) {
                const QTextBlock heading = doc_.findBlock(position);
                // The text that follows: past the empty block a table leaves in front of itself.
                QTextBlock next = heading.next();
                while (next.isValid() && next.length() <= 1) next = next.next();
                const QTextBlock previous = heading.previous();
                if (!next.isValid() || !previous.isValid()) continue;
                const int page = page_of(heading, true);
                // Already at the top of a page: moving it would gain nothing.
                if (page != page_of(previous, true)) continue;
                if (page_of(next) != page) to_move.push_back(heading);
            }
            if (to_move.empty()) return;
            QTextCursor batch(&doc_);
            batch.beginEditBlock();
            for (const QTextBlock& block : to_move) {
                QTextBlockFormat f;
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(block).mergeBlockFormat(f);
            }
            batch.endEditBlock();
        }
    }

    // Whether the document's last line falls within the given number of pages.
    bool ends_within(int pages) const {
        const QTextBlock last = doc_.lastBlock();
        return last.isValid() && page_of(last, true) <= pages;
    }

    // Blocks whose lines run over more than one page, those in table cells included, listed
    // under every page they touch (0-based).
    std::map<int, std::vector<QTextBlock>> blocks_across_pages() const {
        std::map<int, std::vector<QTextBlock>> across;
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            if (!block.layout() || block.layout()->lineCount() < 2) continue;
            const int first = page_of(block) - 1;
            const int last = page_of(block, true) - 1;
            for (int page = first; first != last && page <= last; ++page)
                across[page].push_back(block);
        }
        return across;
    }

    // The table of contents shows the page each chapter starts on; that is only known after
    // layout, so the numbers are filled in afterwards. Filling can, rarely, move a chapter (a
    // narrower number unwraps a line), so it repeats until the numbers hold.
    void fill_page_numbers() {
        // Cursors made only now: while the book was being written at the end, a cursor there
        // would have been pushed along by every insertion.
        std::vector<QTextCursor> numbers;
        std::vector<QTextCursor> starts;
        for (const auto& [from, to] : toc_numbers_) {
            QTextCursor sel(&doc_);
            sel.setPosition(from);
            sel.setPosition(to, QTextCursor::KeepAnchor);
            numbers.push_back(sel);
        }
        for (const int position : chapter_starts_) {
            QTextCursor at(&doc_);
            at.setPosition(position);
            starts.push_back(at);
        }
        for (int round = 0; round < 4; ++round) {
            std::vector<QString> wanted;
            for (const QTextCursor& start : starts)
                wanted.push_back(QString::number(page_of(start.block()) + first_page_ - 1));
            // One edit block: the document is laid out again once, not once per number.
            QTextCursor batch(&doc_);
            batch.beginEditBlock();
            bool changed = false;
            for (size_t i = numbers.size(); i-- > 0;) {
                QTextCursor& sel = numbers[i];
                if (sel.selectedText() == wanted[i]) continue;
                const int from = sel.selectionStart();
                sel.insertText(wanted[i]);
                sel.setPosition(from);
                sel.setPosition(from + static_cast<int>(wanted[i].size()), QTextCursor::KeepAnchor);
                changed = true;
            }
            batch.endEditBlock();
            if (!changed) return;
        }
    }

  private:
    qreal from_device(qreal v) const { return v * 96.0 / dpi_; }

    // Whether the first line of a block runs over a page edge.
    bool straddles(const QTextBlock& block) const {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) return false;
        const qreal top =
            doc_.documentLayout()->blockBoundingRect(block).top() + layout->lineAt(0).y();
        const qreal bottom = top + layout->lineAt(0).height();
        return std::floor(top / height_) != std::floor((bottom - 1) / height_);
    }

    // The page a block's first (or last) line is drawn on, counted from 1. Lines are measured,
    // not the block: a block's box can begin above the page break that moved its text down.
    int page_of(const QTextBlock& block, bool last_line = false) const {
        const QRectF box = doc_.documentLayout()->blockBoundingRect(block);
        qreal y = box.top();
        const QTextLayout* layout = block.layout();
        if (layout && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(last_line ? layout->lineCount() - 1 : 0);
            // The box starts at the layout's position; lines carry their own offset from it,
            // which includes any move to the next page.
            y = box.top() + line.y() + line.height() / 2;
        }
        return static_cast<int>(y / height_) + 1;
    }

    void title_page(const PreparedBook& book) {
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignCenter);
        QTextBlockFormat title_block = centred;
        title_block.setTopMargin(from_device(height_) * 0.25);
        title_block.setBottomMargin(ref_pt(18));
        title_block.setLineHeight(112, QTextBlockFormat::ProportionalHeight);
        const bool untitled = book.title.trimmed().isEmpty();
        // A long title steps down in size so it stays on the title page.
        const qsizetype length = book.title.toUcs4().size();
        QTextCharFormat title_font = flow_.font(Face::Sans,
                                                length <= 80    ? 22
                                                : length <= 160 ? 18
                                                                : 15,
                                                true);
        if (untitled) title_font.setForeground(kUntitledInk);
        flow_.new_block(title_block, title_font);
        flow_.text(untitled ? kUntitled : book.title, title_font);

        QTextBlockFormat rule = centred;
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                         QTextLength(QTextLength::PercentageLength, 30));
        rule.setBottomMargin(ref_pt(14));
        flow_.new_block(rule, flow_.body_font());

        QTextCharFormat sub = flow_.font(Face::Serif, 11);
        sub.setForeground(kSubtitleInk);
        QTextBlockFormat sub_block = centred;
        sub_block.setBottomMargin(ref_pt(6));
        if (!book.niche.isEmpty()) {
            flow_.new_block(sub_block, sub);
            flow_.text(kNicheLabel + book.niche, sub);
        }
        if (!book.audience.isEmpty()) {
            flow_.new_block(sub_block, sub);
            flow_.text(kAudienceLabel + book.audience, sub);
        }
    }

    void contents(const PreparedBook& book) {
        QTextBlockFormat heading;
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setTopMargin(ref_pt(24));
        heading.setBottomMargin(ref_pt(18));
        const QTextCharFormat heading_font = flow_.font(Face::Sans, 16, true);
        flow_.new_block(heading, heading_font);
        flow_.text(kContentsHeading, heading_font);

        QTextBlockFormat entry;
        entry.setBottomMargin(ref_pt(4));
        // The page number sits at the right edge; a long title wraps before it.
        entry.setTabPositions({QTextOption::Tab(from_device(width_) - 1, QTextOption::RightTab)});
        entry.setRightMargin(0);
        const QTextCharFormat entry_font = flow_.body_font();
        for (const PreparedChapter& ch : book.chapters) {
            flow_.new_block(entry, entry_font);
            flow_.text(ch.label + QStringLiteral("\t"), entry_font);
            const int start = flow_.cursor().position();
            flow_.text(QStringLiteral("000"), entry_font);
            toc_numbers_.emplace_back(start, flow_.cursor().position());
        }
    }

    void chapter(const PreparedChapter& ch) {
        QTextBlockFormat heading;
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setHeadingLevel(1);
        heading.setTopMargin(ref_pt(30));
        heading.setBottomMargin(ref_pt(20));
        heading.setLineHeight(110, QTextBlockFormat::ProportionalHeight);
        const QTextCharFormat heading_font = flow_.font(Face::Sans, 18, true);
        flow_.new_block(heading, heading_font);
        chapter_starts_.push_back(flow_.cursor().position());
        flow_.text(ch.label, heading_font);
        if (ch.blocks.empty())
            flow_.placeholder();
        else
            flow_.chapter_blocks(ch.blocks, ch.top_heading);
    }

    QTextDocument& doc_;
    MarkdownFlow flow_;
    qreal dpi_;
    qreal width_;
    qreal height_;
    int first_page_;
    std::vector<std::pair<int, int>> toc_numbers_;  // where each placeholder number lies
    std::vector<int> chapter_starts_;
};

}  // namespace

PdfPages lay_out_pages(const PreparedBook& book, QPaintDevice* device, qreal dpi, qreal width,
                       qreal height, int first_page) {
    PdfPages pages;
    pages.document = std::make_unique<QTextDocument>();
    QTextDocument& doc = *pages.document;
    doc.setUndoRedoEnabled(false);
    PdfBuilder builder(doc, dpi, width, height, first_page);
    builder.build(book);

    // Laid out once, after the whole book is in. The paint device comes first: it gives the real
    // font metrics, and setting the page size last is what lays the document out against it.
    doc.documentLayout()->setPaintDevice(device);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    QFont base(QStringLiteral("DejaVu Serif"));
    base.setPointSizeF(10.5);
    doc.setDefaultFont(base);
    doc.setPageSize(QSizeF(width, height));
    // Qt lays a large document out lazily, a step at a time on a timer that never runs here; an
    // edit made while that is unfinished can leave the rest never laid out, and the book would
    // end early. pageCount() finishes the layout first.
    doc.pageCount();
    builder.settle_page_breaks();
    builder.fill_page_numbers();

    int count = doc.pageCount();
    if (!builder.ends_within(count)) {
        // Should the layout still have stopped short, lay it all out again from the start.
        doc.setPageSize(QSizeF(width, height + 1));
        doc.setPageSize(QSizeF(width, height));
        count = doc.pageCount();
        if (!builder.ends_within(count)) return pages;
    }
    pages.count = count;
    pages.across = builder.blocks_across_pages();
    return pages;
}
