// The book writers, checked the way a reader meets their files: the PDF through poppler
// (pdftotext, pdfinfo), the DOCX through pandoc and an XML parser of its own parts. The EPUB has
// its own test file, and so has the Markdown walk they share; what holds for every writer is
// checked here for all three.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>
#include <map>

#include "modules/book_output/book_markdown.h"
#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "support/book_fixture.h"
#include "support/book_readback.h"
#include "support/file_size_limit.h"
#include "support/temp_workdir.h"

namespace {

QString pdf_text(const QString& path) {
    const ToolRun run =
        run_tool(QStringLiteral("pdftotext"),
                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    return run.out;
}

// pdftotext ends every page with a form feed.
QStringList pdf_pages(const QString& path) {
    QStringList pages = pdf_text(path).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

std::map<QString, QString> pdf_info(const QString& path) {
    const ToolRun run = run_tool(QStringLiteral("pdfinfo"),
                                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    std::map<QString, QString> info;
    for (const QString& line : run.out.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) info[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return info;
}

// The contents read as entries and numbers: the dot leaders between them left out.
QString without_leaders(const QString& text) {
    return squeezed(QString(text).replace(QRegularExpression(QStringLiteral("\\s*(\\.\\s*){2,}")),
                                          QStringLiteral(" ")));
}

// Where the first non-empty line of each page names the page: the chapter headings.
QString first_line(const QString& page) {
    for (const QString& line : page.split('\n'))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return {};
}

// ---------------------------------------------------------------------------------------------
// DOCX

TEST(DocxRenderer, PandocReadsHeadingsListsTablesQuotesAndCode) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("buku.docx"));
    ASSERT_EQ(failure_of(render_docx, small_book(), path), QString());

    const QString html =
        pandoc(path, QStringLiteral("docx"),
               {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("html")});
    EXPECT_TRUE(
        html.contains(QStringLiteral("<title>Panduan &lt;Lengkap&gt; &amp; “Praktis”</title>")) ||
        html.contains(QStringLiteral("<title>Panduan &lt;Lengkap&gt; &amp; "
                                     "&quot;Praktis&quot;</title>")))
        << html.left(600).toStdString();
    // Our notes on the niche and the audience are not the reader's: nowhere in the book.
    EXPECT_FALSE(html.contains(QStringLiteral("Produktivitas")));
    EXPECT_FALSE(html.contains(QStringLiteral("Mahasiswa tingkat akhir")));

    const QStringList expected = {
        // Chapter headings; the model's own repeat of the title is gone, so it appears once.
        QStringLiteral("<h1 id=\"bab-1-pengantar\">Bab 1: Pengantar</h1>"),
        QStringLiteral("<h1 id=\"bab-3-akhir\">Bab 3: Akhir</h1>"),
        // The model's "##" sits directly under the chapter, "###" under that.
        QStringLiteral("<h2 id=\"mengapa-menulis\">Mengapa menulis</h2>"),
        QStringLiteral("<h3 id=\"rincian\">Rincian</h3>"),
        QStringLiteral("<strong>tebal</strong>"),
        QStringLiteral("<em>miring</em>"),
        QStringLiteral("<del>coret</del>"),
        QStringLiteral("<code>kode</code>"),
        // A bulleted list holding a numbered one holding a bulleted one.
        QStringLiteral("<li><p>jeruk</p>\n<ol type=\"1\">\n<li><p>jeruk bali</p></li>\n"
                       "<li><p>jeruk nipis</p>\n<ul>\n<li><p>sangat asam</p></li>\n</ul></li>\n"
                       "</ol></li>"),
        QStringLiteral("<ol start=\"3\" type=\"1\">"),
        QStringLiteral("<blockquote>\n<p>Kutipan yang bijak.</p>\n</blockquote>"),
        QStringLiteral("<th><strong>Nama</strong></th>"),
        QStringLiteral("<td>Pena &amp; tinta</td>"),
        QStringLiteral("<pre><code>kode_blok(1);</code></pre>"),
        QStringLiteral("Teks mentah &lt;b&gt;tidak tebal&lt;/b&gt; &amp; © tetap teks."),
        QStringLiteral("Kalimat terakhir bab tiga."),
    };
    for (const QString& piece : expected)
        EXPECT_TRUE(html.contains(piece)) << "missing: " << piece.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("Bab 1: Pengantar</h1>")), 1);
    // The contents page links every chapter; the one without text is left out.
    for (const char* anchor : {"bab-1-pengantar", "bab-3-akhir"})
        EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"#%1\">").arg(anchor))) << anchor;
    EXPECT_FALSE(html.contains(QStringLiteral("Kosong")));
    EXPECT_FALSE(html.contains(QStringLiteral("belum ditulis")));

    expect_no_raw_markdown(
        pandoc(path, QStringLiteral("docx"), {QStringLiteral("-t"), QStringLiteral("plain")}),
        "pandoc plain");
}

TEST(DocxRenderer, PackageHoldsEveryPartAsWellFormedXml) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("buku.docx"));
    ASSERT_EQ(failure_of(render_docx, small_book(), path), QString());
    const auto parts = unzip(path);
    for (const char* name :
         {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
          "word/styles.xml", "word/numbering.xml", "docProps/core.xml", "docProps/app.xml"}) {
        ASSERT_TRUE(parts.count(QString::fromUtf8(name))) << name;
    }
    for (const auto& [name, data] : parts) {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) xml.readNext();
        EXPECT_FALSE(xml.hasError())
            << name.toStdString() << ": " << xml.errorString().toStdString();
    }
    const QByteArray styles = parts.at(QStringLiteral("word/styles.xml"));
    for (const char* id : {"Title", "Heading1", "Heading2", "Heading3", "ListParagraph", "Quote"})
        EXPECT_TRUE(styles.contains(QByteArray("w:styleId=\"") + id + "\"")) << id;
    EXPECT_TRUE(
        parts.at(QStringLiteral("docProps/core.xml"))
            .contains("<dc:title>Panduan &lt;Lengkap&gt; &amp; &quot;Praktis&quot;</dc:title>"));
    const QByteArray document = parts.at(QStringLiteral("word/document.xml"));
    // The contents page and each of the two chapters with text start on a page of their own.
    EXPECT_EQ(document.count("<w:pageBreakBefore/>"), 3);
    EXPECT_TRUE(document.contains("<w:tbl>"));
    EXPECT_TRUE(document.contains("w:val=\"single\""));  // table borders
    // Each list numbers on its own: the one that starts at 3 says so.
    EXPECT_TRUE(
        parts.at(QStringLiteral("word/numbering.xml")).contains("<w:startOverride w:val=\"3\"/>"));
}

// ---------------------------------------------------------------------------------------------
// PDF

TEST(PdfRenderer, TitlePageContentsAndOneChapterPerPageWithNumbers) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("buku.pdf"));
    const BookContent book = small_book();
    ASSERT_EQ(failure_of(render_pdf, book, path), QString());

    auto info = pdf_info(path);
    EXPECT_EQ(info[QStringLiteral("Title")], book.title);
    EXPECT_TRUE(info[QStringLiteral("Page size")].endsWith(QStringLiteral("(A5)")))
        << info[QStringLiteral("Page size")].toStdString();

    const QStringList pages = pdf_pages(path);
    ASSERT_EQ(pages.size(), 4);  // title, contents, the two chapters with text
    EXPECT_EQ(squeezed(pages[0]), QStringLiteral("Panduan <Lengkap> & \"Praktis\""));
    EXPECT_EQ(without_leaders(pages[1]),
              QStringLiteral("Daftar Isi Bab 1: Pengantar 3 Bab 3: Akhir 4 2"));
    EXPECT_EQ(first_line(pages[2]), QStringLiteral("Bab 1: Pengantar"));
    EXPECT_EQ(first_line(pages[3]), QStringLiteral("Bab 3: Akhir"));
    // Page numbers close every page but the title page.
    for (int i = 1; i < pages.size(); ++i)
        EXPECT_TRUE(squeezed(pages[i]).endsWith(' ' + QString::number(i + 1))) << i;

    const QString chapter1 = squeezed(pages[2]);
    for (const char* piece :
         {"Mengapa menulis", "Kalimat pembuka bab satu dengan tebal, miring, coret dan kode.",
          "• apel", "1. jeruk bali", "2. jeruk nipis", "sangat asam", "3. tiga", "4. empat",
          "Kutipan yang bijak.", "Nama Harga", "Pena & tinta 2", "kode_blok(1);", "Rincian",
          "Teks mentah <b>tidak tebal</b> & © tetap teks."}) {
        EXPECT_TRUE(chapter1.contains(QString::fromUtf8(piece))) << piece;
    }
    EXPECT_EQ(chapter1.count(QStringLiteral("Bab 1: Pengantar")), 1);
    EXPECT_FALSE(pdf_text(path).contains(QStringLiteral("Kosong")));
    expect_no_raw_markdown(pdf_text(path), "pdftotext");
}

// Text running over many pages, in paragraphs longer than Qt lays out quickly: every word once,
// in order, none lost at a page edge or where a long paragraph is split.
TEST(PdfRenderer, LongParagraphsLoseAndRepeatNothing) {
    TempWorkdir dir;
    QString first, second;
    for (int i = 0; i < 12000; ++i) first += QStringLiteral("w%1 ").arg(i);
    for (int i = 12000; i < 16000; ++i)
        second += QStringLiteral("w%1").arg(i) + (i % 7 ? ' ' : '\n');
    BookContent book;
    book.title = QStringLiteral("Panjang");
    book.chapters.push_back({1, QStringLiteral("Satu"), first + QStringLiteral("\n\n> ") + second});
    const QString path = dir.file(QStringLiteral("panjang.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, path), QString());

    const QString text = pdf_text(path);
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\bw(\\d+)\\b")).globalMatch(text);
    int expected = 0;
    while (it.hasNext()) {
        const int n = it.next().captured(1).toInt();
        ASSERT_EQ(n, expected) << "after w" << expected - 1;
        ++expected;
    }
    EXPECT_EQ(expected, 16000);
}

// A table longer than a page splits a row's cell over the page edge; the lines already drawn on
// one page must not turn up in the next page's text as well.
TEST(PdfRenderer, TableRowsAcrossPagesRepeatNothing) {
    TempWorkdir dir;
    QString table = QStringLiteral("| Uraian | No |\n|---|--:|\n");
    for (int i = 0; i < 300; ++i) {
        table += QStringLiteral("| baris%1 ").arg(i) + QStringLiteral("kata ").repeated(14) +
                 QStringLiteral("akhir%1 | %1 |\n").arg(i);
    }
    BookContent book;
    book.title = QStringLiteral("Tabel");
    book.chapters.push_back({1, QStringLiteral("Satu"), table});
    const QString path = dir.file(QStringLiteral("tabel.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, path), QString());

    const QStringList pages = pdf_pages(path);
    ASSERT_GT(pages.size(), 8);
    const QString text = pages.join(' ');
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bbaris%1\\b").arg(i))), 1) << i;
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bakhir%1\\b").arg(i))), 1) << i;
    }
}

// Past 12 columns and 20 rows a table prints as several: every cell once, none lost at a seam.
TEST(PdfRenderer, WideAndLongTablesPrintEveryCellOnce) {
    TempWorkdir dir;
    constexpr int kColumns = 26, kRows = 38;
    // Two-character tokens: short enough that no narrow cell wraps them, and without "f", "i" or
    // "l", which the PDF may join into a ligature.
    const auto token = [](int r, int c) {
        static const QString kAlphabet = QStringLiteral("abcdeghjkmnpqrstuvwxyz0123456789");
        const int n = r * kColumns + c;
        return QString(kAlphabet[n / 32]) + kAlphabet[n % 32];
    };
    QString table;
    for (int r = 0; r <= kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) table += QStringLiteral("| ") + token(r, c) + ' ';
        table += QStringLiteral("|\n");
        if (r == 0) table += QStringLiteral("|---").repeated(kColumns) + QStringLiteral("|\n");
    }
    BookContent book;
    book.title = QStringLiteral("Tabel");
    book.chapters.push_back({1, QStringLiteral("Satu"), table});
    const QString path = dir.file(QStringLiteral("tabel.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, path), QString());
    const QString text = pdf_text(path);
    // The header row heads every part (and every page): at least once; every other row once.
    for (int r = 0; r <= kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const qsizetype n =
                text.count(QRegularExpression(QStringLiteral("\\b") + token(r, c) + "\\b"));
            if (r == 0)
                EXPECT_GE(n, 1) << c;
            else
                EXPECT_EQ(n, 1) << r << "," << c;
        }
    }
}

// A chapter longer than the PDF's layout takes in good time prints up to there, then a note that
// names how much is left out; the other formats and the other chapters keep everything.
TEST(PdfRenderer, AnOverlongChapterIsCutWithANoteAndOthersKeepAll) {
    QString words;
    for (int i = 0; i < 70000; ++i) words += QStringLiteral("w%1 ").arg(i);
    BookContent book;
    book.title = QStringLiteral("Panjang");
    book.chapters.push_back({1, QStringLiteral("Satu"), words});
    book.chapters.push_back({2, QStringLiteral("Dua"), QStringLiteral("Akhir buku.")});

    const PreparedBook whole = prepare(book);
    const PreparedBook cut = prepare(book, 400000);
    ASSERT_EQ(cut.chapters[0].blocks.size(), 2u);
    const QString kept = cut.chapters[0].blocks[0].inlines[0].text;
    EXPECT_TRUE(whole.chapters[0].blocks[0].inlines[0].text.startsWith(kept));
    const qsizetype left_out = whole.chapters[0].blocks[0].inlines[0].text.size() - kept.size();
    EXPECT_GT(left_out, 0);
    EXPECT_EQ(cut.chapters[0].blocks[1].inlines[0].text, book_text::cut_note(left_out));
    EXPECT_EQ(cut.chapters[0].blocks[1].inlines[0].style, book_markdown::kItalic);
    EXPECT_EQ(cut.chapters[1].blocks.size(), whole.chapters[1].blocks.size());
    EXPECT_EQ(book_text::cut_note(1234567),
              QStringLiteral("(Bab ini terlalu panjang untuk PDF: 1,234,567 karakter terakhirnya "
                             "tidak dicetak di sini. Teks lengkapnya tetap tersimpan di proyek; "
                             "Export TXT, DOCX dan EPUB memuat semuanya.)"));

    TempWorkdir dir;
    const QString pdf = dir.file(QStringLiteral("panjang.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, pdf), QString());
    const QString text = squeezed(pdf_text(pdf));
    EXPECT_TRUE(text.contains(QStringLiteral("w0 w1 w2")));
    EXPECT_FALSE(text.contains(QStringLiteral("w69999")));
    EXPECT_TRUE(text.contains(squeezed(book_text::cut_note(left_out))));
    EXPECT_TRUE(text.contains(QStringLiteral("Akhir buku.")));

    const QString docx = dir.file(QStringLiteral("panjang.docx"));
    ASSERT_EQ(failure_of(render_docx, book, docx), QString());
    EXPECT_TRUE(unzip(docx)[QStringLiteral("word/document.xml")].contains("w69998 w69999"));
}

// ---------------------------------------------------------------------------------------------
// Every format

// Step 5 runs the writers on the worker thread: the PDF's layout and the EPUB's cover are drawn
// there, away from the GUI thread.
TEST(BookRenderers, EveryWriterRunsOnAWorkerThread) {
    TempWorkdir dir;
    QStringList errors;
    const BookContent book = small_book();
    QThread* worker = QThread::create([&] {
        errors << failure_of(render_pdf, book, dir.file(QStringLiteral("a.pdf")))
               << failure_of(render_docx, book, dir.file(QStringLiteral("a.docx")))
               << failure_of(render_epub, book, dir.file(QStringLiteral("a.epub")));
    });
    worker->start();
    ASSERT_TRUE(worker->wait(120000));
    delete worker;
    EXPECT_EQ(errors, QStringList({QString(), QString(), QString()}));
    EXPECT_TRUE(squeezed(pdf_text(dir.file(QStringLiteral("a.pdf"))))
                    .contains(QStringLiteral("Kalimat terakhir bab tiga.")));
    EXPECT_FALSE(QImage::fromData(
                     unzip(dir.file(QStringLiteral("a.epub")))[QStringLiteral("OEBPS/cover.png")])
                     .isNull());
}

TEST(BookRenderers, TitlesThatArePunctuationOrEmptyStillMakeABook) {
    TempWorkdir dir;
    for (const QString& title : {QStringLiteral("?!…:;"), QString()}) {
        BookContent book;
        book.title = title;
        book.chapters.push_back({1, QStringLiteral("Satu"), QStringLiteral("Isi bab satu.")});
        const QString pdf = dir.file(QStringLiteral("t.pdf"));
        const QString docx = dir.file(QStringLiteral("t.docx"));
        ASSERT_EQ(failure_of(render_pdf, book, pdf), QString());
        ASSERT_EQ(failure_of(render_docx, book, docx), QString());
        EXPECT_EQ(pdf_info(pdf)[QStringLiteral("Title")], title);
        const QString shown = title.isEmpty() ? QStringLiteral("(Tanpa judul)") : title;
        EXPECT_TRUE(pdf_pages(pdf).value(0).contains(shown)) << shown.toStdString();
        EXPECT_TRUE(unzip(docx)[QStringLiteral("docProps/core.xml")].contains(
            "<dc:title>" + title.toUtf8() + "</dc:title>"));
        EXPECT_TRUE(
            pandoc(docx, QStringLiteral("docx"), {QStringLiteral("-t"), QStringLiteral("plain")})
                .contains(QStringLiteral("Isi bab satu.")));
    }
}

// Models like emoji; with a colour emoji font installed, Qt may pick it for them. The emoji need
// not come out as text, but every word around them must, in both formats.
TEST(BookRenderers, EmojiInTitleAndTextStillMakeABook) {
    TempWorkdir dir;
    BookContent book;
    book.title = QStringLiteral("Menulis 📚 dengan ✍️ Hati 👩‍💻");
    book.chapters.push_back(
        {1, QStringLiteral("Awal 🚀"),
         QStringLiteral("## Langkah 🎯\n\nKalimat 😀 pertama 👍🏽 selesai.\n\n"
                        "- butir 🇮🇩 satu\n\n| A 🔥 | B |\n|---|---|\n| ✅ | x |\n")});
    book.chapters.push_back({2, QStringLiteral("Akhir"), QStringLiteral("Penutup bab dua.")});
    const QString pdf = dir.file(QStringLiteral("emoji.pdf"));
    const QString docx = dir.file(QStringLiteral("emoji.docx"));
    ASSERT_EQ(failure_of(render_pdf, book, pdf), QString());
    ASSERT_EQ(failure_of(render_docx, book, docx), QString());

    const QStringList pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 4);  // title, contents, two chapters
    EXPECT_EQ(pdf_info(pdf)[QStringLiteral("Title")], book.title);
    const QString all = squeezed(pages.join(' '));
    for (const char* word : {"Menulis", "Hati", "Bab 1: Awal", "Langkah", "Kalimat", "pertama",
                             "selesai.", "butir", "satu", "Bab 2: Akhir", "Penutup bab dua."})
        EXPECT_TRUE(all.contains(QString::fromUtf8(word))) << word;
    EXPECT_TRUE(squeezed(pages[2]).startsWith(QStringLiteral("Bab 1: Awal")));
    EXPECT_TRUE(squeezed(pages[3]).startsWith(QStringLiteral("Bab 2: Akhir")));
    // The colour font's bitmap glyphs would be drawn as nothing at all.
    const ToolRun fonts = run_tool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_EQ(fonts.exit_code, 0);
    EXPECT_FALSE(fonts.out.contains(QStringLiteral("ColorEmoji"))) << fonts.out.toStdString();

    const QString plain =
        pandoc(docx, QStringLiteral("docx"), {QStringLiteral("-t"), QStringLiteral("plain")});
    EXPECT_TRUE(plain.contains(QStringLiteral("Kalimat 😀 pertama 👍🏽 selesai.")));
    EXPECT_TRUE(unzip(docx)[QStringLiteral("docProps/core.xml")].contains(
        "<dc:title>" + book.title.toUtf8() + "</dc:title>"));
}

TEST(BookRenderers, FailureReportsThePathAndLeavesNoFileBehind) {
    TempWorkdir dir;
    const BookContent book = small_book();
    for (const Renderer render : {render_pdf, render_docx, render_epub}) {
        const QString missing = dir.file(QStringLiteral("tidak-ada/buku.out"));
        const QString error = failure_of(render, book, missing);
        EXPECT_TRUE(error.contains(missing)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missing));

        // A folder in the way is reported, and stays as it was.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder.out/isi")));
        EXPECT_NE(failure_of(render, book, dir.file(QStringLiteral("folder.out"))), QString());
        EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("folder.out/isi"))).isDir());

        // An earlier book of the same name is replaced whole.
        const QString existing = dir.file(QStringLiteral("lama.out"));
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5'000'000, 'x'));
        old.close();
        EXPECT_EQ(failure_of(render, book, existing), QString());
        EXPECT_FALSE(read_all(existing).contains("xxxxxxxx"));
    }
    // Only what was asked for: no temporary files left next to the books.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("lama.out")});
}

// A book that cannot be written whole is not written at all: the error names the file and the
// reason, the earlier book of that name stays as it was, and no partial file is left anywhere.
TEST(BookRenderers, AFullDiskFailsCleanlyAndKeepsTheEarlierBook) {
    TempWorkdir dir;
    const BookContent book = small_book();
    const QByteArray earlier("the earlier book");
    for (const Renderer render : {render_pdf, render_docx, render_epub}) {
        const QString path = dir.file(QStringLiteral("buku.out"));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(earlier);
        old.close();
        QString error;
        {
            FileSizeLimit limit(4096);
            error = failure_of(render, book, path);
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("too large"), Qt::CaseInsensitive))
            << error.toStdString();
        EXPECT_EQ(read_all(path), earlier);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("buku.out")});
    }
}

// The fixture book goes where renderers break; both files must carry all of it.
class FixtureBook : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { book_ = new BookContent(book_fixture::make_book()); }
    static void TearDownTestSuite() {
        delete book_;
        book_ = nullptr;
    }
    static QString label(const BookChapter& chapter) {
        return QStringLiteral("Bab %1: %2").arg(chapter.number).arg(chapter.title);
    }
    static BookContent* book_;
};
BookContent* FixtureBook::book_ = nullptr;

TEST_F(FixtureBook, IsTheBookItClaimsToBe) {
    EXPECT_EQ(book_->chapters.size(), static_cast<size_t>(book_fixture::kChapters));
    const int words = book_fixture::word_count(*book_);
    EXPECT_GT(words, 55000);
    EXPECT_LT(words, 65000);
    EXPECT_EQ(book_->title.size(), 300);
    EXPECT_TRUE(book_->chapters[book_fixture::kEmptyChapter - 1].text.isEmpty());
}

TEST_F(FixtureBook, PdfCarriesEveryChapterIntact) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("besar.pdf"));
    ASSERT_EQ(failure_of(render_pdf, *book_, path), QString());
    EXPECT_EQ(pdf_info(path)[QStringLiteral("Title")], book_->title);

    const QStringList pages = pdf_pages(path);
    ASSERT_GT(pages.size(), 150);
    // The running text, without the page numbers that interrupt a paragraph at a page edge.
    QStringList bodies = pages;
    for (QString& page : bodies) page.remove(QRegularExpression(QStringLiteral("\\s*\\d+\\s*$")));
    const QString all = squeezed(bodies.join(' '));
    const QString all_compact = compact(all);
    EXPECT_TRUE(compact(pages[0]).contains(compact(book_->title)));

    // The contents run from page 2 to the page before the first chapter.
    QString contents;
    int first_chapter = 1;
    while (first_chapter < pages.size() &&
           !squeezed(pages[first_chapter]).startsWith(QStringLiteral("Bab 1: ")))
        contents += ' ' + pages[first_chapter++];
    contents = without_leaders(contents);

    // Every chapter opens a page with its heading, and the contents name that page.
    int searched_from = first_chapter;
    for (const BookChapter& chapter : book_->chapters) {
        const QString heading = squeezed(label(chapter));
        if (chapter.text.isEmpty()) {
            // Left out of the pages and the contents.
            EXPECT_FALSE(contents.contains(heading + ' ')) << heading.toStdString();
            continue;
        }
        int page = -1;
        for (int i = searched_from; i < pages.size(); ++i) {
            if (squeezed(pages[i]).startsWith(heading)) {
                page = i;
                break;
            }
        }
        ASSERT_GE(page, 0) << heading.toStdString();
        searched_from = page + 1;
        EXPECT_TRUE(contents.contains(heading + ' ' + QString::number(page + 1) + ' '))
            << heading.toStdString();
        // Exactly once: a line at a page edge must not be drawn into both pages.
        EXPECT_EQ(all.count(book_fixture::marker(chapter.number)), 1) << chapter.number;
    }
    for (const QString& sentence : {book_fixture::cjk_sentence(), book_fixture::markup_sentence(),
                                    QStringLiteral("<script>alert(1)</script>")})
        EXPECT_TRUE(all_compact.contains(compact(sentence))) << sentence.toStdString();
    // Right-to-left text comes out in visual order; every word of it must be there.
    for (const QString& sentence :
         {book_fixture::arabic_sentence(), book_fixture::hebrew_sentence()}) {
        for (const QString& word : sentence.split(' ')) {
            QString reversed = word;
            std::reverse(reversed.begin(), reversed.end());
            EXPECT_TRUE(all.contains(squeezed(word)) || all.contains(squeezed(reversed)))
                << word.toStdString();
        }
    }
    EXPECT_TRUE(all.contains(QStringLiteral("Kontrol yang harus hilang: selesai tanpa jejak.")));
    expect_no_raw_markdown(all, "pdftotext");

    // Every section heading once: nothing at a page edge is drawn into two pages.
    const QRegularExpression section(QStringLiteral("### (Bagian \\d+\\.\\d+)\n"));
    int sections = 0;
    for (const BookChapter& chapter : book_->chapters) {
        for (auto it = section.globalMatch(chapter.text); it.hasNext(); ++sections) {
            const QString name = it.next().captured(1);
            EXPECT_EQ(all.count(name + ' '), 1) << name.toStdString();
        }
    }
    EXPECT_GT(sections, 300);

    // No page ends on a section heading whose text starts on the next page.
    for (int i = first_chapter; i < pages.size(); ++i) {
        QStringList lines = pages[i].split('\n', Qt::SkipEmptyParts);
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        if (lines.size() < 2) continue;
        const QString last = lines[lines.size() - 2].trimmed();  // the page number is last
        EXPECT_FALSE(last.startsWith(QStringLiteral("Bagian ")) ||
                     last == QStringLiteral("Pendahuluan"))
            << "page " << i + 1 << " ends on " << last.toStdString();
    }
}

TEST_F(FixtureBook, DocxCarriesEveryChapterIntact) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("besar.docx"));
    ASSERT_EQ(failure_of(render_docx, *book_, path), QString());
    for (const auto& [name, data] : unzip(path)) {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) xml.readNext();
        EXPECT_FALSE(xml.hasError())
            << name.toStdString() << ": " << xml.errorString().toStdString();
    }

    const QString plain =
        pandoc(path, QStringLiteral("docx"),
               {QStringLiteral("-t"), QStringLiteral("plain"), QStringLiteral("--wrap=none")});
    const QString all = squeezed(plain);
    const QString html = pandoc(path, QStringLiteral("docx"),
                                {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("html"),
                                 QStringLiteral("--wrap=none")});
    for (const BookChapter& chapter : book_->chapters) {
        const QString heading = label(chapter).toHtmlEscaped();
        // The chapter without text is left out.
        EXPECT_EQ(QRegularExpression(QStringLiteral("<h1 id=\"[^\"]*\">") +
                                     QRegularExpression::escape(heading) + QStringLiteral("</h1>"))
                      .match(html)
                      .hasMatch(),
                  !chapter.text.isEmpty())
            << heading.toStdString();
        if (!chapter.text.isEmpty()) {
            EXPECT_TRUE(all.contains(book_fixture::marker(chapter.number))) << chapter.number;
        }
    }
    EXPECT_TRUE(html.contains(QStringLiteral("<title>") + squeezed(book_->title).toHtmlEscaped()) ||
                html.contains(QStringLiteral("<title>") +
                              squeezed(book_->title)
                                  .toHtmlEscaped()
                                  .replace(QStringLiteral("&quot;"), QStringLiteral("\""))));
    // Tables, nested and numbered lists survive as structure.
    EXPECT_GE(html.count(QStringLiteral("<table")), 20);
    EXPECT_GE(html.count(QStringLiteral("<ol start=\"3\"")), 10);
    EXPECT_GE(html.count(QStringLiteral("<blockquote>")), 20);
    for (const QString& sentence :
         {book_fixture::cjk_sentence(), book_fixture::markup_sentence(),
          book_fixture::arabic_sentence(), book_fixture::hebrew_sentence()})
        EXPECT_TRUE(all.contains(squeezed(sentence))) << sentence.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("<script>alert(1)</script>")));
    EXPECT_TRUE(all.contains(QStringLiteral("Kontrol yang harus hilang: selesai tanpa jejak.")));
    expect_no_raw_markdown(plain, "pandoc plain");
}

}  // namespace
