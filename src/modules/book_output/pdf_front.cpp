#include "modules/book_output/pdf_front.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace {

const QColor kInk(Qt::black);
// The title page's greys: a missing title, the subtitle, the rule under the title.
const QColor kUntitledInk(0x77, 0x77, 0x77);
const QColor kSubtitleInk(0x44, 0x44, 0x44);
const QColor kRuleInk(0x80, 0x80, 0x80);

QFont face(const QStringList& families, qreal points, bool bold = false, bool italic = false) {
    QFont f(families.value(0));
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace

PdfFrontPages::PdfFrontPages(const PreparedBook& book, QPaintDevice* device, const PdfFrame& frame)
    : device_(device), frame_(frame), look_(pdf_look(frame.dpi)) {
    title_page(book);
    contents(book);
}

PdfFrontPages::~PdfFrontPages() = default;

std::unique_ptr<QTextLayout> PdfFrontPages::set(const QString& text, const QFont& font, qreal width,
                                                qreal indent, qreal line_height,
                                                Qt::Alignment align) const {
    auto layout = std::make_unique<QTextLayout>(text, font, device_);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (bool first = true;; first = false) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        const qreal x = first ? 0 : indent;
        line.setLineWidth(width - x);
        line.setPosition(QPointF(x, y));
        y += line.height() * line_height;
        // What would run past the page is not set at all.
        if (y > frame_.height) break;
    }
    layout->endLayout();
    return layout;
}

namespace {

qreal height_of(const QTextLayout& layout, qreal line_height) {
    const int n = layout.lineCount();
    if (n == 0) return 0;
    const QTextLine last = layout.lineAt(n - 1);
    return last.y() + last.height() * line_height;
}

}  // namespace

// The title a quarter down the page, a short rule under it, then the subtitle and the author.
void PdfFrontPages::title_page(const PreparedBook& book) {
    const qreal pt = frame_.dpi / 72.0;
    const bool untitled = book.title.trimmed().isEmpty();
    // A long title steps down in size so it stays on the title page.
    const qsizetype length = book.title.toUcs4().size();
    const qreal size = length <= 80 ? 22 : length <= 160 ? 18 : 15;
    Line title;
    title.layout = set(untitled ? book.words.untitled : book.title, face(look_.sans, size, true),
                       frame_.width, 0, 1.12, Qt::AlignHCenter);
    title.ink = untitled ? kUntitledInk : kInk;
    const qreal title_height = height_of(*title.layout, 1.12);

    std::vector<Line> below;
    qreal below_height = 18 * pt + 14 * pt;  // around the rule
    if (!book.subtitle.isEmpty()) {
        Line sub;
        sub.layout = set(book.subtitle, face(look_.serif, 13, false, true), frame_.width, 0, 1.15,
                         Qt::AlignHCenter);
        sub.ink = kSubtitleInk;
        sub.top = below_height;
        below_height += height_of(*sub.layout, 1.15);
        below.push_back(std::move(sub));
    }
    if (!book.author.isEmpty()) {
        below_height += below.empty() ? 0 : 28 * pt;
        Line author;
        author.layout =
            set(book.author, face(look_.sans, 12.5), frame_.width, 0, 1.15, Qt::AlignHCenter);
        author.ink = kInk;
        author.top = below_height;
        below_height += height_of(*author.layout, 1.15);
        below.push_back(std::move(author));
    }
    // A quarter down, unless the whole would then run off the page.
    const qreal top = std::max<qreal>(
        0, std::min(frame_.height * 0.25, frame_.height - title_height - below_height));
    title.top = top;
    rule_y_ = top + title_height + 18 * pt;
    title_lines_.push_back(std::move(title));
    for (Line& line : below) {
        line.top += top + title_height;
        title_lines_.push_back(std::move(line));
    }
}

// Entries as in a typeset book: the title on the left, the page number at the right edge with
// dot leaders between; a wrapped title hangs its further lines and the number stands on its last.
void PdfFrontPages::contents(const PreparedBook& book) {
    const qreal pt = frame_.dpi / 72.0;
    const qreal mm = frame_.dpi / 25.4;
    heading_font_ = face(look_.sans, 16, true);
    heading_ = set(book.words.contents, heading_font_, frame_.width, 0, 1, Qt::AlignLeft);
    heading_top_ = 24 * pt;
    entry_font_ = face(look_.serif, look_.body_size);
    const QFontMetricsF metrics(entry_font_, device_);
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QChar(QLatin1Char(c))));
    number_column_ = digit * 4;
    const qreal title_width = frame_.width - number_column_ - 5 * mm;

    int page = 0;
    qreal y = heading_top_ + height_of(*heading_, 1) + 18 * pt;
    for (const PreparedChapter& ch : book.chapters) {
        Entry entry;
        entry.layout =
            set(ch.label, entry_font_, title_width, 6 * mm, 1, Qt::AlignLeft | Qt::AlignAbsolute);
        const qreal height = height_of(*entry.layout, 1);
        if (y + height > frame_.height && y > 0) {
            ++page;
            y = 0;
        }
        entry.page = page;
        entry.top = y;
        y += height + 4 * pt;
        entries_.push_back(std::move(entry));
    }
    contents_pages_ = page + 1;
}

void PdfFrontPages::draw_title_page(QPainter& painter) const {
    for (const Line& line : title_lines_) {
        painter.setPen(line.ink);
        line.layout->draw(&painter, QPointF(0, line.top));
    }
    const qreal pt = frame_.dpi / 72.0;
    const qreal rule = frame_.width * 0.3;
    painter.fillRect(QRectF((frame_.width - rule) / 2, rule_y_, rule, 0.6 * pt), kRuleInk);
}

void PdfFrontPages::draw_contents_page(QPainter& painter, int page,
                                       const std::vector<int>& numbers) const {
    painter.setPen(kInk);
    if (page == 0) heading_->draw(&painter, QPointF(0, heading_top_));
    const qreal mm = frame_.dpi / 25.4;
    const QFontMetricsF metrics(entry_font_, device_);
    const qreal pitch = metrics.horizontalAdvance(QStringLiteral(". "));
    const qreal dot = metrics.horizontalAdvance(QChar(u'.'));
    // The dots of every entry stand in the same columns, counted back from the numbers' column
    // (and from a number wider than it, should a book run past 9999 pages).
    const qreal column = frame_.width - number_column_;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (entry.page != page || entry.layout->lineCount() == 0) continue;
        entry.layout->draw(&painter, QPointF(0, entry.top));
        // The layout leaves the painter with whatever face it drew last.
        painter.setFont(entry_font_);
        const QTextLine last = entry.layout->lineAt(entry.layout->lineCount() - 1);
        const qreal baseline = entry.top + last.y() + last.ascent();
        const qreal text_end = last.x() + last.naturalTextWidth();
        const QString number = QString::number(i < numbers.size() ? numbers[i] : 0);
        const qreal number_left = frame_.width - metrics.horizontalAdvance(number);
        painter.drawText(QPointF(number_left, baseline), number);
        qreal leaders_end = column - 1.5 * mm;
        while (leaders_end > number_left - 1.5 * mm) leaders_end -= pitch;
        // One run of ". ", whose pitch the grid is counted in.
        int dots = 0;
        qreal first = leaders_end - dot;
        for (qreal x = first; x >= text_end + 1.5 * mm; x -= pitch, ++dots) first = x;
        if (dots > 0) {
            const QString run = QStringLiteral(". ").repeated(dots).chopped(1);
            painter.drawText(QPointF(first, baseline), run);
        }
    }
}
