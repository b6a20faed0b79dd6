#include "modules/generation/ai_parsers.h"

#include <QRegularExpression>
#include <QStringView>
#include <optional>

#include "modules/generation/chapter_continuation.h"
#include "modules/generation/prompts_en.h"
#include "platform/text_utils.h"

namespace ai_parsers {

namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;

// A pattern whose \s means white space as QChar::isSpace (and so QString::trimmed) sees it. PCRE's
// own \s also takes U+180E, which Unicode no longer counts as white space: a label followed by it
// would then match while the trimmed capture kept it.
QRegularExpression pattern(QString source, QRegularExpression::PatternOptions options) {
    source.replace(QLatin1String("\\s"), unicode_space_class());
    return QRegularExpression(source, options);
}

// Each template begins and ends with a line feed: the raw literal opens and closes on its own line.
const QString kTitlesTemplate = QStringLiteral(R"(
Generate {num_titles} judul ebook yang menarik dan SEO-friendly berdasarkan ide berikut:

IDE: {idea}

INSTRUKSI:
1. Judul harus spesifik dan menarik perhatian
2. Gunakan power words yang engaging
3. Targetkan pain point atau benefit jelas
4. Panjang ideal: 5-10 kata
5. Hindari judul yang terlalu generic

Format output: List judul saja, tanpa numbering.
)");

const QString kNicheTemplate = QStringLiteral(R"(
Analisis niche dan target market untuk ebook dengan judul: "{title}"

Berikan analisis dalam format EXACT berikut (PENTING: ikuti format ini persis):

NICHE UTAMA: [tuliskan 1-2 kata niche utama, contoh: Digital Marketing, Health & Fitness, Personal Finance]

SUB-NICHE:
- [sub-niche 1]
- [sub-niche 2]
- [sub-niche 3]

TARGET AUDIENCE: [deskripsi detail 2-3 kalimat tentang siapa target pembaca ideal]

SEO KEYWORDS: keyword1, keyword2, keyword3, keyword4, keyword5

INSTRUKSI:
- NICHE UTAMA harus spesifik dan jelas
- SUB-NICHE harus 3 item dengan prefix "- "
- TARGET AUDIENCE minimal 2 kalimat lengkap
- SEO KEYWORDS tepat 5 keywords dipisah koma
)");

const QString kTocTemplate = QStringLiteral(R"(
Generate daftar isi (table of contents) untuk ebook berikut:

JUDUL: {title}
NICHE: {niche}
TARGET AUDIENCE: {target_audience}

INSTRUKSI:
1. Buat {num_chapters} judul bab yang logical dan progressive
2. Gunakan struktur yang mengalir dari basic ke advanced
3. Setiap judul bab harus clear dan descriptive
4. Hindari judul yang terlalu generic

Format output:
Bab 1: [Judul Bab 1]
Bab 2: [Judul Bab 2]
...
)");

const QString kChapterTemplate = QStringLiteral(R"(
Tulis konten lengkap untuk bab berikut:

BAB {chapter_number}: {chapter_title}

GAYA PENULISAN: {writing_style}

INSTRUKSI:
1. Tulis konten yang comprehensive dan valuable
2. Gunakan struktur: intro, body (3-5 sub-poin), conclusion
3. Berikan contoh praktis dan actionable
4. Panjang: {max_tokens} tokens (sekitar 1500-2000 kata)
5. Gunakan paragraf yang tidak terlalu panjang
6. Formatting yang clean dan readable{extras}

Tulis konten sekarang:
)");

const QString kChapterSystemTemplate =
    QStringLiteral("You are a professional ebook writer with {writing_style} writing style.");

// A field of a hand-edited record may hold any JSON type: texts go in as they are, other values in
// their printed form, a missing or null one as nothing.
QString field_text(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    if (it->is_string()) return json_io::qstr(it->get<std::string>());
    return repr(*it);
}

Json text_list(const QStringList& items) {
    Json list = Json::array();
    for (const QString& item : items) list.push_back(json_io::sstr(item));
    return list;
}

// The lines of a text split at line feeds, trimmed, blank ones dropped; stops after `limit`.
QStringList non_blank_lines(const QString& text, qsizetype limit) {
    QStringList lines;
    qsizetype start = 0;
    while (start <= text.size() && lines.size() < limit) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        const QString line = QStringView(text).mid(start, end - start).trimmed().toString();
        if (!line.isEmpty()) lines << line;
        start = end + 1;
    }
    return lines;
}

// Words between runs of white space.
QStringList split_at_space(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

// Unicode's default lower-casing has one rule that depends on context: a capital sigma at the end
// of a word becomes the final sigma. QString::toLower maps every sigma alike, so a Greek title
// would give keywords spelt differently from the reply's own lower-case words.
bool is_cased(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase ||
           cat == QChar::Letter_Titlecase;
}

// Marks, format characters, modifiers and the in-word punctuation (apostrophes, period, colon,
// middle dots) that do not break a word for casing.
bool is_case_ignorable(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Letter_Modifier:
        case QChar::Symbol_Modifier:
            return true;
        default:
            break;
    }
    switch (c) {
        case 0x27:
        case 0x2E:
        case 0x3A:
        case 0xB7:
        case 0x387:
        case 0x55F:
        case 0x5F4:
        case 0x2018:
        case 0x2019:
        case 0x2024:
        case 0x2027:
        case 0xFE13:
        case 0xFE52:
        case 0xFE55:
        case 0xFF07:
        case 0xFF0E:
        case 0xFF1A:
            return true;
        default:
            return false;
    }
}

QString unicode_lower(const QString& text) {
    constexpr char32_t kCapitalSigma = 0x3A3;
    if (!text.contains(QChar(kCapitalSigma))) return text.toLower();
    const QList<uint> cps = text.toUcs4();
    const qsizetype n = cps.size();
    QString out;
    qsizetype pending = 0;  // start of the run not yet lower-cased
    // Built a code point at a time: QString::fromUcs4 would drop a U+FEFF at the start of a run.
    const auto flush = [&](qsizetype end) {
        QString run;
        for (qsizetype k = pending; k < end; ++k) run += QStringView(QChar::fromUcs4(cps[k]));
        out += run.toLower();
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (cps[i] != kCapitalSigma) continue;
        flush(i);
        pending = i + 1;
        qsizetype j = i - 1;
        while (j >= 0 && is_case_ignorable(cps[j])) --j;
        bool final_sigma = j >= 0 && is_cased(cps[j]);
        if (final_sigma) {
            j = i + 1;
            while (j < n && is_case_ignorable(cps[j])) ++j;
            final_sigma = j == n || !is_cased(cps[j]);
        }
        out += QChar(final_sigma ? 0x3C2 : 0x3C3);
    }
    flush(n);
    return out;
}

// Sub-niche bullets: every non-overlapping match of the bullet pattern, left to right, first three.
// A failed attempt at a line start scans the white space that follows it, and every further line
// start inside that same run would fail the same way after scanning it again. Resuming after the
// run keeps a reply of many blank lines linear by construction, rather than relying on the
// start-of-match optimisations of the regex library in use. The reply must be valid UTF-16: each
// attempt skips the library's check of the whole subject, which would make a reply of many lines
// quadratic.
QStringList bullet_items(const QString& reply, qsizetype limit) {
    constexpr auto kAnchoredUnchecked = QRegularExpression::AnchorAtOffsetMatchOption |
                                        QRegularExpression::DontCheckSubjectStringMatchOption;
    static const QRegularExpression bullet = pattern(
        QStringLiteral(R"(^\s*[-•]\s*(.+?)$)"), kUnicode | QRegularExpression::MultilineOption);
    static const QRegularExpression leading_space = pattern(QStringLiteral(R"(\s*)"), kUnicode);
    QStringList items;
    const qsizetype n = reply.size();
    qsizetype pos = 0;  // always a line start
    while (pos < n && items.size() < limit) {
        const QRegularExpressionMatch m =
            bullet.match(reply, pos, QRegularExpression::NormalMatch, kAnchoredUnchecked);
        qsizetype resume_from;
        if (m.hasMatch()) {
            items << m.captured(1).trimmed();
            resume_from = m.capturedEnd(0);
        } else {
            // The end of the same white-space run the pattern's leading \s* covered.
            resume_from =
                leading_space.match(reply, pos, QRegularExpression::NormalMatch, kAnchoredUnchecked)
                    .capturedEnd(0);
        }
        const qsizetype next_line_feed = reply.indexOf(QLatin1Char('\n'), resume_from);
        if (next_line_feed < 0) break;
        pos = next_line_feed + 1;
    }
    return items;
}

}  // namespace

QString unicode_space_class() { return QStringLiteral(R"([\t-\r \x{85}\x{A0}\p{Z}])"); }

QString fill_placeholders(const QString& tmpl, const Placeholders& values) {
    QString out;
    out.reserve(tmpl.size());
    qsizetype i = 0;
    const qsizetype n = tmpl.size();
    while (i < n) {
        const QChar c = tmpl.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype close = tmpl.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                const QStringView name = QStringView(tmpl).mid(i + 1, close - i - 1);
                bool replaced = false;
                for (const auto& [key, value] : values) {
                    if (name == key) {
                        out += value;
                        replaced = true;
                        break;
                    }
                }
                if (replaced) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString titles_prompt(const QString& idea, int num_titles, const BookLanguage& language) {
    const QString tmpl =
        language.is_english() ? prompts_en::titles() : language.with_instruction(kTitlesTemplate);
    return fill_placeholders(tmpl, {{QStringLiteral("num_titles"), QString::number(num_titles)},
                                    {QStringLiteral("idea"), idea}});
}

QString niche_prompt(const QString& title, const BookLanguage& language) {
    const QString tmpl = language.is_english() ? prompts_en::niche()
                                               : language.with_instruction(kNicheTemplate, true);
    return fill_placeholders(tmpl, {{QStringLiteral("title"), title}});
}

QString toc_prompt(const QString& title, const Json& niche_info, int num_chapters,
                   const BookLanguage& language) {
    const QString tmpl = language.is_english() ? prompts_en::table_of_contents()
                                               : language.with_instruction(kTocTemplate, true);
    return fill_placeholders(
        tmpl, {{QStringLiteral("title"), title},
               {QStringLiteral("niche"), field_text(niche_info, "niche")},
               {QStringLiteral("target_audience"), field_text(niche_info, "target_audience")},
               {QStringLiteral("num_chapters"), QString::number(num_chapters)}});
}

QString chapter_prompt(const QString& chapter_number, const QString& chapter_title,
                       const QString& writing_style, int max_tokens, bool add_tables,
                       bool add_quotes, const BookLanguage& language) {
    const bool english = language.is_english();
    QString extras;
    if (add_tables)
        extras += english ? prompts_en::tables_line()
                          : QStringLiteral("\n- Tambahkan tabel atau data jika relevan");
    if (add_quotes)
        extras += english ? prompts_en::quotes_line()
                          : QStringLiteral("\n- Tambahkan kutipan inspiratif jika sesuai");
    const QString tmpl =
        english ? prompts_en::chapter() : language.with_instruction(kChapterTemplate);
    return fill_placeholders(tmpl, {{QStringLiteral("chapter_number"), chapter_number},
                                    {QStringLiteral("chapter_title"), chapter_title},
                                    {QStringLiteral("writing_style"), writing_style},
                                    {QStringLiteral("max_tokens"), QString::number(max_tokens)},
                                    {QStringLiteral("extras"), extras}});
}

QString continuation_instruction(const QString& text, const BookLanguage& language) {
    if (language.is_english())
        return prompts_en::continuation().arg(chapter_continuation::seam_words(text));
    const QString line = language.instruction();
    const QString instruction = chapter_continuation::instruction(text);
    return line.isEmpty() ? instruction : instruction + QLatin1Char('\n') + line;
}

QString chapter_prompt_closing(const BookLanguage& language) {
    return language.is_english() ? prompts_en::chapter_closing()
                                 : QStringLiteral("Tulis konten sekarang:");
}

QString chapter_system_message(const QString& writing_style) {
    return fill_placeholders(kChapterSystemTemplate,
                             {{QStringLiteral("writing_style"), writing_style}});
}

QStringList parse_titles(const QString& reply, int num_titles) {
    QStringList titles;
    if (num_titles <= 0) return titles;
    qsizetype start = 0;
    while (start <= reply.size() && titles.size() < num_titles) {
        qsizetype end = reply.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = reply.size();
        const QStringView line = QStringView(reply).mid(start, end - start).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) titles << line.toString();
        start = end + 1;
    }
    return titles;
}

Json parse_niche(const QString& raw_reply, const QString& title, const BookLanguage& language) {
    static const QRegularExpression niche_re =
        pattern(QStringLiteral(R"(NICHE UTAMA:\s*(.+?)(?:\n|$))"), kUnicode | kCaseless);
    // The English prompt's label; a book in a third language may answer with either.
    static const QRegularExpression either_niche_re = pattern(
        QStringLiteral(R"((?:NICHE UTAMA|MAIN NICHE):\s*(.+?)(?:\n|$))"), kUnicode | kCaseless);
    const bool indonesian = language.is_indonesian();
    static const QRegularExpression audience_re =
        pattern(QStringLiteral(R"(TARGET AUDIENCE:\s*(.+?)(?=SEO KEYWORDS:|$))"),
                kUnicode | kCaseless | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression keywords_re =
        pattern(QStringLiteral(R"(SEO KEYWORDS:\s*(.+?)(?:\n|$))"), kUnicode | kCaseless);

    QString reply = raw_reply.trimmed();
    // Lone surrogates (a text built in code, never a decoded reply) would make every pattern fail.
    if (!QStringView(reply).isValidUtf16()) reply = QString::fromUtf8(reply.toUtf8());

    QString niche;
    if (const auto m = (indonesian ? niche_re : either_niche_re).match(reply); m.hasMatch())
        niche = m.captured(1).trimmed();

    QStringList sub_niches = bullet_items(reply, 3);

    QString audience;
    if (const auto m = audience_re.match(reply); m.hasMatch()) audience = m.captured(1).trimmed();

    QStringList keywords;
    if (const auto m = keywords_re.match(reply); m.hasMatch()) {
        const QStringList parts = m.captured(1).trimmed().split(QLatin1Char(','));
        for (const QString& part : parts) {
            const QString keyword = part.trimmed();
            if (!keyword.isEmpty()) keywords << keyword;
        }
    }

    if (niche.isEmpty()) {
        const QStringList lines = non_blank_lines(reply, 1);
        if (lines.isEmpty()) {
            niche = QStringLiteral("General");
        } else {
            niche = lines.first();
            niche.remove(QStringLiteral("NICHE UTAMA:"), Qt::CaseSensitive);
            if (!indonesian) niche.remove(QStringLiteral("MAIN NICHE:"), Qt::CaseSensitive);
            niche.remove(QLatin1Char(':'));
            niche = niche.trimmed();
        }
    }
    if (sub_niches.isEmpty()) {
        sub_niches = {QStringLiteral("General Topic"), QStringLiteral("Beginner Friendly"),
                      QStringLiteral("Practical Guide")};
    }
    if (audience.isEmpty()) audience = QStringLiteral("General audience interested in ") + title;
    if (keywords.isEmpty()) {
        for (const QString& word : split_at_space(unicode_lower(title))) {
            if (word.toUcs4().size() > 3) keywords << word;
            if (keywords.size() == 5) break;
        }
        if (keywords.isEmpty()) {
            keywords = {QStringLiteral("ebook"), QStringLiteral("guide"),
                        QStringLiteral("tutorial")};
        }
    }

    Json record = Json::object();
    record["niche"] = json_io::sstr(niche);
    record["sub_niches"] = text_list(sub_niches);
    record["target_audience"] = json_io::sstr(audience);
    record["seo_keywords"] = text_list(keywords);
    return record;
}

Json niche_error_record(const QString& title) {
    Json record = Json::object();
    record["niche"] = "General";
    record["sub_niches"] =
        Json::array({"Beginner Friendly", "Practical Tips", "Step-by-Step Guide"});
    record["target_audience"] = json_io::sstr(
        QStringLiteral("General audience interested in learning about ") + title +
        QStringLiteral(
            ". Suitable for beginners to intermediate readers seeking practical knowledge."));
    record["seo_keywords"] = Json::array({"guide", "tutorial", "tips", "beginner", "practical"});
    return record;
}

QString repr_text(const QString& text) {
    const bool has_single = text.contains(QLatin1Char('\''));
    const bool has_double = text.contains(QLatin1Char('"'));
    const QChar quote = (has_single && !has_double) ? QLatin1Char('"') : QLatin1Char('\'');
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == quote) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else {
            out += c;
        }
    }
    out += quote;
    return out;
}

QString repr(const Json& value) {
    if (value.is_string()) return repr_text(json_io::qstr(value.get<std::string>()));
    if (value.is_array()) {
        QStringList parts;
        for (const Json& item : value) parts << repr(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList parts;
        for (const auto& [key, item] : value.items()) {
            parts << repr_text(json_io::qstr(key)) + QStringLiteral(": ") + repr(item);
        }
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_null()) return QStringLiteral("None");
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return json_io::qstr(value.dump());
}

Json parse_table_of_contents(const QString& reply, const BookLanguage& language) {
    static const QString chapter_word = QStringLiteral("Chapter");
    const bool indonesian = language.is_indonesian();
    Json entries = Json::array();
    qsizetype start = 0;
    while (start <= reply.size()) {
        qsizetype end = reply.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = reply.size();
        const QStringView line = QStringView(reply).mid(start, end - start).trimmed();
        start = end + 1;

        // Outside Indonesian books the English word opens a line too, and loses itself before
        // the label rule reads the number.
        const bool chapter_line = !indonesian && line.startsWith(chapter_word, Qt::CaseInsensitive);
        if (!chapter_line && !line.startsWith(QLatin1String("Bab"))) continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        // The label rule reads the part before the colon: "Bab" deleted, trimmed, a decimal
        // integer that fits 64 bits, which is what a chapter number may be anywhere.
        const qsizetype from = chapter_line ? chapter_word.size() : 0;
        const std::optional<qint64> number =
            text::chapter_number_from_label(line.mid(from, colon - from).toString());
        if (!number) continue;

        Json entry = Json::object();
        entry["chapter_number"] = *number;
        entry["chapter_title"] = json_io::sstr(line.mid(colon + 1).trimmed().toString());
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace ai_parsers
