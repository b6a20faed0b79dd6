/*
 * Turns raw fuzz bytes into a book of a title and numbered chapters, with fixed niche and audience
 * texts, so the input alone decides what the writers see.
 */
#include "book_writers.h"

#include "fuzz_support.h"

namespace book_writers {

BookContent book_from_input(const uint8_t* data, size_t size, size_t chapters) {
    const QStringList parts = fuzz::fields(data, size);
    BookContent book;
    // fields() returns at least one string, even for empty input, so first() has an element to
    // read.
    book.title = parts.first();
    book.niche = QStringLiteral("Fuzzing");
    book.target_audience = QStringLiteral("Pembaca yang teliti");
    for (qsizetype i = 1; i < parts.size() && size_t(i) <= chapters; ++i) {
        const QString& part = parts.at(i);
        const qsizetype line_end = part.indexOf(QLatin1Char('\n'));
        BookChapter chapter;
        chapter.number = i;
        chapter.title = line_end < 0 ? part : part.left(line_end);
        chapter.text = line_end < 0 ? QString() : part.mid(line_end + 1);
        book.chapters.push_back(std::move(chapter));
    }
    return book;
}

}  // namespace book_writers
