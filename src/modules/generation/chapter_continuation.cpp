#include "modules/generation/chapter_continuation.h"

#include <QRegularExpression>
#include <algorithm>

namespace chapter_continuation {

namespace {

// The seam the model is asked to repeat: about this many characters, from a word's start.
constexpr qsizetype kSeamLength = 60;
// How far back from the text's end a repeat may start: the model repeats a sentence or two at
// most.
constexpr qsizetype kLongestRepeat = 2000;
// A repeat shorter than this is taken for words shared by chance (a short word, one letter),
// unless it is the whole seam the model was asked for.
constexpr qsizetype kShortestRepeat = 8;

bool is_sentence_end(QChar c) {
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026' || c == u'\u3002' ||
           c == u'\uff01' || c == u'\uff1f';
}

// Marks that sit on the word before them, with no space.
bool is_closing(QChar c) {
    return is_sentence_end(c) || c == u',' || c == u';' || c == u':' || c == u')' || c == u']' ||
           c == u'}' || c == u'\u201d' || c == u'\u2019' || c == u'\u00bb' || c == u'%';
}

// Marks after which the next word follows with no space.
bool is_opening(QChar c) {
    return c == u'(' || c == u'[' || c == u'{' || c == u'\u201c' || c == u'\u2018' ||
           c == u'\u00ab' || c == u'/';
}

qsizetype trimmed_end(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    return end;
}

qsizetype leading_blanks(QStringView text) {
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace()) ++lead;
    return lead;
}

// Never between the two halves of a surrogate pair.
qsizetype whole_code_point(const QString& text, qsizetype at) {
    if (at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        return at + 1;
    return at;
}

bool starts_word(QStringView text, qsizetype at) { return at == 0 || text[at - 1].isSpace(); }

// Where a repeat of text[at, end) ends in `continuation` (from `from`), comparing every run of
// blanks as one; -1 when the continuation does not begin with it.
qsizetype repeat_end(QStringView text, qsizetype at, qsizetype end, QStringView continuation,
                     qsizetype from) {
    qsizetype i = at;
    qsizetype j = from;
    while (i < end) {
        if (j >= continuation.size()) return -1;
        if (text[i].isSpace()) {
            if (!continuation[j].isSpace()) return -1;
            while (i < end && text[i].isSpace()) ++i;
            while (j < continuation.size() && continuation[j].isSpace()) ++j;
            continue;
        }
        if (text[i] != continuation[j]) return -1;
        ++i;
        ++j;
    }
    return j;
}

QStringView last_line(QStringView text) {
    const qsizetype from = text.lastIndexOf(u'\n') + 1;
    return text.mid(from);
}

QStringView first_line(QStringView text) {
    const qsizetype to = text.indexOf(u'\n');
    return to < 0 ? text : text.left(to);
}

bool is_table_row(QStringView line) { return line.trimmed().startsWith(u'|'); }

bool is_list_item(QStringView line) {
    static const QRegularExpression item(QStringLiteral(R"(^\s*([-*+]|\d+[.)])\s)"));
    return item.match(line.toString()).hasMatch();
}

bool starts_block(QStringView text) {
    static const QRegularExpression block(QStringLiteral(R"(^(#|[-*+] |\d+[.)] |\||>|```))"));
    return block.match(text.toString()).hasMatch();
}

// How many line breaks the seam wants between the text's last line and the continuation's body:
// none in running text, one where a table's rows or a list's items go on, two for a new block.
int line_breaks_wanted(QStringView text_end_line, QStringView blanks, QStringView body) {
    const bool breaks = blanks.contains(u'\n');
    if (is_table_row(text_end_line) && is_table_row(first_line(body))) {
        // A whole row ends with its bar: the next row starts on the next line. A row cut inside
        // goes on as written.
        if (text_end_line.trimmed().endsWith(u'|') || breaks) return 1;
        return 0;
    }
    if (is_list_item(text_end_line) && is_list_item(first_line(body))) return 1;
    if (breaks || starts_block(body)) return 2;
    return 0;
}

}  // namespace

QString tail_for_request(const QString& text) {
    if (text.size() <= kLongestTail) return text;
    const qsizetype from = whole_code_point(text, text.size() - kLongestTail);
    // From the first paragraph, or else sentence, that starts inside the window.
    const qsizetype paragraph = text.indexOf(QStringLiteral("\n\n"), from);
    if (paragraph >= 0) {
        qsizetype start = paragraph + 2;
        while (start < text.size() && text[start] == u'\n') ++start;
        if (start < text.size()) return text.mid(start);
    }
    for (qsizetype i = from; i + 1 < text.size(); ++i) {
        if (is_sentence_end(text[i]) && text[i + 1].isSpace()) {
            const qsizetype start = i + 1 + leading_blanks(QStringView(text).mid(i + 1));
            if (start < text.size()) return text.mid(start);
        }
    }
    return text.mid(from);
}

QString seam_words(const QString& text) {
    const qsizetype end = trimmed_end(text);
    if (end <= kSeamLength) return text.left(end).trimmed();
    const QStringView view(text);
    for (qsizetype at = end - kSeamLength; at < end; ++at) {
        if (!text[at].isSpace() && starts_word(view, at)) return text.mid(at, end - at);
    }
    // One long word: its last characters.
    const qsizetype at = whole_code_point(text, end - kSeamLength);
    return text.mid(at, end - at);
}

QString instruction(const QString& text) {
    return QStringLiteral(
               "Bab di atas terhenti sebelum selesai. Lanjutkan tepat dari titik teks itu "
               "berhenti, dengan gaya dan format yang sama, sampai bab ini selesai.\n"
               "- Mulailah jawaban dengan mengulang persis kata-kata terakhir ini, lalu teruskan "
               "langsung dari situ (bila berhenti di tengah kata atau kalimat, selesaikan kata "
               "atau kalimat itu):\n%1\n"
               "- Bila teks berhenti di dalam tabel atau daftar, teruskan baris tabel atau "
               "daftarnya\n"
               "- Jangan mengulang teks lain yang sudah ada\n"
               "- Jangan menulis ulang judul bab\n"
               "- Tulis hanya lanjutannya, tanpa pengantar atau komentar")
        .arg(seam_words(text));
}

std::vector<ChatMessage> request_messages(const QString& system_message,
                                          const QString& chapter_prompt, const QString& text) {
    return {{QStringLiteral("system"), system_message},
            {QStringLiteral("user"), chapter_prompt},
            {QStringLiteral("assistant"), tail_for_request(text)},
            {QStringLiteral("user"), instruction(text)}};
}

QString join(const QString& text, const QString& continuation) {
    const qsizetype core_end = trimmed_end(text);
    const QStringView core = QStringView(text).left(core_end);
    const QStringView tail_blanks = QStringView(text).mid(core_end);
    const QStringView reply(continuation);
    const qsizetype reply_start = leading_blanks(reply);

    // The model often starts by repeating the last words it was given (as it is asked to): the
    // longest repeat of the text's end, starting at a word, goes. What follows it joins the text
    // exactly where the repeat ends.
    qsizetype after_repeat = -1;
    if (core_end > 0) {
        const QString seam = seam_words(text);
        const qsizetype earliest = std::max<qsizetype>(0, core_end - kLongestRepeat);
        for (qsizetype at = earliest; at < core_end; ++at) {
            if (core[at].isSpace() || !starts_word(core, at)) continue;
            const qsizetype length = core_end - at;
            if (length < kShortestRepeat && core.mid(at) != QStringView(seam)) continue;
            const qsizetype end = repeat_end(core, at, core_end, reply, reply_start);
            if (end >= 0) {
                after_repeat = end;
                break;
            }
        }
    }
    const QStringView rest = after_repeat >= 0 ? reply.mid(after_repeat) : reply.mid(reply_start);
    const qsizetype body_start = after_repeat >= 0 ? leading_blanks(rest) : 0;
    const QStringView blanks = after_repeat >= 0 ? rest.left(body_start) : reply.left(reply_start);
    QStringView body = rest.mid(body_start);
    while (!body.isEmpty() && body.back().isSpace()) body.chop(1);
    if (body.isEmpty()) return text;
    if (core_end == 0) return text + body.toString();

    const int wanted = line_breaks_wanted(last_line(core), blanks, body);
    QString seam;
    if (wanted > 0) {
        const int present = static_cast<int>(tail_blanks.count(u'\n'));
        seam = QString(std::max(0, wanted - present), u'\n');
    } else if (!tail_blanks.isEmpty()) {
        // The text already ends with its own blank.
    } else if (after_repeat >= 0) {
        // The repeat ran on: the model's own blank (or none, inside a word) is the seam.
        seam = blanks.toString();
    } else if (blanks.isEmpty() && (is_closing(body.front()) || is_opening(core.back()))) {
        // Punctuation sits on the word before it; a word after an opening bracket sits on it.
    } else {
        seam = QStringLiteral(" ");
    }
    return text + seam + body.toString();
}

}  // namespace chapter_continuation
