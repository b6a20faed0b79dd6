#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextCursor>
#include <QTextFormat>
#include <vector>

#include "modules/book_output/book_markdown.h"

class QTextDocument;

// The book's own greys, in the PDF and in the preview's book view alike.
namespace book_ink {
inline const QColor kQuote(0x40, 0x40, 0x40);
inline const QColor kPlaceholder(0x66, 0x66, 0x66);
inline const QColor kCodeGround(0xF3, 0xF3, 0xF3);
inline const QColor kInlineCodeGround(0xEE, 0xEE, 0xEE);
inline const QColor kHeaderGround(0xE7, 0xE7, 0xE7);
inline const QColor kGrid(0x80, 0x80, 0x80);
}  // namespace book_ink

// How a chapter's Markdown looks in one QTextDocument: the PDF's pages and the preview differ only
// in faces, sizes and lengths. Qt takes block top and bottom margins, tab positions and table
// lengths in reference pixels (96 per inch), and left and right margins and first-line indents in
// device pixels; `device_per_reference` converts between them (1 on a screen).
struct FlowLook {
    QStringList serif;
    QStringList sans;
    QStringList mono;
    bool style_hints = false;  // name the kind of face too, for desktops without the named ones
    bool mark_quote_level = false;
    qreal device_per_reference = 1;

    // Font sizes in points.
    qreal body_size = 11;
    qreal heading_sizes[3] = {14, 12, 11};  // levels 2, 3, and 4 or deeper
    qreal code_size = 9.5;
    qreal cell_size = 10;

    // Reference pixels.
    qreal paragraph_gap = 7;           // below a paragraph
    qreal list_gap = 4;                // below a list item's block
    qreal heading_top[2] = {14, 10};   // level 2, deeper
    qreal heading_bottom[2] = {6, 4};  // level 2, deeper
    qreal code_top = 2;
    qreal code_bottom = 8;
    qreal rule_top = 4;
    qreal rule_bottom = 8;
    qreal table_top = 3;
    qreal table_bottom = 8;
    qreal cell_padding = 4;
    qreal cell_border = 1;
    qreal table_width = 98;  // per cent of the text width

    // Device pixels.
    qreal list_indent = 24;  // per list level; list markers hang in it
    qreal quote_indent = 18;
    qreal code_inset = 6;
};

// Writes the blocks of chapters into a document: paragraphs, headings, lists, quotes, code,
// tables and rules, with the book's spans (bold, italic, strike-through, code). Long text goes on
// in further blocks, since Qt lays a block out in worse than linear time; tables are split as the
// PDF prints them. The owner writes its own headings and pages with new_block() and text().
class MarkdownFlow {
  public:
    enum class Face { Serif, Sans, Mono };

    MarkdownFlow(QTextDocument& doc, FlowLook look);

    QTextCursor& cursor() { return cursor_; }

    QTextCharFormat font(Face face, qreal size, bool bold = false) const;
    QTextCharFormat body_font() const { return font(Face::Serif, look_.body_size); }
    QTextBlockFormat body_block() const;

    // Starts a new block, reusing the empty one the document begins with or a table leaves
    // behind, so no stray empty lines appear.
    void new_block(const QTextBlockFormat& block_format, const QTextCharFormat& char_format);
    void text(const QString& value, const QTextCharFormat& format) { text(cursor_, value, format); }

    // A chapter's text, its headings counted from `top_heading` (the level that becomes the
    // chapter's sections).
    void chapter_blocks(const book_markdown::Blocks& blocks, int top_heading);
    // What stands in for a chapter not yet written.
    void placeholder();

    // Where each heading written inside a chapter starts.
    const std::vector<int>& heading_starts() const { return heading_starts_; }

    // A text block grows past this many characters only by starting a new one.
    static constexpr qsizetype kBlockChars = 3000;

  private:
    struct Context {
        int list_level = -1;
        int quote_depth = 0;
        int top_heading = 7;
    };

    static void text(QTextCursor& cursor, const QString& value, const QTextCharFormat& format);
    qreal left_edge(const Context& ctx) const;
    QTextBlockFormat paragraph_block(const Context& ctx) const;
    QTextCharFormat paragraph_font(const Context& ctx) const;
    void continue_block(const QTextBlockFormat& look, const QTextCharFormat& base);
    void spans(QTextCursor& cursor, const book_markdown::Inlines& inlines,
               const QTextCharFormat& base);
    void blocks(const book_markdown::Blocks& list, const Context& ctx, const QString& marker = {});
    void marked_block(const QString& marker, const QTextCharFormat& f, QTextBlockFormat bf);
    void block(const book_markdown::Block& b, const Context& ctx, const QString& marker);
    void heading(const book_markdown::Block& b, const Context& ctx);
    void list(const book_markdown::Block& b, const Context& ctx);
    void code(const book_markdown::Block& b, const Context& ctx);
    void table(const book_markdown::Block& b, const Context& ctx);
    void table_part(const book_markdown::Block& b, const Context& ctx, int column_from,
                    int column_end, int row_from, int row_end);

    FlowLook look_;
    QTextCursor cursor_;
    bool fresh_ = true;
    std::vector<int> heading_starts_;
};
