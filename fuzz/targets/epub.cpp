// The EPUB book writer over hostile Markdown (see book_writers.h for how the input becomes a book).
// Holds, for the bytes built in memory: the writer succeeds in bounded time and the file opens as a
// reading system opens it: a consistent zip whose first entry is the stored mimetype; the
// container names the package document; the manifest lists exactly the zip's content files, each
// there, and the spine and the NCX use only what it lists; every XML and XHTML part is well-formed
// (a reading system refuses a book with one broken page), its ids unique, and every link and
// image in the pages, the navigation document's links included, leads to a part of the manifest
// and, after '#', to an id in it; the cover a PNG of its size; one page per chapter of the book
// (those with text, and the front and back matter), each listed in the navigation document.

#include <QImage>
#include <QSet>
#include <map>
#include <set>

#include "book_writers.h"
#include "fuzz_support.h"
#include "package_reader.h"

namespace {

using package_reader::attribute;
using package_reader::Entry;

constexpr qint64 kMaxMilliseconds = 15'000;

constexpr const char* kContainerNs = "urn:oasis:names:tc:opendocument:xmlns:container";
constexpr const char* kOpfNs = "http://www.idpf.org/2007/opf";
constexpr const char* kNcxNs = "http://www.daisy.org/z3986/2005/ncx/";
constexpr const char* kXhtmlNs = "http://www.w3.org/1999/xhtml";

bool is_element(const QXmlStreamReader& r, const char* ns, const char* name) {
    return r.namespaceUri() == QLatin1String(ns) && r.name() == QLatin1String(name);
}

bool is_markup(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".xhtml") || name.ends_with(".opf") ||
           name.ends_with(".ncx");
}

struct Link {
    std::string from;
    QString reference;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    fuzz::ensure_gui_app();
    const BookContent book = book_writers::book_from_input(data, size);

    const fuzz::CpuTimer timer;
    QByteArray epub;
    QString reason;
    const bool built = book_writers::epub(book, &epub, &reason);
    FUZZ_CHECK(timer.milliseconds() < kMaxMilliseconds,
               "took " + std::to_string(timer.milliseconds()) + " ms of processor time");
    FUZZ_CHECK(built, "the writer failed: " + reason.toStdString());

    const std::vector<Entry> entries = package_reader::read_zip(epub);
    FUZZ_CHECK(!entries.empty() && entries.front().name == "mimetype",
               "the first entry is not the mimetype");
    FUZZ_CHECK(entries.front().stored, "the mimetype is compressed");
    FUZZ_CHECK(entries.front().data == "application/epub+zip", "wrong mimetype");

    // Every part well-formed; of the pages, their ids and the links they hold.
    std::map<std::string, QSet<QString>> ids;
    std::vector<Link> links;
    for (const Entry& e : entries) {
        if (!is_markup(e.name)) continue;
        const bool page = e.name.ends_with(".xhtml");
        QSet<QString>& page_ids = ids[e.name];
        package_reader::walk_xml(e, [&](const QXmlStreamReader& r) {
            if (!page) return;
            const QXmlStreamAttributes attributes = r.attributes();
            if (attributes.hasAttribute(QStringLiteral("id"))) {
                const QString id = attributes.value(QStringLiteral("id")).toString();
                FUZZ_CHECK(!page_ids.contains(id),
                           e.name + " holds the id " + id.toStdString() + " twice");
                page_ids << id;
            }
            const bool linking = is_element(r, kXhtmlNs, "a") || is_element(r, kXhtmlNs, "link");
            if (linking && attributes.hasAttribute(QStringLiteral("href")))
                links.push_back({e.name, attribute(r, "", "href")});
            if (is_element(r, kXhtmlNs, "img")) links.push_back({e.name, attribute(r, "", "src")});
        });
    }

    const Entry* container = package_reader::find(entries, "META-INF/container.xml");
    FUZZ_CHECK(container, "no META-INF/container.xml");
    std::vector<std::string> packages;
    package_reader::walk_xml(*container, [&](const QXmlStreamReader& r) {
        if (is_element(r, kContainerNs, "rootfile"))
            packages.push_back(attribute(r, "", "full-path").toStdString());
    });
    FUZZ_CHECK(packages.size() == 1, "the container does not name one package document");
    const std::string opf = packages.front();
    const Entry* package = package_reader::find(entries, opf);
    FUZZ_CHECK(package, "the package document " + opf + " is not there");

    // The manifest against the zip, the spine against the manifest.
    std::map<QString, std::string> manifest;  // id -> part
    QSet<QString> spine;
    QString spine_toc;
    std::string nav;
    package_reader::walk_xml(*package, [&](const QXmlStreamReader& r) {
        if (is_element(r, kOpfNs, "item")) {
            const QString id = attribute(r, "", "id");
            const package_reader::Target target =
                package_reader::resolve(opf, attribute(r, "", "href"));
            FUZZ_CHECK(!target.external && target.fragment.empty() &&
                           package_reader::find(entries, target.path),
                       "manifest item " + id.toStdString() + " is not in the zip: " + target.path);
            FUZZ_CHECK(!id.isEmpty() && manifest.emplace(id, target.path).second,
                       "a missing or repeated manifest id " + id.toStdString());
            if (attribute(r, "", "properties").split(u' ').contains(QStringLiteral("nav"))) {
                FUZZ_CHECK(nav.empty(), "two navigation documents");
                nav = target.path;
            }
        }
        if (is_element(r, kOpfNs, "spine")) spine_toc = attribute(r, "", "toc");
        if (is_element(r, kOpfNs, "itemref")) spine << attribute(r, "", "idref");
    });
    std::set<std::string> listed;
    for (const auto& [id, path] : manifest) {
        FUZZ_CHECK(!listed.count(path), path + " is in the manifest twice");
        listed.insert(path);
    }
    for (const Entry& e : entries) {
        if (e.name == "mimetype" || e.name.starts_with("META-INF/") || e.name == opf) continue;
        FUZZ_CHECK(listed.count(e.name), e.name + " is not in the manifest");
    }
    for (const QString& id : spine)
        FUZZ_CHECK(manifest.count(id), "the spine uses the unlisted item " + id.toStdString());
    FUZZ_CHECK(manifest.count(spine_toc), "the spine's NCX is not in the manifest");
    FUZZ_CHECK(!nav.empty(), "no navigation document");
    FUZZ_CHECK(nav.ends_with(".xhtml"), "the navigation document " + nav + " is not a page");

    // The NCX's entries are links too.
    const std::string ncx = manifest[spine_toc];
    package_reader::walk_xml(*package_reader::find(entries, ncx), [&](const QXmlStreamReader& r) {
        if (is_element(r, kNcxNs, "content")) links.push_back({ncx, attribute(r, "", "src")});
    });
    std::set<std::string> in_contents;
    for (const Link& link : links) {
        const package_reader::Target target = package_reader::resolve(link.from, link.reference);
        if (target.external) continue;
        FUZZ_CHECK(listed.count(target.path), link.from + " links to \"" +
                                                  link.reference.toStdString() +
                                                  "\", which the manifest does not list");
        FUZZ_CHECK(target.fragment.empty() ||
                       ids[target.path].contains(QString::fromStdString(target.fragment)),
                   link.from + " links to \"" + link.reference.toStdString() +
                       "\", whose id is not there");
        if (link.from == nav) in_contents.insert(target.path);
    }

    // The cover is the picture the manifest says it is.
    const Entry* cover = package_reader::find(entries, "OEBPS/cover.png");
    FUZZ_CHECK(cover, "no cover");
    const QImage picture = QImage::fromData(cover->data, "PNG");
    FUZZ_CHECK(picture.width() == book_writers::kEpubCoverWidth &&
                   picture.height() == book_writers::kEpubCoverWidth * 16 / 10,
               "the cover is not a PNG of its size");

    size_t chapter_pages = 0;
    for (const Entry& e : entries) {
        if (!e.name.starts_with("OEBPS/bab-")) continue;
        ++chapter_pages;
        FUZZ_CHECK(in_contents.count(e.name), "the contents do not list " + e.name);
    }
    const size_t chapters = book_writers::chapters_in_book(book);
    FUZZ_CHECK(chapter_pages == chapters, std::to_string(chapter_pages) + " chapter pages for " +
                                              std::to_string(chapters) + " chapters");
    return 0;
}
