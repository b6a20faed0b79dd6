#include "modules/book_output/epub_cover.h"

#include <zlib.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <cstring>

#include "modules/book_output/book_prepared.h"

namespace {

// The cover's named colours.
const QColor kGround(0x1F, 0x38, 0x64);    // deep blue
const QColor kTitleInk(0xFF, 0xFF, 0xFF);  // white
const QColor kAccent(0xE8, 0xB9, 0x4A);    // warm gold: the rules and the byline

// Symbola last, for emoji in a title; CJK before it.
const QStringList kFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                               QStringLiteral("Symbola")};

constexpr int kMargin = 160;
// Past this many characters a title is cut: the cover cannot show more, and laying out a huge
// text at every trial size would take long. The package carries the whole title.
constexpr qsizetype kMaxShown = 400;

QString shown(const QString& text) {
    const QList<uint> points = text.toUcs4();
    if (points.size() <= kMaxShown) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kMaxShown) +
           QStringLiteral("\u2026");
}

// The text broken into centred lines of the given width; returns the height of all lines.
qreal lay_out(QTextLayout& layout, qreal width) {
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Sets the text in the box at the largest size, from max_px down, at which it fits, centred both
// ways; at min_px whatever does not fit is cut off at the box's edge.
void set_text(QPainter& painter, const QString& text, const QRectF& box, int max_px, int min_px,
              bool bold, const QColor& ink) {
    QFont font;
    font.setFamilies(kFamilies);
    font.setBold(bold);
    int px = max_px;
    QTextLayout layout(text);
    qreal height = 0;
    for (;;) {
        font.setPixelSize(px);
        layout.setFont(font);
        height = lay_out(layout, box.width());
        if (height <= box.height() || px <= min_px) break;
        px = std::max(min_px, px * 9 / 10);
    }
    painter.save();
    painter.setClipRect(box);
    painter.setPen(ink);
    const qreal top = box.top() + std::max<qreal>(0, (box.height() - height) / 2);
    layout.draw(&painter, QPointF(box.left(), top));
    painter.restore();
}

}  // namespace

QImage cover_image(const QString& title, const QString& byline, int image_width,
                   const QString& untitled) {
    QImage image(image_width, image_width * kCoverHeight / kCoverWidth, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(kGround);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        if (image_width != kCoverWidth) {
            const qreal scale = qreal(image_width) / kCoverWidth;
            painter.scale(scale, scale);
        }
        const qreal width = kCoverWidth - 2 * kMargin;
        const qreal centre = kCoverWidth / 2.0;
        painter.fillRect(QRectF(centre - 120, 380, 240, 12), kAccent);
        const QString title_text = title.trimmed().isEmpty() ? untitled : title;
        set_text(painter, shown(title_text), QRectF(kMargin, 520, width, 1360), 150, 48, true,
                 kTitleInk);
        if (!byline.trimmed().isEmpty()) {
            painter.fillRect(QRectF(centre - 120, 1960, 240, 8), kAccent);
            set_text(painter, shown(byline), QRectF(kMargin, 2040, width, 360), 72, 36, false,
                     kAccent);
        }
    }
    return image;
}

QImage cover_image(const PreparedBook& book, int image_width) {
    return cover_image(book.title, book.author, image_width, book.words.untitled);
}

namespace {

void append_be32(QByteArray& out, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// A chunk: its length, its type, its data and the CRC of type and data.
void append_chunk(QByteArray& out, const char* type, const QByteArray& data) {
    append_be32(out, static_cast<quint32>(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* crc_from = reinterpret_cast<const Bytef*>(out.constData() + start);
    append_be32(out, static_cast<quint32>(crc32(crc32(0, nullptr, 0), crc_from,
                                                static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool encode_png(const QImage& source, QByteArray* png) {
    if (source.isNull()) return false;
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) return false;
    const int width = image.width();
    const int height = image.height();
    const qsizetype row_bytes = qsizetype(width) * 3;

    // Filter "Up" on every row: a flat ground and repeated rows become runs of zeros, which the
    // fastest deflate level compresses nearly as well as the slowest.
    z_stream zs{};
    if (deflateInit2(&zs, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    QByteArray idat;
    idat.resize(
        static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>((row_bytes + 1) * height))));
    zs.next_out = reinterpret_cast<Bytef*>(idat.data());
    zs.avail_out = static_cast<uInt>(idat.size());
    QByteArray row(row_bytes + 1, Qt::Uninitialized);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uchar* line = image.constScanLine(y);
        const uchar* above = y > 0 ? image.constScanLine(y - 1) : nullptr;
        row[0] = char(above ? 2 : 0);
        auto* filtered = reinterpret_cast<uchar*>(row.data() + 1);
        if (above) {
            for (qsizetype i = 0; i < row_bytes; ++i) filtered[i] = uchar(line[i] - above[i]);
        } else {
            std::memcpy(filtered, line, static_cast<size_t>(row_bytes));
        }
        zs.next_in = reinterpret_cast<Bytef*>(row.data());
        zs.avail_in = static_cast<uInt>(row.size());
        ok = deflate(&zs, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) ==
                 (y + 1 == height ? Z_STREAM_END : Z_OK) &&
             zs.avail_in == 0;
    }
    idat.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    if (!ok) return false;

    QByteArray header;
    append_be32(header, static_cast<quint32>(width));
    append_be32(header, static_cast<quint32>(height));
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive, no interlace
    png->clear();
    png->append("\x89PNG\r\n\x1a\n", 8);
    append_chunk(*png, "IHDR", header);
    append_chunk(*png, "IDAT", idat);
    append_chunk(*png, "IEND", QByteArray());
    return true;
}

bool draw_cover(const PreparedBook& book, QByteArray* png, QString* error, int image_width) {
    const QImage image = cover_image(book, image_width);
    if (image.isNull()) {
        *error = QStringLiteral("no memory for the cover image");
        return false;
    }
    if (!encode_png(image, png)) {
        *error = QStringLiteral("the cover could not be compressed");
        return false;
    }
    return true;
}
