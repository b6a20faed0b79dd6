#include "modules/book_output/chapter_view.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

#include "modules/book_output/book_prepared.h"
#include "platform/text_utils.h"

namespace chapter_view {
namespace {

using book_markdown::Align;
using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;
using book_markdown::Span;

// The book's faces, with the usual ones of other desktops after them.
const QStringList kSerif = {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif"),
                            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Georgia"),
                            QStringLiteral("Times New Roman")};
const QStringList kSans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                           QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Segoe UI"),
                           QStringLiteral("Helvetica")};
const QStringList kMono = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                           QStringLiteral("Consolas"), QStringLiteral("Menlo")};

// The book's own greys, as the PDF prints them.
const QColor kQuoteInk(0x40, 0x40, 0x40);
const QColor kPlaceholderInk(0x66, 0x66, 0x66);
const QColor kCodeGround(0xF3, 0xF3, 0xF3);
const QColor kInlineCodeGround(0xEE, 0xEE, 0xEE);
const QColor kHeaderGround(0xE7, 0xE7, 0xE7);
const QColor kGrid(0x80, 0x80, 0x80);

// Screen pixels per list level and per quote level.
constexpr qreal kListIndent = 24;
constexpr qreal kQuoteIndent = 18;
// As in the PDF: a text block laid out grows worse than linearly with its length, so longer text
// goes on in a new block without spacing.
constexpr qsizetype kBlockChars = 3000;

QTextCharFormat font(const QStringList& families, QFont::StyleHint hint, qreal size,
                     bool bold = false) {
    QTextCharFormat f;
    f.setFontFamilies(families);
    f.setFontStyleHint(hint);
    f.setFontPointSize(size);
    if (bold) f.setFontWeight(QFont::Bold);
    return f;
}

QTextCharFormat body_font() { return font(kSerif, QFont::Serif, 11); }

class ViewBuilder {
  public:
    explicit ViewBuilder(QTextDocument& doc) : cursor_(&doc) {}

    void chapter(const PreparedChapter& ch) {
        QTextBlockFormat heading;
        heading.setHeadingLevel(1);
        heading.setBottomMargin(16);
        const QTextCharFormat heading_font = font(kSans, QFont::SansSerif, 17, true);
        new_block(heading, heading_font);
        text(cursor_, ch.label, heading_font);
        if (ch.blocks.empty()) {
            QTextCharFormat f = body_font();
            f.setFontItalic(true);
            f.setForeground(kPlaceholderInk);
            new_block(body_block(), f);
            text(cursor_, book_text::kPlaceholder, f);
            return;
        }
        Context ctx;
        ctx.top_heading = ch.top_heading;
        blocks(ch.blocks, ctx);
    }

  private:
    struct Context {
        int list_level = -1;
        int quote_depth = 0;
        int top_heading = 7;
    };

    static QTextBlockFormat body_block() {
        QTextBlockFormat f;
        f.setAlignment(Qt::AlignLeft);
        f.setBottomMargin(7);
        f.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        return f;
    }

    static qreal left_edge(const Context& ctx) {
        return kListIndent * (ctx.list_level + 1) + kQuoteIndent * ctx.quote_depth;
    }

    static QTextBlockFormat paragraph_block(const Context& ctx) {
        QTextBlockFormat f = body_block();
        f.setLeftMargin(left_edge(ctx));
        if (ctx.quote_depth > 0) {
            f.setRightMargin(kQuoteIndent);
            f.setProperty(QTextFormat::BlockQuoteLevel, ctx.quote_depth);
        }
        if (ctx.list_level >= 0) f.setBottomMargin(4);
        return f;
    }

    static QTextCharFormat paragraph_font(const Context& ctx) {
        QTextCharFormat f = body_font();
        if (ctx.quote_depth > 0) {
            f.setFontItalic(true);
            f.setForeground(kQuoteInk);
        }
        return f;
    }

    // The document starts with one empty block, and a table leaves one after itself: the next
    // block reuses it.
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

    static void text(QTextCursor& cursor, const QString& value, const QTextCharFormat& format) {
        if (!value.isEmpty()) cursor.insertText(value, format);
    }

    void continue_block(const QTextBlockFormat& look, const QTextCharFormat& base) {
        QTextBlockFormat ended = cursor_.blockFormat();
        ended.setBottomMargin(0);
        cursor_.setBlockFormat(ended);
        QTextBlockFormat next = look;
        next.setTopMargin(0);
        next.setTextIndent(0);
        cursor_.insertBlock(next, base);
    }

    void spans(QTextCursor& cursor, const Inlines& inlines, const QTextCharFormat& base) {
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
                f.setFontFamilies(kMono);
                f.setFontStyleHint(QFont::Monospace);
                f.setFontPointSize(base.fontPointSize() * 0.9);
                f.setBackground(kInlineCodeGround);
            }
            QString value = span.text;
            // A line feed would open a block; inline text breaks only where marked.
            for (QChar& c : value) {
                if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::ParagraphSeparator)
                    c = u' ';
            }
            qsizetype from = 0;
            while (split && in_block + (value.size() - from) > kBlockChars) {
                const qsizetype room = kBlockChars - in_block;
                qsizetype cut = room > 0 ? value.lastIndexOf(u' ', from + room - 1) + 1 : from;
                if (cut <= from && room > 0) {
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

    void blocks(const Blocks& list, const Context& ctx, const QString& marker = {}) {
        for (size_t i = 0; i < list.size(); ++i) block(list[i], ctx, i == 0 ? marker : QString());
    }

    // A list item's marker hangs left of its text; a tab brings the text back to the item's edge.
    void marked_block(const QString& marker, const QTextCharFormat& f, QTextBlockFormat bf) {
        if (marker.isEmpty()) {
            new_block(bf, f);
            return;
        }
        bf.setTextIndent(-kListIndent);
        bf.setTabPositions({QTextOption::Tab(kListIndent, QTextOption::LeftTab)});
        new_block(bf, f);
        QTextCharFormat mf = f;
        mf.setFontItalic(false);
        text(cursor_, marker + QStringLiteral("\t"), mf);
    }

    void block(const Block& b, const Context& ctx, const QString& marker) {
        if (!marker.isEmpty() && b.kind != Block::Kind::Paragraph)
            marked_block(marker, paragraph_font(ctx), paragraph_block(ctx));
        switch (b.kind) {
            case Block::Kind::Paragraph: {
                const QTextCharFormat f = paragraph_font(ctx);
                marked_block(marker, f, paragraph_block(ctx));
                spans(cursor_, b.inlines, f);
                break;
            }
            case Block::Kind::Heading: {
                const int level = chapter_heading_level(b.level, ctx.top_heading);
                QTextBlockFormat bf;
                bf.setHeadingLevel(level);
                bf.setLeftMargin(left_edge(ctx));
                bf.setTopMargin(level == 2 ? 14 : 10);
                bf.setBottomMargin(level == 2 ? 6 : 4);
                QTextCharFormat f = font(kSans, QFont::SansSerif,
                                         level == 2   ? 14
                                         : level == 3 ? 12
                                                      : 11,
                                         true);
                if (level == 4) f.setFontItalic(true);
                new_block(bf, f);
                spans(cursor_, b.inlines, f);
                break;
            }
            case Block::Kind::Code:
                code(b, ctx);
                break;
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
                bf.setTopMargin(4);
                bf.setBottomMargin(8);
                new_block(bf, body_font());
                break;
            }
        }
    }

    void code(const Block& b, const Context& ctx) {
        QTextBlockFormat bf;
        bf.setLeftMargin(left_edge(ctx) + 6);
        bf.setRightMargin(6);
        bf.setTopMargin(2);
        bf.setBottomMargin(8);
        bf.setBackground(kCodeGround);
        bf.setAlignment(Qt::AlignLeft);
        const QTextCharFormat f = font(kMono, QFont::Monospace, 9.5);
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
                    text(cursor_, QString(QChar::LineSeparator), f);
                }
            }
            text(cursor_, lines[i], f);
            in_block += lines[i].size() + 1;
        }
    }

    // Tables are split as the PDF prints them: at most kPdfTableColumns columns and kPdfTableRows
    // rows under the header row in each.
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

    void table_part(const Block& b, const Context& ctx, int column_from, int column_end,
                    int row_from, int row_end) {
        const int columns = column_end - column_from;
        const int rows = 1 + row_end - row_from;
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderCollapse(true);
        tf.setCellPadding(4);
        tf.setCellSpacing(0);
        tf.setHeaderRowCount(1);
        tf.setTopMargin(3);
        tf.setBottomMargin(8);
        tf.setLeftMargin(left_edge(ctx));
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 98));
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
                QTextCharFormat f = font(kSerif, QFont::Serif, 10);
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
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBorder(1);
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setBorderBrush(kGrid);
                if (r == 0) cf.setBackground(kHeaderGround);
                cell.setFormat(cf);
            }
        }
        cursor_.movePosition(QTextCursor::End);
        fresh_ = true;
    }

    QTextCursor cursor_;
    bool fresh_ = true;
};

}  // namespace

QString cut_note(qsizetype left_out) {
    return QStringLiteral(
               "(Bab ini terlalu panjang untuk ditampilkan utuh di sini: %1 karakter terakhirnya "
               "tidak ditampilkan. Teks lengkapnya tetap tersimpan di proyek; matikan \"📖 "
               "Tampilan buku\" untuk melihat semuanya.)")
        .arg(text::grouped(left_out));
}

void show(QTextDocument& doc, const BookChapter& chapter) {
    BookContent book;
    book.chapters.push_back(chapter);
    QString& source = book.chapters.front().text;
    qsizetype unread = 0;
    if (source.size() > kLongestRead) {
        qsizetype end = source.lastIndexOf(u'\n', kLongestRead - 1) + 1;
        if (end <= 0)
            end = source[kLongestRead - 1].isHighSurrogate() ? kLongestRead - 1 : kLongestRead;
        unread = source.size() - end;
        source.truncate(end);
    }
    bool noted = false;
    PreparedBook prepared = prepare(book, kLongestShown, [&](qsizetype left_out) {
        noted = true;
        return cut_note(left_out + unread);
    });
    PreparedChapter& shown = prepared.chapters.front();
    if (unread > 0 && !noted) {
        Block note;
        note.inlines.push_back({cut_note(unread), book_markdown::kItalic});
        shown.blocks.push_back(std::move(note));
    }
    doc.clear();
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    ViewBuilder(doc).chapter(shown);
    edit.endEditBlock();
}

}  // namespace chapter_view
