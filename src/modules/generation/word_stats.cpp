/*
 * Counts the stretches between Unicode word boundaries that hold a letter or digit, and compares
 * the count with what a token budget could hold. count_book does this for the table's chapters,
 * finding each text by its chapter number.
 */
#include "modules/generation/word_stats.h"

#include <QTextBoundaryFinder>
#include <cmath>

#include "modules/generation/ebook_generator.h"

namespace word_stats {

namespace {

// Whether text[from, to) holds a letter or a digit, surrogate pairs taken whole.
bool holds_letter_or_digit(const QString& text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < to && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::isLetterOrNumber(c)) return true;
    }
    return false;
}

}  // namespace

qsizetype count_words(const QString& text) {
    qsizetype words = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    qsizetype from = 0;
    // The finder returns -1 when no boundary is left; stretches of spaces or punctuation are
    // passed over uncounted.
    for (qsizetype to = finder.toNextBoundary(); to >= 0; to = finder.toNextBoundary()) {
        if (holds_letter_or_digit(text, from, to)) ++words;
        from = to;
    }
    return words;
}

qsizetype words_for_tokens(int max_tokens) {
    if (max_tokens <= 0) return 0;
    return static_cast<qsizetype>(std::floor(max_tokens * words_per_token));
}

// For 1000 tokens 750 words are allowed: 249 words give 747 and are short, 250 give 750 and are
// not.
bool is_short(const QString& text, int max_tokens) {
    const qsizetype words = count_words(text);
    // Compared in integers: words * 3 < allowed, so a third is never rounded.
    return words > 0 && words * 3 < words_for_tokens(max_tokens);
}

Book count_book(const EbookProject& project, int max_tokens) {
    Book book;
    if (!project.table_of_contents.is_array()) return book;
    for (const Json& entry : project.table_of_contents) {
        // Counted before the checks, so an entry without a valid number or text still adds to
        // chapters.
        ++book.chapters;
        const auto number = chapter_number_of(entry);
        if (!number || !project.chapters_content.is_object()) continue;
        const auto it = project.chapters_content.find(std::to_string(*number));
        if (it == project.chapters_content.end() || !it->is_string()) continue;
        const QString text = json_io::qstr(it->get<std::string>());
        // Written as step 4 sees it: any text at all.
        if (text.isEmpty()) continue;
        ++book.written;
        const qsizetype words = count_words(text);
        book.total_words += words;
        // The rule of is_short, applied to the count at hand so the text is not walked twice.
        if (words > 0 && words * 3 < words_for_tokens(max_tokens)) ++book.short_chapters;
    }
    return book;
}

}  // namespace word_stats
