// The PDF's drawing: the laid-out pages painted one by one into a QPdfWriter, with the page number
// in the footer.
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <cmath>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/epub_cover.h"
#include "modules/book_output/pdf_layout.h"
#include "modules/book_output/xml_writer.h"

namespace {

bool failed(QString* reason, const QString& why) {
    *reason = why;
    return false;
}

// The document's metadata as XMP, which is where a PDF names its language; Qt writes none of its
// own unless given one.
QByteArray xmp_metadata(const PreparedBook& book) {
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
    w.start("dc:language").start("rdf:Bag").element("rdf:li", book.language).end().end();
    w.raw("\n").end().raw("\n");  // rdf:Description
    w.start("rdf:Description")
        .attribute("xmlns:xmp", "http://ns.adobe.com/xap/1.0/")
        .attribute("rdf:about", "")
        .attribute("xmp:CreatorTool", book_text::kApplication)
        .end()
        .raw("\n");
    w.end().raw("\n").end().raw("\n");  // rdf:RDF, x:xmpmeta
    w.raw("<?xpacket end='w'?>");
    return out;
}

// The cover fills page 1: the image as large as the page's height allows, centred, on its own
// ground colour out to the page's edges.
void draw_cover_page(QPainter& painter, const QPdfWriter& writer, const QImage& cover) {
    const int dpi = writer.resolution();
    const QRectF full = writer.pageLayout().fullRectPixels(dpi);
    const QRectF paint = writer.pageLayout().paintRectPixels(dpi);
    // The painter's origin is the corner of the text area.
    const QRectF page = full.translated(-paint.topLeft());
    painter.fillRect(page, cover.pixelColor(0, 0));
    const QSizeF size = QSizeF(cover.size()).scaled(page.size(), Qt::KeepAspectRatio);
    const QRectF target(page.center().x() - size.width() / 2, page.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.drawImage(target, cover);
}

}  // namespace

bool build_pdf(const BookContent& book, QByteArray* out, QString* reason,
               qsizetype longest_chapter) {
    const PreparedBook prepared = prepare(book, longest_chapter);

    // Made in memory and saved whole, the same way as the other formats: a full disk then fails
    // the save, never a half-written PDF.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF(17, 16, 17, 10), QPageLayout::Millimeter);
    writer.setTitle(prepared.title);
    writer.setCreator(book_text::kApplication);
    if (prepared.language != QLatin1String(setting::book_language.fallback))
        writer.setDocumentXmpMetadata(xmp_metadata(prepared));
    QImage cover;
    if (book.cover_first) {
        cover = cover_image(prepared.title, prepared.niche);
        if (cover.isNull()) return failed(reason, QStringLiteral("no memory for the cover"));
    }
    // Pages before the title page: the cover's. Page numbers count it, as a reader's page box does.
    const int before = cover.isNull() ? 0 : 1;

    const qreal dpi = writer.resolution();
    const QRectF paint = writer.pageLayout().paintRectPixels(writer.resolution());
    const qreal footer = 10.0 * dpi / 25.4;
    // Whole device pixels: the layout works in fixed point, and a fractional page height drifts
    // from page to page until a line starts a hair above the page it belongs to.
    const qreal width = std::floor(paint.width());
    const qreal height = std::floor(paint.height() - footer);

    const PdfPages laid_out = lay_out_pages(prepared, &writer, dpi, width, height, 1 + before);
    if (laid_out.count == 0)
        return failed(reason, QStringLiteral("the book could not be laid out in pages"));
    QTextDocument& doc = *laid_out.document;
    const int pages = laid_out.count;
    const auto& across = laid_out.across;

    QPainter painter;
    if (!painter.begin(&writer))
        return failed(reason, QStringLiteral("the PDF writer could not start"));
    QFont footer_font(QStringLiteral("DejaVu Sans"));
    footer_font.setPointSizeF(8.5);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    if (before > 0) draw_cover_page(painter, writer, cover);
    for (int page = 0; page < pages; ++page) {
        if ((page > 0 || before > 0) && !writer.newPage()) {
            painter.end();
            return failed(reason, QStringLiteral("the PDF writer could not add a page"));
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
                             QString::number(page + 1 + before));
        }
    }
    if (!painter.end()) return failed(reason, QStringLiteral("the PDF writer failed"));
    *out = bytes;  // shared, not copied
    return true;
}

bool render_pdf(const BookContent& book, const QString& path, QString* error) {
    QByteArray bytes;
    QString reason;
    const bool built = build_pdf(book, &bytes, &reason);
    return save_built(path, built, bytes, reason, error);
}
