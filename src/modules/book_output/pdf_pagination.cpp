#include "modules/book_output/pdf_pagination.h"

namespace {

struct Paginator {
    const std::vector<PdfAtom>& atoms;
    const std::vector<PdfTableHead>& heads;
    qreal page_height;

    int size() const { return static_cast<int>(atoms.size()); }

    // A page beginning with atom `first` (not the chapter's first page): where its top lands.
    PdfSlice opening(int first) const {
        PdfSlice slice;
        slice.first_atom = first;
        slice.top = atoms[static_cast<size_t>(first)].top;
        const int head = atoms[static_cast<size_t>(first)].continues_table;
        if (head >= 0 && head < static_cast<int>(heads.size())) {
            slice.head = head;
            slice.at =
                heads[static_cast<size_t>(head)].bottom - heads[static_cast<size_t>(head)].top;
        }
        return slice;
    }

    bool fits(const PdfSlice& slice, int atom) const {
        return slice.at + atoms[static_cast<size_t>(atom)].bottom - slice.top <= page_height;
    }

    // Fills the page as far as it goes, then steps back to the last atom a page may begin with.
    void fill(PdfSlice& slice) const {
        int end = slice.first_atom;
        while (end < size() && (end == slice.first_atom || fits(slice, end))) ++end;
        if (end < size()) {
            int cut = end;
            while (cut > slice.first_atom + 1 && !atoms[static_cast<size_t>(cut)].may_break) --cut;
            // Nothing on the page may end it: break where it is full after all.
            if (cut > slice.first_atom && atoms[static_cast<size_t>(cut)].may_break) end = cut;
        }
        slice.end_atom = end;
        close(slice);
    }

    void close(PdfSlice& slice) const {
        slice.bottom = atoms[static_cast<size_t>(slice.end_atom - 1)].bottom;
    }

    int lines(int from, int end) const {
        int n = 0;
        for (int i = from; i < end; ++i) n += atoms[static_cast<size_t>(i)].lines;
        return n;
    }

    // A last page of one or two lines takes more from the page before, as long as the rest of
    // the chapter still fits on it.
    void fill_last_page(std::vector<PdfSlice>& slices) const {
        if (slices.size() < 2) return;
        PdfSlice& before = slices[slices.size() - 2];
        PdfSlice& last = slices.back();
        if (lines(last.first_atom, last.end_atom) > 2) return;
        for (int first = last.first_atom - 1; first > before.first_atom + 1; --first) {
            if (!atoms[static_cast<size_t>(first)].may_break) continue;
            PdfSlice moved = opening(first);
            moved.end_atom = last.end_atom;
            if (!fits(moved, last.end_atom - 1)) return;
            if (lines(first, last.end_atom) < 3) continue;
            if (lines(before.first_atom, first) < 3) return;
            close(moved);
            before.end_atom = first;
            close(before);
            last = moved;
            return;
        }
    }
};

}  // namespace

std::vector<PdfSlice> paginate(const std::vector<PdfAtom>& atoms,
                               const std::vector<PdfTableHead>& heads, qreal page_height,
                               qreal first_at) {
    std::vector<PdfSlice> slices;
    if (atoms.empty()) {
        PdfSlice empty;
        empty.at = first_at;
        slices.push_back(empty);
        return slices;
    }
    const Paginator p{atoms, heads, page_height};
    PdfSlice first;
    first.at = first_at;
    p.fill(first);
    slices.push_back(first);
    while (slices.back().end_atom < p.size()) {
        PdfSlice next = p.opening(slices.back().end_atom);
        p.fill(next);
        slices.push_back(next);
    }
    p.fill_last_page(slices);
    return slices;
}

int lines_on(const PdfSlice& slice, const std::vector<PdfAtom>& atoms) {
    int n = 0;
    for (int i = slice.first_atom; i < slice.end_atom; ++i)
        n += atoms[static_cast<size_t>(i)].lines;
    return n;
}
