#include "modules/book_output/epub_cover.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include "modules/book_output/book_prepared.h"

namespace {

// The cover's named colours.
const QColor kGround(0x1F, 0x38, 0x64);    // deep blue
const QColor kTitleInk(0xFF, 0xFF, 0xFF);  // white
const QColor kAccent(0xE8, 0xB9, 0x4A);    // warm gold: the rules and the niche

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

QImage cover_image(const QString& title, const QString& niche, int image_width) {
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
        const QString title_text = title.trimmed().isEmpty() ? book_text::kUntitled : title;
        set_text(painter, shown(title_text), QRectF(kMargin, 520, width, 1360), 150, 48, true,
                 kTitleInk);
        if (!niche.trimmed().isEmpty()) {
            painter.fillRect(QRectF(centre - 120, 1960, 240, 8), kAccent);
            set_text(painter, shown(niche), QRectF(kMargin, 2040, width, 360), 72, 36, false,
                     kAccent);
        }
    }
    return image;
}

bool draw_cover(const QString& title, const QString& niche, QByteArray* png, QString* error,
                int image_width) {
    const QImage image = cover_image(title, niche, image_width);
    if (image.isNull()) {
        *error = QStringLiteral("no memory for the cover image");
        return false;
    }
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        *error = QStringLiteral("the cover could not be drawn: %1").arg(writer.errorString());
        return false;
    }
    return true;
}
