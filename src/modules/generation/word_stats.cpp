#include "modules/generation/word_stats.h"

#include <cmath>

#include "modules/generation/ebook_generator.h"
#include "platform/text_utils.h"

namespace word_stats {

namespace {

bool written_without_blanks(char32_t code_point) {
    switch (QChar::script(code_point)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            return true;
        default:
            return false;
    }
}

// Words for measuring against the budget: runs of non-blank code points, where each character of
// a script without blanks between words is a word of its own.
qsizetype measured_words(const QString& text) {
    qsizetype words = 0;
    bool in_word = false;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c)) {
            in_word = false;
        } else if (written_without_blanks(c)) {
            ++words;
            in_word = false;
        } else {
            if (!in_word) ++words;
            in_word = true;
        }
    }
    return words;
}

}  // namespace

qsizetype words_for_tokens(int max_tokens) {
    if (max_tokens <= 0) return 0;
    return static_cast<qsizetype>(std::floor(max_tokens * words_per_token));
}

bool is_short(const QString& text, int max_tokens) {
    if (text::word_count(text) == 0) return false;
    // Compared in integers: words * 3 < allowed, so a third is never rounded.
    return measured_words(text) * 3 < words_for_tokens(max_tokens);
}

Book count_book(const EbookProject& project, int max_tokens) {
    Book book;
    if (!project.table_of_contents.is_array()) return book;
    for (const Json& entry : project.table_of_contents) {
        ++book.chapters;
        const auto number = chapter_number_of(entry);
        if (!number || !project.chapters_content.is_object()) continue;
        const auto it = project.chapters_content.find(std::to_string(*number));
        if (it == project.chapters_content.end() || !it->is_string()) continue;
        const QString text = json_io::qstr(it->get<std::string>());
        // Written as step 4 sees it: any text at all.
        if (text.isEmpty()) continue;
        ++book.written;
        book.total_words += text::word_count(text);
        if (is_short(text, max_tokens)) ++book.short_chapters;
    }
    return book;
}

}  // namespace word_stats
