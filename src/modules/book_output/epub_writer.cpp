// EPUB 3: the package document, the table of contents for older readers (NCX), the pages and the
// cover, zipped with the uncompressed mimetype first as readers require.
#include <QDateTime>
#include <QUuid>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/book_zip.h"
#include "modules/book_output/epub_cover.h"
#include "modules/book_output/epub_pages.h"
#include "modules/book_output/xml_writer.h"

namespace {

using xml::XmlWriter;
using namespace epub_pages;

// The space our book identifiers are drawn from: the same identity always gives the same UUID.
const QUuid kIdentifierSpace(QStringLiteral("907029a0-ff1f-4b94-b72f-61367f00c4d5"));

QString identifier(const BookContent& book) {
    const QString identity = book.identity.isEmpty() ? book.title : book.identity;
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(kIdentifierSpace, identity).toString(QUuid::WithoutBraces);
}

void declaration(XmlWriter& w) { w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }

QByteArray package_document(const PreparedBook& book, const QString& id) {
    QByteArray out;
    XmlWriter w(out);
    declaration(w);
    w.start("package")
        .attribute("xmlns", "http://www.idpf.org/2007/opf")
        .attribute("version", "3.0")
        .attribute("unique-identifier", "book-id")
        .attribute("xml:lang", book.language)
        .raw("\n");
    w.start("metadata").attribute("xmlns:dc", "http://purl.org/dc/elements/1.1/").raw("\n");
    w.start("dc:identifier").attribute("id", "book-id").text(id).end().raw("\n");
    w.start("dc:title").attribute("id", "title").text(display_title(book)).end().raw("\n");
    const auto refine = [&](const char* id, const char* property, const QString& value,
                            const char* scheme = nullptr) {
        w.start("meta").attribute("refines", id).attribute("property", property);
        if (scheme) w.attribute("scheme", scheme);
        w.text(value).end().raw("\n");
    };
    if (!book.subtitle.isEmpty()) {
        refine("#title", "title-type", QStringLiteral("main"));
        w.start("dc:title").attribute("id", "subtitle").text(book.subtitle).end().raw("\n");
        refine("#subtitle", "title-type", QStringLiteral("subtitle"));
    }
    if (!book.author.isEmpty()) {
        w.start("dc:creator").attribute("id", "author").text(book.author).end().raw("\n");
        refine("#author", "role", QStringLiteral("aut"), "marc:relators");
    }
    w.element("dc:language", book.language).raw("\n");
    if (!book.date.isEmpty()) w.element("dc:date", book.date).raw("\n");
    // Only what the user wrote: our notes on the niche and the audience stay in the project.
    if (!book.description.isEmpty()) w.element("dc:description", book.description).raw("\n");
    // The program made the book; it is not its author. The book producer's role says so, and the
    // generator entry is what older readers look for.
    w.start("dc:contributor").attribute("id", "producer").text(book_text::kApplication).end();
    w.raw("\n");
    refine("#producer", "role", QStringLiteral("bkp"), "marc:relators");
    w.start("meta").attribute("name", "generator").attribute("content", book_text::kApplication);
    w.end().raw("\n");
    w.start("meta")
        .attribute("property", "dcterms:modified")
        .text(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
        .end()
        .raw("\n");
    // Readers from before EPUB 3 find the cover through this entry.
    w.start("meta").attribute("name", "cover").attribute("content", "cover-image").end().raw("\n");
    w.end().raw("\n");  // metadata

    w.start("manifest").raw("\n");
    const auto item = [&](const QString& id, const QString& href, const char* type,
                          const char* properties = nullptr) {
        w.start("item").attribute("id", id).attribute("href", href).attribute("media-type", type);
        if (properties) w.attribute("properties", properties);
        w.end().raw("\n");
    };
    const char* const kXhtml = "application/xhtml+xml";
    item(QStringLiteral("nav"), QString::fromLatin1(kContentsPage), kXhtml, "nav");
    item(QStringLiteral("ncx"), QStringLiteral("toc.ncx"), "application/x-dtbncx+xml");
    item(QStringLiteral("css"), QString::fromLatin1(kStylesheet), "text/css");
    item(QStringLiteral("cover-image"), QString::fromLatin1(kCoverImage), "image/png",
         "cover-image");
    item(QStringLiteral("cover"), QString::fromLatin1(kCoverPage), kXhtml);
    item(QStringLiteral("title-page"), QString::fromLatin1(kTitlePage), kXhtml);
    for (size_t i = 0; i < book.chapters.size(); ++i)
        item(QStringLiteral("bab-%1").arg(static_cast<qulonglong>(i + 1)), chapter_file(i), kXhtml);
    w.end().raw("\n");  // manifest

    w.start("spine").attribute("toc", "ncx").raw("\n");
    for (const char* page : {"cover", "title-page", "nav"})
        w.start("itemref").attribute("idref", page).end().raw("\n");
    for (size_t i = 0; i < book.chapters.size(); ++i) {
        w.start("itemref").attribute("idref", QStringLiteral("bab-%1").arg(i + 1)).end();
        w.raw("\n");
    }
    w.end().raw("\n").end().raw("\n");  // spine, package
    return out;
}

// The table of contents as EPUB 2 readers know it.
QByteArray ncx(const PreparedBook& book, const QString& id) {
    QByteArray out;
    XmlWriter w(out);
    declaration(w);
    w.start("ncx")
        .attribute("xmlns", "http://www.daisy.org/z3986/2005/ncx/")
        .attribute("version", "2005-1")
        .attribute("xml:lang", book.language)
        .raw("\n");
    w.start("head").raw("\n");
    const auto meta = [&](const char* name, const QString& content) {
        w.start("meta").attribute("name", name).attribute("content", content).end().raw("\n");
    };
    meta("dtb:uid", id);
    meta("dtb:depth", QStringLiteral("1"));
    meta("dtb:totalPageCount", QStringLiteral("0"));
    meta("dtb:maxPageNumber", QStringLiteral("0"));
    w.end().raw("\n");  // head
    w.start("docTitle").element("text", display_title(book)).end().raw("\n");
    w.start("navMap").raw("\n");
    const auto point = [&](size_t order, const QString& label, const QString& src) {
        const QString n = QString::number(static_cast<qulonglong>(order));
        w.start("navPoint").attribute("id", QStringLiteral("nav-") + n).attribute("playOrder", n);
        w.start("navLabel").element("text", label).end();
        w.start("content").attribute("src", src).end().end().raw("\n");
    };
    for (size_t i = 0; i < book.chapters.size(); ++i)
        point(i + 1, book.chapters[i].label, chapter_file(i));
    // The map may not be empty: a book without chapters points at its title page.
    if (book.chapters.empty()) point(1, display_title(book), QString::fromLatin1(kTitlePage));
    w.end().raw("\n").end().raw("\n");  // navMap, ncx
    return out;
}

}  // namespace

bool build_epub(const BookContent& book, QByteArray* archive, QString* reason, int cover_width) {
    const PreparedBook prepared = prepare(book);
    const QString id = identifier(book);
    QByteArray cover;
    if (!draw_cover(prepared, &cover, reason, cover_width)) return false;
    std::vector<ZipPart> parts = {
        // First and uncompressed, so a reader can tell the file type from its first bytes.
        {"mimetype", QByteArrayLiteral("application/epub+zip"), true},
        {"META-INF/container.xml", fixed_part("epub/container.xml")},
        {"OEBPS/content.opf", package_document(prepared, id)},
        {"OEBPS/toc.ncx", ncx(prepared, id)},
        {"OEBPS/nav.xhtml", contents_page(prepared)},
        {"OEBPS/style.css", fixed_part("epub/style.css")},
        {"OEBPS/cover.png", cover, true},  // PNG is compressed already
        {"OEBPS/cover.xhtml", cover_page(prepared)},
        {"OEBPS/title.xhtml", title_page(prepared)},
    };
    // The names outlive the loop: the archive is written after it.
    std::vector<QByteArray> names;
    names.reserve(prepared.chapters.size());
    for (size_t i = 0; i < prepared.chapters.size(); ++i) {
        names.push_back(QByteArrayLiteral("OEBPS/") + chapter_file(i).toLatin1());
        parts.push_back(
            {names.back().constData(), chapter_page(prepared.chapters[i], prepared.language)});
    }
    return zip_parts(parts, archive, reason);
}

bool render_epub(const BookContent& book, const QString& path, QString* error) {
    QByteArray archive;
    QString reason;
    const bool built = build_epub(book, &archive, &reason);
    return save_built(path, built, archive, reason, error);
}
