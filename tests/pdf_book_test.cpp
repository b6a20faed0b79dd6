// The PDF as a book to publish: the title page and its metadata, the contents set like a typeset
// book's, and pages without widows, orphans, stranded headings or split table rows, read back
// through poppler with the words' places.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <map>

#include "modules/book_output/book_renderers.h"
#include "modules/book_output/pdf_pagination.h"
#include "modules/book_output/pdf_writer.h"
#include "support/book_fixture.h"
#include "support/book_readback.h"
#include "support/pdf_readback.h"
#include "support/temp_workdir.h"

namespace {

std::map<QString, QString> pdf_info(const QString& path, const QString& option = {}) {
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (!option.isEmpty()) args << option;
    const ToolRun run = run_tool(QStringLiteral("pdfinfo"), args << path);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    std::map<QString, QString> info;
    for (const QString& line : run.out.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) info[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return info;
}

QString xmp_of(const QString& path) {
    return run_tool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path}).out;
}

std::vector<PdfPage> built(const BookContent& book, TempWorkdir& dir, const char* name) {
    const QString path = dir.file(QString::fromUtf8(name));
    EXPECT_EQ(failure_of(render_pdf, book, path), QString());
    return pdf_layout(path);
}

// The page (0-based) each chapter's heading opens, from the first chapter page on.
std::vector<int> chapter_openings(const std::vector<PdfPage>& pages,
                                  const std::vector<QString>& labels) {
    std::vector<int> found;
    size_t from = 0;
    for (const QString& label : labels) {
        int at = -1;
        for (size_t i = from; i < pages.size(); ++i) {
            // A long heading wraps: its first lines.
            QString top;
            for (const PdfLine& line : body_lines(pages[i])) {
                if (top.size() > label.size() + 40) break;
                top += line.text();
            }
            if (compact(top).startsWith(compact(label))) {
                at = static_cast<int>(i);
                break;
            }
        }
        found.push_back(at);
        if (at >= 0) from = static_cast<size_t>(at) + 1;
    }
    return found;
}

// The headings of the chapters the book prints: those with text.
std::vector<QString> labels_of(const BookContent& book) {
    std::vector<QString> labels;
    for (const BookChapter& ch : book.chapters) {
        if (has_book_text(ch))
            labels.push_back(QStringLiteral("Bab %1: %2").arg(ch.number).arg(ch.title));
    }
    return labels;
}

// ---------------------------------------------------------------------------------------------
// Breaking a chapter into pages

// Lines of 10 units, one atom each; `breaks` marks the atoms a page may begin with.
std::vector<PdfAtom> column(const std::vector<bool>& breaks) {
    std::vector<PdfAtom> atoms;
    for (size_t i = 0; i < breaks.size(); ++i) {
        PdfAtom a;
        a.top = 10.0 * static_cast<double>(i);
        a.bottom = a.top + 10;
        a.may_break = breaks[i];
        atoms.push_back(a);
    }
    return atoms;
}

std::vector<int> firsts(const std::vector<PdfSlice>& slices) {
    std::vector<int> out;
    for (const PdfSlice& s : slices) out.push_back(s.first_atom);
    return out;
}

TEST(PdfPagination, PagesBeginOnlyWhereAllowedAndTheLastHoldsThreeLines) {
    struct Case {
        const char* what;
        std::vector<bool> breaks;
        double height;
        std::vector<int> pages;  // the first atom of each page
    };
    const Case cases[] = {
        {"a full page breaks where it is full", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 40, {0, 4, 7}},
        // Two paragraphs of five lines: after line 1 or 4 a page may not begin.
        {"no orphan or widow", {1, 0, 1, 1, 0, 1, 0, 1, 1, 0}, 40, {0, 3, 7}},
        {"a page that cannot break anywhere breaks where full", {1, 0, 0, 0, 0, 0}, 40, {0, 4}},
        {"a last page of one line takes two more", {1, 1, 1, 1, 1, 1}, 50, {0, 3}},
        {"the page before gives none when two would be left", {1, 1, 1, 1, 1}, 40, {0, 4}},
        {"a widow moves a line along", {1, 1, 1, 1, 0}, 40, {0, 3}},
    };
    for (const Case& c : cases) {
        const auto slices = paginate(column(c.breaks), {}, c.height, 0);
        EXPECT_EQ(firsts(slices), c.pages) << c.what;
        for (const PdfSlice& s : slices) EXPECT_LE(s.at + s.bottom - s.top, c.height) << c.what;
    }
}

TEST(PdfPagination, AContinuedTableRepeatsItsHeaderAboveTheRows) {
    // A line, then a table: header (atom 1) and rows 2..7, 10 units each.
    std::vector<PdfAtom> atoms = column({1, 1, 0, 1, 1, 1, 1, 1});
    for (size_t i = 2; i < atoms.size(); ++i) atoms[i].continues_table = 0;
    const std::vector<PdfTableHead> heads{{10, 22}};
    const auto slices = paginate(atoms, heads, 50, 0);
    ASSERT_EQ(firsts(slices), (std::vector<int>{0, 5}));
    EXPECT_EQ(slices[0].head, -1);
    EXPECT_EQ(slices[1].head, 0);
    EXPECT_EQ(slices[1].at, 12);  // under the repeated header
    EXPECT_EQ(slices[1].top, 50);
    EXPECT_EQ(slices[1].bottom, 80);
}

// ---------------------------------------------------------------------------------------------
// The title page and the metadata

BookContent titled(const QString& subtitle, const QString& author, const QString& description) {
    BookContent book = small_book();
    book.subtitle = subtitle;
    book.author = author;
    book.description = description;
    book.language = QStringLiteral("id");
    return book;
}

TEST(PdfBook, TitlePageShowsTitleSubtitleAndAuthorAndNoneOfOurNotes) {
    TempWorkdir dir;
    struct Case {
        BookContent book;
        QString page;     // the title page, squeezed
        QString subject;  // pdfinfo's, empty when absent
    };
    const QString title = small_book().title;
    const Case cases[] = {
        {titled({}, {}, {}), title, {}},
        {titled(QStringLiteral("Cara Menulis Tanpa Takut"), QStringLiteral("Sari Wulandari"), {}),
         title + QStringLiteral(" Cara Menulis Tanpa Takut Sari Wulandari"),
         {}},
        {titled({}, QStringLiteral("Budi"), QStringLiteral("Buku untuk penulis pemula.")),
         title + QStringLiteral(" Budi"), QStringLiteral("Buku untuk penulis pemula.")},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QStringLiteral("judul.pdf"));
        ASSERT_EQ(failure_of(render_pdf, c.book, path), QString());
        const std::vector<PdfPage> pages = pdf_layout(path);
        ASSERT_GE(pages.size(), 3u);
        EXPECT_EQ(squeezed(pages[0].text()), c.page);
        // The title a quarter down the page, as designed, not at its top edge.
        ASSERT_FALSE(pages[0].lines.empty());
        EXPECT_GT(pages[0].lines.front().top(), pages[0].height * 0.25);

        const auto info = pdf_info(path);
        EXPECT_EQ(info.at(QStringLiteral("Title")), c.book.title);
        EXPECT_EQ(info.count(QStringLiteral("Author")) ? info.at(QStringLiteral("Author")) : "",
                  c.book.author);
        EXPECT_EQ(info.count(QStringLiteral("Subject")) ? info.at(QStringLiteral("Subject")) : "",
                  c.subject);
        const QString xmp = xmp_of(path);
        EXPECT_TRUE(xmp.contains(QStringLiteral("<rdf:li>id</rdf:li>"))) << xmp.toStdString();
        if (!c.book.author.isEmpty()) {
            EXPECT_TRUE(
                xmp.contains(QStringLiteral("<dc:creator><rdf:Seq><rdf:li>") + c.book.author));
        }
        if (!c.book.subtitle.isEmpty()) {
            EXPECT_EQ(pdf_info(path, QStringLiteral("-custom"))[QStringLiteral("Subtitle")],
                      c.book.subtitle);
        }
        // Our notes on the niche and the audience are nowhere a reader or a store looks.
        for (const QString& note : {c.book.niche, c.book.target_audience}) {
            EXPECT_FALSE(squeezed(pages[0].text()).contains(note));
            EXPECT_FALSE(xmp.contains(note));
            for (const auto& [key, value] : info)
                EXPECT_FALSE(value.contains(note)) << key.toStdString();
        }
        // The file is still whole after its information was added.
        const ToolRun check = run_tool(QStringLiteral("pdfinfo"), {path});
        EXPECT_FALSE(check.err.contains(QStringLiteral("Error"))) << check.err.toStdString();
    }
}

TEST(PdfBook, FixtureBookNamesItsAuthorAndLanguage) {
    TempWorkdir dir;
    BookContent book = book_fixture::make_book();
    book.author = QStringLiteral("Rina Kartika");
    book.subtitle = QStringLiteral("Panduan dari ide sampai terbit");
    book.language = QStringLiteral("en");
    const QString path = dir.file(QStringLiteral("besar.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, path), QString());
    const auto pages = pdf_layout(path);
    ASSERT_GT(pages.size(), 150u);
    const QString first = compact(pages[0].text());
    EXPECT_TRUE(first.startsWith(compact(book.title)));
    EXPECT_TRUE(first.endsWith(compact(book.subtitle + book.author)));
    EXPECT_FALSE(first.contains(compact(book.niche)));
    EXPECT_EQ(pdf_info(path)[QStringLiteral("Author")], book.author);
    EXPECT_TRUE(xmp_of(path).contains(QStringLiteral("<dc:language><rdf:Bag><rdf:li>en")));
}

// ---------------------------------------------------------------------------------------------
// The contents

TEST(PdfBook, ContentsAlignNumbersRightWithLeadersAndNameTheOpeningPages) {
    TempWorkdir dir;
    BookContent book = book_fixture::make_book();
    // Titles long enough to wrap, one of them twice.
    book.chapters[2].title = QStringLiteral(
        "Rutinitas Menulis Lima Belas Menit yang Bisa Dijalankan untuk Pagi yang "
        "Sibuk");
    book.chapters[20].title = QStringLiteral("Judul ").repeated(30).trimmed();
    const auto pages = built(book, dir, "isi.pdf");
    const auto labels = labels_of(book);
    const auto openings = chapter_openings(pages, labels);
    ASSERT_GT(openings.front(), 1);
    const std::vector<PdfPage> contents(pages.begin() + 1, pages.begin() + openings.front());
    const auto entries = contents_entries(contents);
    ASSERT_EQ(entries.size(), labels.size());

    const double right = entries.front().number.right;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ContentsEntry& e = entries[i];
        const std::string at = std::to_string(i + 1);
        EXPECT_EQ(squeezed(e.title()), squeezed(labels[i])) << at;
        EXPECT_EQ(e.number.text.toInt(), openings[i] + 1) << at;
        EXPECT_NEAR(e.number.right, right, 0.5) << at;
        ASSERT_FALSE(e.leaders.empty()) << at;
        // Leaders between the title's last word and the number, touching neither.
        const PdfWord& last = e.title_lines.back().words.back();
        EXPECT_GT(e.leaders.front().left, last.right + 1) << at;
        EXPECT_LT(e.leaders.back().right, e.number.left - 1) << at;
        EXPECT_NEAR(e.title_lines.back().top(), e.number.top, 0.5) << at;
        // A wrapped title hangs its further lines.
        for (size_t l = 1; l < e.title_lines.size(); ++l)
            EXPECT_GT(e.title_lines[l].words.front().left,
                      e.title_lines.front().words.front().left + 5)
                << at;
    }
    // The fixture's chapter without text has no entry: those after it stand one place up.
    const auto entry_of = [&](const BookChapter& ch) {
        const QString label = QStringLiteral("Bab %1: %2").arg(ch.number).arg(ch.title);
        return entries[size_t(std::find(labels.begin(), labels.end(), label) - labels.begin())];
    };
    EXPECT_GE(entry_of(book.chapters[2]).title_lines.size(), 2u);
    EXPECT_GE(entry_of(book.chapters[20]).title_lines.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Pages that read well

TEST(PdfBook, NoPageHoldsOnlyTwoLinesOrEndsOnAHeading) {
    TempWorkdir dir;
    BookContent book = book_fixture::make_book();
    // Chapters without text are left out of the book before it is laid out.
    book.chapters.erase(book.chapters.begin() + book_fixture::kEmptyChapter - 1);
    const auto pages = built(book, dir, "besar.pdf");
    const auto openings = chapter_openings(pages, labels_of(book));
    ASSERT_GT(openings.front(), 1);
    static const QRegularExpression heading(QStringLiteral("^(Bagian \\d+\\.\\d+|Pendahuluan)$"));
    for (size_t i = static_cast<size_t>(openings.front()); i < pages.size(); ++i) {
        const auto lines = body_lines(pages[i]);
        EXPECT_GT(lines.size(), 2u) << "page " << i + 1;
        if (!lines.empty()) {
            EXPECT_FALSE(heading.match(lines.back().text()).hasMatch())
                << "page " << i + 1 << " ends on " << lines.back().text().toStdString();
        }
    }
}

// Paragraphs of one to seven lines, each line's words naming their paragraph: wherever a page
// edge falls, two lines of a paragraph stay on each side.
TEST(PdfBook, ParagraphsKeepTwoLinesOnEachSideOfAPageEdge) {
    TempWorkdir dir;
    BookContent book;
    book.title = QStringLiteral("Paragraf");
    for (int ch = 1; ch <= 3; ++ch) {
        QString text;
        for (int p = 0; p < 60; ++p) {
            if (p % 9 == 4) text += QStringLiteral("## Judul %1x%2\n\n").arg(ch).arg(p);
            const QString word = QStringLiteral("p%1x%2").arg(ch).arg(p);
            text += (word + ' ').repeated(7 * (1 + (p * 5 + ch) % 7)).trimmed() + "\n\n";
        }
        book.chapters.push_back({ch, QStringLiteral("Bab uji %1").arg(ch), text});
    }
    const auto pages = built(book, dir, "paragraf.pdf");
    // (paragraph, page) -> lines there
    std::map<QString, std::map<int, int>> spread;
    static const QRegularExpression word(QStringLiteral("^p\\d+x\\d+$"));
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto lines = body_lines(pages[i]);
        for (const PdfLine& line : lines) {
            const QString first = line.words.front().text;
            if (word.match(first).hasMatch()) ++spread[first][static_cast<int>(i)];
        }
        if (!lines.empty()) {
            EXPECT_FALSE(lines.back().text().startsWith(QStringLiteral("Judul ")))
                << "page " << i + 1;
        }
    }
    int split = 0;
    for (const auto& [paragraph, on] : spread) {
        if (on.size() < 2) continue;
        ++split;
        for (const auto& [page, lines] : on)
            EXPECT_GE(lines, 2) << paragraph.toStdString() << " on page " << page + 1;
    }
    EXPECT_GT(split, 3);
    // No chapter's last page holds one or two lines.
    const auto openings = chapter_openings(pages, labels_of(book));
    for (size_t c = 0; c < openings.size(); ++c) {
        const size_t last =
            c + 1 < openings.size() ? static_cast<size_t>(openings[c + 1]) - 1 : pages.size() - 1;
        EXPECT_GT(body_lines(pages[last]).size(), 2u) << "chapter " << c + 1;
    }
}

TEST(PdfBook, TableRowsMoveWholeUnderARepeatedHeader) {
    TempWorkdir dir;
    QString table = QStringLiteral("| Uraian | No |\n|---|--:|\n");
    for (int i = 0; i < 19; ++i) {
        table += QStringLiteral("| awal%1 ").arg(i) +
                 QStringLiteral("kata ").repeated(10 + 9 * (i % 4)) +
                 QStringLiteral("akhir%1 | %1 |\n").arg(i);
    }
    BookContent book;
    book.title = QStringLiteral("Tabel");
    book.chapters.push_back({1, QStringLiteral("Satu"), QStringLiteral("Pembuka.\n\n") + table});
    const auto pages = built(book, dir, "tabel.pdf");
    std::map<int, int> starts, ends;
    static const QRegularExpression mark(QStringLiteral("^(awal|akhir)(\\d+)$"));
    for (size_t p = 0; p < pages.size(); ++p) {
        bool rows = false;
        for (const PdfLine& line : pages[p].lines) {
            for (const PdfWord& w : line.words) {
                const auto m = mark.match(w.text);
                if (!m.hasMatch()) continue;
                rows = true;
                (m.captured(1) == QLatin1String("awal") ? starts : ends)[m.captured(2).toInt()] =
                    static_cast<int>(p);
            }
        }
        // Every page holding rows shows the header row above them.
        if (rows) {
            EXPECT_TRUE(pages[p].text().contains(QStringLiteral("Uraian"))) << p + 1;
        }
    }
    ASSERT_EQ(starts.size(), 19u);
    for (const auto& [row, page] : starts) EXPECT_EQ(ends[row], page) << "row " << row;
    EXPECT_GT(ends[18], starts[0]);  // the table did run over more than one page
}

TEST(PdfBook, ChaptersOpenOnRightHandPagesWhenAsked) {
    TempWorkdir dir;
    BookContent book = small_book();
    book.chapters_on_right_page = true;
    const auto pages = built(book, dir, "kanan.pdf");
    const auto openings = chapter_openings(pages, labels_of(book));
    for (size_t i = 0; i < openings.size(); ++i) {
        ASSERT_GE(openings[i], 0) << i;
        EXPECT_EQ((openings[i] + 1) % 2, 1)
            << "chapter " << i + 1 << " on page " << openings[i] + 1;
        // The page left blank before it carries nothing, not even a number.
        if (i > 0 && openings[i] - openings[i - 1] > 1) {
            EXPECT_TRUE(pages[static_cast<size_t>(openings[i]) - 1].lines.empty());
        }
    }
    const auto entries = contents_entries({pages[1]});
    ASSERT_EQ(entries.size(), openings.size());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].number.text.toInt(), openings[i] + 1);
}

// The chapters are laid out side by side; the file must not depend on how many at once.
TEST(PdfBook, TheSameBytesWhateverTheNumberOfThreads) {
    const BookContent book = book_fixture::make_book();
    const auto bytes = [&](int threads) {
        QByteArray out;
        QString reason;
        EXPECT_TRUE(build_pdf_on(book, &out, &reason, kPdfLongestChapter, threads))
            << reason.toStdString();
        // The creation time is the one thing that may differ.
        return QString::fromLatin1(out).replace(QRegularExpression(QStringLiteral("\\(D:\\d+Z\\)")),
                                                QStringLiteral("(D:)"));
    };
    const QString one = bytes(1);
    EXPECT_EQ(bytes(3), one);
    EXPECT_EQ(bytes(8), one);
}

}  // namespace
