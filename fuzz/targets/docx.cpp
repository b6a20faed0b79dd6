// The DOCX book writer over hostile Markdown (see book_writers.h for how the input becomes a book).
// Holds, for the bytes built in memory: the writer succeeds in bounded time and the file opens as
// a word processor opens it: a consistent zip whose every part has a content type and every
// declared part exists; every XML part well-formed; every relationship's target in the zip; every
// relationship, numbering, style and bookmark that document.xml uses defined, the contents'
// page references among them; one bookmark per chapter of the book (those with text, and the front
// and back matter).

#include <QRegularExpression>
#include <QSet>
#include <set>

#include "book_writers.h"
#include "fuzz_support.h"
#include "package_reader.h"

namespace {

using package_reader::attribute;
using package_reader::Entry;

// Compared with the processor time of the writer call alone, since the timer starts once the book
// is built and is read before the zip is unpacked. The limit is strict: 15000 itself fails.
constexpr qint64 kMaxMilliseconds = 15'000;

constexpr const char* kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Not to be confused with kRelsNs: that one names the elements inside a .rels part, this one the
// attributes, such as r:id, by which document.xml refers to them.
constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// A value of a relationship's Type attribute, not a namespace.
constexpr const char* kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Gives a reference into `entries`, so the vector must outlive it and stay unchanged. A missing
// part fails the check before the pointer is used, which spares callers a null test.
const Entry& part(const std::vector<Entry>& entries, const char* name) {
    const Entry* found = package_reader::find(entries, name);
    FUZZ_CHECK(found, std::string("no part ") + name);
    return *found;
}

// Compares the namespace and the local name, so the prefix the writer picks does not matter.
bool is_element(const QXmlStreamReader& r, const char* ns, const char* name) {
    return r.namespaceUri() == QLatin1String(ns) && r.name() == QLatin1String(name);
}

// Every part is named in [Content_Types].xml, by its own name or its extension, and every part
// named there exists.
void check_content_types(const std::vector<Entry>& entries) {
    // Extensions are lowered here and at the lookup, so "PNG" matches "png"; the names in
    // `overrides` are compared exactly.
    QSet<QString> extensions;
    std::set<std::string> overrides;
    package_reader::walk_xml(part(entries, "[Content_Types].xml"), [&](const QXmlStreamReader& r) {
        if (is_element(r, kTypesNs, "Default"))
            extensions << attribute(r, "", "Extension").toLower();
        if (is_element(r, kTypesNs, "Override")) {
            const std::string name = attribute(r, "", "PartName").toStdString();
            // PartName starts with a slash and zip names do not: "/word/document.xml" is looked up
            // as "word/document.xml". The slash is tested first because substr(1) throws on an
            // empty string.
            FUZZ_CHECK(name.starts_with('/') && package_reader::find(entries, name.substr(1)),
                       "[Content_Types].xml names a part that is not there: " + name);
            overrides.insert(name.substr(1));
        }
    });
    // Runs after the walk, when both sets are complete, so the order of Default and Override does
    // not matter.
    for (const Entry& e : entries) {
        if (e.name == "[Content_Types].xml" || overrides.count(e.name)) continue;
        // The last dot decides: "word/_rels/document.xml.rels" gives "rels". A name without a dot
        // gives an empty extension.
        const auto dot = e.name.rfind('.');
        const QString extension = QString::fromStdString(
            dot == std::string::npos ? std::string() : e.name.substr(dot + 1));
        FUZZ_CHECK(extensions.contains(extension.toLower()), "no content type for " + e.name);
    }
}

// The relationships of the part `source` (in its _rels folder): each internal target is in the
// zip. Returns their ids and, by type, the parts they point at.
QSet<QString> check_relationships(const std::vector<Entry>& entries, const std::string& source,
                                  const char* rels, std::vector<std::string>* office_documents) {
    QSet<QString> ids;
    package_reader::walk_xml(part(entries, rels), [&](const QXmlStreamReader& r) {
        if (!is_element(r, kRelsNs, "Relationship")) return;
        const QString id = attribute(r, "", "Id");
        FUZZ_CHECK(!id.isEmpty() && !ids.contains(id),
                   std::string(rels) + ": a missing or repeated Id " + id.toStdString());
        // Recorded before external targets are skipped, so that an external relationship still
        // counts as defined when document.xml uses its id.
        ids << id;
        if (attribute(r, "", "TargetMode") == QLatin1String("External")) return;
        // The target is resolved against `source`, the part that owns the relationships, not
        // against the .rels part that holds them.
        const package_reader::Target target =
            package_reader::resolve(source, attribute(r, "", "Target"));
        FUZZ_CHECK(!target.external && package_reader::find(entries, target.path),
                   std::string(rels) + ": relationship " + id.toStdString() +
                       " points at a part that is not there: " + target.path);
        // The list is appended to, one entry per matching relationship, so a second main document
        // shows up in it. Callers that don't need it pass null.
        if (office_documents && attribute(r, "", "Type") == QLatin1String(kOfficeDocument))
            office_documents->push_back(target.path);
    });
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    fuzz::ensure_gui_app();
    const BookContent book = book_writers::book_from_input(data, size);

    const fuzz::CpuTimer timer;
    QByteArray docx;
    QString reason;
    const bool built = book_writers::docx(book, &docx, &reason);
    // The time is checked before the result, so a run that is both slow and failed is reported as
    // slow.
    FUZZ_CHECK(timer.milliseconds() < kMaxMilliseconds,
               "took " + std::to_string(timer.milliseconds()) + " ms of processor time");
    FUZZ_CHECK(built, "the writer failed: " + reason.toStdString());

    const std::vector<Entry> entries = package_reader::read_zip(docx);
    FUZZ_CHECK(!entries.empty() && entries.front().name == "[Content_Types].xml",
               "[Content_Types].xml is not the first entry");
    // Walks every XML part without a callback, so parts that no later step looks into are parsed
    // too.
    for (const Entry& e : entries) {
        if (e.name.ends_with(".xml") || e.name.ends_with(".rels")) package_reader::walk_xml(e);
    }
    check_content_types(entries);

    std::vector<std::string> documents;
    check_relationships(entries, "", "_rels/.rels", &documents);
    // Compares the whole list, so none, two, or a single one at another path all fail.
    FUZZ_CHECK(documents == std::vector<std::string>{"word/document.xml"},
               "the package's main document is not word/document.xml alone");
    const QSet<QString> relationships =
        check_relationships(entries, "word/document.xml", "word/_rels/document.xml.rels", nullptr);

    // What the document may refer to: numbering instances, styles.
    QSet<QString> abstract_nums;
    QSet<QString> nums;
    // Kept between callbacks because abstractNumId is a child of w:num and does not carry the
    // number itself; it serves the messages only.
    QString num_element;  // the w:num being read
    package_reader::walk_xml(part(entries, "word/numbering.xml"), [&](const QXmlStreamReader& r) {
        if (is_element(r, kWordNs, "abstractNum"))
            abstract_nums << attribute(r, kWordNs, "abstractNumId");
        if (is_element(r, kWordNs, "num")) {
            num_element = attribute(r, kWordNs, "numId");
            FUZZ_CHECK(!nums.contains(num_element),
                       "numbering " + num_element.toStdString() + " is defined twice");
            nums << num_element;
        }
        // Here abstractNumId is the element inside w:num, not the attribute of the same name on
        // abstractNum. It is checked as soon as it is met, so each abstractNum must come before
        // the w:num that uses it.
        if (is_element(r, kWordNs, "abstractNumId")) {
            const QString abstract = attribute(r, kWordNs, "val");
            FUZZ_CHECK(abstract_nums.contains(abstract), "numbering " + num_element.toStdString() +
                                                             " uses the undefined list " +
                                                             abstract.toStdString());
        }
    });
    QSet<QString> styles;
    package_reader::walk_xml(part(entries, "word/styles.xml"), [&](const QXmlStreamReader& r) {
        if (is_element(r, kWordNs, "style")) styles << attribute(r, kWordNs, "styleId");
    });

    // Anchors are only gathered during the walk and compared after it, because a link may come
    // before its bookmark, as those in the contents do.
    QSet<QString> anchors;
    QSet<QString> bookmarks;
    QSet<QString> open_bookmarks;
    package_reader::walk_xml(part(entries, "word/document.xml"), [&](const QXmlStreamReader& r) {
        // Looks at the attributes of elements in any namespace, so it must stay above the return
        // below: pictures refer to their relationship from drawing elements, outside the w:
        // namespace.
        for (const QXmlStreamAttribute& a : r.attributes()) {
            if (a.namespaceUri() != QLatin1String(kRelNs)) continue;
            FUZZ_CHECK(relationships.contains(a.value().toString()),
                       "document.xml uses the undefined relationship " +
                           a.value().toString().toStdString());
        }
        if (r.namespaceUri() != QLatin1String(kWordNs)) return;
        const QStringView name = r.name();
        if (name == u"numId") {
            const QString val = attribute(r, kWordNs, "val");
            FUZZ_CHECK(nums.contains(val),
                       "document.xml uses the undefined numbering " + val.toStdString());
        } else if (name == u"pStyle" || name == u"rStyle" || name == u"tblStyle") {
            const QString val = attribute(r, kWordNs, "val");
            FUZZ_CHECK(styles.contains(val),
                       "document.xml uses the undefined style " + val.toStdString());
        } else if (name == u"hyperlink") {
            anchors << attribute(r, kWordNs, "anchor");
        } else if (name == u"bookmarkStart") {
            const QString id = attribute(r, kWordNs, "id");
            const QString bookmark = attribute(r, kWordNs, "name");
            // Names must be unique in the whole document, ids only among the bookmarks open at
            // that moment, as an id leaves the set when its bookmark ends.
            FUZZ_CHECK(!bookmarks.contains(bookmark) && !open_bookmarks.contains(id),
                       "a bookmark is defined twice");
            bookmarks << bookmark;
            open_bookmarks << id;
        } else if (name == u"bookmarkEnd") {
            // remove() both closes the bookmark and tells whether it was open: after one start
            // with id 3, a second end with id 3 fails.
            FUZZ_CHECK(open_bookmarks.remove(attribute(r, kWordNs, "id")),
                       "a bookmark ends that never started");
        }
    });
    FUZZ_CHECK(open_bookmarks.isEmpty(), "a bookmark never ends");
    for (const QString& anchor : anchors) {
        FUZZ_CHECK(bookmarks.contains(anchor),
                   "a link points at the missing bookmark " + anchor.toStdString());
    }
    // The contents' page references lead to bookmarks too.
    static const QRegularExpression pageref(
        QStringLiteral("<w:instrText[^>]*> PAGEREF ([^ <]+) \\\\h </w:instrText>"));
    // Searched as text because a field's instruction is character data, and the walk above reads
    // only names and attributes. An instruction spaced differently from the pattern is not matched
    // and leaves the count below short.
    const QString document = QString::fromUtf8(part(entries, "word/document.xml").data);
    qsizetype references = 0;
    for (auto it = pageref.globalMatch(document); it.hasNext(); ++references) {
        // For the instruction " PAGEREF abc \h " this is "abc".
        const QString target = it.next().captured(1);
        FUZZ_CHECK(bookmarks.contains(target),
                   "a page reference points at the missing bookmark " + target.toStdString());
    }
    const size_t chapters = book_writers::chapters_in_book(book);
    // Counts matches, not distinct targets: with three chapters there must be exactly three
    // references. The cast keeps the comparison between signed numbers.
    FUZZ_CHECK(references == qsizetype(chapters), std::to_string(references) +
                                                      " page references for " +
                                                      std::to_string(chapters) + " chapters");
    // Repeated names were refused above, so the set's size is the number of bookmarks. A bookmark
    // added for anything but a chapter would break this equality.
    FUZZ_CHECK(bookmarks.size() == qsizetype(chapters), std::to_string(bookmarks.size()) +
                                                            " chapter bookmarks for " +
                                                            std::to_string(chapters) + " chapters");
    return 0;
}
