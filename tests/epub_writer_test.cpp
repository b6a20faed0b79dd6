// The EPUB writer, checked as readers and stores meet the file: the archive's layout, epubcheck,
// pandoc reading the book back, the exact pages written, and the cover image.

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "modules/book_output/book_renderers.h"
#include "modules/book_output/xml_writer.h"
#include "support/book_fixture.h"
#include "support/book_readback.h"
#include "support/temp_workdir.h"

namespace {

QString text_of(const QByteArray& utf8) { return QString::fromUtf8(utf8); }

// A part's text with the line feeds between elements removed, for matching markup fragments.
QString flat(const QByteArray& part) { return text_of(part).remove('\n'); }

// Takes group 1 of the first match only. Without a match it returns an empty string rather than
// failing, so a caller that needs a value must check it.
QString captured(const QByteArray& part, const QString& pattern) {
    return QRegularExpression(pattern).match(text_of(part)).captured(1);
}

// Unzips the file anew on each call, so it reports the identifier of whatever book was last
// written to `path`.
QString identifier_of(const QString& path) {
    return captured(unzip(path)[QStringLiteral("OEBPS/content.opf")],
                    QStringLiteral("<dc:identifier id=\"book-id\">([^<]*)</dc:identifier>"));
}

// Reports whether the bytes parse as XML; the rules of XHTML and of the EPUB package are left to
// epubcheck. `why` must not be null: it is written on success too, with an empty string.
bool well_formed(const QByteArray& xml, QString* why) {
    // The reader finds an error only when it gets there, so the whole document is read. atEnd()
    // also turns true at an error, which ends the loop on broken input.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) reader.readNext();
    *why = reader.errorString();
    return !reader.hasError();
}

// "-s" asks for a whole page with its head, which is where the `<title>` checked in the hard-cases
// test comes from. "--wrap=none" keeps pandoc from breaking lines inside a sentence that a test
// looks for.
QString pandoc_html(const QString& path) {
    return pandoc(path, QStringLiteral("epub"),
                  {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("html"),
                   QStringLiteral("--wrap=none")});
}

// Without "-s" only the text comes out. Wrapping must stay off here: the 50,000-character
// paragraph is searched for as one unbroken string.
QString pandoc_plain(const QString& path) {
    return pandoc(path, QStringLiteral("epub"),
                  {QStringLiteral("-t"), QStringLiteral("plain"), QStringLiteral("--wrap=none")});
}

// Two escapes in this order: first the label as HTML shows it ("&" becomes "&amp;"), then that
// result for the pattern, so a "." or "(" in a title matches only itself. `[^>]*` lets pandoc add
// attributes such as an id, and the label has to fill the heading from tag to tag.
bool has_chapter_heading(const QString& html, const QString& label) {
    return QRegularExpression(QStringLiteral("<h1[^>]*>") +
                              QRegularExpression::escape(label.toHtmlEscaped()) +
                              QStringLiteral("</h1>"))
        .match(html)
        .hasMatch();
}

TEST(EpubWriter, PackageHoldsEveryPartInTheOrderReadersNeed) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("buku.epub"));
    // An empty string from failure_of means the book was rendered. It is an ASSERT because the
    // rest of the test reads the file.
    ASSERT_EQ(failure_of(render_epub, small_book(), path), QString());

    // The entries come as a list, so the comparison below checks their order in the archive as
    // well as their names. The later checks look parts up by name.
    const std::vector<ZipEntry> entries = zip_entries(path);
    QStringList names;
    for (const ZipEntry& entry : entries) names << entry.name;
    EXPECT_EQ(names, QStringList({"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                  "OEBPS/toc.ncx", "OEBPS/nav.xhtml", "OEBPS/style.css",
                                  "OEBPS/cover.png", "OEBPS/cover.xhtml", "OEBPS/title.xhtml",
                                  // Bab 2 has no text: it is left out.
                                  "OEBPS/bab-1.xhtml", "OEBPS/bab-2.xhtml"}));
    // A mismatch in the EXPECT above does not stop the test, and entries[0] on an empty list would
    // be undefined behaviour.
    ASSERT_FALSE(entries.empty());
    // The mimetype first, uncompressed and without an extra field, so its bytes sit at offset 38.
    EXPECT_EQ(entries[0].data, QByteArray("application/epub+zip"));
    // Method 0 is the ZIP format's "stored".
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[0].local_extra, 0);
    // A local file header has 30 fixed bytes before the name. The name takes 8 ("mimetype") and,
    // with no extra field, the 20 bytes of content follow at 38: 8 + 20 = 28 bytes read.
    EXPECT_EQ(read_all(path).mid(30, 28), QByteArray("mimetypeapplication/epub+zip"));

    for (const ZipEntry& entry : entries) {
        // These three kinds are not XML. Whatever else the archive holds has to parse, so a new
        // part of another kind needs an exception here.
        if (entry.name == QLatin1String("mimetype") || entry.name.endsWith(QLatin1String(".png")) ||
            entry.name.endsWith(QLatin1String(".css")))
            continue;
        QString why;
        EXPECT_TRUE(well_formed(entry.data, &why))
            << entry.name.toStdString() << ": " << why.toStdString();
    }
    auto parts = unzip(path);
    EXPECT_EQ(parts[QStringLiteral("META-INF/container.xml")],
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<container version=\"1.0\" "
                         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                         "<rootfiles>\n<rootfile full-path=\"OEBPS/content.opf\" "
                         "media-type=\"application/oebps-package+xml\"/>\n"
                         "</rootfiles>\n</container>\n"));

    const QByteArray opf = parts[QStringLiteral("OEBPS/content.opf")];
    // flat() removes the line feeds between elements, so a piece may span several of them. The
    // spine piece runs from its opening to its closing tag and so fixes the whole reading order:
    // cover, title page, contents, then the two written chapters.
    for (const char* piece : {
             "<dc:title id=\"title\">Panduan &lt;Lengkap&gt; &amp; &quot;Praktis&quot;</dc:title>",
             "<dc:language>id</dc:language>",
             "<dc:contributor id=\"producer\">Liravon Pro</dc:contributor>",
             "<meta refines=\"#producer\" property=\"role\" scheme=\"marc:relators\">bkp</meta>",
             "<meta name=\"generator\" content=\"Liravon Pro\"/>",
             "<item id=\"cover-image\" href=\"cover.png\" media-type=\"image/png\" "
             "properties=\"cover-image\"/>",
             "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
             "properties=\"nav\"/>",
             "<spine toc=\"ncx\"><itemref idref=\"cover\"/><itemref idref=\"title-page\"/>"
             "<itemref idref=\"nav\"/><itemref idref=\"bab-1\"/><itemref idref=\"bab-2\"/>"
             "</spine>",
         })
        EXPECT_TRUE(flat(opf).contains(QString::fromUtf8(piece))) << piece;
    // Our notes on the niche and the audience are no subject or description of the book.
    for (const char* absent : {"dc:subject", "dc:description", "Produktivitas", "Mahasiswa"})
        EXPECT_FALSE(opf.contains(absent)) << absent;
    // The time differs on each run, so only its form is checked: whole seconds, in UTC with a
    // closing "Z".
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("<meta property=\"dcterms:modified\">"
                                          "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ</meta>"))
            .match(text_of(opf))
            .hasMatch());

    // The table of contents in both forms, every chapter by its label.
    const QString nav = flat(parts[QStringLiteral("OEBPS/nav.xhtml")]);
    // File names count the chapters written while labels keep the book's own numbers. With Bab 2
    // left out, the second file, bab-2.xhtml, is therefore listed as "Bab 3: Akhir".
    EXPECT_TRUE(nav.contains(
        QStringLiteral("<nav epub:type=\"toc\" id=\"toc\"><h1>Daftar Isi</h1><ol>"
                       "<li><a href=\"bab-1.xhtml\">Bab 1: Pengantar</a></li>"
                       "<li><a href=\"bab-2.xhtml\">Bab 3: Akhir</a></li></ol></nav>")))
        << nav.toStdString();
    const QString ncx = flat(parts[QStringLiteral("OEBPS/toc.ncx")]);
    // id and playOrder follow the file's position, not the chapter number: Bab 3 is the second
    // entry and gets 2.
    EXPECT_TRUE(ncx.contains(QStringLiteral(
        "<navPoint id=\"nav-2\" playOrder=\"2\"><navLabel><text>Bab 3: Akhir</text></navLabel>"
        "<content src=\"bab-2.xhtml\"/></navPoint>")));
    EXPECT_FALSE(ncx.contains(QStringLiteral("Kosong")));
    // The NCX has to name the same identifier as the package, so the expected value is read from
    // content.opf of the same file.
    EXPECT_TRUE(ncx.contains(
        QStringLiteral("<meta name=\"dtb:uid\" content=\"%1\"/>").arg(identifier_of(path))));

    const QString title_page = flat(parts[QStringLiteral("OEBPS/title.xhtml")]);
    // The section closes right after the heading in this piece, so an extra or empty line under
    // the title would fail it.
    EXPECT_TRUE(title_page.contains(
        QStringLiteral("<section class=\"titlepage\"><h1 class=\"title\">Panduan &lt;Lengkap&gt; "
                       "&amp; &quot;Praktis&quot;</h1></section>")))
        << title_page.toStdString();
}

TEST(EpubWriter, ChapterPagesCarryTheMarkdownAsXhtml) {
    TempWorkdir dir;
    const QString path = dir.file(QStringLiteral("buku.epub"));
    ASSERT_EQ(failure_of(render_epub, small_book(), path), QString());
    auto parts = unzip(path);

    // The whole page is compared, line feeds included, through text_of() and not flat(). Any
    // change to the page frame, such as the head, the namespaces or the language, shows up here
    // first.
    EXPECT_EQ(
        text_of(parts[QStringLiteral("OEBPS/bab-2.xhtml")]),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                       "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"id\" lang=\"id\">\n"
                       "<head>\n<meta charset=\"utf-8\"/>\n<title>Bab 3: Akhir</title>\n"
                       "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n"
                       "<body>\n<section epub:type=\"chapter\">\n"
                       "<h1 class=\"chapter\">Bab 3: Akhir</h1>\n"
                       "<p>Kalimat terakhir bab tiga.</p>\n</section>\n</body>\n</html>\n"));
    // Two chapters with text make two files, although the last one is labelled Bab 3.
    EXPECT_FALSE(parts.count(QStringLiteral("OEBPS/bab-3.xhtml")));

    const QString chapter = flat(parts[QStringLiteral("OEBPS/bab-1.xhtml")]);
    // Neighbouring elements are kept in one piece where their adjacency matters: the `<h2>` must
    // follow the chapter heading directly, and a nested list must sit inside its parent `<li>`,
    // before that item closes.
    for (const char* piece : {
             // The model's repeat of the chapter title is gone; its "##" sits under the chapter.
             "<h1 class=\"chapter\">Bab 1: Pengantar</h1><h2>Mengapa menulis</h2>",
             "<p>Kalimat pembuka bab satu dengan <strong>tebal</strong>, <em>miring</em>, "
             "<del>coret</del> dan <code>kode</code>.</p>",
             "<ul><li>apel</li><li>jeruk<ol><li>jeruk bali</li><li>jeruk nipis<ul>"
             "<li>sangat asam</li></ul></li></ol></li><li>mangga</li></ul>",
             "<ol start=\"3\"><li>tiga</li><li>empat</li></ol>",
             "<blockquote><p>Kutipan yang bijak.</p></blockquote>",
             "<table><thead><tr><th style=\"text-align: left\">Nama</th>"
             "<th style=\"text-align: right\">Harga</th></tr></thead><tbody>"
             "<tr><td style=\"text-align: left\">Buku</td><td style=\"text-align: right\">10</td>"
             "</tr><tr><td style=\"text-align: left\">Pena &amp; tinta</td>"
             "<td style=\"text-align: right\">2</td></tr></tbody></table>",
             "<hr/>",
             "<pre><code>kode_blok(1);</code></pre>",
             "<h3>Rincian</h3>",
             "<p>Teks mentah &lt;b&gt;tidak tebal&lt;/b&gt; &amp; \u00A9 tetap teks.</p>",
         })
        EXPECT_TRUE(chapter.contains(QString::fromUtf8(piece))) << piece;
    // A third occurrence would mean that the title repeated in the chapter's text had survived.
    EXPECT_EQ(chapter.count(QStringLiteral("Pengantar")), 2);  // the page title and the heading

    // An independent reader finds the same structure and no Markdown.
    const QString html = pandoc_html(path);
    // These are pandoc's spellings, not ours: it writes "text-align: right;" with a semicolon
    // where our page has none. The pieces depend on its HTML output and are not copies of the list
    // above.
    for (const char* piece :
         {"<strong>tebal</strong>", "<del>coret</del>", "<code>kode</code>", "<ol start=\"3\">",
          "<blockquote>", "<th style=\"text-align: right;\">Harga</th>",
          "<pre><code>kode_blok(1);</code></pre>", "Kalimat terakhir bab tiga.",
          "&lt;b&gt;tidak tebal&lt;/b&gt;"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(piece))) << piece;
    for (const char* label : {"Bab 1: Pengantar", "Bab 3: Akhir"})
        EXPECT_TRUE(has_chapter_heading(html, QString::fromUtf8(label))) << label;
    EXPECT_FALSE(html.contains(QStringLiteral("Kosong")));
    // No notice that a chapter is "belum ditulis" (not yet written) may reach the reader either.
    EXPECT_FALSE(html.contains(QStringLiteral("belum ditulis")));
    // Plain output has no markup of its own kind for headings or emphasis to hide behind, so marks
    // left in the chapter text stay visible.
    expect_no_raw_markdown(pandoc_plain(path), "pandoc plain");
}

// One identifier per project: the same identity gives the same one whatever the book holds now;
// without an identity the title decides.
TEST(EpubWriter, IdentifierFollowsTheProjectNotTheContent) {
    TempWorkdir dir;
    // Each call overwrites the same file and returns its identifier as a string before the next
    // call, so the results can be compared after the file is gone.
    const auto id = [&](const QString& identity, const QString& title, int chapters) {
        BookContent book;
        book.title = title;
        book.identity = identity;
        for (int i = 1; i <= chapters; ++i)
            book.chapters.push_back({i, QStringLiteral("Bab"), QStringLiteral("Isi.")});
        const QString path = dir.file(QStringLiteral("id.epub"));
        EXPECT_EQ(failure_of(render_epub, book, path), QString());
        return identifier_of(path);
    };
    const QString project = QStringLiteral("2025-01-31T14:05:09.123456\nide buku");
    const QString first = id(project, QStringLiteral("Judul A"), 1);
    // The "5" that opens the third group marks a name-based UUID, computed from its input rather
    // than drawn at random, which is what lets it repeat. The [89ab] is the standard variant
    // digit.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-"
                                                  "[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    // Title and number of chapters both change here, and the identifier must not.
    EXPECT_EQ(id(project, QStringLiteral("Judul lain"), 3), first);
    // Same idea and same title, but another time in the identity's first line: two projects begun
    // from one idea stay two books.
    EXPECT_NE(id(QStringLiteral("2025-01-31T14:05:10\nide buku"), QStringLiteral("Judul A"), 1),
              first);
    // With an empty identity the title takes over. A second chapter changes nothing, while another
    // title below gives another identifier.
    EXPECT_EQ(id(QString(), QStringLiteral("Judul A"), 1),
              id(QString(), QStringLiteral("Judul A"), 2));
    EXPECT_NE(id(QString(), QStringLiteral("Judul A"), 1),
              id(QString(), QStringLiteral("Judul B"), 1));
}

TEST(EpubWriter, CoverIsTheTitleAndAuthorOnAPlainGround) {
    TempWorkdir dir;
    // pixel() is compared for the exact value, so the blended pixels at the edges of letters count
    // for none of these colours.
    const QRgb ground = qRgb(0x1F, 0x38, 0x64), white = qRgb(0xFF, 0xFF, 0xFF),
               gold = qRgb(0xE8, 0xB9, 0x4A);
    // Looks at every second pixel of every second row, about a quarter of the area, with `bottom`
    // itself excluded. More than 1000 hits thus stands for roughly 4000 pixels of solid colour.
    const auto count = [](const QImage& image, int top, int bottom, QRgb colour) {
        int n = 0;
        for (int y = top; y < bottom; y += 2)
            for (int x = 0; x < image.width(); x += 2) n += image.pixel(x, y) == colour;
        return n;
    };
    struct Case {
        QString title;
        QString author;
    };
    const Case cases[] = {
        {QStringLiteral("Kebun Mini untuk Pemula"), QStringLiteral("Rina Kusuma")},
        // Script, emoji and an overlong title all still set on the cover; no author, no gold.
        {QStringLiteral("中文 عربي 📚 ") + QStringLiteral("sangat panjang ").repeated(200),
         QString()},
    };
    for (const Case& c : cases) {
        BookContent book;
        book.title = c.title;
        book.author = c.author;
        // Our note on the niche is never set where an author stands.
        book.niche = QStringLiteral("Berkebun Rumahan");
        book.chapters.push_back({1, QStringLiteral("Satu"), QStringLiteral("Isi.")});
        const QString path = dir.file(QStringLiteral("sampul.epub"));
        ASSERT_EQ(failure_of(render_epub, book, path), QString());
        const QImage cover =
            QImage::fromData(unzip(path)[QStringLiteral("OEBPS/cover.png")], "PNG");
        // Bytes that do not decode as PNG give a null image, on which the pixel checks below would
        // mean nothing.
        ASSERT_FALSE(cover.isNull());
        EXPECT_EQ(cover.size(), QSize(1600, 2560));
        // Two opposite corners, 5 pixels in from the edges, must show the bare ground, even under
        // the overlong title.
        EXPECT_EQ(cover.pixel(5, 5), ground);
        EXPECT_EQ(cover.pixel(1595, 2555), ground);
        EXPECT_GT(count(cover, 520, 1880, white), 1000);  // the title
        // Gold must appear in the lower band exactly when there is an author. The second case has
        // a niche but no author, so a niche set in gold in the author's place would fail it.
        EXPECT_EQ(count(cover, 1900, 2560, gold) > 1000, !c.author.isEmpty());
    }
}

// The one escaping writer: markup characters escaped, and what XML cannot hold never written.
TEST(EpubWriter, XmlWriterEscapesMarkupAndDropsWhatXmlForbids) {
    // U+0000 is built from a QChar because a literal would be awkward to read past it. Tab, line
    // feed and carriage return stay while the other controls go. Lone surrogates are dropped, but
    // the valid pair of U+1F4DA must come out as its four UTF-8 bytes.
    const struct {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("a < b && c > \"d\" ]]> 'e'"),
         "a &lt; b &amp;&amp; c &gt; &quot;d&quot; ]]&gt; 'e'"},
        {QString(QChar(0x00)) + "x" + QChar(0x01) + QChar(0x1F) + QChar(0x7F) + QChar(0x85) + "y",
         "xy"},
        {QStringLiteral("t\tl\nc\r"), "t\tl\nc\r"},
        {QString(QChar(0xD800)) + "p" + QChar(0xDC00) + QChar(0xFFFE) + QChar(0xFFFF) + "q", "pq"},
        {QStringLiteral("\U0001F4DA 中 é"), "\xF0\x9F\x93\x9A \xE4\xB8\xAD \xC3\xA9"},
    };
    for (const auto& c : cases) {
        // append_escaped adds to what the buffer holds, so each case needs a fresh one.
        QByteArray out;
        xml::append_escaped(out, c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
    }
    QByteArray page;
    // In Xhtml mode an empty `<td>` keeps its separate end tag and only an element like `<br/>`
    // closes itself. An HTML parser would take `<td/>` for an opening tag.
    xml::XmlWriter w(page, xml::XmlWriter::Mode::Xhtml);
    w.start("td").attribute("title", QStringLiteral("<\"&\">")).end();
    w.start("br").end();
    EXPECT_EQ(page, QByteArray("<td title=\"&lt;&quot;&amp;&quot;&gt;\"></td><br/>"));
}

// The hard cases in one book of 300 chapters: a title with "<", "&" and emoji, CJK and
// right-to-left chapters, one paragraph of 50,000 characters, an empty chapter and a chapter
// number beyond 32 bits. epubcheck finds nothing; pandoc reads every chapter back.
TEST(EpubWriter, HardCasesPassEpubcheckAndReadBackWhole) {
    TempWorkdir dir;
    BookContent book;
    book.title = QStringLiteral("Buku <Rahasia> & Cara 📚✍️ Menulis");
    book.niche = QStringLiteral("Niche & <uji>");
    book.identity = QStringLiteral("2025-01-31T14:05:09\nide");
    const QString cjk = book_fixture::cjk_sentence();
    const QString arabic = book_fixture::arabic_sentence();
    QString long_paragraph;
    // Numbered words make every stretch of the paragraph different, so a lost or moved piece is
    // noticed. The loop overshoots, the cut brings it to 50,000, and trimming removes a space that
    // may be left at the end, which the page would not be sure to keep.
    for (int i = 0; long_paragraph.size() < 50000; ++i)
        long_paragraph += QStringLiteral("kata%1 ").arg(i);
    long_paragraph.truncate(50000);
    long_paragraph = long_paragraph.trimmed();
    book.chapters.push_back({1, QStringLiteral("中文章节"), cjk + QStringLiteral("\n\n- 列表项")});
    book.chapters.push_back({2, QStringLiteral("فصل عربي"),
                             arabic + QStringLiteral("\n\n> ") + book_fixture::hebrew_sentence()});
    book.chapters.push_back({3, QStringLiteral("Satu paragraf"), long_paragraph});
    // Placed after the Arabic and the long chapter, so those two still land in bab-2.xhtml and
    // bab-3.xhtml, the names used below.
    book.chapters.push_back({4, QStringLiteral("Kosong"), QString()});
    book.chapters.push_back(
        {5000000000LL, QStringLiteral("Jauh"), QStringLiteral("Isi bab jauh.")});
    // Chapters 6 to 300 make 295, each with one table. With the five above, the book has 300
    // chapters, 299 of them with text.
    for (int n = 6; n <= 300; ++n) {
        book.chapters.push_back({n, QStringLiteral("Bagian %1").arg(n),
                                 QStringLiteral("## Isi\n\n| A | B |\n|---|---|\n| %1 | x |\n\n"
                                                "Kalimat penutup bab %1.")
                                     .arg(n)});
    }
    const QString path = dir.file(QStringLiteral("sulit.epub"));
    ASSERT_EQ(failure_of(render_epub, book, path), QString());

    const ToolRun check = epubcheck(path);
    EXPECT_TRUE(epubcheck_clean(check)) << check.out.toStdString() << check.err.toStdString();

    auto parts = unzip(path);
    // The direction is set on the paragraph itself, since the page as a whole is declared
    // Indonesian.
    EXPECT_TRUE(flat(parts[QStringLiteral("OEBPS/bab-2.xhtml")])
                    .contains(QStringLiteral("<p dir=\"rtl\">") + arabic + QStringLiteral("</p>")));
    // One `<p>` from the first word to the last: the writer may not split the paragraph, nor mark
    // left-to-right text with a direction.
    EXPECT_TRUE(flat(parts[QStringLiteral("OEBPS/bab-3.xhtml")])
                    .contains(QStringLiteral("<p>") + long_paragraph + QStringLiteral("</p>")));

    const QString html = pandoc_html(path);
    EXPECT_TRUE(html.contains(
        QStringLiteral("<title>Buku &lt;Rahasia&gt; &amp; Cara 📚✍️ Menulis</title>")))
        << html.left(800).toStdString();
    // Checks both ways: a chapter with text must have its heading and one without must not.
    for (const BookChapter& chapter : book.chapters) {
        const QString label = QStringLiteral("Bab %1: %2").arg(chapter.number).arg(chapter.title);
        // The empty chapter is left out.
        EXPECT_EQ(has_chapter_heading(html, label), !chapter.text.isEmpty()) << label.toStdString();
    }
    const QString plain = pandoc_plain(path);
    // The last piece comes from chapter 300, so a book cut short at its end is noticed.
    for (const QString& piece :
         {cjk, arabic, book_fixture::hebrew_sentence(), long_paragraph,
          QStringLiteral("Isi bab jauh."), QStringLiteral("Kalimat penutup bab 300.")})
        EXPECT_TRUE(plain.contains(piece)) << piece.left(80).toStdString();
    // Only the opening `<table` is counted, since pandoc may add attributes. The number equals the
    // 295 chapters from the loop above.
    EXPECT_EQ(html.count(QStringLiteral("<table")), 295);
    expect_no_raw_markdown(plain, "pandoc plain");
}

TEST(EpubWriter, FixtureBookPassesEpubcheckAndReadsBackWhole) {
    TempWorkdir dir;
    const BookContent book = book_fixture::make_book();
    const QString path = dir.file(QStringLiteral("besar.epub"));
    ASSERT_EQ(failure_of(render_epub, book, path), QString());

    const ToolRun check = epubcheck(path);
    EXPECT_TRUE(epubcheck_clean(check)) << check.out.toStdString() << check.err.toStdString();

    const QString html = pandoc_html(path);
    // Both this text and each sentence sought below go through squeezed(), so the two sides are
    // compared in the same form.
    const QString all = squeezed(pandoc_plain(path));
    for (const BookChapter& chapter : book.chapters) {
        const QString label = QStringLiteral("Bab %1: %2").arg(chapter.number).arg(chapter.title);
        EXPECT_EQ(has_chapter_heading(html, label), !chapter.text.isEmpty()) << label.toStdString();
        if (!chapter.text.isEmpty()) {
            // Exactly once: 0 would be a lost chapter text, 2 a text written twice.
            EXPECT_EQ(all.count(book_fixture::marker(chapter.number)), 1) << chapter.number;
        }
    }
    // Lower bounds, so the fixture may gain tables, lists or quotes without a change here.
    EXPECT_GE(html.count(QStringLiteral("<table")), 20);
    EXPECT_GE(html.count(QStringLiteral("<ol start=\"3\"")), 10);
    EXPECT_GE(html.count(QStringLiteral("<blockquote>")), 20);
    // The script tag is looked for in the plain text: it has to reach the reader as visible
    // characters, which it does only if the writer escaped it.
    for (const QString& sentence :
         {book_fixture::cjk_sentence(), book_fixture::markup_sentence(),
          book_fixture::arabic_sentence(), book_fixture::hebrew_sentence(),
          QStringLiteral("<script>alert(1)</script>"),
          QStringLiteral("Kontrol yang harus hilang: selesai tanpa jejak.")})
        EXPECT_TRUE(all.contains(squeezed(sentence))) << sentence.toStdString();
    expect_no_raw_markdown(all, "pandoc plain");
}

}  // namespace
