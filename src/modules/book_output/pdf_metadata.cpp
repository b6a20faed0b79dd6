/*
 * Builds a book's XMP metadata as XML and patches the bytes of a finished PDF held in memory. The
 * patching is no general PDF parser: it looks for fixed byte patterns, checks them, and returns
 * false with the bytes untouched when one does not fit. Adding dictionary entries lengthens the
 * file, so add_document_info goes from startxref to the xref table, from there to the Info and
 * Root objects, and then rewrites the offsets. Moving pages keeps the length, so move_last_pages
 * touches no offset and can run before or after it.
 */
#include "modules/book_output/pdf_metadata.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "modules/book_output/xml_writer.h"

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, in hex, so no byte needs escaping.
QByteArray pdf_text(const QString& text) {
    QByteArray out("<FEFF");
    // Or-ing in 0x10000 makes the hex five digits long and mid(1) drops the leading 1, which keeps
    // the zeros in front: 'A' gives 10041, then 0041. A character outside the BMP comes as two
    // surrogates, eight digits.
    for (const QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return out + '>';
}

// A language tag is letters, digits and hyphens; anything else is dropped.
QByteArray language_tag(const QString& language) {
    QByteArray out;
    for (const QChar c : language) {
        // No parenthesis or backslash gets through, so the tag can stand unescaped in a (...)
        // string. The ASCII test is needed because isLetterOrNumber also accepts other scripts.
        if (c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-')) out += char(c.unicode());
    }
    return out;
}

// The number after `key` in the trailer ("/Info 1 0 R" gives 1), -1 when absent.
long long trailer_number(const QByteArray& pdf, qsizetype trailer, const char* key) {
    const qsizetype at = pdf.indexOf(key, trailer);
    if (at < 0) return -1;
    qsizetype i = at + qsizetype(qstrlen(key));
    while (i < pdf.size() && pdf[i] == ' ') ++i;
    qsizetype end = i;
    while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9') ++end;
    bool ok = false;
    const long long n = pdf.mid(i, end - i).toLongLong(&ok);
    return ok ? n : -1;
}

// The table field stays -1 unless every check in find_xref passed, so it alone tells whether the
// other two can be used.
struct Xref {
    qsizetype table = -1;    // where "xref" starts
    qsizetype entries = -1;  // where the first 20-byte entry starts
    long long count = 0;
};

Xref find_xref(const QByteArray& pdf) {
    Xref xref;
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0) return xref;
    bool ok = false;
    const qsizetype table =
        pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || table < 0 || table >= pdf.size() || !pdf.mid(table).startsWith("xref")) return xref;
    const qsizetype line = pdf.indexOf('\n', table) + 1;
    const qsizetype line_end = pdf.indexOf('\n', line);
    if (line <= 0 || line_end < 0) return xref;
    const QList<QByteArray> range = pdf.mid(line, line_end - line).trimmed().split(' ');
    // Only a section starting at object 0 is accepted, such as "0 12": then the entry of object n
    // lies n * 20 bytes after the first.
    if (range.size() != 2 || range[0] != "0") return xref;
    xref.count = range[1].toLongLong(&ok);
    if (!ok || line_end + 1 + xref.count * 20 > pdf.size()) return xref;
    xref.table = table;
    xref.entries = line_end + 1;
    return xref;
}

long long entry_offset(const QByteArray& pdf, const Xref& xref, long long object) {
    // Object 0 heads the free list. A -1 from trailer_number ends here too, and the -1 returned
    // makes dictionary_inside fail, so the caller checks only the final positions.
    if (object <= 0 || object >= xref.count) return -1;
    bool ok = false;
    const long long offset = pdf.mid(xref.entries + object * 20, 10).toLongLong(&ok);
    return ok ? offset : -1;
}

// Where a dictionary object's entries begin: just past "N 0 obj\n<<\n".
qsizetype dictionary_inside(const QByteArray& pdf, long long offset, long long object) {
    // Matching the object's own header proves the offset right before anything is inserted there.
    // The opening of object 1 is 11 bytes, so offset 15 gives 26.
    const QByteArray opening = QByteArray::number(object) + " 0 obj\n<<\n";
    if (offset < 0 || !pdf.mid(offset, opening.size()).startsWith(opening)) return -1;
    return offset + opening.size();
}

}  // namespace

// Title and language are written even when empty; the other book fields are left out when they
// are.
QByteArray pdf_xmp(const PreparedBook& book) {
    QByteArray out;
    xml::XmlWriter w(out);
    w.raw("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n");
    w.start("x:xmpmeta").attribute("xmlns:x", "adobe:ns:meta/").raw("\n");
    w.start("rdf:RDF").attribute("xmlns:rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    w.raw("\n");
    w.start("rdf:Description")
        .attribute("xmlns:dc", "http://purl.org/dc/elements/1.1/")
        .attribute("rdf:about", "")
        .raw("\n");
    w.start("dc:title").start("rdf:Alt").start("rdf:li").attribute("xml:lang", "x-default");
    w.text(book.title).end().end().end().raw("\n");
    if (!book.author.isEmpty()) {
        w.start("dc:creator").start("rdf:Seq").element("rdf:li", book.author).end().end();
        w.raw("\n");
    }
    if (!book.description.isEmpty()) {
        w.start("dc:description").start("rdf:Alt").start("rdf:li");
        w.attribute("xml:lang", "x-default").text(book.description).end().end().end().raw("\n");
    }
    w.start("dc:language").start("rdf:Bag").element("rdf:li", book.language).end().end();
    w.raw("\n");
    if (!book.date.isEmpty()) {
        w.start("dc:date").start("rdf:Seq").element("rdf:li", book.date).end().end();
        w.raw("\n");
    }
    w.end().raw("\n");  // rdf:Description
    w.start("rdf:Description")
        .attribute("xmlns:xmp", "http://ns.adobe.com/xap/1.0/")
        .attribute("rdf:about", "")
        .attribute("xmp:CreatorTool", book_text::kApplication);
    // Has to come before end(), while the start tag can still take attributes.
    if (!book.date.isEmpty()) w.attribute("xmp:CreateDate", book.date);
    w.end().raw("\n");
    if (!book.subtitle.isEmpty()) {
        // A document information entry of our own is described under pdfx.
        w.start("rdf:Description")
            .attribute("xmlns:pdfx", "http://ns.adobe.com/pdfx/1.3/")
            .attribute("rdf:about", "")
            .element("pdfx:Subtitle", book.subtitle)
            .end()
            .raw("\n");
    }
    w.end().raw("\n").end().raw("\n");  // rdf:RDF, x:xmpmeta
    w.raw("<?xpacket end='w'?>");
    return out;
}

bool add_document_info(QByteArray& pdf, const PreparedBook& book) {
    const Xref xref = find_xref(pdf);
    if (xref.table < 0) return false;
    const qsizetype trailer = pdf.indexOf("trailer", xref.entries);
    if (trailer < 0) return false;
    const long long info = trailer_number(pdf, trailer, "/Info");
    const long long root = trailer_number(pdf, trailer, "/Root");
    const qsizetype info_at = dictionary_inside(pdf, entry_offset(pdf, xref, info), info);
    const qsizetype root_at = dictionary_inside(pdf, entry_offset(pdf, xref, root), root);
    if (info_at < 0 || root_at < 0) return false;

    QByteArray entries;
    if (!book.author.isEmpty()) entries += "/Author " + pdf_text(book.author) + '\n';
    if (!book.description.isEmpty()) entries += "/Subject " + pdf_text(book.description) + '\n';
    if (!book.subtitle.isEmpty()) entries += "/Subtitle " + pdf_text(book.subtitle) + '\n';
    const QByteArray tag = language_tag(book.language);
    std::vector<std::pair<qsizetype, QByteArray>> inserts;
    if (!entries.isEmpty()) inserts.emplace_back(info_at, entries);
    if (!tag.isEmpty()) inserts.emplace_back(root_at, "/Lang (" + tag + ")\n");
    if (inserts.empty()) return true;
    // Info and Root may stand in either order in the file, while the copying below runs forward
    // only.
    std::sort(inserts.begin(), inserts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // How far a byte at an old offset moves. An insertion point lies inside its object, past the
    // header, so that object stays put and later ones move: 40 bytes inserted at 26 leave an
    // object at 15 alone and send one at 200 to 240.
    const auto shift = [&](qsizetype offset) {
        qsizetype by = 0;
        for (const auto& [at, bytes] : inserts) {
            if (at <= offset) by += bytes.size();
        }
        return by;
    };

    QByteArray out;
    out.reserve(pdf.size() + 1024);
    qsizetype from = 0;
    for (const auto& [at, bytes] : inserts) {
        out += QByteArrayView(pdf).sliced(from, at - from);
        out += bytes;
        from = at;
    }
    out += QByteArrayView(pdf).sliced(from, xref.entries - from);
    for (long long i = 0; i < xref.count; ++i) {
        QByteArray entry = pdf.mid(xref.entries + i * 20, 20);
        // Ten digits, a space, five digits and a space put the type at index 17. Free entries hold
        // an object number instead of an offset and are copied unchanged.
        if (entry.size() == 20 && entry[17] == 'n') {
            const long long offset = entry.left(10).toLongLong();
            entry.replace(0, 10,
                          QByteArray::number(offset + shift(offset)).rightJustified(10, '0'));
        }
        out += entry;
    }
    const qsizetype after = xref.entries + xref.count * 20;
    const qsizetype start = pdf.lastIndexOf("startxref");
    // The trailer is copied as it is: no object was added, so its size and references still hold.
    out += QByteArrayView(pdf).sliced(after, start - after);
    out += "startxref\n" + QByteArray::number(xref.table + shift(xref.table)) + "\n%%EOF\n";
    pdf = out;
    return true;
}

bool move_last_pages(QByteArray& pdf, int keep, int count) {
    const qsizetype tree = pdf.indexOf("/Type /Pages\n/Kids \n[\n");
    // With nothing to move, the result only tells whether the page tree was found.
    if (tree < 0 || count <= 0) return tree >= 0;
    const qsizetype from = pdf.indexOf('[', tree) + 2;
    const qsizetype to = pdf.indexOf(']', from);
    if (to < from) return false;
    // One "N 0 R" a line; the same references in another order take the same bytes.
    QList<QByteArray> kids = pdf.mid(from, to - from).split('\n');
    // The list must end in a newline, which leaves an empty last piece; it is removed so that it
    // does not count as a page.
    if (kids.isEmpty() || !kids.last().isEmpty()) return false;
    kids.removeLast();
    if (keep < 0 || keep + count > kids.size()) return false;
    // The first `keep` pages stay, the last `count` follow them, then the rest: six pages with
    // keep 1 and count 2 become 1, 5, 6, 2, 3, 4.
    QList<QByteArray> order = kids.mid(0, keep);
    order += kids.mid(kids.size() - count);
    order += kids.mid(keep, kids.size() - count - keep);
    const QByteArray joined = order.join('\n') + '\n';
    if (joined.size() != to - from) return false;
    pdf.replace(from, joined.size(), joined);
    return true;
}
