#include "modules/book_output/markdown_flow.h"

#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <utility>

#include "modules/book_output/book_prepared.h"
#include "platform/text_utils.h"

using book_markdown::Align;
using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;
using book_markdown::Span;

MarkdownFlow::MarkdownFlow(QTextDocument& doc, FlowLook look)
    : look_(std::move(look)), cursor_(&doc) {}

QTextCharFormat MarkdownFlow::font(Face face, qreal size, bool bold) const {
    QTextCharFormat f;
    f.setFontFamilies(face == Face::Serif  ? look_.serif
                      : face == Face::Sans ? look_.sans
                                           : look_.mono);
    if (look_.style_hints) {
        f.setFontStyleHint(face == Face::Serif  ? QFont::Serif
                           : face == Face::Sans ? QFont::SansSerif
                                                : QFont::Monospace);
    }
    f.setFontPointSize(size);
    if (bold) f.setFontWeight(QFont::Bold);
    return f;
}

QTextBlockFormat MarkdownFlow::body_block() const {
    QTextBlockFormat f;
    // Ragged right: without hyphenation, justified lines on an A5 page open wide gaps.
    f.setAlignment(Qt::AlignLeft);
    f.setBottomMargin(look_.paragraph_gap);
    f.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
    return f;
}

void MarkdownFlow::new_block(const QTextBlockFormat& block_format,
                             const QTextCharFormat& char_format) {
    if (fresh_) {
        cursor_.setBlockFormat(block_format);
        cursor_.setBlockCharFormat(char_format);
        cursor_.setCharFormat(char_format);
        fresh_ = false;
    } else {
        cursor_.insertBlock(block_format, char_format);
    }
}

void MarkdownFlow::text(QTextCursor& cursor, const QString& value, const QTextCharFormat& format) {
    if (!value.isEmpty()) cursor.insertText(value, format);
}

void MarkdownFlow::chapter_blocks(const Blocks& list, int top_heading) {
    Context ctx;
    ctx.top_heading = top_heading;
    blocks(list, ctx);
}

void MarkdownFlow::placeholder() {
    QTextCharFormat f = body_font();
    f.setFontItalic(true);
    f.setForeground(book_ink::kPlaceholder);
    new_block(body_block(), f);
    text(book_text::kPlaceholder, f);
}

// Left edge of text at this nesting: one indent per list level, a smaller one per quote.
qreal MarkdownFlow::left_edge(const Context& ctx) const {
    return look_.list_indent * (ctx.list_level + 1) + look_.quote_indent * ctx.quote_depth;
}

QTextBlockFormat MarkdownFlow::paragraph_block(const Context& ctx) const {
    QTextBlockFormat f = body_block();
    f.setLeftMargin(left_edge(ctx));
    if (ctx.quote_depth > 0) {
        f.setRightMargin(look_.quote_indent);
        if (look_.mark_quote_level) f.setProperty(QTextFormat::BlockQuoteLevel, ctx.quote_depth);
    }
    if (ctx.list_level >= 0) f.setBottomMargin(look_.list_gap);
    return f;
}

QTextCharFormat MarkdownFlow::paragraph_font(const Context& ctx) const {
    QTextCharFormat f = body_font();
    if (ctx.quote_depth > 0) {
        f.setFontItalic(true);
        f.setForeground(book_ink::kQuote);
    }
    return f;
}

// Ends the block being written and opens its continuation with the same look. Ragged right hides
// the seam: the line just ends at a space.
void MarkdownFlow::continue_block(const QTextBlockFormat& look, const QTextCharFormat& base) {
    QTextBlockFormat ended = cursor_.blockFormat();
    ended.setBottomMargin(0);
    cursor_.setBlockFormat(ended);
    QTextBlockFormat next = look;
    next.setTopMargin(0);
    next.setTextIndent(0);
    next.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    cursor_.insertBlock(next, base);
}

void MarkdownFlow::spans(QTextCursor& cursor, const Inlines& inlines, const QTextCharFormat& base) {
    // Only the flow is split; a table cell keeps its text whole (a cell is short by then).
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
        if (span.style & book_markdown::kCode) {
            f.setFontFamilies(look_.mono);
            if (look_.style_hints) f.setFontStyleHint(QFont::Monospace);
            f.setFontPointSize(base.fontPointSize() * 0.9);
            f.setBackground(book_ink::kInlineCodeGround);
        }
        QString value = span.text;
        // A line feed would open a block; inline text breaks only where marked.
        for (QChar& c : value) {
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::ParagraphSeparator) c = u' ';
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

void MarkdownFlow::blocks(const Blocks& list, const Context& ctx, const QString& marker) {
    for (size_t i = 0; i < list.size(); ++i) block(list[i], ctx, i == 0 ? marker : QString());
}

// A list item's marker ("•", "3.") hangs left of the item's text; a tab, measured from where the
// first line starts, brings the text back to the item's edge.
void MarkdownFlow::marked_block(const QString& marker, const QTextCharFormat& f,
                                QTextBlockFormat bf) {
    if (marker.isEmpty()) {
        new_block(bf, f);
        return;
    }
    bf.setTextIndent(-look_.list_indent);
    bf.setTabPositions(
        {QTextOption::Tab(look_.list_indent / look_.device_per_reference, QTextOption::LeftTab)});
    new_block(bf, f);
    QTextCharFormat mf = f;
    mf.setFontItalic(false);
    text(marker + QStringLiteral("\t"), mf);
}

void MarkdownFlow::block(const Block& b, const Context& ctx, const QString& marker) {
    if (!marker.isEmpty() && b.kind != Block::Kind::Paragraph)
        marked_block(marker, paragraph_font(ctx), paragraph_block(ctx));
    switch (b.kind) {
        case Block::Kind::Paragraph: {
            const QTextCharFormat f = paragraph_font(ctx);
            marked_block(marker, f, paragraph_block(ctx));
            spans(cursor_, b.inlines, f);
            break;
        }
        case Block::Kind::Heading:
            heading(b, ctx);
            break;
        case Block::Kind::Code:
            code(b, ctx);
            break;
        case Block::Kind::Quote: {
            Context inner = ctx;
            ++inner.quote_depth;
            blocks(b.children, inner);
            break;
        }
        case Block::Kind::List:
            list(b, ctx);
            break;
        case Block::Kind::Table:
            table(b, ctx);
            break;
        case Block::Kind::Rule: {
            QTextBlockFormat bf;
            bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
            bf.setTopMargin(look_.rule_top);
            bf.setBottomMargin(look_.rule_bottom);
            new_block(bf, body_font());
            break;
        }
    }
}

void MarkdownFlow::heading(const Block& b, const Context& ctx) {
    const int level = chapter_heading_level(b.level, ctx.top_heading);
    const int step = std::clamp(level - 2, 0, 2);
    QTextBlockFormat bf;
    bf.setHeadingLevel(level);
    bf.setLeftMargin(left_edge(ctx));
    bf.setTopMargin(look_.heading_top[std::min(step, 1)]);
    bf.setBottomMargin(look_.heading_bottom[std::min(step, 1)]);
    QTextCharFormat f = font(Face::Sans, look_.heading_sizes[step], true);
    if (level == 4) f.setFontItalic(true);
    new_block(bf, f);
    heading_starts_.push_back(cursor_.position());
    spans(cursor_, b.inlines, f);
}

void MarkdownFlow::list(const Block& b, const Context& ctx) {
    Context inner = ctx;
    inner.list_level = std::min(ctx.list_level + 1, book_markdown::kMaxNesting);
    static const QString kBullets[] = {QStringLiteral("\u2022"), QStringLiteral("\u2013"),
                                       QStringLiteral("\u25AA")};
    qint64 number = b.start;
    for (const Blocks& item : b.items) {
        const QString marker =
            b.ordered ? QString::number(number++) + u'.' : kBullets[inner.list_level % 3];
        if (item.empty()) {
            marked_block(marker, paragraph_font(inner), paragraph_block(inner));
            continue;
        }
        blocks(item, inner, marker);
    }
}

void MarkdownFlow::code(const Block& b, const Context& ctx) {
    QTextBlockFormat bf;
    bf.setLeftMargin(left_edge(ctx) + look_.code_inset);
    bf.setRightMargin(look_.code_inset);
    bf.setTopMargin(look_.code_top);
    bf.setBottomMargin(look_.code_bottom);
    bf.setBackground(book_ink::kCodeGround);
    bf.setAlignment(Qt::AlignLeft);
    const QTextCharFormat f = font(Face::Mono, look_.code_size);
    new_block(bf, f);
    QString listing = b.code;
    listing.remove(u'\r');
    listing.replace(u'\t', QStringLiteral("    "));
    listing.replace(QChar::ParagraphSeparator, u' ');
    // Lines stay lines; a long listing continues in further blocks, and so does a line longer
    // than a block may be.
    const QStringList lines = text::break_long_lines(listing, kBlockChars).split(u'\n');
    qsizetype in_block = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            if (in_block > kBlockChars) {
                continue_block(bf, f);
                in_block = 0;
            } else {
                text(QString(QChar::LineSeparator), f);
            }
        }
        text(lines[i], f);
        in_block += lines[i].size() + 1;
    }
}

// A table beyond kPdfTableColumns or kPdfTableRows is written as several tables, each of a group
// of columns and a run of rows under the header row; smaller ones stay whole.
void MarkdownFlow::table(const Block& b, const Context& ctx) {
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
void MarkdownFlow::table_part(const Block& b, const Context& ctx, int column_from, int column_end,
                              int row_from, int row_end) {
    const int columns = column_end - column_from;
    const int rows = 1 + row_end - row_from;
    // The grid is drawn by the cells (collapsed into single lines); a table border of its own
    // would be scaled differently by Qt and come out heavier than the inner lines.
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setBorderCollapse(true);
    tf.setCellPadding(look_.cell_padding);
    tf.setCellSpacing(0);
    tf.setHeaderRowCount(1);
    tf.setTopMargin(look_.table_top);
    tf.setBottomMargin(look_.table_bottom);
    tf.setLeftMargin(left_edge(ctx) / look_.device_per_reference);
    // A little under the full width: the cells' outer borders are drawn outside it.
    tf.setWidth(QTextLength(QTextLength::PercentageLength, look_.table_width));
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
            const QTextCharFormat f = font(Face::Serif, look_.cell_size, r == 0);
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
            // After the text: the cell's format lives where the text's formats are set. Without
            // borders of its own a cell keeps the plain format, which Qt's table layout reads
            // many times over.
            if (look_.cell_border <= 0 && r != 0) continue;
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (look_.cell_border > 0) {
                cf.setBorder(look_.cell_border);
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setBorderBrush(book_ink::kGrid);
            }
            if (r == 0) cf.setBackground(book_ink::kHeaderGround);
            cell.setFormat(cf);
        }
    }
    cursor_.movePosition(QTextCursor::End);
    fresh_ = true;
}
