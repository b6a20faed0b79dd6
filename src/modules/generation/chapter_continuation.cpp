#include "modules/generation/chapter_continuation.h"

#include <QRegularExpression>
#include <algorithm>

namespace chapter_continuation {

namespace {

bool is_sentence_end(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026' || c == u'\u3002' ||
           c == u'\uff01' || c == u'\uff1f';
}

// Closing marks that may follow a sentence's end: quotes, brackets, emphasis.
bool is_closing(QChar c) {
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'*' || c == u'_' ||
           c == u'\u201d' || c == u'\u2019' || c == u'\u00bb';
}

qsizetype trimmed_end(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    return end;
}

// Where the last paragraph or sentence of text[0, end) ends, or -1 when none does.
qsizetype last_boundary(const QString& text, qsizetype end) {
    for (qsizetype i = end; i > 0; --i) {
        const QChar c = text[i - 1];
        if (c == u'\n') {
            // The end of a line: what comes before it is a whole block.
            qsizetype j = i - 1;
            while (j > 0 && text[j - 1].isSpace()) --j;
            if (j > 0) return j;
            continue;
        }
        if (i < end && !text[i].isSpace()) continue;  // not followed by a blank or the end
        qsizetype j = i;
        while (j > 0 && is_closing(text[j - 1])) --j;
        if (j > 0 && is_sentence_end(text[j - 1])) return i;
    }
    return -1;
}

bool starts_block(const QString& continuation) {
    static const QRegularExpression block(QStringLiteral(R"(^(#|[-*+] |\d+[.)] |\||>))"));
    return block.match(continuation).hasMatch();
}

}  // namespace

QString kept_part(const QString& text) {
    const qsizetype end = trimmed_end(text);
    qsizetype boundary = last_boundary(text, end);
    if (boundary < 0) return text.left(end);
    // A boundary at a line's end keeps its line break, so the continuation starts a new block.
    qsizetype after = boundary;
    while (after < end && text[after].isSpace()) ++after;
    if (QStringView(text).mid(boundary, after - boundary).contains(u'\n')) boundary = after;
    return text.left(boundary);
}

QString tail_for_request(const QString& kept) {
    if (kept.size() <= kLongestTail) return kept;
    const qsizetype from = kept.size() - kLongestTail;
    // From the first paragraph, or else sentence, that starts inside the window.
    qsizetype start = kept.indexOf(QStringLiteral("\n\n"), from);
    if (start >= 0) return kept.mid(start + 2);
    for (qsizetype i = from; i + 1 < kept.size(); ++i) {
        if (is_sentence_end(kept[i]) && kept[i + 1].isSpace()) return kept.mid(i + 2);
    }
    return kept.mid(from);
}

QString instruction() {
    return QStringLiteral(
        "Bab di atas terhenti sebelum selesai. Lanjutkan tepat dari kalimat terakhirnya, dengan "
        "gaya dan format yang sama, sampai bab ini selesai.\n"
        "- Jangan mengulang teks yang sudah ada\n"
        "- Jangan menulis ulang judul bab\n"
        "- Tulis hanya lanjutannya, tanpa pengantar atau komentar");
}

QString join(const QString& text, const QString& continuation) {
    const qsizetype kept_end = trimmed_end(text);
    const QString kept = text.left(kept_end);
    bool new_block = QStringView(text).mid(kept_end).contains(u'\n');

    QString rest = continuation;
    const auto skip_blanks = [&] {
        qsizetype lead = 0;
        while (lead < rest.size() && rest[lead].isSpace()) ++lead;
        if (QStringView(rest).left(lead).contains(u'\n')) new_block = true;
        rest = rest.mid(lead);
    };
    skip_blanks();
    rest.truncate(trimmed_end(rest));
    if (kept.isEmpty()) return rest;
    if (rest.isEmpty()) return kept;

    // The model often starts by repeating the last words it was given: the longest beginning of
    // the continuation that is the end of the text, starting at a word, goes (a few characters at
    // least, so that a letter or a short word shared by chance stays).
    constexpr qsizetype kShortestOverlap = 8;
    for (qsizetype n = std::min(rest.size(), kept.size()); n >= kShortestOverlap; --n) {
        const qsizetype at = kept.size() - n;
        if (at > 0 && !kept[at - 1].isSpace()) continue;
        if (QStringView(kept).mid(at) != QStringView(rest).left(n)) continue;
        rest = rest.mid(n);
        new_block = false;  // the repeated words ran on: what follows them says how it joins
        skip_blanks();
        if (rest.isEmpty()) return kept;
        break;
    }
    if (new_block || starts_block(rest)) return kept + QStringLiteral("\n\n") + rest;
    // Punctuation goes on the word before it.
    if (rest[0] == u',' || rest[0] == u';' || rest[0] == u':' || is_sentence_end(rest[0]))
        return kept + rest;
    return kept + QLatin1Char(' ') + rest;
}

}  // namespace chapter_continuation
