/*
 * Turns a prepared book into the XHTML pages of an EPUB: cover, title page, contents and one page
 * per chapter. Each page function builds a local frame that writes the document head and leaves
 * the body open, adds its own elements through the frame's writer, then takes the finished bytes.
 * Chapter text is a Markdown tree, walked recursively into that same writer. Elements are closed
 * by nesting, not by name, so every start needs its matching end, in order.
 */
#include "modules/book_output/epub_pages.h"

#include "modules/book_output/xml_writer.h"

namespace epub_pages {
namespace {

using book_markdown::Align;
using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;
using book_markdown::Span;
using xml::XmlWriter;

// Judges the spans joined as one plain text, so a paragraph whose direction is set by its first
// words keeps it when bold or code pieces follow.
bool right_to_left(const Inlines& spans) {
    return book_markdown::plain_text(spans).isRightToLeft();
}

// The frame every page shares: the XHTML document, its language, its title and the stylesheet.
class Page {
  public:
    // Writes everything up to the opened body, so the caller's first element lands inside it. The
    // writer is built on out_, which is why out_ is declared before w_ below.
    Page(const QString& language, const QString& title, const char* body_class = nullptr)
        : w_(out_, XmlWriter::Mode::Xhtml) {
        w_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n");
        w_.start("html")
            .attribute("xmlns", "http://www.w3.org/1999/xhtml")
            .attribute("xmlns:epub", "http://www.idpf.org/2007/ops")
            .attribute("xml:lang", language)
            .attribute("lang", language);
        w_.raw("\n").start("head").raw("\n");
        w_.start("meta").attribute("charset", "utf-8").end().raw("\n");
        w_.element("title", title).raw("\n");
        w_.start("link")
            .attribute("rel", "stylesheet")
            .attribute("type", "text/css")
            .attribute("href", kStylesheet)
            .end()
            .raw("\n");
        // This end closes head; meta, title and link have already been closed.
        w_.end().raw("\n").start("body");
        // Has to come before the raw newline, while the body start tag can still take attributes.
        if (body_class) w_.attribute("class", body_class);
        w_.raw("\n");
    }

    XmlWriter& w() { return w_; }

    // Call once, last, with every element the caller opened already ended: the two end() calls
    // close whatever is innermost, which must be body and then html. The bytes are moved out, so
    // the page is spent afterwards.
    QByteArray finish() {
        w_.end().raw("\n").end().raw("\n");  // body, html
        return std::move(out_);
    }

  private:
    QByteArray out_;
    XmlWriter w_;
};

// The Markdown tree of a chapter as XHTML.
class ChapterBody {
  public:
    ChapterBody(XmlWriter& w, int top_heading) : w_(w), top_heading_(top_heading) {}

    void blocks(const Blocks& list) {
        for (const Block& b : list) block(b);
    }

  private:
    // Leaves the element open: the caller may still add attributes, then writes the content and
    // calls end(). Left-to-right text gets no dir attribute.
    void start_directed(const char* name, const Inlines& spans) {
        w_.start(name);
        if (right_to_left(spans)) w_.attribute("dir", "rtl");
    }

    void inlines(const Inlines& spans) {
        for (const Span& span : spans) {
            // A break span yields only the br; its text and style are not looked at.
            if (span.line_break) {
                w_.start("br").end();
                continue;
            }
            if (span.text.isEmpty()) continue;
            // Counts the tags opened for this span so that the same number is closed after the
            // text. A bold code span opens strong, then code, reaches 2, and gets two end() calls,
            // innermost first.
            int opened = 0;
            const auto open = [&](unsigned bit, const char* name) {
                if (span.style & bit) {
                    w_.start(name);
                    ++opened;
                }
            };
            open(book_markdown::kBold, "strong");
            open(book_markdown::kItalic, "em");
            open(book_markdown::kStrike, "del");
            open(book_markdown::kCode, "code");
            w_.text(span.text);
            while (opened-- > 0) w_.end();
        }
    }

    void paragraph(const Inlines& spans) {
        start_directed("p", spans);
        inlines(spans);
        w_.end().raw("\n");
    }

    // A tight item ("- apel") holds its text directly; an item of several paragraphs keeps them
    // as paragraphs.
    void item(const Blocks& item) {
        // Counts direct paragraphs only. "apel" with a nested list has one, in front, so its text
        // goes straight into li and the list follows. Two paragraphs both stay p, and so does a
        // single one that comes after a code block.
        int paragraphs = 0;
        for (const Block& b : item) paragraphs += b.kind == Block::Kind::Paragraph;
        const bool inline_first =
            !item.empty() && item.front().kind == Block::Kind::Paragraph && paragraphs == 1;
        if (inline_first) {
            start_directed("li", item.front().inlines);
            inlines(item.front().inlines);
        } else {
            w_.start("li");
        }
        // Starts at 1 when the first paragraph has already been written as the item's own text.
        for (size_t i = inline_first ? 1 : 0; i < item.size(); ++i) block(item[i]);
        w_.end().raw("\n");
    }

    void table(const Block& b) {
        // Without columns or rows nothing is written, not even an empty table element.
        if (b.aligns.empty() || b.rows.empty()) return;
        w_.start("table").raw("\n");
        for (size_t r = 0; r < b.rows.size(); ++r) {
            // Row 0 is the header and gets thead to itself, closed at the end of its pass. tbody
            // opens at row 1 and stays open until after the loop, so three rows give one head row
            // and two body rows, while a lone header row gives no tbody.
            if (r == 0) w_.start("thead");
            if (r == 1) w_.start("tbody");
            w_.start("tr");
            // The alignments set the column count; each row must hold at least that many cells,
            // and further ones are not written.
            for (size_t c = 0; c < b.aligns.size(); ++c) {
                const Inlines& cell = b.rows[r][c];
                start_directed(r == 0 ? "th" : "td", cell);
                const Align align = b.aligns[c];
                if (align != Align::Default) {
                    w_.attribute("style", align == Align::Center  ? "text-align: center"
                                          : align == Align::Right ? "text-align: right"
                                                                  : "text-align: left");
                }
                inlines(cell);
                w_.end();
            }
            w_.end();  // tr
            if (r == 0) w_.end().raw("\n");
        }
        if (b.rows.size() > 1) w_.end().raw("\n");  // tbody
        w_.end().raw("\n");
    }

    // Quotes and list items come back here for their children, so nesting in the book becomes
    // recursion. Each case closes what it opens, leaving the writer at the level where it found
    // it.
    void block(const Block& b) {
        switch (b.kind) {
            case Block::Kind::Paragraph:
                paragraph(b.inlines);
                break;
            case Block::Kind::Heading: {
                static const char* const kNames[] = {"h2", "h3", "h4"};
                // The level must come back as 2 to 4, since it indexes three names: 2 picks h2, 4
                // picks h4. h1 is kept for the chapter label.
                start_directed(kNames[chapter_heading_level(b.level, top_heading_) - 2], b.inlines);
                inlines(b.inlines);
                w_.end().raw("\n");
                break;
            }
            case Block::Kind::Code: {
                QString code = b.code;
                // Turns "\r\n" line ends into plain "\n" before they go into pre.
                code.remove(QChar(u'\r'));
                w_.start("pre").start("code").text(code).end().end().raw("\n");
                break;
            }
            case Block::Kind::Quote:
                w_.start("blockquote").raw("\n");
                blocks(b.children);
                w_.end().raw("\n");
                break;
            case Block::Kind::List:
                w_.start(b.ordered ? "ol" : "ul");
                // HTML numbers from 1 by itself, so only another first number is written: a list
                // beginning at 5 gets start="5".
                if (b.ordered && b.start != 1) w_.attribute("start", QString::number(b.start));
                w_.raw("\n");
                for (const Blocks& entry : b.items) item(entry);
                w_.end().raw("\n");
                break;
            case Block::Kind::Table:
                table(b);
                break;
            case Block::Kind::Rule:
                w_.start("hr").end().raw("\n");
                break;
        }
    }

    XmlWriter& w_;
    int top_heading_;
};

}  // namespace

// Names count from 1 while indexes count from 0: index 0 gives bab-1.xhtml. The contents links are
// built from this too, so chapter pages must be stored under the same names.
QString chapter_file(size_t index) {
    return QStringLiteral("bab-%1.xhtml").arg(static_cast<qulonglong>(index + 1));
}

// Trimming serves only the test for a blank title; any other title is returned with its spaces
// intact.
QString display_title(const PreparedBook& book) {
    return book.title.trimmed().isEmpty() ? book.words.untitled : book.title;
}

// The picture is linked by kCoverImage, not embedded, and the title serves as its alternative
// text.
QByteArray cover_page(const PreparedBook& book) {
    Page page(book.language, display_title(book), "cover");
    page.w()
        .start("div")
        .attribute("class", "cover")
        .start("img")
        .attribute("src", kCoverImage)
        .attribute("alt", display_title(book))
        .end()
        .end()
        .raw("\n");
    return page.finish();
}

QByteArray title_page(const PreparedBook& book) {
    Page page(book.language, display_title(book));
    XmlWriter& w = page.w();
    // No "titlepage" type on it: converters such as pandoc take a page so marked for metadata and
    // drop what it shows.
    w.start("section").attribute("class", "titlepage");
    w.raw("\n").start("h1").attribute("class", "title");
    if (book.title.isRightToLeft()) w.attribute("dir", "rtl");
    w.text(display_title(book)).end().raw("\n");
    // An absent subtitle or author leaves no empty paragraph behind.
    const auto line = [&](const char* css_class, const QString& text) {
        if (text.isEmpty()) return;
        w.start("p").attribute("class", css_class);
        if (text.isRightToLeft()) w.attribute("dir", "rtl");
        w.text(text).end().raw("\n");
    };
    line("subtitle", book.subtitle);
    line("author", book.author);
    w.end().raw("\n");
    return page.finish();
}

QByteArray contents_page(const PreparedBook& book) {
    Page page(book.language, book.words.contents);
    XmlWriter& w = page.w();
    w.start("nav").attribute("epub:type", "toc").attribute("id", "toc").raw("\n");
    w.element("h1", book.words.contents).raw("\n").start("ol").raw("\n");
    // Entries follow the order of the chapters, and the index ties each label to its file.
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        w.start("li").start("a").attribute("href", chapter_file(i));
        w.text(book.chapters[i].label).end().end().raw("\n");
    }
    // A list may not be empty: a book without chapters lists its title page.
    if (book.chapters.empty()) {
        w.start("li").start("a").attribute("href", kTitlePage).text(display_title(book));
        w.end().end().raw("\n");
    }
    w.end().raw("\n").end().raw("\n");  // ol, nav
    // Where a reader's "go to" menu leads: the cover, the contents and the start of the text.
    w.start("nav").attribute("epub:type", "landmarks").attribute("hidden", "hidden").raw("\n");
    w.start("ol").raw("\n");
    const auto landmark = [&](const char* type, const QString& href, const QString& label) {
        w.start("li").start("a").attribute("epub:type", type).attribute("href", href);
        w.text(label).end().end().raw("\n");
    };
    landmark("cover", QString::fromLatin1(kCoverPage), book.words.cover);
    // The fragment points at the id given to the first nav above; change both together.
    landmark("toc", QStringLiteral("%1#toc").arg(QLatin1String(kContentsPage)),
             book.words.contents);
    // The body starts at the first chapter, after the introduction.
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        // With an introduction first and a chapter second, the link goes to bab-2.xhtml. The loop
        // stops at the first match, and a book with nothing but introductions, or no chapters,
        // gets no bodymatter entry.
        if (book.chapters[i].kind == PreparedChapter::Kind::Introduction) continue;
        landmark("bodymatter", chapter_file(i), book.chapters[i].label);
        break;
    }
    w.end().raw("\n").end().raw("\n");  // ol, nav
    return page.finish();
}

QByteArray chapter_page(const PreparedChapter& chapter, const QString& language) {
    Page page(language, chapter.label);
    XmlWriter& w = page.w();
    const char* type = chapter.kind == PreparedChapter::Kind::Introduction ? "introduction"
                       : chapter.kind == PreparedChapter::Kind::Conclusion ? "conclusion"
                                                                           : "chapter";
    w.start("section").attribute("epub:type", type).raw("\n");
    w.start("h1").attribute("class", "chapter").text(chapter.label).end().raw("\n");
    // Writes into the still open section through the page's own writer; as the walk leaves its
    // elements balanced, the next end() closes that section.
    ChapterBody(w, chapter.top_heading).blocks(chapter.blocks);
    w.end().raw("\n");
    return page.finish();
}

}  // namespace epub_pages
