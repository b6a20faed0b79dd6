// The four generation operations of the engine: titles, niche analysis, table of contents and
// chapter text. Each takes one snapshot of the engine at its start, makes one request, and on any
// failure writes exactly one ERROR line and returns its empty result; none throws.

#include <exception>
#include <stdexcept>

#include "modules/generation/ai_engine.h"
#include "modules/generation/ai_parsers.h"
#include "modules/generation/book_usage.h"
#include "modules/generation/chapter_continuation.h"
#include "platform/logging.h"
#include "platform/service_notice.h"

namespace {

const QString kTitlesSystem =
    QStringLiteral("You are a professional ebook title creator and copywriter.");
const QString kNicheSystem = QStringLiteral(
    "You are an expert market research analyst and SEO specialist. Always respond in the exact "
    "format requested.");
const QString kTocSystem = QStringLiteral("You are an expert ebook content strategist.");

// The four operations do not check for a client beforehand; the request itself fails with this.
const char* const kNoClient =
    "no OpenAI client exists (the API key is not set or the client could not be created)";
const char* const kNoText = "the reply has no text";

// One request of an operation. A failure only the user can mend leaves its notice on `seen` for
// the caller to show; a reply spent on hidden reasoning fails with the notice as its text.
// Only a chapter asks for a stream: the short replies are read whole.
ChatReply send(const AIEngine::Snapshot& snap, std::vector<ChatMessage> messages, int max_tokens,
               double temperature, const CancelToken& cancel, RequestSignals* seen,
               bool stream = false) {
    if (!snap.client) throw std::runtime_error(kNoClient);
    ChatRequest request;
    request.model = snap.model.value_or(QString());
    request.messages = std::move(messages);
    request.max_tokens = max_tokens;
    request.temperature = temperature;
    request.reasoning_allowance = snap.reasoning_allowance;
    request.stream = stream;
    ChatReply reply;
    try {
        reply = snap.client->complete(request, cancel, seen);
    } catch (const ChatError& e) {
        if (seen) seen->set_cause(service_notice::failure_cause(e, request.model));
        if (e.model_not_found() && seen)
            seen->set_notice(service_notice::model_missing(request.model));
        // A stream that broke off was paid for as far as it came.
        if (seen) {
            if (auto cut = seen->cut_text(); cut && !cut->isEmpty())
                book_usage::record_broken_off(request, *cut);
        }
        throw;
    }
    book_usage::record(request, reply);
    if (service_notice::spent_on_reasoning(reply)) {
        const QString notice = service_notice::reasoning_spent(reply);
        if (seen) {
            seen->set_notice(notice);
            seen->set_cause(notice);
        }
        throw std::runtime_error(notice.toStdString());
    }
    return reply;
}

ChatReply send(const AIEngine::Snapshot& snap, const QString& system, const QString& prompt,
               int max_tokens, double temperature, const CancelToken& cancel, RequestSignals* seen,
               bool stream = false) {
    return send(snap, {{QStringLiteral("system"), system}, {QStringLiteral("user"), prompt}},
                max_tokens, temperature, cancel, seen, stream);
}

// The chapter prompt, with the book's context before its closing line when there is one.
QString chapter_prompt_with(const QString& prompt, const QString& book_context,
                            const BookLanguage& language) {
    if (book_context.isEmpty()) return prompt;
    const QString closing = ai_parsers::chapter_prompt_closing(language);
    const qsizetype at = prompt.lastIndexOf(closing);
    if (at < 0) return prompt + QLatin1Char('\n') + book_context;
    return prompt.left(at) + book_context + QLatin1Char('\n') + prompt.mid(at);
}

QString reply_text_or_throw(const ChatReply& reply) {
    if (!reply.content) throw std::runtime_error(kNoText);
    return *reply.content;
}

void log_failure(const char* prefix, const char* what) {
    logging::error(QString::fromUtf8(prefix) + QStringLiteral(": ") + QString::fromUtf8(what));
}

// A chapter entry from a hand-edited file may carry any JSON type; missing fields are an error.
QString entry_field(const Json& entry, const char* key) {
    if (!entry.is_object() || !entry.contains(key)) {
        throw std::runtime_error(std::string("chapter entry has no ") + key);
    }
    const Json& value = entry.at(key);
    if (value.is_string()) return json_io::qstr(value.get<std::string>());
    return ai_parsers::repr(value);
}

}  // namespace

QStringList AIEngine::generate_titles(const QString& idea, int num_titles,
                                      const CancelToken& cancel, RequestSignals* seen,
                                      const BookLanguage& language) {
    const Snapshot snap = snapshot();
    try {
        const ChatReply reply =
            send(snap, kTitlesSystem, ai_parsers::titles_prompt(idea, num_titles, language), 500,
                 0.8, cancel, seen);
        return ai_parsers::parse_titles(reply_text_or_throw(reply), num_titles);
    } catch (const std::exception& e) {
        log_failure("Error generating titles", e.what());
    } catch (...) {
        log_failure("Error generating titles", "unknown error");
    }
    return {};
}

Json AIEngine::analyze_niche(const QString& title, const CancelToken& cancel, RequestSignals* seen,
                             const BookLanguage& language) {
    const Snapshot snap = snapshot();
    try {
        const ChatReply reply = send(snap, kNicheSystem, ai_parsers::niche_prompt(title, language),
                                     800, 0.3, cancel, seen);
        const QString text = reply_text_or_throw(reply).trimmed();
        logging::info(QStringLiteral("Raw niche analysis response:\n") + text);
        Json record = ai_parsers::parse_niche(text, title, language);
        logging::info(QStringLiteral("Parsed niche info: ") + ai_parsers::repr(record));
        return record;
    } catch (const std::exception& e) {
        log_failure("Error analyzing niche", e.what());
    } catch (...) {
        log_failure("Error analyzing niche", "unknown error");
    }
    return ai_parsers::niche_error_record(title);
}

Json AIEngine::generate_table_of_contents(const QString& title, const Json& niche_info,
                                          int num_chapters, const CancelToken& cancel,
                                          RequestSignals* seen, const BookLanguage& language) {
    const Snapshot snap = snapshot();
    try {
        const ChatReply reply = send(
            snap, kTocSystem, ai_parsers::toc_prompt(title, niche_info, num_chapters, language),
            1000, 0.6, cancel, seen);
        return ai_parsers::parse_table_of_contents(reply_text_or_throw(reply), language);
    } catch (const std::exception& e) {
        log_failure("Error generating TOC", e.what());
    } catch (...) {
        log_failure("Error generating TOC", "unknown error");
    }
    return Json::array();
}

std::optional<QString> AIEngine::generate_chapter_content(
    const Json& chapter_info, const QString& writing_style, bool add_tables, bool add_quotes,
    const CancelToken& cancel, RequestSignals* seen, const BookLanguage& language) {
    AIEngine::ChapterReply reply = write_chapter(chapter_info, writing_style, add_tables,
                                                 add_quotes, cancel, seen, {}, language);
    // What came of a stream that broke off is a failure here: this caller cannot mark it cut.
    if (reply.broke_off) return std::nullopt;
    return std::move(reply.text);
}

AIEngine::ChapterReply AIEngine::write_chapter(const Json& chapter_info,
                                               const QString& writing_style, bool add_tables,
                                               bool add_quotes, const CancelToken& cancel,
                                               RequestSignals* seen, const QString& book_context,
                                               const BookLanguage& language) {
    const Snapshot snap = snapshot();
    try {
        const QString number = entry_field(chapter_info, "chapter_number");
        const QString chapter_title = entry_field(chapter_info, "chapter_title");
        if (!snap.client) throw std::runtime_error(kNoClient);
        // The budget and temperature come from the snapshot, so a settings change made meanwhile
        // applies from the next chapter on.
        const int max_tokens = snap.max_tokens.value_or(2000);
        const double temperature = snap.temperature.value_or(0.7);
        const QString prompt = chapter_prompt_with(
            ai_parsers::chapter_prompt(number, chapter_title, writing_style, max_tokens, add_tables,
                                       add_quotes, language),
            book_context, language);
        ChatReply reply = send(snap, ai_parsers::chapter_system_message(writing_style), prompt,
                               max_tokens, temperature, cancel, seen, snap.stream);
        // No text is not a failure here: the caller simply stores nothing.
        return {std::move(reply.content), std::move(reply.finish_reason), false};
    } catch (const std::exception& e) {
        log_failure("Error generating chapter content", e.what());
    } catch (...) {
        log_failure("Error generating chapter content", "unknown error");
    }
    // A streamed reply that broke off after some text (a stop, a dropped connection, a time-out):
    // that text, never as a whole chapter.
    if (seen) {
        if (auto cut = seen->cut_text(); cut && !cut->isEmpty()) return {std::move(cut), {}, true};
    }
    return {};
}

AIEngine::ChapterReply AIEngine::continue_chapter(const Json& chapter_info,
                                                  const QString& writing_style,
                                                  const QString& text_so_far, bool add_tables,
                                                  bool add_quotes, const CancelToken& cancel,
                                                  RequestSignals* seen, const QString& book_context,
                                                  const BookLanguage& language) {
    const Snapshot snap = snapshot();
    try {
        const QString number = entry_field(chapter_info, "chapter_number");
        const QString chapter_title = entry_field(chapter_info, "chapter_title");
        if (!snap.client) throw std::runtime_error(kNoClient);
        const int max_tokens = snap.max_tokens.value_or(2000);
        const double temperature = snap.temperature.value_or(0.7);
        std::vector<ChatMessage> messages = chapter_continuation::request_messages(
            ai_parsers::chapter_system_message(writing_style),
            chapter_prompt_with(
                ai_parsers::chapter_prompt(number, chapter_title, writing_style, max_tokens,
                                           add_tables, add_quotes, language),
                book_context, language),
            text_so_far);
        // The instruction in the book's language (for Indonesian the same one).
        messages.back().content = ai_parsers::continuation_instruction(text_so_far, language);
        ChatReply reply = send(snap, std::move(messages), max_tokens, temperature, cancel, seen);
        if (!reply.content) throw std::runtime_error(kNoText);
        QString joined = chapter_continuation::join(text_so_far, *reply.content);
        if (joined == text_so_far) {
            logging::warning(QStringLiteral("The continuation of chapter %1 added nothing: the "
                                            "chapter stays as it was, still cut")
                                 .arg(number));
            return {std::move(joined), std::move(reply.finish_reason), false, true};
        }
        return {std::move(joined), std::move(reply.finish_reason)};
    } catch (const std::exception& e) {
        log_failure("Error continuing chapter", e.what());
    } catch (...) {
        log_failure("Error continuing chapter", "unknown error");
    }
    return {};
}
