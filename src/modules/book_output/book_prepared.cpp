#include "modules/book_output/book_prepared.h"

#include <QFile>
#include <algorithm>

#include "platform/json_io.h"

namespace {

// Titles are single lines on every page they appear on.
QString one_line(const QString& text) {
    QString out = book_markdown::clean_text(text);
    for (QChar& c : out) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

}  // namespace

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

int chapter_heading_level(int level, int top) { return std::clamp(2 + level - top, 2, 4); }

QString write_error(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

bool save_whole(const QString& path, const QByteArray& bytes, QString* error) {
    QString reason;
    if (json_io::write_file(path, bytes, &reason)) return true;
    *error = write_error(path, reason);
    return false;
}

QByteArray fixed_part(const char* name) {
    QFile file(QStringLiteral(":/book/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
