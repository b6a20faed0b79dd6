#include "book_writers.h"

#include "fuzz_support.h"

namespace book_writers {

BookContent book_from_input(const uint8_t* data, size_t size, size_t chapters) {
    const QStringList parts = fuzz::fields(data, size);
    BookContent book;
    book.title = parts.first();
    book.niche = QStringLiteral("Fuzzing");
    book.target_audience = QStringLiteral("Pembaca yang teliti");
    // The title page's other lines and the front and back matter come from the input too: the
    // title's second line is the subtitle, its third the author; the first chapter's text opens
    // the book again as its introduction, the last one's closes it.
    const QStringList title_lines = book.title.split(QLatin1Char('\n'));
    book.subtitle = title_lines.value(1);
    book.author = title_lines.value(2);
    book.description = title_lines.value(3);
    for (qsizetype i = 1; i < parts.size() && size_t(i) <= chapters; ++i) {
        const QString& part = parts.at(i);
        const qsizetype line_end = part.indexOf(QLatin1Char('\n'));
        BookChapter chapter;
        chapter.number = i;
        chapter.title = line_end < 0 ? part : part.left(line_end);
        chapter.text = line_end < 0 ? QString() : part.mid(line_end + 1);
        book.chapters.push_back(std::move(chapter));
    }
    if (!book.chapters.empty()) {
        book.introduction = book.chapters.front().text;
        book.conclusion = book.chapters.back().text;
    }
    return book;
}

}  // namespace book_writers
