/*
 * Turns a failed request or an empty reply into one Indonesian sentence for the user. A structured
 * error is judged by its status, code and type first, and falls back to matching the wording of
 * its text when those say too little; plain error texts go straight to that matching. The checks
 * run from specific to general, so their order decides the result. An empty string means there is
 * nothing to report.
 */
#include "platform/service_notice.h"

#include <QCoreApplication>
#include <iterator>

#include "platform/chat_client.h"
#include "platform/text_utils.h"

namespace service_notice {
namespace {

// Bounds the error text quoted by cause_of_text(), so that a long error body cannot flood the line
// shown.
constexpr qsizetype kMaxMessageCodePoints = 300;

// The enumerators index kTexts, so both must keep the same order, and HttpError must stay last
// because the assertion below takes the count from it.
enum class Text {
    KeyRefused,
    QuotaSpent,
    RateLimited,
    TimedOut,
    NoConnection,
    ReplyBrokenOff,
    ReplyUnreadable,
    ServiceMessage,
    ModelShutDown,
    ModelShuttingDown,
    OnlyReasoning,
    ContentFiltered,
    ModelMissingUnnamed,
    HttpError,
};

// In the program's own words: the log and the callers keep them so, and the window translates
// them where it shows them (core_texts::shown).
const char* const kTexts[] = {
    QT_TRANSLATE_NOOP("service_notice",
                      "API key ditolak oleh layanan (401). Periksa API key di tab Settings."),
    QT_TRANSLATE_NOOP(
        "service_notice",
        "Saldo atau kuota akun API habis. Isi saldo atau periksa batas pemakaian akun."),
    QT_TRANSLATE_NOOP(
        "service_notice",
        "Layanan membatasi jumlah permintaan (rate limit). Tunggu sebentar, lalu coba lagi."),
    QT_TRANSLATE_NOOP("service_notice", "Waktu tunggu habis: layanan tidak menjawab tepat waktu."),
    QT_TRANSLATE_NOOP("service_notice",
                      "Tidak ada koneksi ke layanan. Periksa koneksi internet dan alamat layanan."),
    QT_TRANSLATE_NOOP("service_notice",
                      "Layanan menghentikan jawabannya dengan galat sebelum selesai."),
    QT_TRANSLATE_NOOP("service_notice", "Jawaban layanan tidak bisa dibaca: %1"),
    QT_TRANSLATE_NOOP("service_notice", "Pesan layanan: %1"),
    QT_TRANSLATE_NOOP(
        "service_notice",
        "Model '%1' sudah dihentikan layanan sejak %2. Pilih model lain di tab Settings."),
    QT_TRANSLATE_NOOP("service_notice",
                      "Model '%1' akan dihentikan layanan pada %2. Pilih model lain di tab "
                      "Settings sebelum tanggal itu."),
    QT_TRANSLATE_NOOP("service_notice",
                      "Model hanya menulis penalaran (reasoning) dan tidak menulis teks apa pun. "
                      "Naikkan \"Cadangan token penalaran\" di tab Settings, lalu coba lagi."),
    QT_TRANSLATE_NOOP("service_notice", "Layanan menolak menulis teks ini (filter konten)."),
    QT_TRANSLATE_NOOP("service_notice",
                      "Model tidak tersedia di layanan ini. Pilih model lain di tab Settings."),
    QT_TRANSLATE_NOOP("service_notice", "Layanan menjawab dengan galat HTTP %1."),
};

// Catches a text added or removed on one side only; two swapped entries would still compile and
// show the wrong sentence.
static_assert(std::size(kTexts) == static_cast<size_t>(Text::HttpError) + 1);

// Gives the untranslated sentence with its %1 and %2 still open; the caller fills them.
QString own(Text text) { return QString::fromUtf8(kTexts[static_cast<int>(text)]); }

// The ISO form, such as 2031-04-09, does not depend on the user's locale.
QString date_text(const QDate& date) { return date.toString(Qt::ISODate); }

// The classification by the error text alone, for what carries no status.
QString cause_of_text(const QString& text) {
    const QString lower = text.toLower();
    // A stop by the user is no failure, so it yields no cause line. It has to come before the
    // catch-all at the end, which would quote it as a service message.
    if (text.startsWith(QLatin1String("Request was aborted."))) return QString();
    if (lower.contains(QLatin1String("incorrect api key")) ||
        lower.contains(QLatin1String("invalid_api_key")))
        return own(Text::KeyRefused);
    // Tested before the rate limit so that a text naming both is reported as an empty account,
    // which waiting would not mend.
    if (lower.contains(QLatin1String("insufficient_quota"))) return own(Text::QuotaSpent);
    if (lower.contains(QLatin1String("rate_limit"))) return own(Text::RateLimited);
    if (text.startsWith(QLatin1String("Request timed out."))) return own(Text::TimedOut);
    if (text.startsWith(QLatin1String("Connection error"))) return own(Text::NoConnection);
    if (text.startsWith(QLatin1String("The service ended the reply with an error")))
        return own(Text::ReplyBrokenOff);
    // The whole text is quoted, this prefix included, since what follows it tells what could not
    // be read.
    if (text.startsWith(QLatin1String("Invalid response from the service")))
        return own(Text::ReplyUnreadable).arg(text::left_code_points(text, kMaxMessageCodePoints));
    if (text.trimmed().isEmpty()) return QString();
    return own(Text::ServiceMessage).arg(text::left_code_points(text, kMaxMessageCodePoints));
}

}  // namespace

QString model_missing(const QString& model) {
    return QStringLiteral(
               "Model '%1' tidak tersedia di layanan ini. Pilih model lain di tab Settings.")
        .arg(model);
}

QString model_shut_down(const QString& model, const QDate& shutdown) {
    // Both values go into a single arg() call, which fills the places in one pass; with chained
    // calls, a "%2" inside a model name would be taken for the date's place.
    return own(Text::ModelShutDown).arg(model, date_text(shutdown));
}

QString model_shutting_down(const QString& model, const QDate& shutdown) {
    return own(Text::ModelShuttingDown).arg(model, date_text(shutdown));
}

bool spent_on_reasoning(const ChatReply& reply) {
    // Any visible text settles it, however many reasoning tokens were spent.
    if (reply.content && !reply.content->trimmed().isEmpty()) return false;
    // Without reasoning text, both signs are needed: an empty reply cut by "length" with 500
    // reasoning tokens counts, while one that ended with "stop" does not.
    return reply.reasoning_seen || (reply.finish_reason == QLatin1String("length") &&
                                    reply.reasoning_tokens.value_or(0) > 0);
}

QString reasoning_spent(qint64 reasoning_tokens) {
    return QStringLiteral(
               "Model memakai seluruh %1 token untuk penalaran tersembunyi (reasoning) dan tidak "
               "menulis teks apa pun. Naikkan \"Cadangan token penalaran\" di tab Settings, lalu "
               "coba lagi.")
        .arg(text::grouped(reasoning_tokens));
}

QString reasoning_spent(const ChatReply& reply) {
    // A reported count of 0 is treated like a missing one: with 0 reasoning and 800 completion
    // tokens the sentence names 800. If neither is positive, the sentence without a number is
    // used.
    const qint64 tokens = reply.reasoning_tokens.value_or(0) > 0
                              ? *reply.reasoning_tokens
                              : reply.completion_tokens.value_or(0);
    if (tokens > 0) return reasoning_spent(tokens);
    return own(Text::OnlyReasoning);
}

QString content_filtered() { return own(Text::ContentFiltered); }

QString failure_cause(const ChatError& error, const QString& model) {
    const QString text = error.text();
    if (text.startsWith(QLatin1String("Request was aborted."))) return QString();
    if (error.content_filtered()) return content_filtered();
    const long status = error.http_status();
    const QString code = error.code();
    const QString type = error.type();
    // Codes and types are compared without regard to case, as services may spell them differently.
    const auto is = [](const QString& value, const char* name) {
        return value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (status == 401 || is(code, "invalid_api_key")) return own(Text::KeyRefused);
    // Must precede the 429 check: a spent quota can arrive with that same status, and the advice
    // to wait and try again would be wrong for it. The text is searched too, for errors whose code
    // and type fields do not carry the word.
    if (is(code, "insufficient_quota") || is(type, "insufficient_quota") ||
        text.contains(QLatin1String("insufficient_quota")))
        return own(Text::QuotaSpent);
    if (error.model_not_found())
        return model.isEmpty() ? own(Text::ModelMissingUnnamed) : model_missing(model);
    if (status == 429 || is(code, "rate_limit_exceeded") || is(type, "RESOURCE_EXHAUSTED"))
        return own(Text::RateLimited);
    // Without a status only the wording can tell a time-out from a lost connection.
    if (status == 0) return cause_of_text(text);
    if (!error.message().isEmpty()) return own(Text::ServiceMessage).arg(error.message());
    // The status reports success although the request failed, for instance when a reply breaks off
    // midway, so naming an HTTP error 200 would mislead.
    if (status >= 200 && status < 300) return cause_of_text(text);
    // Last resort for an error status without a message: a bare 503 is shown by its number.
    return own(Text::HttpError).arg(status);
}

// With no status or code to go by, a missing model is not recognised here; its text is quoted as
// the service's message.
QString failure_cause(const QString& error_text) { return cause_of_text(error_text); }

// The span views the static array, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const char* const> texts() { return kTexts; }

}  // namespace service_notice
