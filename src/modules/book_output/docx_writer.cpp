// DOCX: WordprocessingML written by hand, zipped in memory. The parts that never change are
// resources; the document, its numbering and its properties are written here.
#include <algorithm>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/book_zip.h"
#include "modules/book_output/docx_package.h"
#include "modules/book_output/epub_cover.h"
#include "modules/book_output/xml_writer.h"

namespace {

using book_markdown::Align;
using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;
using book_markdown::Span;
using namespace book_text;
using xml::append_escaped;
using namespace docx_package;

// A5 in twentieths of a point, and the margins around the text.
constexpr int kPageWidthTw = 8391;
constexpr int kPageHeightTw = 11906;
constexpr int kMarginSideTw = 1021;
// 8391 - 2 * 1021 = 6349 twips, the width that tables are measured against.
constexpr int kTextWidthTw = kPageWidthTw - 2 * kMarginSideTw;
// Added once per level of quoting.
constexpr int kQuoteIndentTw = 425;

// The cover's page: its own section with narrow margins and no footer, the picture as tall as the
// page allows (twips; a picture is measured in EMU, 635 to the twip).
constexpr int kCoverMarginTw = 567;
// With two margins of 567 the page has 11906 - 1134 = 10772 twips of height, so 172 are left for
// the line that holds the picture. A taller picture could push the cover past its page.
constexpr int kCoverHeightTw = 10600;
// Multiplying before dividing keeps the integer division from cutting the ratio to 0. A picture
// 1.6 times as high as wide comes out at 6625 twips, inside the 7257 between the cover's margins.
constexpr int kCoverWidthTw = kCoverHeightTw * kCoverWidth / kCoverHeight;
constexpr const char* kDrawingNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
// Used both by the picture in the document and by the relationship build_docx adds; it must differ
// from the ids already in the fixed relationships part, such as the footer's rId4.
constexpr const char* kCoverRelationship = "rId5";

// Writes the document's XML in one forward pass over the prepared book, with every method
// appending to out_. Lists are registered in nums_ as the pass meets them, so numbering() is
// complete only after document() has run. The builder keeps a reference to the book, which has to
// outlive it.
class DocxBuilder {
  public:
    DocxBuilder(const PreparedBook& book, bool cover) : book_(book), cover_(cover) {}

    // Meant to be called once per builder: the text is moved out at the end, and a second pass
    // would register every list again under new ids.
    QByteArray document() {
        out_ = kXmlHead;
        out_ += "<w:document ";
        out_ += kWordNs;
        if (cover_) out_ += kDrawingNs;
        out_ += "><w:body>\n";
        if (cover_) cover_page();
        title_page();
        contents();
        for (size_t i = 0; i < book_.chapters.size(); ++i) chapter(i);
        // The body's closing sectPr governs everything from the title page on, since the cover's
        // section ends inside its own paragraph. titlePg gives the first page a footer of its own,
        // and as none is defined the title page shows no footer. rId4 has to be the footer's id in
        // the fixed relationships part.
        out_ +=
            "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId4\"/>"
            "<w:pgSz w:w=\"" +
            QByteArray::number(kPageWidthTw) + "\" w:h=\"" + QByteArray::number(kPageHeightTw) +
            "\"/><w:pgMar w:top=\"1134\" w:right=\"" + QByteArray::number(kMarginSideTw) +
            "\" w:bottom=\"1134\" w:left=\"" + QByteArray::number(kMarginSideTw) +
            "\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/><w:titlePg/></w:sectPr>\n";
        out_ += "</w:body></w:document>\n";
        return std::move(out_);
    }

    QByteArray numbering() const { return numbering_xml(nums_); }

  private:
    // What open_paragraph needs to know about one paragraph. The defaults write no properties at
    // all, which leaves the look to the document's default style.
    struct Para {
        // A style id, not a display name; it has to exist in the fixed styles part, or the word
        // processor falls back to its default look.
        QByteArray style;
        bool page_break = false;
        int num_id = 0;  // 0: not a numbered paragraph
        int ilvl = 0;
        int indent = -1;  // twips from the left, -1: the style's
        // Empty keeps the alignment of the style.
        QByteArray jc;
        bool bidi = false;
        bool rule = false;
    };

    // Where a block sits. Each nested quote or list changes its own copy, so the outer values are
    // back in force as soon as the inner blocks are written.
    struct Context {
        int list_level = -1;  // -1: not in a list
        int quote_depth = 0;
        // chapter() replaces this with the chapter's own value before any block is written.
        int top_heading = 7;
    };

    // The properties are appended in the order the WordprocessingML schema prescribes: style, page
    // break, numbering, border, direction, indent, alignment. Word can reject a file that breaks
    // this order, so a new property has to go in at its schema position. The caller writes the
    // runs and then calls close_paragraph.
    void open_paragraph(const Para& p) {
        out_ += "<w:p>";
        QByteArray ppr;
        if (!p.style.isEmpty()) ppr += "<w:pStyle w:val=\"" + p.style + "\"/>";
        if (p.page_break) ppr += "<w:pageBreakBefore/>";
        if (p.num_id > 0) {
            ppr += "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(p.ilvl) +
                   "\"/><w:numId w:val=\"" + QByteArray::number(p.num_id) + "\"/></w:numPr>";
        }
        if (p.rule) {
            ppr +=
                "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" "
                "w:color=\"999999\"/></w:pBdr>";
        }
        if (p.bidi) ppr += "<w:bidi/>";
        // An indent written here overrides the left indent of the list's numbering level; that is
        // why most numbered paragraphs pass -1.
        if (p.indent >= 0) ppr += "<w:ind w:left=\"" + QByteArray::number(p.indent) + "\"/>";
        if (!p.jc.isEmpty()) ppr += "<w:jc w:val=\"" + p.jc + "\"/>";
        if (!ppr.isEmpty()) out_ += "<w:pPr>" + ppr + "</w:pPr>";
    }

    void close_paragraph() { out_ += "</w:p>\n"; }

    // Writes one run, cutting the text at control characters: "a\tb\nc" becomes text a, a tab,
    // text b, a break, text c. A carriage return is dropped, so "\r\n" gives a single break. Empty
    // text writes no run.
    void run(const QString& text, unsigned style, bool rtl) {
        if (text.isEmpty()) return;
        out_ += "<w:r>";
        if (style != 0 || rtl) {
            out_ += "<w:rPr>";
            if (style & book_markdown::kCode) out_ += "<w:rStyle w:val=\"VerbatimChar\"/>";
            // Bold and italic are set twice because Word takes the second element of each pair for
            // complex scripts such as Arabic, which would otherwise stay plain.
            if (style & book_markdown::kBold) out_ += "<w:b/><w:bCs/>";
            if (style & book_markdown::kItalic) out_ += "<w:i/><w:iCs/>";
            if (style & book_markdown::kStrike) out_ += "<w:strike/>";
            if (rtl) out_ += "<w:rtl/>";
            out_ += "</w:rPr>";
        }
        // Tabs and line feeds are elements of their own in WordprocessingML.
        qsizetype from = 0;
        // Writes the text between the last control character and `to`, and nothing when two of
        // them are adjacent. Without xml:space="preserve" spaces at the edges of a piece would be
        // lost, and words in neighbouring runs would join.
        auto flush = [&](qsizetype to) {
            if (to > from) {
                out_ += "<w:t xml:space=\"preserve\">";
                append_escaped(out_, text.mid(from, to - from));
                out_ += "</w:t>";
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != u'\t' && c != u'\n' && c != u'\r') continue;
            flush(i);
            if (c == u'\t') out_ += "<w:tab/>";
            if (c == u'\n') out_ += "<w:br/>";
            from = i + 1;
        }
        flush(text.size());
        out_ += "</w:r>";
    }

    void inlines(const Inlines& spans, unsigned extra_style, bool rtl) {
        for (const Span& span : spans) {
            // A hard break stands alone: the span's text and style are not looked at.
            if (span.line_break) {
                out_ += "<w:r><w:br/></w:r>";
                continue;
            }
            // Replaced on a copy, before run() sees it, because run() turns a line feed into a
            // break: "one\ntwo" has to print as "one two".
            QString text = span.text;
            // A soft line break inside a paragraph is only a space to the reader.
            // Inline text never breaks a line by itself; only a hard break (above) does.
            text.replace(u'\n', u' ').replace(u'\r', u' ');
            // The styles are combined bit by bit, so an italic span in a bold header cell comes
            // out bold and italic.
            run(text, span.style | extra_style, rtl);
        }
    }

    // Judged on the text of the whole paragraph, so that its direction and that of all its runs
    // agree even when spans mix scripts. An empty paragraph counts as left to right.
    static bool right_to_left(const Inlines& spans) {
        return book_markdown::plain_text(spans).isRightToLeft();
    }

    // The first paragraph holds the cover picture and ends the cover's section.
    void cover_page() {
        const QByteArray margin = QByteArray::number(kCoverMarginTw);
        // 10600 twips * 635 = 6731000 EMU for the height. The same pair is written twice below, as
        // the inline extent and as the picture's own size, and the two have to agree.
        const QByteArray cx = QByteArray::number(qint64{kCoverWidthTw} * 635);
        const QByteArray cy = QByteArray::number(qint64{kCoverHeightTw} * 635);
        out_ +=
            "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
            "w:lineRule=\"auto\"/><w:jc w:val=\"center\"/><w:sectPr><w:pgSz w:w=\"" +
            QByteArray::number(kPageWidthTw) + "\" w:h=\"" + QByteArray::number(kPageHeightTw) +
            "\"/><w:pgMar w:top=\"" + margin + "\" w:right=\"" + margin + "\" w:bottom=\"" +
            margin + "\" w:left=\"" + margin +
            "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:pPr>"
            "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
            "<wp:extent cx=\"" +
            cx + "\" cy=\"" + cy +
            "\"/><wp:docPr id=\"1\" name=\"Sampul\"/><wp:cNvGraphicFramePr>"
            "<a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic>"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"cover.png\"/><pic:cNvPicPr/>"
            "</pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
            QByteArray(kCoverRelationship) +
            "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
            "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
            cx + "\" cy=\"" + cy +
            "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
            "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>\n";
    }

    // The title, the subtitle and the author: what the book's reader and a store expect, nothing
    // of our notes.
    void title_page() {
        // Each line takes its direction from its own text, so an Arabic title can stand above a
        // Latin author name.
        const auto line = [&](const QByteArray& style, const QString& text) {
            Para p;
            p.style = style;
            p.bidi = text.isRightToLeft();
            open_paragraph(p);
            run(text, 0, p.bidi);
            close_paragraph();
        };
        // A title of only white space counts as missing and prints the book language's word for an
        // untitled book.
        line("Title", book_.title.trimmed().isEmpty() ? book_.words.untitled : book_.title);
        if (!book_.subtitle.isEmpty()) line("Subtitle", book_.subtitle);
        if (!book_.author.isEmpty()) line("Author", book_.author);
    }

    // Each entry links to its chapter and ends, past a dot leader at the right margin, with the
    // page the chapter starts on: a PAGEREF field a word processor computes when it opens the
    // file (LibreOffice on loading; Word on the settings' updateFields).
    void contents() {
        // Starts the contents on a new page through the heading's own property, so no empty
        // paragraph is needed to carry a break.
        Para heading;
        heading.style = "TOCHeading";
        heading.page_break = true;
        open_paragraph(heading);
        run(book_.words.contents, 0, false);
        close_paragraph();
        Para entry;
        entry.style = "TOC1";
        for (size_t i = 0; i < book_.chapters.size(); ++i) {
            const QByteArray name = anchor(i);
            open_paragraph(entry);
            // Points to the bookmark chapter() sets under the same anchor(i); a link whose
            // bookmark is missing leads nowhere, and its PAGEREF shows an error.
            out_ += "<w:hyperlink w:anchor=\"" + name + "\" w:history=\"1\">";
            out_ +=
                "<w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t xml:space=\"preserve\">";
            append_escaped(out_, book_.chapters[i].label);
            // The field is written as begin, instruction, separate and end, with no stored result
            // between the last two: the page number stays blank until a word processor computes
            // it.
            out_ +=
                "</w:t></w:r><w:r><w:tab/></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                "<w:r><w:instrText xml:space=\"preserve\"> PAGEREF " +
                name +
                " \\h </w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink>";
            close_paragraph();
        }
    }

    // Built from the position in the book, not from the chapter's stored number, which may be any
    // integer and may repeat. Index 0 gives "bab_1".
    static QByteArray anchor(size_t index) {
        return "bab_" + QByteArray::number(static_cast<qulonglong>(index + 1));
    }

    void chapter(size_t index) {
        const PreparedChapter& ch = book_.chapters[index];
        Para heading;
        heading.style = "Heading1";
        heading.page_break = true;
        heading.bidi = ch.label.isRightToLeft();
        open_paragraph(heading);
        const QByteArray id = QByteArray::number(static_cast<qulonglong>(index + 1));
        // The bookmark encloses the label itself, so PAGEREF finds the page on which the heading
        // lands after its page break. Bookmark ids have to be unique in the document, hence one
        // per chapter position.
        out_ += "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + anchor(index) + "\"/>";
        run(ch.label, 0, false);
        out_ += "<w:bookmarkEnd w:id=\"" + id + "\"/>";
        close_paragraph();
        // Every chapter starts afresh, outside any list or quote.
        Context ctx;
        ctx.top_heading = ch.top_heading;
        blocks(ch.blocks, ctx);
    }

    // A paragraph's place: its style and indentation follow the quote and list it sits in.
    Para body_para(const Context& ctx) const {
        // A quote decides the style even inside a list, while the indents of both add up: one
        // quote in a top-level list gives 425 + 432 = 857 twips. A second-level list alone gives
        // 864. Outside both, the paragraph keeps the default style and indent.
        Para p;
        if (ctx.quote_depth > 0) {
            p.style = "Quote";
            p.indent = kQuoteIndentTw * ctx.quote_depth + kListIndentTw * (ctx.list_level + 1);
        } else if (ctx.list_level >= 0) {
            p.style = "ListParagraph";
            p.indent = kListIndentTw * (ctx.list_level + 1);
        }
        return p;
    }

    // num_id is the list's id when the blocks are one of its items, and 0 otherwise. Only the
    // first block gets it; a marker on the later ones would count them as new items.
    void blocks(const Blocks& list, const Context& ctx, int num_id = 0) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The first block of a list item carries the item's number or bullet.
            const int number = i == 0 ? num_id : 0;
            block(list[i], ctx, number);
        }
    }

    // Writes one block and, through blocks(), whatever it contains. A num_id above 0 means the
    // block opens a list item and the item's marker still has to be shown.
    void block(const Block& b, const Context& ctx, int num_id) {
        const bool numbered_paragraph = num_id > 0 && b.kind == Block::Kind::Paragraph;
        // Code, tables, headings, quotes and nested lists cannot carry the marker here, so it gets
        // an empty paragraph of its own just before them. Without it the item would lose its
        // marker and an ordered list would skip a number.
        if (num_id > 0 && !numbered_paragraph) {
            // An item that opens with something other than text still shows its marker.
            Para p = body_para(ctx);
            p.num_id = num_id;
            p.ilvl = ctx.list_level;
            p.indent = -1;
            open_paragraph(p);
            close_paragraph();
        }
        switch (b.kind) {
            case Block::Kind::Paragraph: {
                Para p = body_para(ctx);
                if (numbered_paragraph) {
                    p.num_id = num_id;
                    p.ilvl = ctx.list_level;
                    // Outside a quote the numbering level sets the indent. Inside one the explicit
                    // indent stays, since the numbering level knows nothing of the quote's depth.
                    if (ctx.quote_depth == 0) p.indent = -1;
                }
                p.bidi = right_to_left(b.inlines);
                open_paragraph(p);
                inlines(b.inlines, 0, p.bidi);
                close_paragraph();
                break;
            }
            case Block::Kind::Heading: {
                // Starts from a plain Para, so a heading inside a quote or list is not indented
                // with it.
                Para p;
                p.style =
                    "Heading" + QByteArray::number(chapter_heading_level(b.level, ctx.top_heading));
                p.bidi = right_to_left(b.inlines);
                open_paragraph(p);
                inlines(b.inlines, 0, p.bidi);
                close_paragraph();
                break;
            }
            case Block::Kind::Code: {
                Para p;
                p.style = "SourceCode";
                // At the top level the indent stays unset, which keeps the SourceCode style's own;
                // nested code gets the list's and the quote's indents added up.
                if (ctx.list_level >= 0 || ctx.quote_depth > 0)
                    p.indent =
                        kListIndentTw * (ctx.list_level + 1) + kQuoteIndentTw * ctx.quote_depth;
                open_paragraph(p);
                QString code = b.code;
                code.replace(QStringLiteral("\r"), QString());
                // run() turns the line feeds into breaks, so the whole listing stays one paragraph
                // with one style.
                run(code, 0, false);
                close_paragraph();
                break;
            }
            case Block::Kind::Quote: {
                Context inner = ctx;
                ++inner.quote_depth;
                // num_id is not passed on: the marker of an item that opens with a quote has
                // already been written above.
                blocks(b.children, inner);
                break;
            }
            case Block::Kind::List: {
                Context inner = ctx;
                // Lists nested deeper than nine levels stay at level 8, the last that
                // numbering_xml defines.
                inner.list_level = std::min(ctx.list_level + 1, 8);
                // The list is registered before its items are written, and its id is the new size:
                // the first list gets 1. Lists nested in the items add entries of their own, so
                // the id is kept in a local and not read from nums_ again.
                nums_.push_back({b.ordered, {inner.list_level, b.start}});
                const int id = static_cast<int>(nums_.size());
                for (const Blocks& item : b.items) {
                    // An empty item has no block to carry its marker, so a bare numbered paragraph
                    // stands in for it and the count goes on correctly.
                    if (item.empty()) {
                        Para p = body_para(inner);
                        p.num_id = id;
                        p.ilvl = inner.list_level;
                        p.indent = -1;
                        open_paragraph(p);
                        close_paragraph();
                        continue;
                    }
                    blocks(item, inner, id);
                }
                break;
            }
            case Block::Kind::Table:
                table(b, ctx);
                break;
            // A horizontal rule is an empty paragraph with a bottom border.
            case Block::Kind::Rule: {
                Para p;
                p.rule = true;
                open_paragraph(p);
                close_paragraph();
                break;
            }
        }
    }

    // The alignments define the number of columns, and every row must hold at least that many
    // cells, as they are read by column index. A table without columns or rows writes nothing.
    void table(const Block& b, const Context& ctx) {
        const int columns = static_cast<int>(b.aligns.size());
        if (columns == 0 || b.rows.empty()) return;
        // The table gives up the width its indent takes: 6349 at the top level, 5492 inside a
        // quote in a top-level list. Deep nesting stops at half the text width, 3174, so that the
        // columns stay readable even if the table then runs past the margin.
        const int width = std::max(
            kTextWidthTw - kListIndentTw * (ctx.list_level + 1) - kQuoteIndentTw * ctx.quote_depth,
            kTextWidthTw / 2);
        // Rounded down: three columns in 6349 twips get 2116 each and leave 1 over.
        const QByteArray cell_width = QByteArray::number(width / columns);
        out_ += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"" +
                QByteArray::number(width) + "\" w:type=\"dxa\"/>";
        // The same sum that was taken off the width above, so a nested table still ends at the
        // right margin until the half-width floor applies.
        if (ctx.list_level >= 0 || ctx.quote_depth > 0) {
            out_ += "<w:tblInd w:w=\"" +
                    QByteArray::number(kListIndentTw * (ctx.list_level + 1) +
                                       kQuoteIndentTw * ctx.quote_depth) +
                    "\" w:type=\"dxa\"/>";
        }
        out_ += "<w:tblBorders>";
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            out_ += "<w:";
            out_ += side;
            out_ += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>";
        }
        // With the fixed layout the columns keep the widths given here; otherwise the word
        // processor would resize them to their contents.
        out_ +=
            "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"04A0\" "
            "w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" "
            "w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
        for (int c = 0; c < columns; ++c) out_ += "<w:gridCol w:w=\"" + cell_width + "\"/>";
        out_ += "</w:tblGrid>\n";
        // The first row is treated as the header: shaded, bold and repeated.
        for (size_t r = 0; r < b.rows.size(); ++r) {
            const bool header = r == 0;
            // A row never breaks across pages; the header row repeats on each page of the table.
            out_ += header ? "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>"
                           : "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
            for (int c = 0; c < columns; ++c) {
                out_ += "<w:tc><w:tcPr><w:tcW w:w=\"" + cell_width + "\" w:type=\"dxa\"/>";
                if (header) out_ += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E7E7E7\"/>";
                out_ += "</w:tcPr>";
                Para p;
                p.style = "Compact";
                const Align align = b.aligns[static_cast<size_t>(c)];
                // Left and unspecified alignment both write nothing, which leaves a right-to-left
                // cell free to start at its own side.
                p.jc = align == Align::Center ? "center" : align == Align::Right ? "right" : "";
                const Inlines& cell = b.rows[r][static_cast<size_t>(c)];
                p.bidi = right_to_left(cell);
                // Written even for an empty cell, because Word requires at least one paragraph in
                // every cell.
                open_paragraph(p);
                inlines(cell, header ? unsigned{book_markdown::kBold} : 0u, p.bidi);
                close_paragraph();
                out_ += "</w:tc>";
            }
            out_ += "</w:tr>\n";
        }
        out_ += "</w:tbl>\n";
        // Word needs a paragraph between two tables, and it spaces the table from what follows.
        Para spacer;
        spacer.style = "Compact";
        open_paragraph(spacer);
        close_paragraph();
    }

    const PreparedBook& book_;
    const bool cover_;
    QByteArray out_;
    // One entry per list in document order; an entry's position plus 1 is the numId its paragraphs
    // refer to, so entries are only ever appended.
    Numbering nums_;
};

// A fixed part with one line more before its closing tag or after a line of it.
QByteArray with_line(QByteArray part, const QByteArray& at, const QByteArray& line, bool after) {
    // Uses the first match and returns the part unchanged when there is none, so the marker must
    // match the fixed part's text exactly, line end included.
    const qsizetype i = part.indexOf(at);
    if (i >= 0) part.insert(after ? i + at.size() : i, line);
    return part;
}

}  // namespace

// Draws the cover if one is wanted, writes the document, declares the optional parts in the fixed
// ones and zips everything. `archive` is handed only to zip_parts, so a failed cover leaves it
// untouched.
bool build_docx(const BookContent& book, QByteArray* archive, QString* reason) {
    const PreparedBook prepared = prepare(book);
    QByteArray cover;
    if (book.cover_first && !draw_cover(prepared, &cover, reason)) return false;
    DocxBuilder builder(prepared, book.cover_first);
    // Has to run before builder.numbering() in the list below, which reports only the lists this
    // pass has met.
    const QByteArray document = builder.document();
    QByteArray content_types = fixed_part("docx/content_types.xml");
    QByteArray relationships = fixed_part("docx/document.xml.rels");
    if (book.cover_first) {
        content_types = with_line(content_types, "ContentType=\"application/xml\"/>\n",
                                  "<Default Extension=\"png\" ContentType=\"image/png\"/>\n", true);
        relationships = with_line(
            relationships, "</Relationships>",
            "<Relationship Id=\"" + QByteArray(kCoverRelationship) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "image\" Target=\"media/cover.png\"/>\n",
            false);
    }
    // [Content_Types].xml goes first: some readers sniff the package from its first entry.
    std::vector<ZipPart> parts = {
        {"[Content_Types].xml", content_types},
        {"_rels/.rels", fixed_part("docx/package.rels")},
        {"word/document.xml", document},
        {"word/_rels/document.xml.rels", relationships},
        {"word/styles.xml", fixed_part("docx/styles.xml")},
        {"word/numbering.xml", builder.numbering()},
        {"word/settings.xml", fixed_part("docx/settings.xml")},
        {"word/footer1.xml", fixed_part("docx/footer1.xml")},
        {"docProps/core.xml", core_xml(prepared)},
        {"docProps/app.xml", app_xml()},
    };
    // Stored without compression, as a PNG is already compressed. Its content type and
    // relationship were added above under the same condition.
    if (book.cover_first) parts.push_back({"word/media/cover.png", cover, true});
    const QByteArray custom = custom_xml(prepared);
    if (!custom.isEmpty()) {
        // parts[0] and parts[1] are reached by position, so the content types and the package
        // relationships have to stay the first two entries.
        parts[0].data = with_line(parts[0].data, "</Types>",
                                  "<Override PartName=\"/docProps/custom.xml\" ContentType=\""
                                  "application/vnd.openxmlformats-officedocument.custom-"
                                  "properties+xml\"/>\n",
                                  false);
        // This rId4 does not clash with the footer's: ids need to be unique only within one
        // relationships part, and this is the package's, not the document's.
        parts[1].data = with_line(parts[1].data, "</Relationships>",
                                  "<Relationship Id=\"rId4\" Type=\"http://schemas."
                                  "openxmlformats.org/officeDocument/2006/relationships/custom-"
                                  "properties\" Target=\"docProps/custom.xml\"/>\n",
                                  false);
        parts.push_back({"docProps/custom.xml", custom});
    }
    return zip_parts(parts, archive, reason);
}

// The archive is complete in memory before the path is used at all; save_built gets the outcome
// either way and gives the result to report.
bool render_docx(const BookContent& book, const QString& path, QString* error) {
    QByteArray archive;
    QString reason;
    const bool built = build_docx(book, &archive, &reason);
    return save_built(path, built, archive, reason, error);
}
