#pragma once

#include <QtGlobal>
#include <vector>

// Breaking one chapter, laid out as a single long column, into pages. The column is a run of
// atoms in reading order: a line of text, a table row, a rule. Where a page may begin is decided
// here, so the rules of a readable page live in one place: a paragraph split over two pages keeps
// at least two lines on each, a heading stays with what follows it, a table row is never split
// (the header row is repeated above a continued table), and the chapter's last page holds more
// than two lines when the page before it can give them.
struct PdfAtom {
    qreal top = 0;
    qreal bottom = 0;
    int lines = 1;             // lines of text it holds (0: a rule or an empty block)
    bool may_break = true;     // a page may begin with this atom
    int continues_table = -1;  // a body row: the index of its table's header in the heads
};

// A table's header row, the range of the column repeated above a continued table.
struct PdfTableHead {
    qreal top = 0;
    qreal bottom = 0;
};

// One page of the chapter: the column's range [top, bottom) drawn with `top` at `at` below the
// page's top, under the repeated header `head` when it is not -1.
struct PdfSlice {
    qreal top = 0;
    qreal bottom = 0;
    qreal at = 0;
    int head = -1;
    int first_atom = 0;
    int end_atom = 0;  // one past the last atom on the page
};

// The chapter's pages. The first begins at the column's top (0) drawn at `first_at`; every page
// holds its atoms within `page_height`. An atom taller than a page gets a page of its own and is
// clipped there.
std::vector<PdfSlice> paginate(const std::vector<PdfAtom>& atoms,
                               const std::vector<PdfTableHead>& heads, qreal page_height,
                               qreal first_at);

// Lines of text a page holds.
int lines_on(const PdfSlice& slice, const std::vector<PdfAtom>& atoms);
