// The PDF's chapters: each written into a QTextDocument of its own, laid out once as one long
// column, and broken into pages by the rules of pdf_pagination.
#include "modules/book_output/pdf_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Face = MarkdownFlow::Face;

// The text area's font metrics without the PDF writer: the layout only asks a device for its
// resolution, and a device of its own per chapter lets chapters be laid out side by side.
class LayoutMetrics : public QPaintDevice {
  public:
    LayoutMetrics(qreal dpi, qreal width, qreal height)
        : dpi_(qRound(dpi)), width_(qRound(width)), height_(qRound(height)) {}
    QPaintEngine* paintEngine() const override { return nullptr; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return width_;
            case PdmHeight:
                return height_;
            case PdmWidthMM:
                return qRound(width_ * 25.4 / dpi_);
            case PdmHeightMM:
                return qRound(height_ * 25.4 / dpi_);
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return dpi_;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return qRound(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    int dpi_;
    int width_;
    int height_;
};

// Qt's layout scales some lengths from its reference pixels (96 per inch) to the device and takes
// others as device pixels: block top and bottom margins, tab positions and table lengths are
// reference pixels (ref_*); left and right margins, the first-line indent and the page size are
// device pixels (mm in pdf_look).
qreal ref_mm(qreal v) { return v * 96.0 / 25.4; }

void write_chapter(QTextDocument& doc, const PreparedChapter& ch, qreal dpi) {
    MarkdownFlow flow(doc, pdf_look(dpi));
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    heading.setBottomMargin(ref_pt(20));
    heading.setLineHeight(110, QTextBlockFormat::ProportionalHeight);
    const QTextCharFormat heading_font = flow.font(Face::Sans, 18, true);
    flow.new_block(heading, heading_font);
    flow.text(ch.label, heading_font);
    flow.chapter_blocks(ch.blocks, ch.top_heading);
}

// Turns the laid-out column into atoms: every line of every block, every table row.
class AtomCollector {
  public:
    AtomCollector(PdfChapter& ch, qreal page_height)
        : ch_(ch),
          layout_(*ch.document->documentLayout()),
          page_height_(page_height),
          half_border_(pdf_grid_line(ch.metrics->logicalDpiY()) / 2) {}

    void collect() {
        QTextFrame* root = ch_.document->rootFrame();
        for (auto it = root->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame)) rows(*table);
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (block.isValid()) lines(block);
        }
    }

  private:
    void add(PdfAtom atom, std::vector<QTextBlock> blocks) {
        ch_.atoms.push_back(atom);
        ch_.atom_blocks.push_back(std::move(blocks));
    }

    // A paragraph keeps two lines on each side of a page edge; a heading, and the empty block Qt
    // leaves in front of a table, stay with what follows.
    void lines(const QTextBlock& block) {
        const QTextLayout* layout = block.layout();
        if (!layout) return;
        const int n = layout->lineCount();
        if (n == 0) return;
        const QRectF box = layout_.blockBoundingRect(block);
        const bool empty = block.length() <= 1;
        const bool heading = block.blockFormat().headingLevel() > 0;
        for (int i = 0; i < n; ++i) {
            const QTextLine line = layout->lineAt(i);
            PdfAtom atom;
            atom.top = box.top() + line.y();
            atom.bottom = atom.top + line.height();
            atom.lines = empty ? 0 : 1;
            // A heading of several lines stays whole.
            atom.may_break = i == 0 ? !keep_ : !heading && i >= 2 && n - i >= 2;
            add(atom, {block});
        }
        keep_ = empty || heading;
    }

    struct Row {
        qreal top = 1e300;
        qreal bottom = -1e300;
        int lines = 0;
        std::vector<QTextBlock> blocks;
    };

    Row row_of(const QTextTable& table, int r) const {
        Row row;
        for (int c = 0; c < table.columns(); ++c) {
            // Our tables span no cells: every (row, column) is a cell of its own.
            const QTextTableCell cell = table.cellAt(r, c);
            int lines = 0;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid() || !block.layout()) continue;
                const QRectF box = layout_.blockBoundingRect(block);
                row.top = std::min(row.top, box.top());
                row.bottom = std::max(row.bottom, box.bottom());
                lines += block.length() > 1 ? block.layout()->lineCount() : 0;
                row.blocks.push_back(block);
            }
            row.lines = std::max(row.lines, lines);
        }
        return row;
    }

    // The header row goes with the first body row; every row moves whole to the next page, where
    // the header row is repeated above it. The edges between rows lie midway between their texts,
    // on the shared border.
    void rows(const QTextTable& table) {
        const int count = table.rows();
        std::vector<Row> rows;
        for (int r = 0; r < count; ++r) rows.push_back(row_of(table, r));
        if (rows.empty() || rows.front().blocks.empty()) return;
        std::vector<qreal> edges(static_cast<size_t>(count) + 1);
        for (int r = 1; r < count; ++r) edges[r] = (rows[r - 1].bottom + rows[r].top) / 2;
        const qreal inset = count > 1 ? rows[1].top - edges[1] : 2 * half_border_;
        edges[0] = rows[0].top - inset;
        edges[count] = rows[count - 1].bottom + inset;
        grid(table, edges, inset);

        const int head = static_cast<int>(ch_.heads.size());
        ch_.heads.push_back({edges[0] - half_border_, edges[1] + half_border_});
        PdfAtom header;
        header.top = edges[0] - half_border_;
        header.bottom = edges[1] + half_border_;
        header.lines = rows[0].lines;
        header.may_break = !keep_;
        add(header, rows[0].blocks);
        const qreal room = page_height_ - (header.bottom - header.top);
        for (int r = 1; r < count; ++r) {
            const qreal top = edges[r] + half_border_;
            const qreal bottom = edges[r + 1] + half_border_;
            if (bottom - top <= room) {
                PdfAtom atom;
                atom.top = top;
                atom.bottom = bottom;
                atom.lines = rows[r].lines;
                atom.may_break = r >= 2;
                atom.continues_table = head;
                add(atom, rows[r].blocks);
                continue;
            }
            // A row taller than a page has to be split: at the tops of its cells' lines.
            std::vector<qreal> cuts{top};
            for (const QTextBlock& block : rows[r].blocks) {
                const QRectF box = layout_.blockBoundingRect(block);
                for (int i = 0; i < block.layout()->lineCount(); ++i) {
                    const qreal y = box.top() + block.layout()->lineAt(i).y();
                    if (y > top && y < bottom) cuts.push_back(y);
                }
            }
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            cuts.push_back(bottom);
            for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                PdfAtom atom;
                atom.top = cuts[i];
                atom.bottom = cuts[i + 1];
                atom.may_break = r >= 2 || i > 0;
                atom.continues_table = head;
                add(atom, rows[r].blocks);
            }
        }
        keep_ = false;
    }

    // The columns' edges lie midway between their cells' texts, as the rows' do.
    void grid(const QTextTable& table, const std::vector<qreal>& rows, qreal inset) {
        PdfChapter::Grid g;
        g.rows = rows;
        std::vector<std::pair<qreal, qreal>> spans;
        for (int c = 0; c < table.columns(); ++c) {
            const QRectF box =
                layout_.blockBoundingRect(table.cellAt(0, c).firstCursorPosition().block());
            spans.emplace_back(box.left(), box.right());
        }
        if (spans.empty()) return;
        g.columns.push_back(spans.front().first - inset);
        for (size_t c = 1; c < spans.size(); ++c)
            g.columns.push_back((spans[c - 1].second + spans[c].first) / 2);
        g.columns.push_back(spans.back().second + inset);
        ch_.grids.push_back(std::move(g));
    }

    PdfChapter& ch_;
    QAbstractTextDocumentLayout& layout_;
    qreal page_height_;
    qreal half_border_;
    bool keep_ = false;
};

PdfChapter lay_out_chapter(const PreparedChapter& chapter, const PdfFrame& frame) {
    PdfChapter ch;
    ch.metrics = std::make_shared<LayoutMetrics>(frame.dpi, frame.width, frame.height);
    ch.document = std::make_unique<QTextDocument>();
    QTextDocument& doc = *ch.document;
    doc.setUndoRedoEnabled(false);
    // Everything that decides the layout is set on the empty document, and the text goes in in
    // one edit, so the chapter is laid out once.
    doc.documentLayout()->setPaintDevice(ch.metrics.get());
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    QFont base(QStringLiteral("DejaVu Serif"));
    base.setPointSizeF(10.5);
    doc.setDefaultFont(base);
    doc.setTextWidth(frame.width);
    {
        QTextCursor batch(&doc);
        batch.beginEditBlock();
        write_chapter(doc, chapter, frame.dpi);
        // The shaped glyphs are kept from the layout to the drawing, which would otherwise shape
        // every line a second time.
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        batch.endEditBlock();
    }
    // Qt lays a large document out lazily, a step at a time on a timer that never runs here;
    // asking for its size finishes the layout.
    doc.documentLayout()->documentSize();
    const QTextBlock last = doc.lastBlock();
    if (!last.isValid() || !last.layout() || last.layout()->lineCount() == 0) return ch;
    AtomCollector(ch, frame.height).collect();
    ch.pages = paginate(ch.atoms, ch.heads, frame.height, pdf_chapter_drop(frame.dpi));
    ch.ok = true;
    return ch;
}

}  // namespace

FlowLook pdf_look(qreal dpi) {
    const auto mm = [dpi](qreal v) { return v * dpi / 25.4; };
    FlowLook look;
    // Symbola last, for emoji: left to itself Qt takes the colour emoji font, whose bitmap glyphs
    // a PDF cannot carry, and the emoji come out as blank gaps.
    look.serif = {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif CJK SC"),
                  QStringLiteral("Symbola")};
    look.sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Symbola")};
    look.mono = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                 QStringLiteral("Symbola")};
    look.device_per_reference = dpi / 96.0;
    look.body_size = 10.5;
    look.heading_sizes[0] = 13.5;
    look.heading_sizes[1] = 11.5;
    look.heading_sizes[2] = 10.5;
    look.code_size = 8.5;
    look.cell_size = 9.5;
    look.paragraph_gap = ref_pt(5);
    look.list_gap = ref_pt(3);
    look.heading_top[0] = ref_pt(14);
    look.heading_top[1] = ref_pt(10);
    look.heading_bottom[0] = ref_pt(6);
    look.heading_bottom[1] = ref_pt(4);
    look.code_top = ref_pt(2);
    look.code_bottom = ref_pt(7);
    look.rule_top = ref_pt(4);
    look.rule_bottom = ref_pt(8);
    look.table_top = ref_pt(3);
    look.table_bottom = ref_pt(8);
    look.cell_padding = ref_mm(1.2);
    // The grid is drawn by the PDF's painter, once per shared edge (pdf_grid_line): Qt's own
    // cell borders ask every neighbour cell for its format and cost a tenth of the book's time.
    look.cell_border = 0;
    look.table_width = 98.5;
    look.list_indent = mm(6.5);
    look.quote_indent = mm(5);
    look.code_inset = mm(2);
    return look;
}

qreal pdf_chapter_drop(qreal dpi) { return 30.0 * dpi / 72.0; }

int pdf_layout_threads() {
    return std::clamp(QThread::idealThreadCount() - 1, 0, kPdfLayoutThreads);
}

// Threads that lay chapters out in order, each taking the next one not taken, and then wait to be
// released. A chapter is handed over through its `ready` flag (set after the chapter is stored,
// read before it is used); the lock only guards which chapter comes next.
struct PdfChapterLayouts::Workers {
    // Sleeps until `done` holds; notify_all wakes it at once, the time-out is a fallback only.
    template <typename Done>
    void wait(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done()) changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    void wake() {
        // Taking the lock orders the change before a waiter's check of it.
        { std::lock_guard<std::mutex> lock(mutex); }
        changed.notify_all();
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<std::atomic<bool>[]> ready;
    size_t next = 0;                // under the lock
    std::atomic<int> busy{0};       // chapters being laid out right now
    std::atomic<bool> stop{false};  // take no further chapter
    std::atomic<bool> quit{false};  // the documents are gone: end
};

PdfChapterLayouts::PdfChapterLayouts(const std::vector<PreparedChapter>& chapters,
                                     const PdfFrame& frame, int threads)
    : source_(chapters), frame_(frame), chapters_(chapters.size()) {
    threads = std::min<int>(threads, static_cast<int>(chapters.size()));
    if (threads <= 0) return;
    workers_ = std::make_unique<Workers>();
    Workers* const w = workers_.get();
    w->ready = std::make_unique<std::atomic<bool>[]>(chapters.size());
    QThread* const owner = QThread::currentThread();
    for (int t = 0; t < threads; ++t) {
        w->threads.emplace_back([this, w, owner] {
            for (;;) {
                size_t i = 0;
                {
                    std::lock_guard<std::mutex> lock(w->mutex);
                    if (w->stop || w->next >= source_.size()) break;
                    i = w->next++;
                    ++w->busy;
                }
                PdfChapter laid = lay_out_chapter(source_[i], frame_);
                if (laid.document) laid.document->moveToThread(owner);
                // Each chapter lands in its own place: the order they finish in changes nothing.
                chapters_[i] = std::move(laid);
                w->ready[i].store(true, std::memory_order_release);
                --w->busy;
                w->wake();
            }
            w->wait([w] { return w->quit.load(); });
        });
    }
}

PdfChapter& PdfChapterLayouts::chapter(size_t i) {
    if (!workers_) {
        if (!chapters_[i].document) chapters_[i] = lay_out_chapter(source_[i], frame_);
        return chapters_[i];
    }
    Workers* const w = workers_.get();
    w->wait([w, i] { return w->ready[i].load(std::memory_order_acquire); });
    return chapters_[i];
}

// Only the caller touches a chapter once it is ready.
void PdfChapterLayouts::drawn(size_t i) {
    // The document first: it is laid out against the metrics.
    chapters_[i].document.reset();
    chapters_[i] = PdfChapter{};
}

void PdfChapterLayouts::release() {
    if (!workers_) {
        chapters_.clear();
        return;
    }
    Workers* const w = workers_.get();
    {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->stop = true;
    }
    w->wait([w] { return w->busy.load() == 0; });
    // Every chapter taken is stored by now. The documents the threads made are freed while their
    // fonts are still there.
    for (size_t i = 0; i < chapters_.size(); ++i) {
        if (w->ready[i].load(std::memory_order_acquire)) chapters_[i].document.reset();
    }
    chapters_.clear();
    w->quit = true;
    w->wake();
    for (std::thread& t : w->threads) t.join();
    workers_.reset();
}

PdfChapterLayouts::~PdfChapterLayouts() { release(); }
