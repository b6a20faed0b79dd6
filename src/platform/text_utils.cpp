/*
 * Counts, cuts, cleans and formats text for names, labels, times and numbers. The counting and
 * filtering functions step through a string with CodePoints, whose index stays in UTF-16 units so
 * that it can be used to slice the same string. The number functions work on unsigned magnitudes
 * or digit strings, so the extreme 64-bit values need no separate path. Nothing is shared between
 * calls.
 */
#include "platform/text_utils.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace text {
namespace {

// Walks a text by code points; a surrogate pair is one step, a lone surrogate counts on its own.
class CodePoints {
  public:
    explicit CodePoints(QStringView s) : s_(s) {}
    bool hasNext() const { return i_ < s_.size(); }
    qsizetype index() const { return i_; }
    // Needs hasNext() to be true, as the first unit is read unchecked. The index moves by 2 for a
    // surrogate pair and by 1 otherwise.
    char32_t next() {
        const QChar c = s_[i_++];
        if (c.isHighSurrogate() && i_ < s_.size() && s_[i_].isLowSurrogate())
            return QChar::surrogateToUcs4(c, s_[i_++]);
        return c.unicode();
    }

  private:
    QStringView s_;
    qsizetype i_ = 0;
};

}  // namespace

qsizetype code_point_count(const QString& s) {
    qsizetype n = 0;
    CodePoints it(s);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

qsizetype word_count(const QString& s) {
    qsizetype words = 0;
    bool in_word = false;
    CodePoints it(s);
    while (it.hasNext()) {
        const bool space = QChar::isSpace(it.next());
        // A word is counted at its first code point, so "a  b" gives 2 however many spaces lie
        // between.
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

QString left_code_points(const QString& s, qsizetype n) {
    if (n <= 0) return {};
    CodePoints it(s);
    qsizetype taken = 0;
    while (it.hasNext() && taken < n) {
        it.next();
        ++taken;
    }
    // The index is in UTF-16 units, which is what left() takes: two code points outside the BMP
    // make it 4.
    return s.left(it.index());
}

QString break_long_lines(const QString& s, qsizetype limit) {
    // With a limit of 1, stepping back from a surrogate pair would leave the cut at the line's
    // start and the loop would not advance.
    if (limit < 2) return s;
    QString out;
    qsizetype copied = 0;  // s up to here is in out
    for (qsizetype start = 0; start < s.size();) {
        qsizetype end = s.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = s.size();
        // Each pass cuts one piece off the front of the line. With limit 5, "ab cd efg" has its
        // last fitting space at 2, then again at 2 in "cd ef", giving the lines "ab ", "cd " and
        // "efg".
        while (end - start > limit) {
            // After the last space that fits, the space kept on its line; none: a hard break.
            // Searched within the line's window only, so a long word costs no rescans.
            const qsizetype space = QStringView(s).mid(start, limit).lastIndexOf(QLatin1Char(' '));
            qsizetype cut = start + space + 1;
            if (space < 0) {
                cut = start + limit;
                // The unit before the cut opens a pair, so the whole pair moves to the next line.
                if (s[cut - 1].isHighSurrogate()) --cut;
            }
            if (out.isEmpty()) out.reserve(s.size() + s.size() / limit + 1);
            out += QStringView(s).mid(copied, cut - copied);
            out += QLatin1Char('\n');
            copied = start = cut;
        }
        start = end + 1;
    }
    // Each break moves copied past 0, so 0 means that no line was too long and the text goes back
    // as it came.
    if (copied == 0) return s;
    out += QStringView(s).mid(copied);
    return out;
}

QString safe_name(const QString& s) {
    QString kept;
    kept.reserve(s.size());
    CodePoints it(s);
    while (it.hasNext()) {
        const qsizetype start = it.index();
        const char32_t cp = it.next();
        // Whole code points, so letters outside the BMP (surrogate pairs) are judged as one.
        if (QChar::isLetterOrNumber(cp) || cp == U' ' || cp == U'-' || cp == U'_')
            kept.append(QStringView(s).mid(start, it.index() - start));
    }
    // Trimming comes before the replacement, or spaces at the ends would turn into underscores. "
    // Bab 1: Awal " becomes "Bab_1_Awal"; a text with nothing to keep gives an empty name.
    return kept.trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
}

Timestamp now() {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    auto secs = duration_cast<seconds>(since_epoch);
    auto micro = (since_epoch - secs).count();
    if (micro < 0) {  // clocks before 1970 round towards zero
        // For a quarter second before 1970 the cast gives 0 seconds and -250000 microseconds; this
        // makes it -1 and 750000, so the fraction is never negative.
        micro += 1000000;
        secs -= seconds(1);
    }
    Timestamp t;
    t.local = QDateTime::fromSecsSinceEpoch(secs.count());
    t.microsecond = static_cast<int>(micro);
    return t;
}

QString iso_format(const Timestamp& t) {
    QString out = t.local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    // Padded to six digits, as 4500 microseconds must read ".004500" and not ".4500".
    if (t.microsecond != 0)
        out += QLatin1Char('.') + QStringLiteral("%1").arg(t.microsecond, 6, 10, QLatin1Char('0'));
    return out;
}

QString compact_format(const Timestamp& t) {
    return t.local.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString chapter_label(qint64 number, const QString& title) {
    // The title goes in last, so a "%1" inside it stays as written.
    return QStringLiteral("Bab %1: %2").arg(number).arg(title);
}

std::optional<qint64> chapter_number_from_label(const QString& label) {
    const qsizetype colon = label.indexOf(QLatin1Char(':'));
    QString head = colon < 0 ? label : label.left(colon);
    // "Bab 12: Awal" is cut to "Bab 12" and leaves "12"; a label without a colon is read whole.
    head.remove(QStringLiteral("Bab"));
    head = head.trimmed();
    if (head.isEmpty()) return std::nullopt;

    qsizetype i = 0;
    bool negative = false;
    if (head[0] == QLatin1Char('+') || head[0] == QLatin1Char('-')) {
        negative = head[0] == QLatin1Char('-');
        ++i;
    }
    if (i >= head.size()) return std::nullopt;
    // The magnitude as unsigned, so the smallest qint64 reads without overflow.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    CodePoints it(QStringView(head).mid(i));
    while (it.hasNext()) {
        const char32_t cp = it.next();
        // Decimal digits of any script count, like any other integer reading of a label.
        if (QChar::category(cp) != QChar::Number_DecimalDigit) return std::nullopt;
        const auto digit = quint64(QChar::digitValue(cp));
        // Tested before multiplying, so value never passes limit. For a positive number ending at
        // the top of the range, value 922337203685477580 still takes a 7 but not an 8.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (!negative) return qint64(value);
    // A magnitude of 2^63 has no positive qint64 to negate, so the minimum is returned directly.
    return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
}

QString ui_text(const QString& s) {
    QString out = s;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString grouped(qint64 n) {
    // Work on the magnitude as unsigned so the smallest qint64 has no overflow.
    const bool negative = n < 0;
    // Unsigned subtraction wraps by definition, which gives the right magnitude even for the
    // smallest qint64.
    quint64 magnitude = negative ? quint64(0) - quint64(n) : quint64(n);
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 1234567 at i = 1 and i
        // = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString shortest_double(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // The shortest round-trip digits come from to_chars; the layout follows the usual repr rules:
    // plain decimals for exponents -4..15, scientific notation otherwise.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const auto e_pos = sci.find('e');
    std::string mantissa = sci.substr(0, e_pos);
    // 1234.5 arrives as "1.2345e+03": the digits become "12345" and the exponent 3, the place of
    // the first digit.
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);

    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            // Too few digits to reach the point: 1500 has "15" and exponent 3, so two zeros and
            // ".0" are added.
            out =
                digits + std::string(static_cast<size_t>(exponent + 1 - digits.size()), '0') + ".0";
        } else {
            // The point falls inside the digits: "12345" with exponent 3 gives "1234.5".
            out = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp_buf[16];
        // The exponent has a sign and at least two digits, and a single digit gets no point: 1e16
        // gives "1e+16".
        std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        out += exp_buf;
    }
    return QString::fromStdString(sign + out);
}

}  // namespace text
