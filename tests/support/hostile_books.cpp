/*
 * Generates large or malformed text for tests and wraps it as chapter 2 of a BookContent or of a
 * saved-project JSON document, after an ordinary chapter 1. Small builders each stress one shape,
 * and chapter_texts runs them all for one size. Sizes count QString's UTF-16 units, except in
 * broken_saved_project, which splices raw bytes into finished JSON.
 */
#include "support/hostile_books.h"

#include <QStringList>
#include <algorithm>

namespace hostile_books {
namespace {

// Scales a count given for 10 MB of text down (or up) to the size asked for, never below `floor`.
qsizetype scaled(qsizetype at_ten_mb, qsizetype bytes, qsizetype floor = 2) {
    // Multiplying before dividing keeps the fraction: 5000 at 1 MiB gives 500, while at 1 KiB the
    // quotient is 0 and the floor applies.
    return std::max(floor, at_ten_mb * bytes / (10 * 1024 * 1024));
}

QString long_word(qsizetype bytes) {
    QString out;
    out.reserve(bytes);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    while (out.size() < bytes) out += letters;
    // Whole alphabets overshoot by up to 25 letters; the cut makes the length exact.
    out.truncate(bytes);
    return out;
}

// One line without a break; the last word may run up to 7 characters past the size, within the 16
// reserved.
QString long_paragraph(qsizetype bytes) {
    QString out;
    out.reserve(bytes + 16);
    for (qsizetype i = 0; out.size() < bytes; ++i) out += QStringLiteral("kata%1 ").arg(i % 1000);
    return out;
}

QString table(qsizetype columns, qsizetype rows) {
    QString out;
    const auto row = [&](const QString& cell) {
        QStringList cells;
        // Only cells holding a % take the column number, so "---" stays as it is while "r2c%1"
        // becomes r2c0, r2c1 and so on.
        for (qsizetype c = 0; c < columns; ++c) cells << (cell.contains('%') ? cell.arg(c) : cell);
        out += QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    };
    row(QStringLiteral("K%1"));
    row(QStringLiteral("---"));
    for (qsizetype r = 0; r < rows; ++r) row(QStringLiteral("r") + QString::number(r) + "c%1");
    return out;
}

// Nesting `depth` deep on one line ("- - - x", "> > > x"), repeated until about `bytes` long.
QString nested(const QString& opener, qsizetype depth, qsizetype bytes) {
    QString one;
    for (qsizetype i = 0; i < depth; ++i) one += opener;
    one += QStringLiteral("inti\n\n");
    // One copy goes in whatever the size: 10000 levels of "- " make 20006 characters, so asking
    // for 50000 gives two copies, 40012 in all.
    QString out = one;
    while (out.size() + one.size() <= bytes) out += one;
    return out;
}

QString deep_emphasis(qsizetype depth, qsizetype bytes) {
    QString open, close;
    for (qsizetype i = 0; i < depth; ++i) {
        const QChar mark = i % 2 ? '_' : '*';
        open += mark + QStringLiteral("w%1 ").arg(i);
        // Closers go in front so the innermost level closes first: depth 2 gives "*w0 _w1 inti w1_
        // w0*".
        close = QStringLiteral(" w") + QString::number(i) + mark + close;
    }
    const QString one = open + QStringLiteral("inti") + close + QStringLiteral("\n\n");
    QString out = one;
    while (out.size() + one.size() <= bytes) out += one;
    return out;
}

QString headings(qsizetype count) {
    QString out;
    for (qsizetype i = 0; i < count; ++i)
        out += QStringLiteral("%1 Judul %2\n\n").arg(QString(1 + i % 3, '#')).arg(i);
    return out;
}

// Controls, NUL, lone surrogates, noncharacters and the replacement character, between words.
QString controls(qsizetype bytes) {
    QString out;
    // The words between the two surrogates keep them from forming a valid pair.
    const QString piece = QStringLiteral("teks") + QChar(0) + QChar(0x1) + QChar(0x7F) +
                          QChar(0x85) + QChar(0xD800) + QStringLiteral(" lalu ") + QChar(0xDC00) +
                          QChar(0xFFFE) + QChar(0xFFFD) + QStringLiteral(" akhir\n");
    while (out.size() < bytes) out += piece;
    return out;
}

BookChapter chapter(qint64 number, const QString& title, const QString& text) {
    BookChapter c;
    c.number = number;
    c.title = title;
    c.text = text;
    return c;
}

}  // namespace

std::vector<Input> chapter_texts(qsizetype bytes) {
    // Nesting this deep is a few kilobytes; it is repeated to fill the size.
    constexpr qsizetype depth = 10000;
    return {
        {"long_word", long_word(bytes)},
        {"long_paragraph", long_paragraph(bytes)},
        {"wide_table", table(scaled(5000, bytes), 3)},
        {"long_table", table(3, scaled(50000, bytes))},
        {"deep_list", nested(QStringLiteral("- "), depth, bytes)},
        {"deep_quote", nested(QStringLiteral("> "), depth, bytes)},
        {"deep_emphasis", deep_emphasis(depth, bytes)},
        {"headings", headings(scaled(100000, bytes))},
        {"controls", controls(bytes)},
    };
}

// Builds the whole set to pick one text, so each call costs as much as chapter_texts; an unknown
// name gives an empty string.
QString chapter_text(const char* name, qsizetype bytes) {
    for (Input& input : chapter_texts(bytes)) {
        if (qstrcmp(input.name, name) == 0) return input.text;
    }
    return {};
}

BookContent book_with(const QString& hostile_text) {
    BookContent book;
    book.title = QStringLiteral("Buku Uji");
    book.niche = QStringLiteral("Ketahanan");
    book.target_audience = QStringLiteral("Penguji");
    book.chapters.push_back(chapter(1, QStringLiteral("Biasa"), QStringLiteral("Bab biasa.\n")));
    book.chapters.push_back(chapter(2, QStringLiteral("Liar"), hostile_text));
    return book;
}

Json saved_project_with(const QString& hostile_text) {
    Json doc = Json::object();
    doc["metadata"] = {{"idea", "Uji"},
                       {"title", "Buku Uji"},
                       {"niche", "Ketahanan"},
                       {"target_audience", "Penguji"}};
    doc["table_of_contents"] = Json::array({{{"chapter_number", 1}, {"chapter_title", "Biasa"}},
                                            {{"chapter_number", 2}, {"chapter_title", "Liar"}}});
    // The keys are the chapter numbers as strings, matching chapter_number above.
    doc["chapters_content"] = {{"1", "Bab biasa."}, {"2", json_io::sstr(hostile_text)}};
    doc["generation_status"] = Json::object();
    doc["saved_at"] = "2024-01-01T00:00:00";
    return doc;
}

QByteArray broken_saved_project(qsizetype bytes) {
    QByteArray text;
    // Bytes no UTF-8 decoder may accept: stray and truncated sequences, an overlong NUL, an encoded
    // surrogate; and a raw NUL, which JSON allows only escaped.
    static const char raw[] = "teks \xff\xfe \xc3\x28 \x80 \xc0\x80 nul\0nul \xed\xa0\x80 akhir ";
    // The explicit length keeps what follows the embedded NUL; the minus one leaves out the
    // literal's terminator.
    const QByteArray piece(raw, sizeof raw - 1);
    while (text.size() < bytes) text += piece;
    QByteArray doc =
        json_io::dump(saved_project_with(QStringLiteral("@@")), json_io::Form::Library);
    // Spliced in after dumping, since these bytes would not survive a QString intact. They hold no
    // quote or backslash, so the JSON string around them still ends at its own quote.
    doc.replace("@@", text);
    return doc;
}

}  // namespace hostile_books
