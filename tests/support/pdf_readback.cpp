/*
 * Turns a PDF into pages, lines and words with positions, so tests can check the layout as
 * printed. pdf_layout() runs pdftotext, collects the words of each page from its XML and groups
 * them into lines by position. body_lines() strips the page number from such a page, and
 * contents_entries() builds on it to join wrapped titles with their dot leaders and page numbers.
 */
#include "support/pdf_readback.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "support/book_readback.h"

QString PdfLine::text() const {
    QStringList parts;
    for (const PdfWord& w : words) parts << w.text;
    return parts.join(' ');
}

QString PdfPage::text() const {
    QStringList parts;
    for (const PdfLine& line : lines) parts << line.text();
    return parts.join('\n');
}

std::vector<PdfPage> pdf_layout(const QString& path) {
    const ToolRun run =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                               QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A failed run fails the test but does not stop here, so callers can still get an empty or
    // partial result.
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    std::vector<PdfPage> pages;
    QXmlStreamReader xml(run.out);
    std::vector<PdfWord> words;
    const auto close_page = [&] {
        if (pages.empty()) return;
        // Words of one line share their top (to a fraction of a point).
        std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
            // Rounding to quarter points keeps the ordering transitive, as the sort requires; a
            // plain "closer than 0.5" test would not be.
            return std::round(a.top * 4) < std::round(b.top * 4);
        });
        for (const PdfWord& w : words) {
            auto& lines = pages.back().lines;
            // Tops of 100.1 and 100.2 sort under different keys (400 and 401), but differ by less
            // than 0.5 and so stay on one line.
            if (lines.empty() || std::abs(lines.back().top() - w.top) > 0.5)
                lines.push_back(PdfLine{});
            lines.back().words.push_back(w);
        }
        for (PdfLine& line : pages.back().lines) {
            // Left-to-right order has to wait until the lines are formed, since the first sort
            // looks at tops only.
            std::sort(line.words.begin(), line.words.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
        }
        words.clear();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            close_page();
            PdfPage page;
            page.width = a.value(QLatin1String("width")).toDouble();
            page.height = a.value(QLatin1String("height")).toDouble();
            pages.push_back(page);
        } else if (xml.name() == QLatin1String("word")) {
            PdfWord w;
            w.left = a.value(QLatin1String("xMin")).toDouble();
            w.top = a.value(QLatin1String("yMin")).toDouble();
            w.right = a.value(QLatin1String("xMax")).toDouble();
            w.bottom = a.value(QLatin1String("yMax")).toDouble();
            w.text = xml.readElementText();
            words.push_back(w);
        }
    }
    close_page();
    return pages;
}

std::vector<PdfLine> body_lines(const PdfPage& page) {
    std::vector<PdfLine> lines = page.lines;
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    // On a page 800 points high, a lone number ending the page is dropped only when its top lies
    // below 680; higher up it stays as text.
    if (!lines.empty() && lines.back().words.size() == 1 &&
        number.match(lines.back().words[0].text).hasMatch() &&
        lines.back().top() > page.height * 0.85)
        lines.pop_back();
    return lines;
}

QString ContentsEntry::title() const {
    QStringList parts;
    for (const PdfLine& line : title_lines) parts << line.text();
    return parts.join(' ');
}

std::vector<ContentsEntry> contents_entries(const std::vector<PdfPage>& contents_pages) {
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    std::vector<ContentsEntry> entries;
    ContentsEntry open;
    for (size_t p = 0; p < contents_pages.size(); ++p) {
        // A page number left in would have no leaders and so become part of the next entry's
        // title.
        std::vector<PdfLine> lines = body_lines(contents_pages[p]);
        if (p == 0 && !lines.empty()) lines.erase(lines.begin());  // the heading
        for (const PdfLine& line : lines) {
            PdfLine title;
            std::vector<PdfWord> leaders;
            for (const PdfWord& w : line.words) {
                if (w.text == QLatin1String("."))
                    leaders.push_back(w);
                else
                    title.words.push_back(w);
            }
            // Without leaders, a trailing number belongs to the title: "Part 2" alone on a line is
            // kept whole and the entry stays open, across pages too, until a line with dots and a
            // number closes it.
            const bool numbered = !title.words.empty() && !leaders.empty() &&
                                  number.match(title.words.back().text).hasMatch();
            if (numbered) {
                open.number = title.words.back();
                title.words.pop_back();
                open.leaders = leaders;
            }
            if (!title.words.empty()) open.title_lines.push_back(title);
            if (numbered) {
                entries.push_back(open);
                open = ContentsEntry{};
            }
        }
    }
    return entries;
}
