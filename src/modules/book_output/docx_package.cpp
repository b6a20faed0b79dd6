// The DOCX's numbering and property parts.
#include "modules/book_output/docx_package.h"

#include <QDateTime>

#include "modules/book_output/xml_writer.h"

namespace docx_package {
namespace {

// Returns the escaped text as a value, so that it fits into the string sums below. Text from the
// book must pass through it, as a bare "&" or "<" would make the part malformed XML.
QByteArray escaped(const QString& text) {
    QByteArray out;
    xml::append_escaped(out, text);
    return out;
}

// In UTC, Qt's ISO format ends in "Z", which is the W3CDTF form that core.xml declares for its
// dates.
QByteArray utc_stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8(); }

}  // namespace

// Writes two shared definitions, 0 for bullets and 1 for decimal numbers, then one w:num per list
// that points to one of them. The definitions have to come first: the schema wants every
// abstractNum before the first num.
QByteArray numbering_xml(const Numbering& nums) {
    static const char* const kBullets[] = {"\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x96\xAA"};
    QByteArray out = kXmlHead;
    out += "<w:numbering ";
    out += kWordNs;
    out += ">\n";
    for (int abstract = 0; abstract < 2; ++abstract) {
        out += "<w:abstractNum w:abstractNumId=\"" + QByteArray::number(abstract) +
               "\"><w:multiLevelType w:val=\"multilevel\"/>";
        // Nine levels, 0 to 8, are the most WordprocessingML allows; DocxBuilder clamps its
        // nesting to the same range.
        for (int level = 0; level < 9; ++level) {
            const QByteArray lvl = QByteArray::number(level);
            out += "<w:lvl w:ilvl=\"" + lvl + "\"><w:start w:val=\"1\"/>";
            if (abstract == 0) {
                out += "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"";
                // The three marks take turns by depth: levels 0, 3 and 6 share the first.
                out += kBullets[level % 3];
            } else {
                // Decimal at every level: the numbers the model wrote, as the PDF shows them.
                out += "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%" +
                       QByteArray::number(level + 1) + ".";
            }
            // Text at level 0 starts at 432 twips and at level 2 at 1296, with the marker hanging
            // 360 to its left. DocxBuilder indents an item's further paragraphs by the same
            // constant, which lines them up with the item's text.
            out += "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" +
                   QByteArray::number(kListIndentTw * (level + 1)) +
                   "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
        }
        out += "</w:abstractNum>\n";
    }
    // The list at index i gets numId i + 1, because 0 means "no numbering" in Word. DocxBuilder
    // hands out its ids by the same rule, so the order of nums must not change in between.
    for (size_t i = 0; i < nums.size(); ++i) {
        const bool ordered = nums[i].first;
        out += "<w:num w:numId=\"" + QByteArray::number(static_cast<qulonglong>(i + 1)) +
               "\"><w:abstractNumId w:val=\"" + QByteArray(ordered ? "1" : "0") + "\"/>";
        // Every ordered list counts from its own start instead of continuing the previous one.
        if (ordered) {
            // Only the list's own level is overridden: an ordered list at level 1 that starts at 5
            // gives ilvl 1 and startOverride 5.
            out += "<w:lvlOverride w:ilvl=\"" + QByteArray::number(nums[i].second.first) +
                   "\"><w:startOverride w:val=\"" + QByteArray::number(nums[i].second.second) +
                   "\"/></w:lvlOverride>";
        }
        out += "</w:num>\n";
    }
    out += "</w:numbering>\n";
    return out;
}

// Title and language are written even when empty; an empty author or description leaves its whole
// element out.
QByteArray core_xml(const PreparedBook& book) {
    // Taken once, so that the created and modified times are identical.
    const QByteArray now = utc_stamp();
    QByteArray out = kXmlHead;
    out +=
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    out += "<dc:title>" + escaped(book.title) + "</dc:title>";
    if (!book.author.isEmpty()) out += "<dc:creator>" + escaped(book.author) + "</dc:creator>";
    if (!book.description.isEmpty())
        out += "<dc:description>" + escaped(book.description) + "</dc:description>";
    out += "<dc:language>" + escaped(book.language) + "</dc:language>";
    out += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + now + "</dcterms:created>";
    out += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now + "</dcterms:modified>";
    out += "</cp:coreProperties>\n";
    return out;
}

QByteArray app_xml() {
    QByteArray out = kXmlHead;
    out +=
        "<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>" +
        escaped(book_text::kApplication) + "</Application></Properties>\n";
    return out;
}

QByteArray custom_xml(const PreparedBook& book) {
    // The empty result tells build_docx to leave out the part together with its content type and
    // its relationship; the three have to appear or be missing together.
    if (book.subtitle.isEmpty()) return QByteArray();
    QByteArray out = kXmlHead;
    // The format id every custom property carries; pid counts from 2.
    out +=
        "<Properties "
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" "
        "name=\"Subtitle\"><vt:lpwstr>" +
        escaped(book.subtitle) + "</vt:lpwstr></property></Properties>\n";
    return out;
}

}  // namespace docx_package
