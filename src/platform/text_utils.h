#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Text rules of the system: counting and classifying by Unicode code points, never bytes or UTF-16.
namespace text {

qsizetype code_point_count(const QString& s);
// Maximal runs of code points that are not white space (QChar::isSpace, line ends included).
qsizetype word_count(const QString& s);
// The first n code points (the whole text when shorter).
QString left_code_points(const QString& s, qsizetype n);

// Letters and digits (any script), space, hyphen and underscore are kept; then trimmed at both ends
// and every space becomes an underscore.
QString safe_name(const QString& s);

// A local clock reading with microseconds (QDateTime alone has milliseconds).
struct Timestamp {
    QDateTime local;  // seconds resolution is what matters here
    int microsecond = 0;
};
Timestamp now();
// 2025-01-31T14:05:09.123456; the fraction is left out when the microseconds are zero.
QString iso_format(const Timestamp& t);
// 20250131_140509
QString compact_format(const Timestamp& t);

// The text with every line longer than `limit` UTF-16 units broken into lines of at most that many:
// after the last space within the limit, or hard at the limit (never inside a surrogate pair).
// Text views lay a line out in more than linear time; this keeps one long line from freezing them.
QString break_long_lines(const QString& s, qsizetype limit);

// "Bab {n}: {title}"
QString chapter_label(qint64 number, const QString& title);
// Text before the first colon, every "Bab" deleted, trimmed, read as a decimal integer. A number
// beyond the 64-bit range is no number: it never wraps into another chapter's.
std::optional<qint64> chapter_number_from_label(const QString& label);

// Qt reads "&" in button, check box, group box, tab and menu texts as a shortcut marker; doubling
// it shows the text as written.
QString ui_text(const QString& s);

// 1234567 -> "1,234,567"
QString grouped(qint64 n);
// Shortest decimal text that reads back to the same double (0.7, 1e-05, 1.0 keeps its ".0").
QString shortest_double(double value);

}  // namespace text
