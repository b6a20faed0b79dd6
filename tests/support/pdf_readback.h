#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A PDF read back with its layout (poppler's pdftotext -bbox): every word with its box, in points
// from the page's top left corner, gathered into lines.

struct PdfWord {
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PdfLine {
    std::vector<PdfWord> words;
    QString text() const;  // the words joined by single spaces
    double top() const { return words.front().top; }
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfLine> lines;  // top to bottom
    QString text() const;        // the lines joined by line feeds
};

std::vector<PdfPage> pdf_layout(const QString& path);

// The page's lines without its footer (the page number alone on the last line).
std::vector<PdfLine> body_lines(const PdfPage& page);

// One entry of a contents page: the title's words (leaders excluded) on each of its lines, the
// leader dots, and the page number standing last on the entry's last line.
struct ContentsEntry {
    std::vector<PdfLine> title_lines;
    std::vector<PdfWord> leaders;
    PdfWord number;
    QString title() const;
};

// The entries of the contents pages (heading and footers skipped); an entry is complete when a
// line ends on a number.
std::vector<ContentsEntry> contents_entries(const std::vector<PdfPage>& contents_pages);
