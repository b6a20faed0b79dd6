#include "modules/book_output/epub_cover.h"

#include <zlib.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <array>
#include <vector>

#include "modules/book_output/book_prepared.h"
#include "modules/book_output/book_zip.h"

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
    // Read as 32-bit pixels row by row: the cover is drawn so, and no second copy of a 16 MB image
    // is made.
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    const int width = image.width();
    const int height = image.height();

    clear_upper_vector_state();
    z_stream zs{};
    if (deflateInit2(&zs, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    QByteArray idat;
    // The deflated bytes go through one small buffer, not a buffer as large as the image.
    std::array<Bytef, 64 * 1024> out_buffer;
    const auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            zs.next_out = out_buffer.data();
            zs.avail_out = static_cast<uInt>(out_buffer.size());
            status = deflate(&zs, flush);
            if (status == Z_STREAM_ERROR) return false;
            idat.append(reinterpret_cast<const char*>(out_buffer.data()),
                        qsizetype(out_buffer.size() - zs.avail_out));
        } while (zs.avail_out == 0);
        return flush != Z_FINISH || status == Z_STREAM_END;
    };
    // Filter "None" on every row: the cover's flat ground and runs of one colour are repeats the
    // fastest deflate level finds at once, and trying the other filters row by row (as libpng
    // does) takes several times as long for a file hardly smaller.
    std::vector<uchar> row(size_t(width) * 3 + 1);
    row[0] = 0;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = row.data() + 1;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            *out++ = uchar(qRed(pixel));
            *out++ = uchar(qGreen(pixel));
            *out++ = uchar(qBlue(pixel));
        }
        zs.next_in = row.data();
        zs.avail_in = static_cast<uInt>(row.size());
        ok = drain(y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
    }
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
