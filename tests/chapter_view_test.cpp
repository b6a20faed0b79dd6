// The preview's book view of one chapter: bounded whatever the chapter holds, and nothing lost
// from a chapter within the bound.
#include "modules/book_output/chapter_view.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include "modules/book_output/book_markdown.h"
#include "modules/book_output/book_prepared.h"
#include "platform/text_utils.h"
#include "support/hostile_books.h"

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

BookChapter chapter_of(const QString& text) { return {2, q("Liar"), text}; }

// Laid out as a view would at a text width, to the end.
void lay_out(QTextDocument& doc) {
    doc.setTextWidth(600);
    doc.pageCount();
}

TEST(ChapterView, HostileChaptersStayWithinBounds) {
    // Past the bound at this size already: tables over a hundred columns or a thousand rows,
    // nesting 10,000 deep, text well over kLongestShown.
    std::vector<hostile_books::Input> inputs = hostile_books::chapter_texts(300 * 1024);
    // One code line longer than a text block (the PDF writes code the same way).
    inputs.push_back({"long_code_line", q("```\n") + QString(100000, u'x') + q("\n```\n")});
    for (const hostile_books::Input& input : inputs) {
        SCOPED_TRACE(input.name);
        QTextDocument doc;
        chapter_view::show(doc, chapter_of(input.text));
        lay_out(doc);
        // What is laid out is bounded: the text kept, the heading and the note.
        EXPECT_LT(doc.characterCount(), chapter_view::kLongestShown + 1000);
        EXPECT_EQ(doc.begin().text(), q("Bab 2: Liar"));
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            // Nesting is flattened (lists and quotes at most kMaxNesting deep), long text split.
            ASSERT_LE(b.blockFormat().leftMargin(),
                      (book_markdown::kMaxNesting + 1) * 24.0 + book_markdown::kMaxNesting * 18.0);
            ASSERT_LE(b.length(), 2 * 3000 + 2);
        }
        for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
            const auto* table = qobject_cast<QTextTable*>(frame);
            ASSERT_TRUE(table);
            EXPECT_LE(table->columns(), kPdfTableColumns);
            EXPECT_LE(table->rows(), 1 + kPdfTableRows);
        }
    }
}

TEST(ChapterView, ALongerChapterShowsItsBeginningAndSaysSo) {
    QString text;
    for (int i = 0; text.size() < 2 * chapter_view::kLongestShown; ++i) text += q("kata%1 ").arg(i);
    text.chop(1);
    QTextDocument doc;
    chapter_view::show(doc, chapter_of(text));
    lay_out(doc);
    QString shown;
    for (QTextBlock b = doc.begin().next(); b != doc.lastBlock(); b = b.next()) shown += b.text();
    EXPECT_GT(shown.size(), chapter_view::kLongestShown * 9 / 10);
    EXPECT_TRUE(text.startsWith(shown));
    EXPECT_TRUE(doc.lastBlock().text().startsWith(
        q("(Bab ini terlalu panjang untuk ditampilkan utuh di sini: %1 karakter terakhirnya tidak "
          "ditampilkan.")
            .arg(text::grouped(text.size() - shown.size()))))
        << doc.lastBlock().text().toStdString();
}

// Past kLongestRead the rest is not even read; the note counts it too.
TEST(ChapterView, MarkdownPastWhatIsReadIsLeftOutWithTheNote) {
    const QString text = q("Awal.\n") + QString(1100000, u' ') + q("\nAkhir.");
    QTextDocument doc;
    chapter_view::show(doc, chapter_of(text));
    EXPECT_EQ(doc.toPlainText(),
              q("Bab 2: Liar\nAwal.\n") + chapter_view::cut_note(text.size() - 6));
    EXPECT_TRUE(chapter_view::cut_note(text.size() - 6).contains(q(" 1,100,007 karakter ")));
}

TEST(ChapterView, AChapterWithinTheBoundLosesNothing) {
    // A paragraph far longer than a block, a table split into parts, a word without spaces.
    QString paragraph;
    for (int i = 0; i < 3000; ++i) paragraph += q("kata%1 ").arg(i);
    QString table = q("| a | b |\n|---|---|\n");
    for (int r = 0; r < 45; ++r) table += q("| r%1a | r%1b |\n").arg(r);
    const QString word = QString(9000, u'x');
    QTextDocument doc;
    chapter_view::show(doc, chapter_of(paragraph + q("\n\n") + table + q("\n") + word));
    lay_out(doc);

    QString flow;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!QTextCursor(b).currentTable()) flow += b.text();
    }
    EXPECT_TRUE(flow.contains(paragraph.trimmed()));
    EXPECT_TRUE(flow.contains(word));
    EXPECT_FALSE(flow.contains(q("(Bab ini terlalu panjang")));
    // 45 rows under a header: three tables of 20, 20 and 5 rows, each with the header again.
    std::vector<int> rows;
    QStringList cells;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(frame);
        ASSERT_TRUE(t);
        rows.push_back(t->rows());
        EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().block().text(), q("a"));
        for (int r = 1; r < t->rows(); ++r)
            cells << t->cellAt(r, 1).firstCursorPosition().block().text();
    }
    EXPECT_EQ(rows, (std::vector<int>{21, 21, 6}));
    ASSERT_EQ(cells.size(), 45);
    for (int r = 0; r < 45; ++r) EXPECT_EQ(cells[r], q("r%1b").arg(r));
}

}  // namespace
