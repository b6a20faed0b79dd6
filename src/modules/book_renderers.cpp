#include "modules/book_renderers.h"

#include <zip.h>

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "modules/book_markdown.h"

namespace {

using book_markdown::Align;
using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;
using book_markdown::Span;

const QString kPlaceholder = QStringLiteral("(Bab ini belum ditulis.)");
const QString kContentsHeading = QStringLiteral("Daftar Isi");
const QString kUntitled = QStringLiteral("(Tanpa judul)");
const QString kNicheLabel = QStringLiteral("Niche: ");
const QString kAudienceLabel = QStringLiteral("Target pembaca: ");
const QString kApplication = QStringLiteral("Liravon Pro");

// ---------------------------------------------------------------------------------------------
// The book as both writers see it: every text cleaned, every chapter parsed once.

struct PreparedChapter {
    QString label;  // "Bab {n}: {title}"
    Blocks blocks;  // empty: the placeholder is shown
    int top_heading = 7;
};

struct PreparedBook {
    QString title;
    QString niche;
    QString audience;
    std::vector<PreparedChapter> chapters;
};

// Titles are single lines on every page they appear on.
QString one_line(const QString& text) {
    QString out = book_markdown::clean_text(text);
    for (QChar& c : out) {
        if (c == '\n' || c == '\r' || c == '\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = ' ';
    }
    return out;
}

PreparedBook prepare(const BookContent& book) {
    PreparedBook out;
    out.title = one_line(book.title);
    out.niche = one_line(book.niche).trimmed();
    out.audience = one_line(book.target_audience).trimmed();
    out.chapters.reserve(book.chapters.size());
    for (const BookChapter& chapter : book.chapters) {
        PreparedChapter prepared;
        const QString title = one_line(chapter.title);
        prepared.label =
            QStringLiteral("Bab ") + QString::number(chapter.number) + QStringLiteral(": ") + title;
        if (!chapter.text.trimmed().isEmpty()) {
            prepared.blocks = book_markdown::parse(chapter.text);
            book_markdown::drop_repeated_title(prepared.blocks, chapter.number, title);
            prepared.top_heading = book_markdown::top_heading_level(prepared.blocks);
        }
        out.chapters.push_back(std::move(prepared));
    }
    return out;
}

// Headings inside a chapter sit under the chapter's own level-1 heading, whatever level the model
// started at: its shallowest level becomes 2, deeper ones follow down to 4.
int chapter_heading_level(int level, int top) { return std::clamp(2 + level - top, 2, 4); }

QString write_error(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

// Replaces the file only when every byte reached the disk; a failure leaves no partial file.
QString save_whole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return write_error(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return write_error(path, reason);
    }
    if (!file.commit()) return write_error(path, file.errorString());
    return {};
}

// ---------------------------------------------------------------------------------------------
// DOCX: WordprocessingML written by hand, zipped in memory.

void append_escaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

QByteArray escaped(const QString& text) {
    QByteArray out;
    append_escaped(out, text);
    return out;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A5 in twentieths of a point, and the margins around the text.
constexpr int kPageWidthTw = 8391;
constexpr int kPageHeightTw = 11906;
constexpr int kMarginSideTw = 1021;
constexpr int kTextWidthTw = kPageWidthTw - 2 * kMarginSideTw;
constexpr int kListIndentTw = 432;
constexpr int kQuoteIndentTw = 425;

const char kContentTypes[] =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>
<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>
<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>
)";

const char kPackageRels[] =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>
)";

const char kDocumentRels[] =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>
</Relationships>
)";

const char kSettings[] =
    R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:defaultTabStop w:val="720"/>
<w:characterSpacingControl w:val="doNotCompress"/>
<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>
</w:settings>
)";

// The page number, centred; the title page has none (titlePg without a first-page footer).
const char kFooter[] =
    R"(<w:p><w:pPr><w:pStyle w:val="Footer"/></w:pPr><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>
</w:ftr>
)";

const char kStyles[] = R"(<w:docDefaults>
<w:rPrDefault><w:rPr><w:rFonts w:ascii="Cambria" w:hAnsi="Cambria" w:eastAsia="Noto Serif CJK SC" w:cs="DejaVu Sans"/><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="120" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault>
</w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/><w:pPr><w:widowControl/></w:pPr></w:style>
<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:before="2400" w:after="360"/><w:jc w:val="center"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:b/><w:bCs/><w:sz w:val="52"/><w:szCs w:val="52"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Subtitle"><w:name w:val="Subtitle"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="120"/><w:jc w:val="center"/></w:pPr><w:rPr><w:color w:val="555555"/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="1200" w:after="480"/><w:jc w:val="left"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:b/><w:bCs/><w:sz w:val="36"/><w:szCs w:val="36"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="360" w:after="120"/><w:jc w:val="left"/><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:b/><w:bCs/><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="240" w:after="80"/><w:jc w:val="left"/><w:outlineLvl w:val="2"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:b/><w:bCs/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading4"><w:name w:val="heading 4"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before="200" w:after="60"/><w:jc w:val="left"/><w:outlineLvl w:val="3"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:b/><w:bCs/><w:i/><w:iCs/><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="TOCHeading"><w:name w:val="TOC Heading"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="600" w:after="360"/><w:jc w:val="left"/></w:pPr><w:rPr><w:rFonts w:ascii="Calibri" w:hAnsi="Calibri"/><w:b/><w:bCs/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="TOC1"><w:name w:val="toc 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:spacing w:after="80"/><w:jc w:val="left"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="60"/><w:ind w:left="720"/><w:contextualSpacing/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:before="120" w:after="120"/><w:ind w:left="425" w:right="425"/></w:pPr><w:rPr><w:i/><w:iCs/><w:color w:val="404040"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="SourceCode"><w:name w:val="Source Code"/><w:basedOn w:val="Normal"/><w:pPr><w:wordWrap w:val="0"/><w:shd w:val="clear" w:color="auto" w:fill="F2F2F2"/><w:spacing w:after="120" w:line="240" w:lineRule="auto"/><w:jc w:val="left"/></w:pPr><w:rPr><w:rFonts w:ascii="Consolas" w:hAnsi="Consolas" w:cs="DejaVu Sans Mono"/><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Compact"><w:name w:val="Compact"/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:before="40" w:after="40" w:line="240" w:lineRule="auto"/><w:jc w:val="left"/></w:pPr><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="0"/><w:jc w:val="center"/></w:pPr><w:rPr><w:color w:val="555555"/><w:sz w:val="18"/><w:szCs w:val="18"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="VerbatimChar"><w:name w:val="Verbatim Char"/><w:basedOn w:val="DefaultParagraphFont"/><w:rPr><w:rFonts w:ascii="Consolas" w:hAnsi="Consolas" w:cs="DejaVu Sans Mono"/><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:basedOn w:val="DefaultParagraphFont"/><w:rPr><w:color w:val="1F3864"/></w:rPr></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:semiHidden/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="808080"/><w:left w:val="single" w:sz="4" w:space="0" w:color="808080"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="808080"/><w:right w:val="single" w:sz="4" w:space="0" w:color="808080"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="808080"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="808080"/></w:tblBorders></w:tblPr></w:style>
</w:styles>
)";

QByteArray numbering_xml(const std::vector<std::pair<bool, std::pair<int, int>>>& nums) {
    static const char* const kBullets[] = {"\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x96\xAA"};
    QByteArray out = kXmlHead;
    out += "<w:numbering ";
    out += kWordNs;
    out += ">\n";
    for (int abstract = 0; abstract < 2; ++abstract) {
        out += "<w:abstractNum w:abstractNumId=\"" + QByteArray::number(abstract) +
               "\"><w:multiLevelType w:val=\"multilevel\"/>";
        for (int level = 0; level < 9; ++level) {
            const QByteArray lvl = QByteArray::number(level);
            out += "<w:lvl w:ilvl=\"" + lvl + "\"><w:start w:val=\"1\"/>";
            if (abstract == 0) {
                out += "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"";
                out += kBullets[level % 3];
            } else {
                // Decimal at every level: the numbers the model wrote, as the PDF shows them.
                out += "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%" +
                       QByteArray::number(level + 1) + ".";
            }
            out += "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" +
                   QByteArray::number(kListIndentTw * (level + 1)) +
                   "\" w:hanging=\"360\"/></w:pPr></w:lvl>";
        }
        out += "</w:abstractNum>\n";
    }
    for (size_t i = 0; i < nums.size(); ++i) {
        const bool ordered = nums[i].first;
        out += "<w:num w:numId=\"" + QByteArray::number(static_cast<qulonglong>(i + 1)) +
               "\"><w:abstractNumId w:val=\"" + QByteArray(ordered ? "1" : "0") + "\"/>";
        // Every ordered list counts from its own start instead of continuing the previous one.
        if (ordered) {
            out += "<w:lvlOverride w:ilvl=\"" + QByteArray::number(nums[i].second.first) +
                   "\"><w:startOverride w:val=\"" + QByteArray::number(nums[i].second.second) +
                   "\"/></w:lvlOverride>";
        }
        out += "</w:num>\n";
    }
    out += "</w:numbering>\n";
    return out;
}

QByteArray utc_stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8(); }

class DocxBuilder {
  public:
    explicit DocxBuilder(const PreparedBook& book) : book_(book) {}

    QByteArray document() {
        out_ = kXmlHead;
        out_ += "<w:document ";
        out_ += kWordNs;
        out_ += "><w:body>\n";
        title_page();
        contents();
        for (size_t i = 0; i < book_.chapters.size(); ++i) chapter(i);
        out_ +=
            "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId4\"/>"
            "<w:pgSz w:w=\"" +
            QByteArray::number(kPageWidthTw) + "\" w:h=\"" + QByteArray::number(kPageHeightTw) +
            "\"/><w:pgMar w:top=\"1134\" w:right=\"" + QByteArray::number(kMarginSideTw) +
            "\" w:bottom=\"1134\" w:left=\"" + QByteArray::number(kMarginSideTw) +
            "\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/><w:titlePg/></w:sectPr>\n";
        out_ += "</w:body></w:document>\n";
        return std::move(out_);
    }

    QByteArray numbering() const { return numbering_xml(nums_); }

  private:
    struct Para {
        QByteArray style;
        bool page_break = false;
        int num_id = 0;  // 0: not a numbered paragraph
        int ilvl = 0;
        int indent = -1;  // twips from the left, -1: the style's
        QByteArray jc;
        bool bidi = false;
        bool rule = false;
    };

    struct Context {
        int list_level = -1;  // -1: not in a list
        int quote_depth = 0;
        int top_heading = 7;
    };

    void open_paragraph(const Para& p) {
        out_ += "<w:p>";
        QByteArray ppr;
        if (!p.style.isEmpty()) ppr += "<w:pStyle w:val=\"" + p.style + "\"/>";
        if (p.page_break) ppr += "<w:pageBreakBefore/>";
        if (p.num_id > 0) {
            ppr += "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(p.ilvl) +
                   "\"/><w:numId w:val=\"" + QByteArray::number(p.num_id) + "\"/></w:numPr>";
        }
        if (p.rule) {
            ppr +=
                "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" "
                "w:color=\"999999\"/></w:pBdr>";
        }
        if (p.bidi) ppr += "<w:bidi/>";
        if (p.indent >= 0) ppr += "<w:ind w:left=\"" + QByteArray::number(p.indent) + "\"/>";
        if (!p.jc.isEmpty()) ppr += "<w:jc w:val=\"" + p.jc + "\"/>";
        if (!ppr.isEmpty()) out_ += "<w:pPr>" + ppr + "</w:pPr>";
    }

    void close_paragraph() { out_ += "</w:p>\n"; }

    void run(const QString& text, unsigned style, bool rtl) {
        if (text.isEmpty()) return;
        out_ += "<w:r>";
        if (style != 0 || rtl) {
            out_ += "<w:rPr>";
            if (style & book_markdown::kCode) out_ += "<w:rStyle w:val=\"VerbatimChar\"/>";
            if (style & book_markdown::kBold) out_ += "<w:b/><w:bCs/>";
            if (style & book_markdown::kItalic) out_ += "<w:i/><w:iCs/>";
            if (style & book_markdown::kStrike) out_ += "<w:strike/>";
            if (rtl) out_ += "<w:rtl/>";
            out_ += "</w:rPr>";
        }
        // Tabs and line feeds are elements of their own in WordprocessingML.
        qsizetype from = 0;
        auto flush = [&](qsizetype to) {
            if (to > from) {
                out_ += "<w:t xml:space=\"preserve\">";
                append_escaped(out_, text.mid(from, to - from));
                out_ += "</w:t>";
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != '\t' && c != '\n' && c != '\r') continue;
            flush(i);
            if (c == '\t') out_ += "<w:tab/>";
            if (c == '\n') out_ += "<w:br/>";
            from = i + 1;
        }
        flush(text.size());
        out_ += "</w:r>";
    }

    void inlines(const Inlines& spans, unsigned extra_style, bool rtl) {
        for (const Span& span : spans) {
            if (span.line_break) {
                out_ += "<w:r><w:br/></w:r>";
                continue;
            }
            QString text = span.text;
            // A soft line break inside a paragraph is only a space to the reader.
            // Inline text never breaks a line by itself; only a hard break (above) does.
            text.replace('\n', ' ').replace('\r', ' ');
            run(text, span.style | extra_style, rtl);
        }
    }

    static bool right_to_left(const Inlines& spans) {
        return book_markdown::plain_text(spans).isRightToLeft();
    }

    void title_page() {
        Para title;
        title.style = "Title";
        open_paragraph(title);
        run(book_.title.trimmed().isEmpty() ? kUntitled : book_.title, 0,
            book_.title.isRightToLeft());
        close_paragraph();
        Para sub;
        sub.style = "Subtitle";
        if (!book_.niche.isEmpty()) {
            open_paragraph(sub);
            run(kNicheLabel + book_.niche, 0, false);
            close_paragraph();
        }
        if (!book_.audience.isEmpty()) {
            open_paragraph(sub);
            run(kAudienceLabel + book_.audience, 0, false);
            close_paragraph();
        }
    }

    void contents() {
        Para heading;
        heading.style = "TOCHeading";
        heading.page_break = true;
        open_paragraph(heading);
        run(kContentsHeading, 0, false);
        close_paragraph();
        Para entry;
        entry.style = "TOC1";
        for (size_t i = 0; i < book_.chapters.size(); ++i) {
            open_paragraph(entry);
            out_ += "<w:hyperlink w:anchor=\"" + anchor(i) + "\" w:history=\"1\">";
            out_ +=
                "<w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t xml:space=\"preserve\">";
            append_escaped(out_, book_.chapters[i].label);
            out_ += "</w:t></w:r></w:hyperlink>";
            close_paragraph();
        }
    }

    static QByteArray anchor(size_t index) {
        return "bab_" + QByteArray::number(static_cast<qulonglong>(index + 1));
    }

    void chapter(size_t index) {
        const PreparedChapter& ch = book_.chapters[index];
        Para heading;
        heading.style = "Heading1";
        heading.page_break = true;
        heading.bidi = ch.label.isRightToLeft();
        open_paragraph(heading);
        const QByteArray id = QByteArray::number(static_cast<qulonglong>(index + 1));
        out_ += "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + anchor(index) + "\"/>";
        run(ch.label, 0, false);
        out_ += "<w:bookmarkEnd w:id=\"" + id + "\"/>";
        close_paragraph();
        if (ch.blocks.empty()) {
            open_paragraph(Para{});
            run(kPlaceholder, book_markdown::kItalic, false);
            close_paragraph();
            return;
        }
        Context ctx;
        ctx.top_heading = ch.top_heading;
        blocks(ch.blocks, ctx);
    }

    // A paragraph's place: its style and indentation follow the quote and list it sits in.
    Para body_para(const Context& ctx) const {
        Para p;
        if (ctx.quote_depth > 0) {
            p.style = "Quote";
            p.indent = kQuoteIndentTw * ctx.quote_depth + kListIndentTw * (ctx.list_level + 1);
        } else if (ctx.list_level >= 0) {
            p.style = "ListParagraph";
            p.indent = kListIndentTw * (ctx.list_level + 1);
        }
        return p;
    }

    void blocks(const Blocks& list, const Context& ctx, int num_id = 0) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The first block of a list item carries the item's number or bullet.
            const int number = i == 0 ? num_id : 0;
            block(list[i], ctx, number);
        }
    }

    void block(const Block& b, const Context& ctx, int num_id) {
        const bool numbered_paragraph = num_id > 0 && b.kind == Block::Kind::Paragraph;
        if (num_id > 0 && !numbered_paragraph) {
            // An item that opens with something other than text still shows its marker.
            Para p = body_para(ctx);
            p.num_id = num_id;
            p.ilvl = ctx.list_level;
            p.indent = -1;
            open_paragraph(p);
            close_paragraph();
        }
        switch (b.kind) {
            case Block::Kind::Paragraph: {
                Para p = body_para(ctx);
                if (numbered_paragraph) {
                    p.num_id = num_id;
                    p.ilvl = ctx.list_level;
                    if (ctx.quote_depth == 0) p.indent = -1;
                }
                p.bidi = right_to_left(b.inlines);
                open_paragraph(p);
                inlines(b.inlines, 0, p.bidi);
                close_paragraph();
                break;
            }
            case Block::Kind::Heading: {
                Para p;
                p.style =
                    "Heading" + QByteArray::number(chapter_heading_level(b.level, ctx.top_heading));
                p.bidi = right_to_left(b.inlines);
                open_paragraph(p);
                inlines(b.inlines, 0, p.bidi);
                close_paragraph();
                break;
            }
            case Block::Kind::Code: {
                Para p;
                p.style = "SourceCode";
                if (ctx.list_level >= 0 || ctx.quote_depth > 0)
                    p.indent =
                        kListIndentTw * (ctx.list_level + 1) + kQuoteIndentTw * ctx.quote_depth;
                open_paragraph(p);
                QString code = b.code;
                code.replace(QStringLiteral("\r"), QString());
                run(code, 0, false);
                close_paragraph();
                break;
            }
            case Block::Kind::Quote: {
                Context inner = ctx;
                ++inner.quote_depth;
                blocks(b.children, inner);
                break;
            }
            case Block::Kind::List: {
                Context inner = ctx;
                inner.list_level = std::min(ctx.list_level + 1, 8);
                nums_.push_back({b.ordered, {inner.list_level, b.start}});
                const int id = static_cast<int>(nums_.size());
                for (const Blocks& item : b.items) {
                    if (item.empty()) {
                        Para p = body_para(inner);
                        p.num_id = id;
                        p.ilvl = inner.list_level;
                        p.indent = -1;
                        open_paragraph(p);
                        close_paragraph();
                        continue;
                    }
                    blocks(item, inner, id);
                }
                break;
            }
            case Block::Kind::Table:
                table(b, ctx);
                break;
            case Block::Kind::Rule: {
                Para p;
                p.rule = true;
                open_paragraph(p);
                close_paragraph();
                break;
            }
        }
    }

    void table(const Block& b, const Context& ctx) {
        const int columns = static_cast<int>(b.aligns.size());
        if (columns == 0 || b.rows.empty()) return;
        const int width = std::max(
            kTextWidthTw - kListIndentTw * (ctx.list_level + 1) - kQuoteIndentTw * ctx.quote_depth,
            kTextWidthTw / 2);
        const QByteArray cell_width = QByteArray::number(width / columns);
        out_ += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"" +
                QByteArray::number(width) + "\" w:type=\"dxa\"/>";
        if (ctx.list_level >= 0 || ctx.quote_depth > 0) {
            out_ += "<w:tblInd w:w=\"" +
                    QByteArray::number(kListIndentTw * (ctx.list_level + 1) +
                                       kQuoteIndentTw * ctx.quote_depth) +
                    "\" w:type=\"dxa\"/>";
        }
        out_ += "<w:tblBorders>";
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            out_ += "<w:";
            out_ += side;
            out_ += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>";
        }
        out_ +=
            "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"04A0\" "
            "w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" "
            "w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
        for (int c = 0; c < columns; ++c) out_ += "<w:gridCol w:w=\"" + cell_width + "\"/>";
        out_ += "</w:tblGrid>\n";
        for (size_t r = 0; r < b.rows.size(); ++r) {
            const bool header = r == 0;
            out_ += "<w:tr>";
            if (header) out_ += "<w:trPr><w:tblHeader/></w:trPr>";
            for (int c = 0; c < columns; ++c) {
                out_ += "<w:tc><w:tcPr><w:tcW w:w=\"" + cell_width + "\" w:type=\"dxa\"/>";
                if (header) out_ += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"E7E7E7\"/>";
                out_ += "</w:tcPr>";
                Para p;
                p.style = "Compact";
                const Align align = b.aligns[static_cast<size_t>(c)];
                p.jc = align == Align::Center ? "center" : align == Align::Right ? "right" : "";
                const Inlines& cell = b.rows[r][static_cast<size_t>(c)];
                p.bidi = right_to_left(cell);
                open_paragraph(p);
                inlines(cell, header ? unsigned{book_markdown::kBold} : 0u, p.bidi);
                close_paragraph();
                out_ += "</w:tc>";
            }
            out_ += "</w:tr>\n";
        }
        out_ += "</w:tbl>\n";
        // Word needs a paragraph between two tables, and it spaces the table from what follows.
        Para spacer;
        spacer.style = "Compact";
        open_paragraph(spacer);
        close_paragraph();
    }

    const PreparedBook& book_;
    QByteArray out_;
    // Per list: ordered, and (level, start) of its numbering.
    std::vector<std::pair<bool, std::pair<int, int>>> nums_;
};

QByteArray core_xml(const PreparedBook& book) {
    const QByteArray now = utc_stamp();
    QByteArray out = kXmlHead;
    out +=
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    out += "<dc:title>" + escaped(book.title) + "</dc:title>";
    if (!book.niche.isEmpty()) out += "<dc:subject>" + escaped(book.niche) + "</dc:subject>";
    if (!book.audience.isEmpty())
        out += "<dc:description>" + escaped(kAudienceLabel + book.audience) + "</dc:description>";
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
        escaped(kApplication) + "</Application></Properties>\n";
    return out;
}

// Zips the parts in memory; the archive's bytes, or an empty array with *error set.
QByteArray zip_parts(const std::vector<std::pair<const char*, QByteArray>>& parts, QString* error) {
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!buffer) {
        *error = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return {};
    }
    // Keep the buffer alive after zip_close so the finished archive can be read back.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> holder(buffer, zip_source_free);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (!archive) {
        *error = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return {};
    }
    zip_error_fini(&zerr);
    for (const auto& [name, data] : parts) {
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            *error = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return {};
        }
    }
    if (zip_close(archive) < 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return {};
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(buffer) < 0) {
        *error = QStringLiteral("cannot read the finished archive");
        return {};
    }
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t got =
        zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(bytes.size()));
    zip_source_close(buffer);
    if (got != static_cast<zip_int64_t>(bytes.size())) {
        *error = QStringLiteral("cannot read the finished archive");
        return {};
    }
    return bytes;
}

}  // namespace

QString render_docx(const BookContent& book, const QString& path) {
    const PreparedBook prepared = prepare(book);
    DocxBuilder builder(prepared);
    const QByteArray document = builder.document();
    QByteArray styles = kXmlHead;
    styles += "<w:styles ";
    styles += kWordNs;
    styles += ">\n";
    styles += kStyles;
    QByteArray footer = kXmlHead;
    footer += "<w:ftr ";
    footer += kWordNs;
    footer += ">";
    footer += kFooter;
    // [Content_Types].xml goes first: some readers sniff the package from its first entry.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", QByteArray(kXmlHead) + kContentTypes},
        {"_rels/.rels", QByteArray(kXmlHead) + kPackageRels},
        {"word/document.xml", document},
        {"word/_rels/document.xml.rels", QByteArray(kXmlHead) + kDocumentRels},
        {"word/styles.xml", styles},
        {"word/numbering.xml", builder.numbering()},
        {"word/settings.xml", QByteArray(kXmlHead) + kSettings},
        {"word/footer1.xml", footer},
        {"docProps/core.xml", core_xml(prepared)},
        {"docProps/app.xml", app_xml()},
    };
    QString error;
    const QByteArray archive = zip_parts(parts, &error);
    if (archive.isEmpty()) return write_error(path, error);
    return save_whole(path, archive);
}

namespace {

// ---------------------------------------------------------------------------------------------
// PDF: one QTextDocument laid out in A5 pages, drawn page by page with a footer number.

// Symbola last, for emoji: left to itself Qt takes the colour emoji font, whose bitmap glyphs a
// PDF cannot carry, and the emoji come out as blank gaps.
const QStringList kSerif = {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif CJK SC"),
                            QStringLiteral("Symbola")};
const QStringList kSans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("Symbola")};
const QStringList kMono = {QStringLiteral("DejaVu Sans Mono"),
                           QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Symbola")};

class PdfBuilder {
  public:
    PdfBuilder(QTextDocument& doc, qreal dpi, qreal text_width, qreal text_height)
        : doc_(doc), cursor_(&doc), dpi_(dpi), width_(text_width), height_(text_height) {}

    void build(const PreparedBook& book) {
        title_page(book);
        contents(book);
        for (const PreparedChapter& ch : book.chapters) chapter(ch);
    }

    // Qt has no keep-with-next: a heading that ends up last on its page, its text on the next,
    // moves to the next page itself. And Qt can leave the first line of a block straddling a page
    // edge (seen right after a table); such a block starts the next page too. Each move shifts
    // what follows, so this repeats a few times; every round is one relayout.
    void settle_page_breaks() {
        for (int round = 0; round < 4; ++round) {
            std::vector<QTextBlock> to_move;
            // Blocks of the page flow only; tables split their rows over pages themselves.
            for (auto it = doc_.rootFrame()->begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (block.isValid() && straddles(block)) to_move.push_back(block);
            }
            for (const int position : heading_starts_) {
                const QTextBlock heading = doc_.findBlock(position);
                // The text that follows: past the empty block a table leaves in front of itself.
                QTextBlock next = heading.next();
                while (next.isValid() && next.length() <= 1) next = next.next();
                const QTextBlock previous = heading.previous();
                if (!next.isValid() || !previous.isValid()) continue;
                const int page = page_of(heading, true);
                // Already at the top of a page: moving it would gain nothing.
                if (page != page_of(previous, true)) continue;
                if (page_of(next) != page) to_move.push_back(heading);
            }
            if (to_move.empty()) return;
            QTextCursor batch(&doc_);
            batch.beginEditBlock();
            for (const QTextBlock& block : to_move) {
                QTextBlockFormat f;
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(block).mergeBlockFormat(f);
            }
            batch.endEditBlock();
        }
    }

    // Whether the document's last line falls within the given number of pages.
    bool ends_within(int pages) const {
        const QTextBlock last = doc_.lastBlock();
        return last.isValid() && page_of(last, true) <= pages;
    }

    // Blocks whose lines run over more than one page, those in table cells included, listed
    // under every page they touch (0-based).
    std::map<int, std::vector<QTextBlock>> blocks_across_pages() const {
        std::map<int, std::vector<QTextBlock>> across;
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            if (!block.layout() || block.layout()->lineCount() < 2) continue;
            const int first = page_of(block) - 1;
            const int last = page_of(block, true) - 1;
            for (int page = first; first != last && page <= last; ++page)
                across[page].push_back(block);
        }
        return across;
    }

    // The table of contents shows the page each chapter starts on; that is only known after
    // layout, so the numbers are filled in afterwards. Filling can, rarely, move a chapter (a
    // narrower number unwraps a line), so it repeats until the numbers hold.
    void fill_page_numbers() {
        // Cursors made only now: while the book was being written at the end, a cursor there
        // would have been pushed along by every insertion.
        std::vector<QTextCursor> numbers;
        std::vector<QTextCursor> starts;
        for (const auto& [from, to] : toc_numbers_) {
            QTextCursor sel(&doc_);
            sel.setPosition(from);
            sel.setPosition(to, QTextCursor::KeepAnchor);
            numbers.push_back(sel);
        }
        for (const int position : chapter_starts_) {
            QTextCursor at(&doc_);
            at.setPosition(position);
            starts.push_back(at);
        }
        for (int round = 0; round < 4; ++round) {
            std::vector<QString> wanted;
            for (const QTextCursor& start : starts)
                wanted.push_back(QString::number(page_of(start.block())));
            // One edit block: the document is laid out again once, not once per number.
            QTextCursor batch(&doc_);
            batch.beginEditBlock();
            bool changed = false;
            for (size_t i = numbers.size(); i-- > 0;) {
                QTextCursor& sel = numbers[i];
                if (sel.selectedText() == wanted[i]) continue;
                const int from = sel.selectionStart();
                sel.insertText(wanted[i]);
                sel.setPosition(from);
                sel.setPosition(from + static_cast<int>(wanted[i].size()), QTextCursor::KeepAnchor);
                changed = true;
            }
            batch.endEditBlock();
            if (!changed) return;
        }
    }

  private:
    // Qt's layout scales some lengths from its reference pixels (96 per inch) to the device and
    // takes others as device pixels: block top and bottom margins, tab positions and table
    // lengths are reference pixels (ref_*); left and right margins, the first-line indent and the
    // page size are device pixels (pt, mm).
    qreal pt(qreal v) const { return v * dpi_ / 72.0; }
    qreal mm(qreal v) const { return v * dpi_ / 25.4; }
    static qreal ref_pt(qreal v) { return v * 96.0 / 72.0; }
    static qreal ref_mm(qreal v) { return v * 96.0 / 25.4; }
    qreal from_device(qreal v) const { return v * 96.0 / dpi_; }

    // Whether the first line of a block runs over a page edge.
    bool straddles(const QTextBlock& block) const {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) return false;
        const qreal top =
            doc_.documentLayout()->blockBoundingRect(block).top() + layout->lineAt(0).y();
        const qreal bottom = top + layout->lineAt(0).height();
        return std::floor(top / height_) != std::floor((bottom - 1) / height_);
    }

    // The page a block's first (or last) line is drawn on, counted from 1. Lines are measured,
    // not the block: a block's box can begin above the page break that moved its text down.
    int page_of(const QTextBlock& block, bool last_line = false) const {
        const QRectF box = doc_.documentLayout()->blockBoundingRect(block);
        qreal y = box.top();
        const QTextLayout* layout = block.layout();
        if (layout && layout->lineCount() > 0) {
            const QTextLine line = layout->lineAt(last_line ? layout->lineCount() - 1 : 0);
            // The box starts at the layout's position; lines carry their own offset from it,
            // which includes any move to the next page.
            y = box.top() + line.y() + line.height() / 2;
        }
        return static_cast<int>(y / height_) + 1;
    }

    // Starts a new block, reusing the empty one the document begins with or a table leaves
    // behind, so no stray empty lines appear.
    void new_block(const QTextBlockFormat& block_format, const QTextCharFormat& char_format) {
        if (fresh_) {
            cursor_.setBlockFormat(block_format);
            cursor_.setBlockCharFormat(char_format);
            cursor_.setCharFormat(char_format);
            fresh_ = false;
        } else {
            cursor_.insertBlock(block_format, char_format);
        }
    }

    static QTextCharFormat font(const QStringList& families, qreal size, bool bold = false) {
        QTextCharFormat f;
        f.setFontFamilies(families);
        f.setFontPointSize(size);
        if (bold) f.setFontWeight(QFont::Bold);
        return f;
    }

    QTextCharFormat body_font() const { return font(kSerif, 10.5); }

    QTextBlockFormat body_block() const {
        QTextBlockFormat f;
        // Ragged right: without hyphenation, justified lines on an A5 page open wide gaps.
        f.setAlignment(Qt::AlignLeft);
        f.setBottomMargin(ref_pt(5));
        f.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        return f;
    }

    void text(QTextCursor& cursor, const QString& value, const QTextCharFormat& format) {
        if (!value.isEmpty()) cursor.insertText(value, format);
    }

    // Qt lays out a very long block in far more than linear time (a 200,000-word paragraph takes
    // minutes), so the text of a block that grows past this many characters continues in a new
    // block without spacing. Ragged right hides the seam: the line just ends at a space.
    static constexpr qsizetype kBlockChars = 3000;

    // Ends the block being written and opens its continuation with the same look.
    void continue_block(const QTextBlockFormat& look, const QTextCharFormat& base) {
        QTextBlockFormat ended = cursor_.blockFormat();
        ended.setBottomMargin(0);
        cursor_.setBlockFormat(ended);
        QTextBlockFormat next = look;
        next.setTopMargin(0);
        next.setTextIndent(0);
        next.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        cursor_.insertBlock(next, base);
    }

    void spans(QTextCursor& cursor, const Inlines& inlines, const QTextCharFormat& base) {
        // Only the page flow is split; a table cell keeps its text whole.
        const bool split = &cursor == &cursor_;
        const QTextBlockFormat look = cursor.blockFormat();
        qsizetype in_block = 0;
        for (const Span& span : inlines) {
            if (span.line_break) {
                cursor.insertText(QString(QChar::LineSeparator), base);
                continue;
            }
            QTextCharFormat f = base;
            if (span.style & book_markdown::kBold) f.setFontWeight(QFont::Bold);
            if (span.style & book_markdown::kItalic) f.setFontItalic(!base.fontItalic());
            if (span.style & book_markdown::kStrike) f.setFontStrikeOut(true);
            QString value = span.text;
            if (span.style & book_markdown::kCode) {
                f.setFontFamilies(kMono);
                f.setFontPointSize(base.fontPointSize() * 0.9);
                f.setBackground(QColor(0xEE, 0xEE, 0xEE));
            }
            // A line feed would open a new block here; inline text only breaks where marked.
            for (QChar& c : value) {
                if (c == '\n' || c == '\r' || c == '\t' || c == QChar::ParagraphSeparator) c = ' ';
            }
            qsizetype from = 0;
            while (split && in_block + (value.size() - from) > kBlockChars) {
                const qsizetype room = kBlockChars - in_block;
                qsizetype cut = room > 0 ? value.lastIndexOf(' ', from + room - 1) + 1 : from;
                if (cut <= from && room > 0) {
                    // No space to break at: split the word, never a surrogate pair.
                    cut = from + room;
                    if (value[cut - 1].isHighSurrogate()) --cut;
                }
                text(cursor, value.mid(from, cut - from), f);
                continue_block(look, base);
                in_block = 0;
                from = cut;
            }
            text(cursor, value.mid(from), f);
            in_block += value.size() - from;
        }
    }

    void title_page(const PreparedBook& book) {
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignCenter);
        QTextBlockFormat title_block = centred;
        title_block.setTopMargin(from_device(height_) * 0.25);
        title_block.setBottomMargin(ref_pt(18));
        title_block.setLineHeight(112, QTextBlockFormat::ProportionalHeight);
        const bool untitled = book.title.trimmed().isEmpty();
        // A long title steps down in size so it stays on the title page.
        const qsizetype length = book.title.toUcs4().size();
        QTextCharFormat title_font = font(kSans, length <= 80 ? 22 : length <= 160 ? 18 : 15, true);
        if (untitled) title_font.setForeground(QColor(0x77, 0x77, 0x77));
        new_block(title_block, title_font);
        text(cursor_, untitled ? kUntitled : book.title, title_font);

        QTextBlockFormat rule = centred;
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                         QTextLength(QTextLength::PercentageLength, 30));
        rule.setBottomMargin(ref_pt(14));
        new_block(rule, body_font());

        QTextCharFormat sub = font(kSerif, 11);
        sub.setForeground(QColor(0x44, 0x44, 0x44));
        QTextBlockFormat sub_block = centred;
        sub_block.setBottomMargin(ref_pt(6));
        if (!book.niche.isEmpty()) {
            new_block(sub_block, sub);
            text(cursor_, kNicheLabel + book.niche, sub);
        }
        if (!book.audience.isEmpty()) {
            new_block(sub_block, sub);
            text(cursor_, kAudienceLabel + book.audience, sub);
        }
    }

    void contents(const PreparedBook& book) {
        QTextBlockFormat heading;
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setTopMargin(ref_pt(24));
        heading.setBottomMargin(ref_pt(18));
        const QTextCharFormat heading_font = font(kSans, 16, true);
        new_block(heading, heading_font);
        text(cursor_, kContentsHeading, heading_font);

        QTextBlockFormat entry;
        entry.setBottomMargin(ref_pt(4));
        // The page number sits at the right edge; a long title wraps before it.
        entry.setTabPositions({QTextOption::Tab(from_device(width_) - 1, QTextOption::RightTab)});
        entry.setRightMargin(0);
        const QTextCharFormat entry_font = body_font();
        for (const PreparedChapter& ch : book.chapters) {
            new_block(entry, entry_font);
            text(cursor_, ch.label + QStringLiteral("\t"), entry_font);
            const int start = cursor_.position();
            text(cursor_, QStringLiteral("000"), entry_font);
            toc_numbers_.emplace_back(start, cursor_.position());
        }
    }

    void chapter(const PreparedChapter& ch) {
        QTextBlockFormat heading;
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        heading.setHeadingLevel(1);
        heading.setTopMargin(ref_pt(30));
        heading.setBottomMargin(ref_pt(20));
        heading.setLineHeight(110, QTextBlockFormat::ProportionalHeight);
        const QTextCharFormat heading_font = font(kSans, 18, true);
        new_block(heading, heading_font);
        chapter_starts_.push_back(cursor_.position());
        text(cursor_, ch.label, heading_font);
        if (ch.blocks.empty()) {
            QTextCharFormat f = body_font();
            f.setFontItalic(true);
            f.setForeground(QColor(0x66, 0x66, 0x66));
            new_block(body_block(), f);
            text(cursor_, kPlaceholder, f);
            return;
        }
        Context ctx;
        ctx.top_heading = ch.top_heading;
        blocks(ch.blocks, ctx);
    }

    struct Context {
        int list_level = -1;
        int quote_depth = 0;
        int top_heading = 7;
    };

    // Left edge of text at this nesting: one indent per list level, a smaller one per quote.
    qreal left_edge(const Context& ctx) const {
        return mm(6.5) * (ctx.list_level + 1) + mm(5) * ctx.quote_depth;
    }

    QTextBlockFormat paragraph_block(const Context& ctx) const {
        QTextBlockFormat f = body_block();
        f.setLeftMargin(left_edge(ctx));
        if (ctx.quote_depth > 0) f.setRightMargin(mm(5));
        return f;
    }

    QTextCharFormat paragraph_font(const Context& ctx) const {
        QTextCharFormat f = body_font();
        if (ctx.quote_depth > 0) {
            f.setFontItalic(true);
            f.setForeground(QColor(0x40, 0x40, 0x40));
        }
        return f;
    }

    void blocks(const Blocks& list, const Context& ctx, const QString& marker = {}) {
        for (size_t i = 0; i < list.size(); ++i) block(list[i], ctx, i == 0 ? marker : QString());
    }

    // A list item's marker ("•", "3.") hangs left of the item's text; a tab, measured from where
    // the first line starts, brings the text back to the item's edge.
    void marked_block(const QString& marker, const QTextCharFormat& f, QTextBlockFormat bf) {
        if (marker.isEmpty()) {
            new_block(bf, f);
            return;
        }
        bf.setTextIndent(-mm(6.5));
        bf.setTabPositions({QTextOption::Tab(ref_mm(6.5), QTextOption::LeftTab)});
        new_block(bf, f);
        QTextCharFormat mf = f;
        mf.setFontItalic(false);
        text(cursor_, marker + QStringLiteral("\t"), mf);
    }

    void block(const Block& b, const Context& ctx, const QString& marker) {
        if (!marker.isEmpty() && b.kind != Block::Kind::Paragraph) {
            marked_block(marker, paragraph_font(ctx), paragraph_block(ctx));
        }
        switch (b.kind) {
            case Block::Kind::Paragraph: {
                QTextBlockFormat bf = paragraph_block(ctx);
                const QTextCharFormat f = paragraph_font(ctx);
                if (ctx.list_level >= 0) bf.setBottomMargin(ref_pt(3));
                marked_block(marker, f, bf);
                spans(cursor_, b.inlines, f);
                break;
            }
            case Block::Kind::Heading: {
                const int level = chapter_heading_level(b.level, ctx.top_heading);
                QTextBlockFormat bf;
                bf.setHeadingLevel(level);
                bf.setLeftMargin(left_edge(ctx));
                bf.setTopMargin(ref_pt(level == 2 ? 14 : 10));
                bf.setBottomMargin(ref_pt(level == 2 ? 6 : 4));
                QTextCharFormat f = font(kSans, level == 2 ? 13.5 : level == 3 ? 11.5 : 10.5, true);
                if (level == 4) f.setFontItalic(true);
                new_block(bf, f);
                heading_starts_.push_back(cursor_.position());
                spans(cursor_, b.inlines, f);
                break;
            }
            case Block::Kind::Code: {
                QTextBlockFormat bf;
                bf.setLeftMargin(left_edge(ctx) + mm(2));
                bf.setRightMargin(mm(2));
                bf.setTopMargin(ref_pt(2));
                bf.setBottomMargin(ref_pt(7));
                bf.setBackground(QColor(0xF3, 0xF3, 0xF3));
                bf.setAlignment(Qt::AlignLeft);
                const QTextCharFormat f = font(kMono, 8.5);
                new_block(bf, f);
                QString code = b.code;
                code.replace(QStringLiteral("\r"), QString());
                code.replace('\t', QStringLiteral("    "));
                code.replace(QChar::ParagraphSeparator, ' ');
                // Lines stay lines; long listings continue in further blocks (see kBlockChars).
                const QStringList lines = code.split('\n');
                qsizetype in_block = 0;
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (i > 0) {
                        if (in_block > kBlockChars) {
                            continue_block(bf, f);
                            in_block = 0;
                        } else {
                            text(cursor_, QString(QChar::LineSeparator), f);
                        }
                    }
                    text(cursor_, lines[i], f);
                    in_block += lines[i].size() + 1;
                }
                break;
            }
            case Block::Kind::Quote: {
                Context inner = ctx;
                ++inner.quote_depth;
                blocks(b.children, inner);
                break;
            }
            case Block::Kind::List: {
                Context inner = ctx;
                inner.list_level = std::min(ctx.list_level + 1, book_markdown::kMaxNesting);
                static const QString kBullets[] = {
                    QStringLiteral("\u2022"), QStringLiteral("\u2013"), QStringLiteral("\u25AA")};
                qint64 number = b.start;
                for (const Blocks& item : b.items) {
                    const QString marker = b.ordered ? QString::number(number++) + '.'
                                                     : kBullets[inner.list_level % 3];
                    if (item.empty()) {
                        marked_block(marker, paragraph_font(inner), paragraph_block(inner));
                        continue;
                    }
                    blocks(item, inner, marker);
                }
                break;
            }
            case Block::Kind::Table:
                table(b, ctx);
                break;
            case Block::Kind::Rule: {
                QTextBlockFormat bf;
                bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                               QTextLength(QTextLength::PercentageLength, 100));
                bf.setTopMargin(ref_pt(4));
                bf.setBottomMargin(ref_pt(8));
                new_block(bf, body_font());
                break;
            }
        }
    }

    void table(const Block& b, const Context& ctx) {
        const int columns = static_cast<int>(b.aligns.size());
        const int rows = static_cast<int>(b.rows.size());
        if (columns == 0 || rows == 0) return;
        // The grid is drawn by the cells (collapsed into single lines); a table border of its own
        // would be scaled differently by Qt and come out heavier than the inner lines.
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderCollapse(true);
        tf.setCellPadding(ref_mm(1.2));
        tf.setCellSpacing(0);
        tf.setHeaderRowCount(1);
        tf.setTopMargin(ref_pt(3));
        tf.setBottomMargin(ref_pt(8));
        tf.setLeftMargin(from_device(left_edge(ctx)));
        // A little under the full width: the cells' outer borders are drawn outside it.
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 98.5));
        if (fresh_) {
            // The empty block stays in front of the table; keep it from adding height.
            QTextBlockFormat tight;
            tight.setLineHeight(1, QTextBlockFormat::FixedHeight);
            cursor_.setBlockFormat(tight);
        }
        QTextTable* t = cursor_.insertTable(rows, columns, tf);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = t->cellAt(r, c);
                QTextCharFormat f = font(kSerif, 9.5);
                if (r == 0) f.setFontWeight(QFont::Bold);
                QTextCursor cc = cell.firstCursorPosition();
                QTextBlockFormat bf;
                const Align align = b.aligns[static_cast<size_t>(c)];
                bf.setAlignment(align == Align::Center  ? Qt::AlignHCenter
                                : align == Align::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft);
                cc.setBlockFormat(bf);
                cc.setBlockCharFormat(f);
                spans(cc, b.rows[static_cast<size_t>(r)][static_cast<size_t>(c)], f);
                // After the text: the cell's format lives where the text's formats are set.
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBorder(ref_pt(0.5));
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                cf.setBorderBrush(QColor(0x80, 0x80, 0x80));
                if (r == 0) cf.setBackground(QColor(0xE7, 0xE7, 0xE7));
                cell.setFormat(cf);
            }
        }
        cursor_.movePosition(QTextCursor::End);
        fresh_ = true;
    }

    QTextDocument& doc_;
    QTextCursor cursor_;
    qreal dpi_;
    qreal width_;
    qreal height_;
    bool fresh_ = true;
    std::vector<std::pair<int, int>> toc_numbers_;  // where each placeholder number lies
    std::vector<int> chapter_starts_;
    std::vector<int> heading_starts_;  // headings inside chapters
};

}  // namespace

QString render_pdf(const BookContent& book, const QString& path) {
    const PreparedBook prepared = prepare(book);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return write_error(path, file.errorString());

    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF(17, 16, 17, 10), QPageLayout::Millimeter);
    writer.setTitle(prepared.title);
    writer.setCreator(kApplication);

    const qreal dpi = writer.resolution();
    const QRectF paint = writer.pageLayout().paintRectPixels(writer.resolution());
    const qreal footer = 10.0 * dpi / 25.4;
    // Whole device pixels: the layout works in fixed point, and a fractional page height drifts
    // from page to page until a line starts a hair above the page it belongs to.
    const qreal width = std::floor(paint.width());
    const qreal height = std::floor(paint.height() - footer);

    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    PdfBuilder builder(doc, dpi, width, height);
    builder.build(prepared);

    // Laid out once, after the whole book is in. The paint device comes first: it gives the real
    // font metrics, and setting the page size last is what lays the document out against it.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    QFont base(QStringLiteral("DejaVu Serif"));
    base.setPointSizeF(10.5);
    doc.setDefaultFont(base);
    doc.setPageSize(QSizeF(width, height));
    // Qt lays a large document out lazily, a step at a time on a timer that never runs here; an
    // edit made while that is unfinished can leave the rest never laid out, and the book would
    // end early. pageCount() finishes the layout first.
    doc.pageCount();
    builder.settle_page_breaks();
    builder.fill_page_numbers();

    QPainter painter;
    if (!painter.begin(&writer)) {
        file.cancelWriting();
        return write_error(path, QStringLiteral("the PDF writer could not start"));
    }
    QFont footer_font(QStringLiteral("DejaVu Sans"));
    footer_font.setPointSizeF(8.5);
    int pages = doc.pageCount();
    if (!builder.ends_within(pages)) {
        // Should the layout still have stopped short, lay it all out again from the start.
        doc.setPageSize(QSizeF(width, height + 1));
        doc.setPageSize(QSizeF(width, height));
        pages = doc.pageCount();
        if (!builder.ends_within(pages)) {
            painter.end();
            file.cancelWriting();
            return write_error(path, QStringLiteral("the book could not be laid out in pages"));
        }
    }
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    const auto across = builder.blocks_across_pages();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage()) {
            painter.end();
            file.cancelWriting();
            return write_error(path, QStringLiteral("the PDF writer could not add a page"));
        }
        const QRectF view(0, page * height, width, height);
        painter.save();
        painter.translate(0, -page * height);
        painter.setClipRect(view);
        // Lines that only touch the page's edge belong to the neighbour page; drawing them here
        // too would put their text into this page twice (clipped away, but still extractable).
        ctx.clip = view.adjusted(0, 1, 0, -1);
        // Qt draws every line of a block that reaches into the page, the neighbour page's lines
        // too. Blocks that run over the page edge are hidden from it and drawn here line by line.
        const auto crossing = across.find(page);
        if (crossing != across.end()) {
            for (QTextBlock block : crossing->second) block.setVisible(false);
        }
        doc.documentLayout()->draw(&painter, ctx);
        if (crossing != across.end()) {
            for (QTextBlock block : crossing->second) {
                block.setVisible(true);
                const QRectF box = doc.documentLayout()->blockBoundingRect(block);
                const QBrush background = block.blockFormat().background();
                if (background.style() != Qt::NoBrush)
                    painter.fillRect(box.intersected(view), background);
                painter.setPen(Qt::black);
                // Line by line: QTextLayout::draw with a clip also draws the line above it.
                // The box's corner is the layout's position in the page, also inside a table
                // cell, where the layout's own position is relative to the cell.
                const QTextLayout* layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    const qreal top = box.top() + line.y();
                    if (top >= ctx.clip.top() - 1 && top < ctx.clip.bottom())
                        line.draw(&painter, box.topLeft());
                }
            }
        }
        painter.restore();
        // The title page carries no number.
        if (page > 0) {
            painter.setFont(footer_font);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            painter.drawText(QRectF(0, height, width, footer), Qt::AlignHCenter | Qt::AlignBottom,
                             QString::number(page + 1));
        }
    }
    if (!painter.end()) {
        file.cancelWriting();
        return write_error(path, QStringLiteral("the PDF writer failed"));
    }
    if (!file.commit()) return write_error(path, file.errorString());
    return {};
}
