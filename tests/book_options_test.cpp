// The book's language and the cover before the title page, in each format, read back the way a
// reader meets the files; with both at their defaults every writer writes what it always wrote.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "config/settings.h"
#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/epub_cover.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "support/book_readback.h"
#include "support/log_capture.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

// GoogleTest finds this by argument-dependent lookup in QString's own namespace, the global one,
// so it has to stay outside the anonymous namespace below. Failed comparisons then show the text
// itself.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// A non-zero exit is reported with the program's stderr but does not stop the test: the caller
// still gets the run and goes on to check whatever output there was.
ToolRun tool(const char* program, QStringList args) {
    const ToolRun run = run_tool(QString::fromLatin1(program), args);
    EXPECT_EQ(run.exit_code, 0) << program << ": " << run.err.toStdString();
    return run;
}

// pdftotext ends every page with a form feed.
QStringList pdf_pages(const QString& path) {
    // The last argument, "-", sends the text to standard output. The -layout switch keeps a
    // contents entry and its page number on one line, which contents_numbers relies on.
    QStringList pages = tool("pdftotext", {q("-enc"), q("UTF-8"), q("-layout"), path, q("-")})
                            .out.split(QChar('\f'));
    // Splitting "a\fb\f" gives "a", "b" and an empty tail. Dropping that one tail makes the list
    // as long as the document has pages, while a page without text, such as a picture cover, keeps
    // its empty entry.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The images pdfimages lists, as "page width height" each.
QStringList pdf_images(const QString& path) {
    QStringList images;
    const QStringList lines = tool("pdfimages", {q("-list"), path}).out.split(u'\n');
    // With no images there is nothing after these two lines, so the result is an empty list.
    for (const QString& line : lines.mid(2)) {  // a header line and a rule
        // The columns are padded with spaces. Once collapsed, field 0 is the page, 3 the width and
        // 4 the height; the size check drops the empty line at the end of the output.
        const QStringList f = line.simplified().split(u' ');
        if (f.size() > 4) images << f[0] + u' ' + f[3] + u' ' + f[4];
    }
    return images;
}

// How many pixels of two images of one size plainly differ, taken at an eighth of their size so a
// JPEG's noise averages out.
int differing_pixels(const QImage& full_a, const QImage& full_b) {
    const auto small = [](const QImage& image) {
        return image.scaled(image.size() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage a = small(full_a), b = small(full_b);
    int differing = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), r = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(r)) + std::abs(qGreen(p) - qGreen(r)) +
                             std::abs(qBlue(p) - qBlue(r)) >
                         48;
        }
    }
    return differing;
}

// The page each chapter starts on, as the contents page prints it.
QStringList contents_numbers(const QString& contents_page) {
    QStringList numbers;
    // The lazy middle part grows just until the digits reach the end of the line, so an entry
    // ending in 12 yields "12", not "2", and digits inside a title are passed over.
    static const QRegularExpression entry(q("^\\s*Bab \\d+: .*?(\\d+)\\s*$"));
    for (const QString& line : contents_page.split(u'\n')) {
        const auto m = entry.match(line);
        if (m.hasMatch()) numbers << m.captured(1);
    }
    return numbers;
}

// The reader also reports its end once it meets an error, so the loop stops on broken input and
// hasError tells the two endings apart.
bool well_formed(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

// The paragraphs of the document's body, in order.
QStringList body_paragraphs(const QByteArray& document) {
    const QString text = QString::fromUtf8(document);
    QStringList paragraphs;
    // The lazy match ends at the nearest closing tag, so each paragraph is its own match, and the
    // dot has to cover line breaks for a paragraph that spans lines. The opening is matched
    // without attributes, which also keeps "<w:pPr>" from starting a match.
    static const QRegularExpression paragraph(q("<w:p>.*?</w:p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    for (auto it = paragraph.globalMatch(text); it.hasNext();) paragraphs << it.next().captured();
    return paragraphs;
}

TEST(BookLanguage, EveryFormatDeclaresTheBooksLanguage) {
    TempWorkdir dir;
    for (const char* tag : {"id", "en", "pt-BR"}) {
        SCOPED_TRACE(tag);
        const QString language = QString::fromLatin1(tag);
        const bool by_default = language == QLatin1String("id");
        BookContent book = small_book();
        if (!by_default) book.language = language;

        const QString epub = dir.file(q("buku.epub"));
        ASSERT_EQ(failure_of(render_epub, book, epub), QString());
        const auto parts = unzip(epub);
        const QByteArray attribute = "xml:lang=\"" + language.toLatin1() + "\"";
        const QByteArray opf = parts.at(q("OEBPS/content.opf"));
        EXPECT_TRUE(opf.contains(attribute));
        EXPECT_TRUE(opf.contains("<dc:language>" + language.toLatin1() + "</dc:language>"));
        EXPECT_TRUE(parts.at(q("OEBPS/toc.ncx")).contains(attribute));
        int pages = 0;
        for (const auto& [name, data] : parts) {
            if (!name.endsWith(q(".xhtml"))) continue;
            ++pages;
            EXPECT_TRUE(data.contains(attribute + " lang=\"" + language.toLatin1() + "\""))
                << name.toStdString();
        }
        EXPECT_EQ(pages, 3 + 2);  // cover, title, contents and the two chapters with text
        if (!by_default) {
            for (const auto& [name, data] : parts)
                EXPECT_FALSE(data.contains("lang=\"id\"")) << name.toStdString();
        }

        // The DOCX names its language too, the default one included.
        const QString docx = dir.file(q("buku.docx"));
        ASSERT_EQ(failure_of(render_docx, book, docx), QString());
        const QByteArray core = unzip(docx).at(q("docProps/core.xml"));
        EXPECT_TRUE(well_formed(core));
        EXPECT_EQ(core.count("<dc:language>" + language.toLatin1() + "</dc:language>"), 1);

        const QString pdf = dir.file(q("buku.pdf"));
        ASSERT_EQ(failure_of(render_pdf, book, pdf), QString());
        // The PDF declares its language whatever it is, the default too.
        const QString meta = tool("pdfinfo", {q("-meta"), pdf}).out;
        const qsizetype from = meta.indexOf(q("<x:xmpmeta"));
        const qsizetype to = meta.indexOf(q("</x:xmpmeta>"));
        ASSERT_TRUE(from >= 0 && to > from) << meta.toStdString();
        EXPECT_TRUE(well_formed(meta.mid(from, to + 12 - from).toUtf8()));
        EXPECT_TRUE(meta.contains(q("<dc:language><rdf:Bag><rdf:li>") + language +
                                  q("</rdf:li></rdf:Bag></dc:language>")))
            << meta.toStdString();
        // The title in the metadata is escaped, never markup.
        EXPECT_TRUE(meta.contains(q("Panduan &lt;Lengkap&gt; &amp; &quot;Praktis&quot;")))
            << meta.toStdString();
        EXPECT_TRUE(tool("pdfinfo", {pdf}).out.contains(q("Panduan <Lengkap> & \"Praktis\"")));
    }
}

TEST(BookCover, PdfPageOneIsTheCoverAndThePageNumbersCountIt) {
    TempWorkdir dir;
    BookContent book = small_book();
    const QString plain = dir.file(q("tanpa.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, plain), QString());
    book.cover_first = true;
    book.author = q("Rina Kartika");  // the cover's byline; never the niche
    const QString covered = dir.file(q("sampul.pdf"));
    ASSERT_EQ(failure_of(render_pdf, book, covered), QString());

    // Off: the title page opens the book, and no page holds a picture.
    const QStringList before = pdf_pages(plain);
    ASSERT_GE(before.size(), 4);
    EXPECT_TRUE(before[0].contains(q("Panduan <Lengkap>")));
    EXPECT_EQ(pdf_images(plain), QStringList());

    // On: page 1 is the cover picture alone; everything after moves one page on.
    const QStringList after = pdf_pages(covered);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0].trimmed(), QString());
    EXPECT_EQ(pdf_images(covered), QStringList{q("1 1600 2560")});
    // The EPUB's cover of the same book (the title over the author), not one naming the niche, as
    // far as the page's JPEG of it shows.
    tool("pdfimages", {q("-png"), covered, dir.file(q("gambar"))});
    const QImage printed(dir.file(q("gambar-000.png")));
    const QImage by_author = cover_image(prepare(book));
    const QImage by_niche = cover_image(book.title, book.niche);
    ASSERT_EQ(printed.size(), by_author.size());
    EXPECT_LE(differing_pixels(printed, by_author), 10);
    EXPECT_GT(differing_pixels(printed, by_niche), 100);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i + 1].simplified().section(u' ', 0, 3),
                  before[i].simplified().section(u' ', 0, 3))
            << i;
    // The contents and the footers count the cover, as a reader's page box does.
    const QStringList numbers_before = contents_numbers(before[1]);
    const QStringList numbers_after = contents_numbers(after[2]);
    ASSERT_EQ(numbers_before.size(), 2);  // the two chapters with text
    ASSERT_EQ(numbers_after.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(numbers_after[i].toInt(), numbers_before[i].toInt() + 1) << i;
    EXPECT_EQ(after[2].trimmed().split(u'\n').last().trimmed(), q("3"));
    EXPECT_FALSE(after[1].contains(
        QRegularExpression(q("^\\s*2\\s*$"), QRegularExpression::MultilineOption)));

    // Read back as pixels: the cover's ground to the page's edges, the white title in the middle.
    tool("pdftoppm", {q("-f"), q("1"), q("-l"), q("1"), q("-r"), q("30"), q("-png"), covered,
                      dir.file(q("halaman"))});
    const QImage page(dir.file(q("halaman-1.png")));
    ASSERT_FALSE(page.isNull());
    const QColor ground(0x1F, 0x38, 0x64);
    for (const QPoint corner : {QPoint(1, 1), QPoint(page.width() - 2, page.height() - 2)}) {
        const QColor c = page.pixelColor(corner);
        EXPECT_LE(std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                      std::abs(c.blue() - ground.blue()),
                  12)
            << corner.x() << "," << corner.y();
    }
    int white = 0;
    for (int y = page.height() / 4; y < page.height() * 3 / 4; ++y)
        for (int x = 0; x < page.width(); ++x) white += page.pixelColor(x, y).lightness() > 240;
    EXPECT_GT(white, 20);
}

TEST(BookCover, DocxOpensWithTheCoverPictureInASectionOfItsOwn) {
    TempWorkdir dir;
    BookContent book = small_book();
    const QString plain = dir.file(q("tanpa.docx"));
    ASSERT_EQ(failure_of(render_docx, book, plain), QString());
    book.cover_first = true;
    const QString covered = dir.file(q("sampul.docx"));
    ASSERT_EQ(failure_of(render_docx, book, covered), QString());

    // Off: the package parts as they always were, the title first.
    const auto off = unzip(plain);
    EXPECT_EQ(off.at(q("[Content_Types].xml")), fixed_part("docx/content_types.xml"));
    EXPECT_EQ(off.at(q("word/_rels/document.xml.rels")), fixed_part("docx/document.xml.rels"));
    EXPECT_EQ(off.count(q("word/media/cover.png")), 0u);
    const QStringList off_paragraphs = body_paragraphs(off.at(q("word/document.xml")));
    ASSERT_FALSE(off_paragraphs.isEmpty());
    EXPECT_TRUE(off_paragraphs[0].contains(q("<w:pStyle w:val=\"Title\"/>")));
    EXPECT_FALSE(off.at(q("word/document.xml")).contains("xmlns:wp="));

    // On: the first paragraph holds the picture and ends a section without a footer; the title
    // follows it, and the rest of the document is unchanged.
    const auto on = unzip(covered);
    const QByteArray document = on.at(q("word/document.xml"));
    EXPECT_TRUE(well_formed(document));
    const QStringList paragraphs = body_paragraphs(document);
    ASSERT_EQ(paragraphs.size(), off_paragraphs.size() + 1);
    EXPECT_TRUE(paragraphs[0].contains(q("<w:drawing><wp:inline")));
    EXPECT_TRUE(paragraphs[0].contains(q("<a:blip r:embed=\"rId5\"/>")));
    EXPECT_TRUE(paragraphs[0].contains(q("<w:sectPr>")));
    EXPECT_FALSE(paragraphs[0].contains(q("footerReference")));
    EXPECT_EQ(paragraphs.mid(1), off_paragraphs);

    const QImage cover = QImage::fromData(on.at(q("word/media/cover.png")), "PNG");
    EXPECT_EQ(cover.size(), QSize(1600, 2560));
    const QString epub = dir.file(q("buku.epub"));
    ASSERT_EQ(failure_of(render_epub, book, epub), QString());
    EXPECT_EQ(on.at(q("word/media/cover.png")), unzip(epub).at(q("OEBPS/cover.png")));

    const QByteArray rels = on.at(q("word/_rels/document.xml.rels"));
    EXPECT_TRUE(well_formed(rels));
    EXPECT_TRUE(rels.contains(
        "<Relationship Id=\"rId5\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/cover.png\"/>"));
    const QByteArray types = on.at(q("[Content_Types].xml"));
    EXPECT_TRUE(well_formed(types));
    EXPECT_TRUE(types.contains("<Default Extension=\"png\" ContentType=\"image/png\"/>"));

    // An independent reader finds the picture before the title.
    const QString html = pandoc(covered, q("docx"), {q("-t"), q("html")});
    const qsizetype picture = html.indexOf(q("media/cover.png"));
    EXPECT_GE(picture, 0) << html.left(400).toStdString();
    EXPECT_LT(picture, html.indexOf(q("Kalimat pembuka bab satu")));
}

// The compilation takes both from the settings file; a language that is no tag falls back.
TEST(BookOptions, CompilationTakesThemFromTheSettings) {
    TempWorkdir dir;
    MemoryCredentialStore credentials;
    Settings settings(credentials);
    AIEngine engine(settings);
    EbookGenerator generator(settings, engine);
    generator.current_project = std::make_shared<EbookProject>();
    EbookProject& project = *generator.current_project;
    project.metadata["title"] = "Buku Uji";
    project.table_of_contents = Json::parse(R"([{"chapter_number": 1, "chapter_title": "A"}])");
    project.chapters_content = Json{{"1", "Isi bab satu."}};

    const auto compiled = [&] { return unzip(generator.step5_compile_ebook(q("docx"))); };
    auto parts = compiled();
    EXPECT_EQ(parts.count(q("word/media/cover.png")), 0u);
    EXPECT_TRUE(parts.at(q("docProps/core.xml")).contains("<dc:language>id</dc:language>"));

    settings.set(q("book_language"), "en");
    settings.set(q("cover_in_pdf_docx"), true);
    parts = compiled();
    EXPECT_EQ(parts.count(q("word/media/cover.png")), 1u);
    EXPECT_TRUE(parts.at(q("docProps/core.xml")).contains("<dc:language>en</dc:language>"));

    LogFileCapture<QString> log;
    for (const Json& bad : {Json("\"><x"), Json(""), Json(7), Json("english language")}) {
        settings.set(q("book_language"), bad);
        EXPECT_EQ(settings.book_language(), q("id")) << bad.dump();
    }
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0],
              q("WARNING - book_language is not a language tag (\"\\\"><x\"); using id"));
    parts = compiled();
    EXPECT_TRUE(parts.at(q("docProps/core.xml")).contains("<dc:language>id</dc:language>"));
}

}  // namespace
