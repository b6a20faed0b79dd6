// What a reader and a store find in the compiled DOCX and EPUB besides the chapters: the title
// page, the files' metadata, the contents, the front and back matter, the chapters left out for
// want of text, the fixed words in the book's language and the cover.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/book_words.h"
#include "modules/book_output/epub_cover.h"
#include "support/book_fixture.h"
#include "support/book_readback.h"
#include "support/temp_workdir.h"

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// The small book with everything a user can add: its notes on the niche and the audience stay
// in it, so every check below also proves they stay out of the files.
BookContent full_book() {
    BookContent book = small_book();
    book.subtitle = q("Langkah demi <langkah>");
    book.author = q("Rina & Kusuma");
    book.date = q("2027-01-04");
    // The model's own repeat of the name is dropped, as a chapter's repeat of its title is.
    book.introduction = q("# Pendahuluan\n\nAlasan buku ini ditulis.");
    book.conclusion = q("Semoga **bermanfaat**.");
    return book;
}

// The paragraphs of document.xml with their style and their text.
struct Paragraph {
    QString style;
    QString text;
};
std::vector<Paragraph> paragraphs(const QByteArray& document) {
    std::vector<Paragraph> out;
    static const QRegularExpression paragraph(q("<w:p>(.*?)</w:p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression style(q("<w:pStyle w:val=\"([^\"]+)\"/>"));
    static const QRegularExpression text(q("<w:t(?: [^>]*)?>([^<]*)</w:t>"));
    for (auto it = paragraph.globalMatch(QString::fromUtf8(document)); it.hasNext();) {
        const QString inner = it.next().captured(1);
        Paragraph p;
        p.style = style.match(inner).captured(1);
        for (auto t = text.globalMatch(inner); t.hasNext();) p.text += t.next().captured(1);
        out.push_back(p);
    }
    return out;
}

QStringList texts_of_style(const std::vector<Paragraph>& list, const QString& style) {
    QStringList out;
    for (const Paragraph& p : list)
        if (p.style == style) out << p.text;
    return out;
}

// Our notes on the niche and the audience, which no part of a book may hold.
void expect_no_notes(const std::map<QString, QByteArray>& parts) {
    for (const auto& [name, data] : parts) {
        for (const char* note : {"Produktivitas", "Mahasiswa", "Niche", "Target pembaca"})
            EXPECT_FALSE(data.contains(note)) << name.toStdString() << " holds " << note;
    }
}

TEST(DocxBook, TitlePageAndPropertiesNameTheBookAndItsAuthor) {
    TempWorkdir dir;
    BookContent book = full_book();
    book.language = q("en");
    const QString path = dir.file(q("buku.docx"));
    ASSERT_EQ(failure_of(render_docx, book, path), QString());
    const auto parts = unzip(path);
    expect_no_notes(parts);

    // The title page: the title, the subtitle and the author, then the contents.
    const std::vector<Paragraph> list = paragraphs(parts.at(q("word/document.xml")));
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].style, q("Title"));
    EXPECT_EQ(list[0].text, q("Panduan &lt;Lengkap&gt; &amp; &quot;Praktis&quot;"));
    EXPECT_EQ(list[1].style, q("Subtitle"));
    EXPECT_EQ(list[1].text, q("Langkah demi &lt;langkah&gt;"));
    EXPECT_EQ(list[2].style, q("Author"));
    EXPECT_EQ(list[2].text, q("Rina &amp; Kusuma"));
    EXPECT_EQ(list[3].style, q("TOCHeading"));
    EXPECT_TRUE(parts.at(q("word/styles.xml")).contains("w:styleId=\"Author\""));

    const QByteArray core = parts.at(q("docProps/core.xml"));
    EXPECT_TRUE(core.contains("<dc:creator>Rina &amp; Kusuma</dc:creator>"));
    EXPECT_TRUE(core.contains("<dc:language>en</dc:language>"));
    EXPECT_FALSE(core.contains("dc:subject"));
    EXPECT_FALSE(core.contains("dc:description"));
    EXPECT_TRUE(QRegularExpression(q("<dcterms:created xsi:type=\"dcterms:W3CDTF\">\\d{4}-\\d\\d-"
                                     "\\d\\dT\\d\\d:\\d\\d:\\d\\dZ</dcterms:created>"))
                    .match(QString::fromUtf8(core))
                    .hasMatch());
    // The subtitle as a custom property, declared in the package.
    EXPECT_TRUE(parts.at(q("docProps/custom.xml"))
                    .contains("name=\"Subtitle\"><vt:lpwstr>Langkah demi &lt;langkah&gt;"));
    EXPECT_TRUE(parts.at(q("[Content_Types].xml")).contains("PartName=\"/docProps/custom.xml\""));
    EXPECT_TRUE(parts.at(q("_rels/.rels")).contains("Target=\"docProps/custom.xml\""));

    // An independent reader takes them as the book's title, subtitle and author.
    const QString html = pandoc(path, q("docx"), {q("-s"), q("-t"), q("html")});
    EXPECT_TRUE(html.contains(q("<p class=\"subtitle\">Langkah demi &lt;langkah&gt;</p>")))
        << html.left(1200).toStdString();
    EXPECT_TRUE(html.contains(q("<p class=\"author\">Rina &amp; Kusuma</p>")));

    // What the user wrote as a description is the book's; without a subtitle there is no custom
    // part at all.
    book.description = q("Buku tentang menulis.");
    book.subtitle.clear();
    ASSERT_EQ(failure_of(render_docx, book, path), QString());
    const auto again = unzip(path);
    EXPECT_TRUE(again.at(q("docProps/core.xml"))
                    .contains("<dc:description>Buku tentang menulis.</dc:description>"));
    EXPECT_EQ(again.count(q("docProps/custom.xml")), 0u);
    EXPECT_FALSE(again.at(q("[Content_Types].xml")).contains("custom"));
}

TEST(EpubBook, TitlePageCoverAndMetadataNameTheBookAndItsAuthor) {
    TempWorkdir dir;
    BookContent book = full_book();
    book.description = q("Buku tentang menulis.");
    const QString path = dir.file(q("buku.epub"));
    ASSERT_EQ(failure_of(render_epub, book, path), QString());
    const ToolRun check = epubcheck(path);
    EXPECT_TRUE(epubcheck_clean(check)) << check.out.toStdString() << check.err.toStdString();
    const auto parts = unzip(path);
    expect_no_notes(parts);

    const QString title_page = QString::fromUtf8(parts.at(q("OEBPS/title.xhtml")));
    EXPECT_TRUE(title_page.contains(
        q("<section class=\"titlepage\">\n"
          "<h1 class=\"title\">Panduan &lt;Lengkap&gt; &amp; &quot;Praktis&quot;</h1>\n"
          "<p class=\"subtitle\">Langkah demi &lt;langkah&gt;</p>\n"
          "<p class=\"author\">Rina &amp; Kusuma</p>\n</section>")))
        << title_page.toStdString();

    const QByteArray opf = parts.at(q("OEBPS/content.opf"));
    for (const char* piece : {
             "<dc:title id=\"title\">Panduan &lt;Lengkap&gt; &amp; &quot;Praktis&quot;</dc:title>",
             "<meta refines=\"#title\" property=\"title-type\">main</meta>",
             "<dc:title id=\"subtitle\">Langkah demi &lt;langkah&gt;</dc:title>",
             "<meta refines=\"#subtitle\" property=\"title-type\">subtitle</meta>",
             "<dc:creator id=\"author\">Rina &amp; Kusuma</dc:creator>",
             "<meta refines=\"#author\" property=\"role\" scheme=\"marc:relators\">aut</meta>",
             "<dc:language>id</dc:language>",
             "<dc:date>2027-01-04</dc:date>",
             "<dc:description>Buku tentang menulis.</dc:description>",
         })
        EXPECT_TRUE(opf.contains(piece)) << piece;
    EXPECT_FALSE(opf.contains("dc:subject"));

    const QString html = pandoc(path, q("epub"), {q("-s"), q("-t"), q("html"), q("--wrap=none")});
    EXPECT_TRUE(html.contains(q("<p class=\"author\">Rina &amp; Kusuma</p>")))
        << html.left(1200).toStdString();

    // The cover sets the author under the title: the same cover as the one drawn for the book.
    const QImage cover = QImage::fromData(parts.at(q("OEBPS/cover.png")), "PNG");
    const QImage drawn = cover_image(prepare(book));
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.convertToFormat(QImage::Format_RGB32), drawn);
    EXPECT_NE(drawn, cover_image(prepare(small_book())));
}

// The introduction opens the book and the conclusion closes it, in the pages and in the contents;
// a chapter without text is in neither.
TEST(BookMatter, IntroductionFirstConclusionLastChaptersWithoutTextLeftOut) {
    TempWorkdir dir;
    BookContent book = full_book();
    book.chapters.push_back({4, q("Hanya spasi"), q("  \n\t\n ")});
    const PreparedBook prepared = prepare(book);
    QStringList labels;
    for (const PreparedChapter& chapter : prepared.chapters) labels << chapter.label;
    const QStringList expected = {q("Pendahuluan"), q("Bab 1: Pengantar"), q("Bab 3: Akhir"),
                                  q("Penutup")};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(prepared.left_out, QStringList({q("Bab 2"), q("Bab 4")}));
    EXPECT_EQ(chapters_left_out(book), prepared.left_out);
    ASSERT_EQ(prepared.chapters.front().blocks.size(), 1u);  // the repeated name is gone
    EXPECT_EQ(prepared.chapters.front().kind, PreparedChapter::Kind::Introduction);
    EXPECT_EQ(prepared.chapters.back().kind, PreparedChapter::Kind::Conclusion);

    // DOCX: the headings and the contents' entries in that order, each entry a link to its
    // chapter's bookmark and a page reference to it.
    const QString docx = dir.file(q("buku.docx"));
    ASSERT_EQ(failure_of(render_docx, book, docx), QString());
    const QByteArray document = unzip(docx).at(q("word/document.xml"));
    const std::vector<Paragraph> list = paragraphs(document);
    EXPECT_EQ(texts_of_style(list, q("Heading1")), expected);
    EXPECT_EQ(texts_of_style(list, q("TOC1")), expected);
    for (int i = 1; i <= 4; ++i) {
        const QByteArray name = "bab_" + QByteArray::number(i);
        EXPECT_TRUE(document.contains("<w:hyperlink w:anchor=\"" + name + "\""));
        EXPECT_TRUE(document.contains("PAGEREF " + name + " \\h"));
        EXPECT_TRUE(document.contains("w:name=\"" + name + "\""));
    }
    EXPECT_FALSE(document.contains("bab_5"));
    EXPECT_FALSE(document.contains("Hanya spasi"));

    // EPUB: the navigation document, the spine and the pages' types.
    const QString epub = dir.file(q("buku.epub"));
    ASSERT_EQ(failure_of(render_epub, book, epub), QString());
    const auto parts = unzip(epub);
    const QString nav = QString::fromUtf8(parts.at(q("OEBPS/nav.xhtml")));
    EXPECT_TRUE(
        nav.contains(q("<li><a href=\"bab-1.xhtml\">Pendahuluan</a></li>\n"
                       "<li><a href=\"bab-2.xhtml\">Bab 1: Pengantar</a></li>\n"
                       "<li><a href=\"bab-3.xhtml\">Bab 3: Akhir</a></li>\n"
                       "<li><a href=\"bab-4.xhtml\">Penutup</a></li>\n</ol>")))
        << nav.toStdString();
    // The body of the book starts after the introduction.
    EXPECT_TRUE(nav.contains(q("<a epub:type=\"bodymatter\" href=\"bab-2.xhtml\">")));
    EXPECT_TRUE(parts.at(q("OEBPS/bab-1.xhtml")).contains("<section epub:type=\"introduction\">"));
    EXPECT_TRUE(parts.at(q("OEBPS/bab-4.xhtml")).contains("<section epub:type=\"conclusion\">"));
    EXPECT_TRUE(parts.at(q("OEBPS/bab-4.xhtml")).contains("<strong>bermanfaat</strong>"));
    EXPECT_EQ(parts.count(q("OEBPS/bab-5.xhtml")), 0u);
    const QByteArray ncx = parts.at(q("OEBPS/toc.ncx"));
    EXPECT_LT(ncx.indexOf("Pendahuluan"), ncx.indexOf("Bab 1: Pengantar"));
    EXPECT_LT(ncx.indexOf("Bab 3: Akhir"), ncx.indexOf("Penutup"));
}

// The fixed words follow the book's language; Indonesian stays as it always was, and a language
// without a table of its own gets English.
TEST(BookWords, TheBooksFixedWordsAreInItsLanguage) {
    const struct {
        const char* tag;
        const char* contents;
        const char* chapter;
        const char* introduction;
    } cases[] = {
        {"id", "Daftar Isi", "Bab 3: Judul", "Pendahuluan"},
        {"en", "Contents", "Chapter 3: Judul", "Introduction"},
        {"en-GB", "Contents", "Chapter 3: Judul", "Introduction"},
        {"PT-br", "Sumário", "Capítulo 3: Judul", "Introdução"},
        {"ja", "目次", "第3章　Judul", "はじめに"},
        {"jv", "Contents", "Chapter 3: Judul", "Introduction"},
        {"xx-unknown", "Contents", "Chapter 3: Judul", "Introduction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const BookWords& words = book_words(q(c.tag));
        EXPECT_EQ(words.contents, q(c.contents));
        EXPECT_EQ(words.chapter_heading(3, q("Judul")), q(c.chapter));
        EXPECT_EQ(words.introduction, q(c.introduction));
    }
    // A title holding the placeholders stays as it is.
    EXPECT_EQ(book_words(q("en")).chapter_heading(1, q("%1 and %2")), q("Chapter 1: %1 and %2"));

    TempWorkdir dir;
    BookContent book = full_book();
    book.language = q("en");
    book.title.clear();
    const QString docx = dir.file(q("book.docx"));
    ASSERT_EQ(failure_of(render_docx, book, docx), QString());
    const std::vector<Paragraph> list = paragraphs(unzip(docx).at(q("word/document.xml")));
    EXPECT_EQ(list.front().text, q("(Untitled)"));
    EXPECT_EQ(texts_of_style(list, q("TOCHeading")), QStringList{q("Contents")});
    EXPECT_EQ(texts_of_style(list, q("Heading1")),
              QStringList({q("Introduction"), q("Chapter 1: Pengantar"), q("Chapter 3: Akhir"),
                           q("Conclusion")}));
    const QString epub = dir.file(q("book.epub"));
    ASSERT_EQ(failure_of(render_epub, book, epub), QString());
    const auto parts = unzip(epub);
    for (const auto& [name, data] : parts) {
        for (const char* indonesian :
             {"Daftar Isi", "Bab ", "Pendahuluan", "Penutup", "Sampul", "Tanpa judul"})
            EXPECT_FALSE(data.contains(indonesian)) << name.toStdString() << ": " << indonesian;
    }
    EXPECT_TRUE(parts.at(q("OEBPS/nav.xhtml")).contains("<h1>Contents</h1>"));
    EXPECT_TRUE(parts.at(q("OEBPS/bab-2.xhtml")).contains("Chapter 1: Pengantar</h1>"));

    const QString pdf = dir.file(q("book.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, pdf), QString());
    const ToolRun text = run_tool(q("pdftotext"), {q("-enc"), q("UTF-8"), pdf, q("-")});
    const QStringList pages = text.out.split(QChar(u'\f'));
    ASSERT_GE(pages.size(), 6);
    EXPECT_TRUE(squeezed(pages[0]).startsWith(q("(Untitled) Langkah"))) << pages[0].toStdString();
    EXPECT_TRUE(squeezed(pages[1]).startsWith(q("Contents Introduction")))
        << pages[1].toStdString();
    EXPECT_TRUE(squeezed(pages[3]).startsWith(q("Chapter 1: Pengantar")));
    for (const char* indonesian : {"Daftar Isi", "Bab ", "Pendahuluan", "Penutup", "Tanpa judul"})
        EXPECT_FALSE(text.out.contains(q(indonesian))) << indonesian;
}

// The cover's PNG holds exactly the pixels drawn, whatever they are: a flat ground, text, noise,
// an odd width.
TEST(EpubCover, PngHoldsExactlyThePixelsDrawn) {
    QImage noise(37, 23, QImage::Format_RGB32);
    QRandomGenerator random(29);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000);
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(1, 2, 3));
    for (const QImage& image :
         {cover_image(q("Kebun Mini 📚 untuk Pemula"), q("Rina Kusuma"), 400), noise, one}) {
        QByteArray png;
        ASSERT_TRUE(encode_png(image, &png));
        const QImage read = QImage::fromData(png, "PNG");
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), image);
    }
    QByteArray png;
    EXPECT_FALSE(encode_png(QImage(), &png));
}

// A word processor's own reading: LibreOffice opens the DOCX and prints it as PDF.
QStringList libreoffice_pages(const TempWorkdir& dir, const QString& docx) {
    const QString out = dir.file(q("lo"));
    QDir().mkpath(out);
    const ToolRun run = run_tool(
        q("soffice"), {q("-env:UserInstallation=file://") + dir.file(q("lo-profile")),
                       q("--headless"), q("--convert-to"), q("pdf"), q("--outdir"), out, docx});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    const QString pdf = out + q("/") + QFileInfo(docx).completeBaseName() + q(".pdf");
    const ToolRun text = run_tool(q("pdftotext"), {q("-enc"), q("UTF-8"), pdf, q("-")});
    EXPECT_EQ(text.exit_code, 0) << text.err.toStdString();
    QStringList pages = text.out.split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Opened in LibreOffice, the contents show, past the dot leaders, the page each chapter starts on:
// a whole book with front and back matter, a chapter left out and contents over several pages.
TEST(DocxContents, LibreOfficePrintsThePageEachChapterStartsOn) {
    TempWorkdir dir;
    BookContent book = book_fixture::make_book();
    book.introduction = q("Alasan buku ini ditulis.");
    book.conclusion = q("Semoga bermanfaat.");
    const QString path = dir.file(q("besar.docx"));
    ASSERT_EQ(failure_of(render_docx, book, path), QString());
    const QStringList pages = libreoffice_pages(dir, path);
    ASSERT_GT(pages.size(), 30);

    // Each entry's number is on its last line, after the leader.
    const QRegularExpression entry(q("\\.{3,}\\s*(\\d+)\\s*$"));
    std::vector<int> numbers;
    int after_contents = 1;
    for (; after_contents < pages.size() && numbers.size() < 32; ++after_contents) {
        for (const QString& line : pages[after_contents].split('\n')) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch()) numbers.push_back(m.captured(1).toInt());
        }
    }
    const PreparedBook prepared = prepare(book);
    ASSERT_EQ(prepared.chapters.size(), 31u);  // 29 chapters with text, the two matters
    ASSERT_EQ(numbers.size(), prepared.chapters.size());
    int previous = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int number = numbers[i];
        SCOPED_TRACE(prepared.chapters[i].label.toStdString());
        ASSERT_GT(number, previous);
        ASSERT_LE(number, pages.size());
        previous = number;
        // The page it names opens with the chapter's heading.
        EXPECT_TRUE(compact(pages[number - 1]).startsWith(compact(prepared.chapters[i].label)))
            << pages[number - 1].left(200).toStdString();
    }
}

}  // namespace
