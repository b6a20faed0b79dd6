#include "ui/core_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <optional>
#include <vector>

#include "platform/service_notice.h"

namespace core_texts {

namespace {

// Every text of the services the window shows, as they write it; %1... stand for what they fill
// in, which is shown as it is.
const char* const kTexts[] = {
    // The pipeline's failed steps and its progress.
    QT_TRANSLATE_NOOP("CoreText", "No active project"),
    QT_TRANSLATE_NOOP("CoreText", "Idea tidak ada"),
    QT_TRANSLATE_NOOP("CoreText", "Gagal generate titles"),
    QT_TRANSLATE_NOOP("CoreText", "Gagal generate TOC"),
    QT_TRANSLATE_NOOP("CoreText", "TOC belum di-generate"),
    QT_TRANSLATE_NOOP("CoreText", "Chapters belum di-generate"),
    QT_TRANSLATE_NOOP("CoreText", "Dihentikan"),
    QT_TRANSLATE_NOOP("CoreText", "Project path tidak ada"),
    QT_TRANSLATE_NOOP("CoreText", "The working file could not be saved: %1"),
    QT_TRANSLATE_NOOP("CoreText", "Unsupported format: %1"),
    QT_TRANSLATE_NOOP("CoreText", "Generating chapter %1/%2: %3"),
    QT_TRANSLATE_NOOP("CoreText", "Menunggu batas laju: %1 s"),
    // The key, connectivity and status checks.
    QT_TRANSLATE_NOOP("CoreText", "API key kosong"),
    QT_TRANSLATE_NOOP("CoreText", "API key terlalu pendek (minimal 20 karakter)"),
    QT_TRANSLATE_NOOP("CoreText", "Format API key tidak valid (harus dimulai dengan '%1')"),
    QT_TRANSLATE_NOOP("CoreText", "API key valid"),
    QT_TRANSLATE_NOOP("CoreText", "API key tidak valid atau salah"),
    QT_TRANSLATE_NOOP("CoreText", "API key valid, tapi saldo tidak cukup"),
    QT_TRANSLATE_NOOP("CoreText", "API key valid, tapi terkena rate limit"),
    QT_TRANSLATE_NOOP("CoreText", "Error testing API key: %1"),
    QT_TRANSLATE_NOOP("CoreText", "API key siap digunakan"),
    QT_TRANSLATE_NOOP("CoreText", "Saldo API tidak cukup"),
    QT_TRANSLATE_NOOP("CoreText", "Koneksi internet OK"),
    QT_TRANSLATE_NOOP("CoreText", "Tidak ada koneksi internet"),
    QT_TRANSLATE_NOOP("CoreText", "API key tidak diatur"),
    QT_TRANSLATE_NOOP("CoreText", "API key active dan berfungsi"),
    QT_TRANSLATE_NOOP("CoreText", "Saldo tidak cukup atau limit tercapai"),
    QT_TRANSLATE_NOOP("CoreText", "Rate limit exceeded - terlalu banyak request"),
    // What a book lacks before it can be compiled.
    QT_TRANSLATE_NOOP("CoreText", "Judul ebook"),
    QT_TRANSLATE_NOOP("CoreText", "Niche/kategori"),
    QT_TRANSLATE_NOOP("CoreText", "Daftar isi (TOC)"),
    QT_TRANSLATE_NOOP("CoreText", "Konten bab"),
    // The project library's answers.
    QT_TRANSLATE_NOOP("CoreText", "Proyek berhasil disimpan"),
    QT_TRANSLATE_NOOP("CoreText", "Proyek berhasil dimuat"),
    QT_TRANSLATE_NOOP("CoreText", "Proyek berhasil dihapus"),
    QT_TRANSLATE_NOOP("CoreText", "File tidak ditemukan"),
    QT_TRANSLATE_NOOP("CoreText", "File rusak atau bukan format JSON valid"),
    QT_TRANSLATE_NOOP("CoreText", "Data tidak lengkap: %1 tidak ada"),
    QT_TRANSLATE_NOOP("CoreText", "Error saving project: %1"),
    QT_TRANSLATE_NOOP("CoreText", "Error loading project: %1"),
    QT_TRANSLATE_NOOP("CoreText", "Error deleting project: %1"),
    // Why a model call gave nothing usable, and what only the user can mend.
    QT_TRANSLATE_NOOP("CoreText", "model tidak mengembalikan teks"),
    QT_TRANSLATE_NOOP("CoreText", "model hanya mengembalikan spasi kosong"),
    QT_TRANSLATE_NOOP("CoreText", "OpenAI client belum diinisialisasi"),
    QT_TRANSLATE_NOOP(
        "CoreText", "Model '%1' tidak tersedia di layanan ini. Pilih model lain di tab Settings."),
    QT_TRANSLATE_NOOP("CoreText",
                      "Model memakai seluruh %1 token untuk penalaran tersembunyi (reasoning) dan "
                      "tidak menulis teks apa pun. Naikkan \"Cadangan token penalaran\" di tab "
                      "Settings, lalu coba lagi."),
};

struct Pattern {
    const char* context;
    const char* source;
    QRegularExpression match;  // invalid for a text without placeholders
};

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> list = [] {
        static const QRegularExpression marker(QStringLiteral("%\\d"));
        std::vector<std::pair<const char*, const char*>> sources;
        for (const char* source : kTexts) sources.emplace_back("CoreText", source);
        for (const char* source : service_notice::texts())
            sources.emplace_back("service_notice", source);
        std::vector<Pattern> out;
        for (const auto& [context, source] : sources) {
            const QString text = QString::fromUtf8(source);
            if (!text.contains(marker)) {
                out.push_back({context, source, QRegularExpression()});
                continue;
            }
            // Each placeholder takes what stands in its place; the rest must match as written.
            QString regex;
            qsizetype at = 0;
            for (auto it = marker.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                regex += QRegularExpression::escape(text.mid(at, m.capturedStart() - at)) +
                         QStringLiteral("(.*?)");
                at = m.capturedEnd();
            }
            regex += QRegularExpression::escape(text.mid(at));
            out.push_back({context, source,
                           QRegularExpression(QStringLiteral("^") + regex + u'$',
                                              QRegularExpression::DotMatchesEverythingOption)});
        }
        return out;
    }();
    return list;
}

std::optional<QString> known(const QString& text) {
    for (const Pattern& pattern : patterns()) {
        if (pattern.match.pattern().isEmpty()) {
            if (text == QString::fromUtf8(pattern.source))
                return QCoreApplication::translate(pattern.context, pattern.source);
            continue;
        }
        const QRegularExpressionMatch m = pattern.match.match(text);
        if (!m.hasMatch()) continue;
        // One pass over the translation: what was filled in is never read for placeholders.
        const QString out = QCoreApplication::translate(pattern.context, pattern.source);
        switch (m.lastCapturedIndex()) {
            case 1:
                return out.arg(m.captured(1));
            case 2:
                return out.arg(m.captured(1), m.captured(2));
            default:
                return out.arg(m.captured(1), m.captured(2), m.captured(3));
        }
    }
    return std::nullopt;
}

}  // namespace

QString shown(const QString& text) {
    // A text of several lines (a step's own failure, then the cause of its request) is shown line
    // by line until the rest is one known text: a service's message that fills a place keeps
    // its lines as they are.
    QString out;
    QString rest = text;
    for (;;) {
        if (auto whole = known(rest)) return out + *whole;
        const qsizetype end = rest.indexOf(QLatin1Char('\n'));
        if (end < 0) return out + rest;
        const QString line = rest.left(end);
        out += known(line).value_or(line) + QLatin1Char('\n');
        rest = rest.mid(end + 1);
    }
}

}  // namespace core_texts
