#pragma once

#include <QString>
#include <vector>

// The Markdown of a chapter, parsed once into a small tree that both book writers walk, so the PDF
// and the DOCX show the same structure. Raw HTML is kept as visible text, never interpreted.
namespace book_markdown {

enum Style : unsigned { kBold = 1, kItalic = 2, kStrike = 4, kCode = 8 };

struct Span {
    QString text;
    unsigned style = 0;
    bool line_break = false;  // a hard line break; text is empty
};
using Inlines = std::vector<Span>;

enum class Align { Default, Left, Center, Right };

struct Block;
using Blocks = std::vector<Block>;

struct Block {
    enum class Kind { Paragraph, Heading, List, Quote, Code, Table, Rule };
    Kind kind = Kind::Paragraph;
    int level = 0;              // Heading: 1 to 6, as written
    Inlines inlines;            // Paragraph, Heading
    QString code;               // Code: its lines joined by line feeds, no final line feed
    bool ordered = false;       // List
    int start = 1;              // List: the first number of an ordered list
    std::vector<Blocks> items;  // List: the blocks of each item
    Blocks children;            // Quote
    std::vector<std::vector<Inlines>> rows;  // Table: the header row first; every row has
                                             // aligns.size() cells
    std::vector<Align> aligns;               // Table: one per column
};

// Quotes and lists nested deeper than this are flattened into their parent, so hostile input cannot
// drive the writers' recursion arbitrarily deep.
inline constexpr int kMaxNesting = 8;

Blocks parse(const QString& markdown);

// Drops what no book file may hold: C0 controls other than tab, line feed and carriage return, DEL
// and C1 controls, U+FFFE and U+FFFF, and unpaired surrogates.
QString clean_text(const QString& text);

// The text of a run of spans, line breaks as line feeds.
QString plain_text(const Inlines& inlines);

// Models often open a chapter with a heading that repeats its title ("# Bab 3: Judul" or
// "## Judul"); the book already prints that heading, so such a first block is dropped.
void drop_repeated_title(Blocks& blocks, long long number, const QString& title);

// The shallowest heading level used anywhere in the blocks (7 when there is none), so chapter
// headings can be shifted under the chapter's own heading whatever level the model started at.
int top_heading_level(const Blocks& blocks);

}  // namespace book_markdown
