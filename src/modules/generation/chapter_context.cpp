/*
 * Builds the bounded text that tells a chapter request where it stands in the book. block() lists
 * the chapters, drops the ones farthest from the current chapter until the list fits, then adds
 * the chapter's place and, when there is one, the previous chapter's summary. Each fixed phrase is
 * chosen in English or Indonesian by one flag. fingerprint() stands apart and hashes a chapter's
 * text for comparison with a stored value.
 */
#include "modules/generation/chapter_context.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>

#include "modules/generation/ebook_project.h"
#include "modules/generation/project_sections.h"
#include "modules/generation/prompts_en.h"

namespace chapter_context {

namespace {

// At most `longest` characters on one line, whole code points, "…" where it was cut.
QString bounded(QString text, qsizetype longest) {
    // A line feed inside a title would otherwise split its entry in the contents list.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    if (text.size() <= longest) return text;
    // One place is kept for the ellipsis: with a bound of 120, at most 119 UTF-16 units stay, or
    // 118 if the cut would split a surrogate pair.
    qsizetype end = longest - 1;
    if (end > 0 && text[end - 1].isHighSurrogate()) --end;
    return text.left(end).trimmed() + QChar(u'\u2026');
}

QString bounded_summary(QString summary) {
    summary = summary.trimmed();
    if (summary.size() <= kLongestSummary) return summary;
    QString cut = summary.left(kLongestSummary);
    if (cut.back().isHighSurrogate()) cut.chop(1);
    const qsizetype sentence =
        std::max({cut.lastIndexOf(QStringLiteral(". ")), cut.lastIndexOf(QStringLiteral(".\n")),
                  cut.lastIndexOf(QLatin1Char('\n'))});
    // A sentence end counts only in the second half: one at 1400 keeps 1401 units, while one at
    // 300 would lose too much, so the hard cut stays. No match gives -1 and also fails this test.
    if (sentence > kLongestSummary / 2) cut.truncate(sentence + 1);
    return cut.trimmed() + QStringLiteral(" …");
}

}  // namespace

QString block(const QString& book_title, const Json& toc, int position,
              const std::optional<PreviousChapter>& previous, const BookLanguage& language) {
    const bool english = language.is_english();
    QStringList lines;
    int count = 0;
    if (toc.is_array()) {
        count = static_cast<int>(toc.size());
        int at = 0;
        for (const Json& entry : toc) {
            ++at;
            const auto number = chapter_number_of(entry);
            // Both values go in with one arg call, so a "%1" inside a title stays literal.
            QString line = QStringLiteral("%1. %2").arg(
                number ? QString::number(*number) : QStringLiteral("?"),
                bounded(project_sections::chapter_title(entry), kLongestTitle));
            // The mark follows the place in the array, not the chapter's own number, so gaps or
            // repeated numbers do not move it.
            if (at == position)
                line += english ? prompts_en::context_current()
                                : QStringLiteral("  ← bab yang sedang ditulis");
            lines << line;
        }
    }
    // A table too long for the bound keeps the chapters nearest this one.
    qsizetype size = 0;
    // The extra one is the line feed each entry gets when the list is written.
    for (const QString& line : std::as_const(lines)) size += line.size() + 1;
    int first = 0;
    int last = static_cast<int>(lines.size());  // one past
    while (size > kLongestContents && last - first > 1) {
        // Drop from the side farther from the chapter.
        const int here = std::clamp(position - 1, first, last - 1);
        if (here - first > last - 1 - here)
            size -= lines[first++].size() + 1;
        else
            size -= lines[--last].size() + 1;
    }
    QString contents;
    // The index of the first kept line is also the number of lines dropped before it.
    if (first > 0)
        contents +=
            (english ? prompts_en::context_earlier() : QStringLiteral("… (%1 bab sebelumnya)\n"))
                .arg(first);
    for (int i = first; i < last; ++i) contents += lines[i] + QLatin1Char('\n');
    if (last < lines.size())
        contents +=
            (english ? prompts_en::context_later() : QStringLiteral("… (%1 bab berikutnya)\n"))
                .arg(lines.size() - last);

    QString text = (english ? prompts_en::context_heading()
                            : QStringLiteral("KONTEKS BUKU:\nJudul buku: %1\nDaftar isi:\n%2"))
                       .arg(bounded(book_title, kLongestTitle * 2), contents);
    text += (english ? prompts_en::context_place()
                     : QStringLiteral("Bab ini adalah bab ke-%1 dari %2. Fokus pada isi bab ini "
                                      "saja: jangan mengulang materi yang dibahas bab lain di "
                                      "daftar isi, cukup rujuk bab itu bila perlu.\n"))
                .arg(position)
                .arg(count);
    // A summary of nothing but white space adds no paragraph.
    if (previous && !previous->summary.trimmed().isEmpty()) {
        text +=
            (english ? prompts_en::context_previous()
                     : QStringLiteral(
                           "\nRingkasan bab sebelumnya (Bab %1: %2):\n%3\n"
                           "Sambungkan alurnya dengan bab sebelumnya tanpa mengulang isinya.\n"))
                .arg(QString::number(previous->number), bounded(previous->title, kLongestTitle),
                     bounded_summary(previous->summary));
    }
    return text;
}

// Gives lowercase hex of the UTF-8 bytes. Any change to the text, even a space, gives another
// value, and changing the encoding or hash here would make every stored summary look out of date.
std::string fingerprint(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace chapter_context
