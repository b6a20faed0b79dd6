// The PDF's page layout: the prepared book written into a QTextDocument in A5 pages, headings kept
// with their text, the contents filled with page numbers once the pages are known.
#include "modules/book_output/pdf_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace {

using book_markdown::Align;
using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;
using book_markdown::Span;
using namespace book_text;

// Symbola last, for emoji: left to itself Qt takes the colour emoji font, whose bitmap glyphs a
// PDF cannot carry, and the emoji come out as blank gaps.
const QStringList kSerif = {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif CJK SC"),
                            QStringLiteral("Symbola")};
const QStringList kSans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("Symbola")};
const QStringList kMono = {QStringLiteral("DejaVu Sans Mono"),
                           QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Symbola")};

class PdfBuilder {
  public:
    PdfBuilder(QTextDocument& doc, qreal dpi, qreal text_width, qreal text_height, int first_page)
        : doc_(doc),
          cursor_(&doc),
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
            for (const int position : heading_starts_) {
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
    // Qt's layout scales some lengths from its reference pixels (96 per inch) to the device and
    // takes others as device pixels: block top and bottom margins, tab positions and table
    // lengths are reference pixels (ref_*); left and right margins, the first-line indent and the
    // page size are device pixels (pt, mm).
    qreal pt(qreal v) const { return v * dpi_ / 72.0; }
    qreal mm(qreal v) const { return v * dpi_ / 25.4; }
    static qreal ref_pt(qreal v) { return v * 96.0 / 72.0; }
    static qreal ref_mm(qreal v) { return v * 96.0 / 25.4; }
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

    // Starts a new block, reusing the empty one the document begins with or a table leaves
    // behind, so no stray empty lines appear.
    void new_block(const QTextBlockFormat& block_format, const QTextCharFormat& char_format) {
        if (fresh_) {
            cursor_.setBlockFormat(block_format);
            cursor_.setBlockCharFormat(char_format);
            cursor_.setCharFormat(char_format);
            fresh_ = false;
        } else {
            cursor_.insertBlock(block_format, char_format);
        }
    }

    static QTextCharFormat font(const QStringList& families, qreal size, bool bold = false) {
        QTextCharFormat f;
        f.setFontFamilies(families);
        f.setFontPointSize(size);
        if (bold) f.setFontWeight(QFont::Bold);
        return f;
    }

    QTextCharFormat body_font() const { return font(kSerif, 10.5); }

    QTextBlockFormat body_block() const {
        QTextBlockFormat f;
        // Ragged right: without hyphenation, justified lines on an A5 page open wide gaps.
        f.setAlignment(Qt::AlignLeft);
        f.setBottomMargin(ref_pt(5));
        f.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        return f;
    }

    void text(QTextCursor& cursor, const QString& value, const QTextCharFormat& format) {
        if (!value.isEmpty()) cursor.insertText(value, format);
    }

    // Qt lays out a very long block in far more than linear time (a 200,000-word paragraph takes
    // minutes), so the text of a block that grows past this many characters continues in a new
    // block without spacing. Ragged right hides the seam: the line just ends at a space.
    static constexpr qsizetype kBlockChars = 3000;

    // Ends the block being written and opens its continuation with the same look.
    void continue_block(const QTextBlockFormat& look, const QTextCharFormat& base) {
        QTextBlockFormat ended = cursor_.blockFormat();
        ended.setBottomMargin(0);
        cursor_.setBlockFormat(ended);
        QTextBlockFormat next = look;
        next.setTopMargin(0);
        next.setTextIndent(0);
        next.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        cursor_.insertBlock(next, base);
    }

    void spans(QTextCursor& cursor, const Inlines& inlines, const QTextCharFormat& base) {
        // Only the page flow is split; a table cell keeps its text whole.
        const bool split = &cursor == &cursor_;
        const QTextBlockFormat look = cursor.blockFormat();
        qsizetype in_block = 0;
        for (const Span& span : inlines) {
            if (span.line_break) {
                cursor.insertText(QString(QChar::LineSeparator), base);
                continue;
            }
            QTextCharFormat f = base;
            if (span.style & book_markdown::kBold) f.setFontWeight(QFont::Bold);
            if (span.style & book_markdown::kItalic) f.setFontItalic(!base.fontItalic());
            if (span.style & book_markdown::kStrike) f.setFontStrikeOut(true);
            QString value = span.text;
            if (span.style & book_markdown::kCode) {
                f.setFontFamilies(kMono);
                f.setFontPointSize(base.fontPointSize() * 0.9);
                f.setBackground(QColor(0xEE, 0xEE, 0xEE));
            }
            // A line feed would open a new block here; inline text only breaks where marked.
            for (QChar& c : value) {
                if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::ParagraphSeparator)
                    c = u' ';
            }
            qsizetype from = 0;
            while (split && in_block + (value.size() - from) > kBlockChars) {
                const qsizetype room = kBlockChars - in_block;
                qsizetype cut = room > 0 ? value.lastIndexOf(u' ', from + room - 1) + 1 : from;
                if (cut <= from && room > 0) {
                    // No space to break at: split the word, never a surrogate pair.
                    cut = from + room;
                    if (value[cut - 1].isHighSurrogate()) --cut;
                }
                text(cursor, value.mid(from, cut - from), f);
                continue_block(look, base);
                in_block = 0;
                from = cut;
            }
            text(cursor, value.mid(from), f);
            in_block += value.size() - from;
        }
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
        QTextCharFormat title_font = font(kSans, length <= 80 ? 22 : length <= 160 ? 18 : 15, true);
        if (untitled) title_font.setForeground(QColor(0x77, 0x77, 0x77));
        new_block(title_block, title_font);
        text(cursor_, untitled ? kUntitled : book.title, title_font);

        QTextBlockFormat rule = centred;
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                         QTextLength(QTextLength::PercentageLength, 30));
        rule.setBottomMargin(ref_pt(14));
        new_block(rule, body_font());

        QTextCharFormat sub = font(kSerif, 11);
        sub.setForeground(QColor(0x44, 0x44, 0x44));
        QTextBlockFormat sub_block = centred;
        sub_block.setBottomMargin(ref_pt(6));
        if (!book.niche.isEmpty()) {
            new_block(sub_block, sub);
            text(cursor_, kNicheLabel + book.niche, sub);
        }
        if (!book.audience.isEmpty()) {
            new_block(sub_block, sub);
            text(cursor_, kAudienceLabel + book.audience, sub);
        }
    }

    void contents(const PreparedBook& book) {
        QTextBlockFormat heading;
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setTopMargin(ref_pt(24));
        heading.setBottomMargin(ref_pt(18));
        const QTextCharFormat heading_font = font(kSans, 16, true);
        new_block(heading, heading_font);
        text(cursor_, kContentsHeading, heading_font);

        QTextBlockFormat entry;
        entry.setBottomMargin(ref_pt(4));
        // The page number sits at the right edge; a long title wraps before it.
        entry.setTabPositions({QTextOption::Tab(from_device(width_) - 1, QTextOption::RightTab)});
        entry.setRightMargin(0);
        const QTextCharFormat entry_font = body_font();
        for (const PreparedChapter& ch : book.chapters) {
            new_block(entry, entry_font);
            text(cursor_, ch.label + QStringLiteral("\t"), entry_font);
            const int start = cursor_.position();
            text(cursor_, QStringLiteral("000"), entry_font);
            toc_numbers_.emplace_back(start, cursor_.position());
        }
    }

    void chapter(const PreparedChapter& ch) {
        QTextBlockFormat heading;
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setHeadingLevel(1);
        heading.setTopMargin(ref_pt(30));
        heading.setBottomMargin(ref_pt(20));
        heading.setLineHeight(110, QTextBlockFormat::ProportionalHeight);
        const QTextCharFormat heading_font = font(kSans, 18, true);
        new_block(heading, heading_font);
        chapter_starts_.push_back(cursor_.position());
        text(cursor_, ch.label, heading_font);
        if (ch.blocks.empty()) {
            QTextCharFormat f = body_font();
            f.setFontItalic(true);
            f.setForeground(QColor(0x66, 0x66, 0x66));
            new_block(body_block(), f);
            text(cursor_, kPlaceholder, f);
            return;
        }
        Context ctx;
        ctx.top_heading = ch.top_heading;
        blocks(ch.blocks, ctx);
    }

    struct Context {
        int list_level = -1;
        int quote_depth = 0;
        int top_heading = 7;
    };

    // Left edge of text at this nesting: one indent per list level, a smaller one per quote.
    qreal left_edge(const Context& ctx) const {
        return mm(6.5) * (ctx.list_level + 1) + mm(5) * ctx.quote_depth;
    }

    QTextBlockFormat paragraph_block(const Context& ctx) const {
        QTextBlockFormat f = body_block();
        f.setLeftMargin(left_edge(ctx));
        if (ctx.quote_depth > 0) f.setRightMargin(mm(5));
        return f;
    }

    QTextCharFormat paragraph_font(const Context& ctx) const {
        QTextCharFormat f = body_font();
        if (ctx.quote_depth > 0) {
            f.setFontItalic(true);
            f.setForeground(QColor(0x40, 0x40, 0x40));
        }
        return f;
    }

    void blocks(const Blocks& list, const Context& ctx, const QString& marker = {}) {
        for (size_t i = 0; i < list.size(); ++i) block(list[i], ctx, i == 0 ? marker : QString());
    }

    // A list item's marker ("•", "3.") hangs left of the item's text; a tab, measured from where
    // the first line starts, brings the text back to the item's edge.
    void marked_block(const QString& marker, const QTextCharFormat& f, QTextBlockFormat bf) {
        if (marker.isEmpty()) {
            new_block(bf, f);
            return;
        }
        bf.setTextIndent(-mm(6.5));
        bf.setTabPositions({QTextOption::Tab(ref_mm(6.5), QTextOption::LeftTab)});
        new_block(bf, f);
        QTextCharFormat mf = f;
        mf.setFontItalic(false);
        text(cursor_, marker + QStringLiteral("\t"), mf);
    }

    void block(const Block& b, const Context& ctx, const QString& marker) {
        if (!marker.isEmpty() && b.kind != Block::Kind::Paragraph) {
            marked_block(marker, paragraph_font(ctx), paragraph_block(ctx));
        }
        switch (b.kind) {
            case Block::Kind::Paragraph: {
                QTextBlockFormat bf = paragraph_block(ctx);
                const QTextCharFormat f = paragraph_font(ctx);
                if (ctx.list_level >= 0) bf.setBottomMargin(ref_pt(3));
                marked_block(marker, f, bf);
                spans(cursor_, b.inlines, f);
                break;
            }
            case Block::Kind::Heading: {
                const int level = chapter_heading_level(b.level, ctx.top_heading);
                QTextBlockFormat bf;
                bf.setHeadingLevel(level);
                bf.setLeftMargin(left_edge(ctx));
                bf.setTopMargin(ref_pt(level == 2 ? 14 : 10));
                bf.setBottomMargin(ref_pt(level == 2 ? 6 : 4));
                QTextCharFormat f = font(kSans, level == 2 ? 13.5 : level == 3 ? 11.5 : 10.5, true);
                if (level == 4) f.setFontItalic(true);
                new_block(bf, f);
                heading_starts_.push_back(cursor_.position());
                spans(cursor_, b.inlines, f);
                break;
            }
            case Block::Kind::Code: {
                QTextBlockFormat bf;
                bf.setLeftMargin(left_edge(ctx) + mm(2));
                bf.setRightMargin(mm(2));
                bf.setTopMargin(ref_pt(2));
                bf.setBottomMargin(ref_pt(7));
                bf.setBackground(QColor(0xF3, 0xF3, 0xF3));
                bf.setAlignment(Qt::AlignLeft);
                const QTextCharFormat f = font(kMono, 8.5);
                new_block(bf, f);
                QString code = b.code;
                code.replace(QStringLiteral("\r"), QString());
                code.replace(u'\t', QStringLiteral("    "));
                code.replace(QChar::ParagraphSeparator, u' ');
                // Lines stay lines; long listings continue in further blocks (see kBlockChars).
                const QStringList lines = code.split(u'\n');
                qsizetype in_block = 0;
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (i > 0) {
                        if (in_block > kBlockChars) {
                            continue_block(bf, f);
                            in_block = 0;
                        } else {
                            text(cursor_, QString(QChar::LineSeparator), f);
                        }
                    }
                    text(cursor_, lines[i], f);
                    in_block += lines[i].size() + 1;
                }
                break;
            }
            case Block::Kind::Quote: {
                Context inner = ctx;
                ++inner.quote_depth;
                blocks(b.children, inner);
                break;
            }
            case Block::Kind::List: {
                Context inner = ctx;
                inner.list_level = std::min(ctx.list_level + 1, book_markdown::kMaxNesting);
                static const QString kBullets[] = {
                    QStringLiteral("\u2022"), QStringLiteral("\u2013"), QStringLiteral("\u25AA")};
                qint64 number = b.start;
                for (const Blocks& item : b.items) {
                    const QString marker = b.ordered ? QString::number(number++) + u'.'
                                                     : kBullets[inner.list_level % 3];
                    if (item.empty()) {
                        marked_block(marker, paragraph_font(inner), paragraph_block(inner));
                        continue;
                    }
                    blocks(item, inner, marker);
                }
                break;
            }
            case Block::Kind::Table:
                table(b, ctx);
                break;
            case Block::Kind::Rule: {
                QTextBlockFormat bf;
                bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
                bf.setTopMargin(ref_pt(4));
                bf.setBottomMargin(ref_pt(8));
                new_block(bf, body_font());
                break;
            }
        }
    }

    // A table beyond kPdfTableColumns or kPdfTableRows is printed as several tables, each of a
    // group of columns and a run of rows under the header row; smaller ones stay whole.
    void table(const Block& b, const Context& ctx) {
        const int columns = static_cast<int>(b.aligns.size());
        const int rows = static_cast<int>(b.rows.size());
        if (columns == 0 || rows == 0) return;
        for (int column = 0; column < columns; column += kPdfTableColumns) {
            const int column_end = std::min(columns, column + kPdfTableColumns);
            for (int row = 1; row == 1 || row < rows; row += kPdfTableRows)
                table_part(b, ctx, column, column_end, row, std::min(rows, row + kPdfTableRows));
        }
    }

    // The header row and rows [row_from, row_end) of columns [column_from, column_end).
    void table_part(const Block& b, const Context& ctx, int column_from, int column_end,
                    int row_from, int row_end) {
        const int columns = column_end - column_from;
        const int rows = 1 + row_end - row_from;
        // The grid is drawn by the cells (collapsed into single lines); a table border of its own
        // would be scaled differently by Qt and come out heavier than the inner lines.
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderCollapse(true);
        tf.setCellPadding(ref_mm(1.2));
        tf.setCellSpacing(0);
        tf.setHeaderRowCount(1);
        tf.setTopMargin(ref_pt(3));
        tf.setBottomMargin(ref_pt(8));
        tf.setLeftMargin(from_device(left_edge(ctx)));
        // A little under the full width: the cells' outer borders are drawn outside it.
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 98.5));
        if (fresh_) {
            // The empty block stays in front of the table; keep it from adding height.
            QTextBlockFormat tight;
            tight.setLineHeight(1, QTextBlockFormat::FixedHeight);
            cursor_.setBlockFormat(tight);
        }
        QTextTable* t = cursor_.insertTable(rows, columns, tf);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = t->cellAt(r, c);
                QTextCharFormat f = font(kSerif, 9.5);
                if (r == 0) f.setFontWeight(QFont::Bold);
                QTextCursor cc = cell.firstCursorPosition();
                QTextBlockFormat bf;
                const auto column = static_cast<size_t>(column_from + c);
                const auto row = static_cast<size_t>(r == 0 ? 0 : row_from + r - 1);
                const Align align = b.aligns[column];
                bf.setAlignment(align == Align::Center  ? Qt::AlignHCenter
                                : align == Align::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft);
                cc.setBlockFormat(bf);
                cc.setBlockCharFormat(f);
                spans(cc, b.rows[row][column], f);
                // After the text: the cell's format lives where the text's formats are set.
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBorder(ref_pt(0.5));
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setBorderBrush(QColor(0x80, 0x80, 0x80));
                if (r == 0) cf.setBackground(QColor(0xE7, 0xE7, 0xE7));
                cell.setFormat(cf);
            }
        }
        cursor_.movePosition(QTextCursor::End);
        fresh_ = true;
    }

    QTextDocument& doc_;
    QTextCursor cursor_;
    qreal dpi_;
    qreal width_;
    qreal height_;
    int first_page_;
    bool fresh_ = true;
    std::vector<std::pair<int, int>> toc_numbers_;  // where each placeholder number lies
    std::vector<int> chapter_starts_;
    std::vector<int> heading_starts_;  // headings inside chapters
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
