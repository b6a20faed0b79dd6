// The Markdown walk every book writer shares: the blocks it finds in what the model writes, the
// text it keeps and what it drops.

#include "modules/book_output/book_markdown.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using book_markdown::Block;

// One text holds each block kind once at the top level, so the order and count of the blocks also
// show that no block swallows its neighbour.
TEST(BookMarkdown, ParsesTheStructureTheModelWrites) {
    const auto blocks = book_markdown::parse(QStringLiteral(
        "## Judul\n\nTeks **tebal *dan miring*** lalu `kode`.\n\n- satu\n- dua\n\n  3. tiga\n  4. "
        "empat\n\n> kutip\n> > dalam\n\n| A | B |\n|:-:|--:|\n| 1 |\n\n```\nx\n\ty\n```\n\n***\n"));
    // Stops the test on a wrong count, because the indexing below would otherwise read past the
    // end.
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_EQ(blocks[0].kind, Block::Kind::Heading);
    EXPECT_EQ(blocks[0].level, 2);

    const auto& spans = blocks[1].inlines;
    // The six spans are "Teks ", "tebal ", "dan miring", " lalu ", "kode" and the final full stop.
    // Text is split wherever the style changes, and spaces stay with their span.
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0].text, "Teks ");
    EXPECT_EQ(spans[0].style, 0u);
    EXPECT_EQ(spans[1].text, "tebal ");
    EXPECT_EQ(spans[1].style, book_markdown::kBold);
    EXPECT_EQ(spans[2].text, "dan miring");
    // Styles are bit flags, so nested emphasis combines them instead of replacing the outer one.
    EXPECT_EQ(spans[2].style, book_markdown::kBold | book_markdown::kItalic);
    EXPECT_EQ(spans[4].text, "kode");
    EXPECT_EQ(spans[4].style, book_markdown::kCode);

    const Block& list = blocks[2];
    ASSERT_EQ(list.kind, Block::Kind::List);
    EXPECT_FALSE(list.ordered);
    ASSERT_EQ(list.items.size(), 2u);
    ASSERT_EQ(list.items[1].size(), 2u);  // "dua" and the nested list
    const Block& nested = list.items[1][1];
    EXPECT_TRUE(nested.ordered);
    // An ordered list keeps the number it was written with, so it does not restart at 1.
    EXPECT_EQ(nested.start, 3);
    EXPECT_EQ(nested.items.size(), 2u);

    ASSERT_EQ(blocks[3].kind, Block::Kind::Quote);
    // The children are the paragraph "kutip" and the inner quote.
    ASSERT_EQ(blocks[3].children.size(), 2u);
    EXPECT_EQ(blocks[3].children[1].kind, Block::Kind::Quote);

    const Block& table = blocks[4];
    ASSERT_EQ(table.kind, Block::Kind::Table);
    EXPECT_EQ(table.aligns, (std::vector<book_markdown::Align>{book_markdown::Align::Center,
                                                               book_markdown::Align::Right}));
    // The header is row 0 and the alignment line is not a row, which leaves one body row.
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[1].size(), 2u);  // the short row is padded to the header's width
    EXPECT_TRUE(table.rows[1][1].empty());

    EXPECT_EQ(blocks[5].kind, Block::Kind::Code);
    EXPECT_EQ(blocks[5].code, "x\n    y");  // a leading tab is a tab stop of four
    // Three asterisks alone on a line are a rule, not emphasis.
    EXPECT_EQ(blocks[6].kind, Block::Kind::Rule);
}

// Known entities are decoded, while an unknown name and &#0; stay as typed. The control character,
// the lone surrogate and U+FFFE vanish without a gap, so "a" and "b" join as "ab".
TEST(BookMarkdown, HtmlAndEntitiesAreTextAndForbiddenCharactersGo) {
    const auto blocks = book_markdown::parse(
        QStringLiteral("<b>x</b> &amp; &copy; &#x1F4DA; &bogus; &#0; a") + QChar(0x01) +
        QChar(0xD800) + QChar(0xFFFE) + QStringLiteral("b\n\n<div>\nblok\n</div>\n"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(book_markdown::plain_text(blocks[0].inlines),
              QStringLiteral("<b>x</b> & \u00A9 \U0001F4DA &bogus; &#0; ab"));
    // Line breaks within a block become single spaces in plain text.
    EXPECT_EQ(book_markdown::plain_text(blocks[1].inlines), QStringLiteral("<div> blok </div>"));

    // Tab, line feed and carriage return survive, but the other control characters listed go,
    // including 0x7F and 0x85. A complete surrogate pair such as the emoji is kept; half of one is
    // dropped.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        {QString(QChar(0x00)) + "x" + QChar(0x1F) + QChar(0x7F) + QChar(0x85), "x"},
        {QString(QChar(0xFFFF)) + "y" + QChar(0xDC00), "y"},
        {QStringLiteral("\U0001F600 é 中"), QStringLiteral("\U0001F600 é 中")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(book_markdown::clean_text(c.in), c.out) << c.in.toStdString();
}

// The comparison ignores heading level, letter case and a leading "Bab 3:" or "Chapter 3 -". A
// matching heading further down stays, because text precedes it.
TEST(BookMarkdown, DropsOnlyAnOpeningHeadingThatRepeatsTheChapterTitle) {
    const struct {
        const char* text;
        bool dropped;
    } cases[] = {
        {"# Bab 3: Strategi Awal\n\nIsi.", true},
        {"## Strategi awal\n\nIsi.", true},
        {"# Chapter 3 - Strategi Awal\n\nIsi.", true},
        {"## Latar belakang\n\nIsi.", false},
        {"Isi.\n\n# Strategi Awal", false},
    };
    for (const auto& c : cases) {
        auto blocks = book_markdown::parse(QString::fromUtf8(c.text));
        // Taken before the call, which removes the heading from the same list.
        const size_t before = blocks.size();
        book_markdown::drop_repeated_title(blocks, 3, QStringLiteral("Strategi Awal"));
        EXPECT_EQ(blocks.size(), c.dropped ? before - 1 : before) << c.text;
    }
}

// Nesting far beyond kMaxNesting must be cut in depth while its text is kept.
TEST(BookMarkdown, DeepNestingIsFlattenedWithoutLosingText) {
    QString deep;
    for (int i = 0; i < 500; ++i) deep += QStringLiteral("> ");
    deep += QStringLiteral("paling dalam\n\n");
    // Each item is indented two more spaces, the width of "- ", so it nests inside the item before
    // it.
    for (int i = 0; i < 200; ++i) deep += QString(i * 2, ' ') + QStringLiteral("- butir\n");
    const auto blocks = book_markdown::parse(deep);

    int depth = 0;
    QString text;
    // A std::function is needed because the lambda calls itself by name.
    std::function<void(const book_markdown::Blocks&, int)> walk =
        [&](const book_markdown::Blocks& list, int level) {
            // Empty lists are not counted, since walking a leaf block's empty children would
            // report one level too many.
            if (!list.empty()) depth = std::max(depth, level);
            for (const Block& b : list) {
                text += book_markdown::plain_text(b.inlines);
                walk(b.children, level + 1);
                for (const auto& item : b.items) walk(item, level + 1);
            }
        };
    walk(blocks, 0);
    EXPECT_LE(depth, book_markdown::kMaxNesting);
    EXPECT_TRUE(text.contains(QStringLiteral("paling dalam")));
    // An exact count catches both lost and duplicated items.
    EXPECT_EQ(text.count(QStringLiteral("butir")), 200);
}

}  // namespace
