#include "modules/book_output/chapter_view.h"

#include <QTextCursor>
#include <QTextDocument>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/markdown_flow.h"
#include "platform/text_utils.h"

namespace chapter_view {
namespace {

using book_markdown::Block;

// The screen's look: the book's faces with the usual ones of other desktops after them, sizes a
// little larger than print, lengths in screen pixels.
FlowLook screen_look() {
    FlowLook look;
    look.serif = {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif"),
                  QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Georgia"),
                  QStringLiteral("Times New Roman")};
    look.sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                 QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Segoe UI"),
                 QStringLiteral("Helvetica")};
    look.mono = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                 QStringLiteral("Consolas"), QStringLiteral("Menlo")};
    look.style_hints = true;
    look.mark_quote_level = true;
    return look;  // the sizes and lengths FlowLook starts with are the screen's
}

void write_chapter(QTextDocument& doc, const PreparedChapter& ch) {
    MarkdownFlow flow(doc, screen_look());
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    heading.setBottomMargin(16);
    const QTextCharFormat heading_font = flow.font(MarkdownFlow::Face::Sans, 17, true);
    flow.new_block(heading, heading_font);
    flow.text(ch.label, heading_font);
    if (ch.blocks.empty())
        flow.placeholder();
    else
        flow.chapter_blocks(ch.blocks, ch.top_heading);
}

}  // namespace

QString cut_note(qsizetype left_out) {
    return QStringLiteral(
               "(Bab ini terlalu panjang untuk ditampilkan utuh di sini: %1 karakter terakhirnya "
               "tidak ditampilkan. Teks lengkapnya tetap tersimpan di proyek; matikan \"📖 "
               "Tampilan buku\" untuk melihat semuanya.)")
        .arg(text::grouped(left_out));
}

namespace {

// The chapter as shown, with `heading` in place of its label when given.
void show_with(QTextDocument& doc, const BookChapter& chapter, const QString& heading) {
    BookChapter copy = chapter;
    QString& source = copy.text;
    qsizetype unread = 0;
    if (source.size() > kLongestRead) {
        qsizetype end = source.lastIndexOf(u'\n', kLongestRead - 1) + 1;
        if (end <= 0)
            end = source[kLongestRead - 1].isHighSurrogate() ? kLongestRead - 1 : kLongestRead;
        unread = source.size() - end;
        source.truncate(end);
    }
    bool noted = false;
    PreparedChapter shown = prepare_one(copy, kLongestShown, [&](qsizetype left_out) {
        noted = true;
        return cut_note(left_out + unread);
    });
    if (!heading.isEmpty()) shown.label = heading;
    if (unread > 0 && !noted) {
        Block note;
        note.inlines.push_back({cut_note(unread), book_markdown::kItalic});
        shown.blocks.push_back(std::move(note));
    }
    doc.clear();
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    write_chapter(doc, shown);
    edit.endEditBlock();
}

}  // namespace

void show(QTextDocument& doc, const BookChapter& chapter) { show_with(doc, chapter, QString()); }

void show_matter(QTextDocument& doc, const QString& name, const QString& text) {
    // Its own repeat of the name at the top is dropped, as a chapter's repeat of its title is.
    show_with(doc, BookChapter{0, name, text}, name);
}

}  // namespace chapter_view
