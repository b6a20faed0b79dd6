#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/pdf_layout.h"

class QPainter;
class QPaintDevice;

// The title page and the contents, set line by line with QTextLayout and drawn straight onto the
// page: their places are the page's own design, not a flow's.
class PdfFrontPages {
  public:
    // The numbers stand in a column of four digits whatever they are, so the contents take the
    // same pages before the chapters are laid out as after.
    PdfFrontPages(const PreparedBook& book, QPaintDevice* device, const PdfFrame& frame);
    ~PdfFrontPages();

    int contents_pages() const { return contents_pages_; }

    void draw_title_page(QPainter& painter) const;
    // One page of the contents (0-based); `numbers` are the pages the chapters start on.
    void draw_contents_page(QPainter& painter, int page, const std::vector<int>& numbers) const;

  private:
    struct Line {
        std::unique_ptr<QTextLayout> layout;
        QColor ink;
        qreal top = 0;
    };
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        int page = 0;
        qreal top = 0;
    };

    std::unique_ptr<QTextLayout> set(const QString& text, const QFont& font, qreal width,
                                     qreal indent, qreal line_height, Qt::Alignment align) const;
    void title_page(const PreparedBook& book);
    void contents(const PreparedBook& book);

    QPaintDevice* device_;
    PdfFrame frame_;
    FlowLook look_;
    std::vector<Line> title_lines_;
    qreal rule_y_ = -1;
    QFont heading_font_;
    std::unique_ptr<QTextLayout> heading_;
    qreal heading_top_ = 0;
    QFont entry_font_;
    std::vector<Entry> entries_;
    qreal number_column_ = 0;
    int contents_pages_ = 1;
};
