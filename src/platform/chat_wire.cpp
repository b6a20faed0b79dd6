// The wire form of a chat completion: the request body, a successful reply, an error body.
#include "platform/chat_wire.h"

#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chat_client.h"
#include "platform/json_io.h"
#include "platform/logging.h"
#include "platform/reasoning_text.h"

namespace {

constexpr qsizetype kMaxSnippetCodePoints = 200;
// The service's own message goes into boxes under a step's failure text.
constexpr qsizetype kMaxServiceMessageCodePoints = 300;
constexpr qsizetype kMaxErrorBodyCodePoints = 2000;

// The request members a refusal may name; the re-send answers each.
constexpr const char* kRefusableMembers[] = {"stream_options", "max_completion_tokens",
                                             "max_tokens", "temperature", "stream"};

// Since it never returns, code after a failed check may use the checked value directly;
// ChatStreamReader::finish_plain_reply catches the ChatError.
[[noreturn]] void fail(const QString& text) { throw ChatError(text.toStdString()); }

// What is wrong with a body that is not a JSON object, for the error text.
QString body_fault(const std::string& body, const std::optional<Json>& doc,
                   const QString& parse_error) {
    // Meant for a body already found unusable: the empty case goes first because it fails to parse
    // as well, and the last line is reached only with a parsed value such as an array.
    if (body.empty()) return QStringLiteral("the body is empty");
    if (!doc) return QStringLiteral("the body is not valid JSON (%1)").arg(parse_error);
    return QStringLiteral("the body is a JSON %1, not an object")
        .arg(QString::fromLatin1(doc->type_name()));
}

// A usage count as a whole number, or nothing. Servers that speak the same protocol leave usage
// out, send null, add members of their own or write counts as 12.0; none of that may fail a reply.
std::optional<qint64> whole_count(const Json& object, const char* key) {
    // Takes a count of 12 or 12.0 as 12; 12.5, "12", null and a missing key all give nullopt.
    if (!object.is_object()) return std::nullopt;
    const auto value = object.find(key);
    if (value == object.end()) return std::nullopt;
    // The unsigned test has to come first: the JSON library's is_number_integer is true for
    // unsigned values too, and reading 9223372036854775808 as qint64 there would wrap to a
    // negative count.
    if (value->is_number_unsigned()) {
        const auto n = value->get<quint64>();
        if (n > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(n);
    }
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2233720368547758e18)
            return qint64(d);
    }
    return std::nullopt;
}

// Whether a message or a stream delta carries reasoning text of its own.
bool carries_reasoning_member(const Json& object) {
    for (const char* key : {"reasoning_content", "reasoning"}) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return true;
    }
    return false;
}

QString text_of(const Json& value) {
    if (value.is_string()) return json_io::qstr(value.get_ref<const std::string&>());
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number()) return QString::number(value.get<double>());
    return QString();
}

// FastAPI's (and Mistral's) list of validation errors: their messages joined, and the request
// members an "extra inputs" refusal names by location.
QString validation_errors(const Json& list, QStringList& refused) {
    QStringList messages;
    for (const Json& item : list) {
        if (!item.is_object()) continue;
        const QString msg = json_io::string_or(item, "msg", QString());
        const QString type = json_io::string_or(item, "type", QString());
        if (!msg.isEmpty()) messages << msg;
        const auto loc = item.find("loc");
        const bool extra = type == QLatin1String("extra_forbidden") ||
                           msg.contains(QLatin1String("Extra inputs"), Qt::CaseInsensitive) ||
                           msg.contains(QLatin1String("not permitted"), Qt::CaseInsensitive);
        if (extra && loc != item.end() && loc->is_array() && !loc->empty() &&
            loc->back().is_string()) {
            const QString member = json_io::qstr(loc->back().get_ref<const std::string&>());
            if (!refused.contains(member)) refused << member;
        }
    }
    return messages.join(QStringLiteral("; "));
}

// A message of any shape: a text, a validation list, an object with its own detail or message.
QString message_of(const Json& value, QStringList& refused) {
    if (value.is_string()) return json_io::qstr(value.get_ref<const std::string&>());
    if (value.is_array()) return validation_errors(value, refused);
    if (value.is_object()) {
        if (const auto detail = value.find("detail"); detail != value.end())
            return message_of(*detail, refused);
        if (const auto message = value.find("message"); message != value.end())
            return message_of(*message, refused);
    }
    return QString();
}

// A refusal without a param whose message names exactly one request member, in words that say
// it is not accepted.
void refused_by_message(ChatError::Detail& detail) {
    if (!detail.param.isEmpty() || detail.message.isEmpty() || !detail.refused_members.isEmpty())
        return;
    if (detail.http_status != 400 && detail.http_status != 422) return;
    const QString lower = detail.message.toLower();
    static const char* const refusal_words[] = {"not permitted", "not supported", "unsupported",
                                                "unknown",       "unrecognized",  "not allowed",
                                                "extra",         "invalid field", "unexpected"};
    bool refusing = false;
    for (const char* word : refusal_words)
        refusing = refusing || lower.contains(QLatin1String(word));
    if (!refusing) return;
    QString named;
    int count = 0;
    for (const char* member : kRefusableMembers) {
        const QString name = QLatin1String(member);
        // As a whole word: "max_tokens" inside "max_completion_tokens" does not count.
        qsizetype at = lower.indexOf(name);
        bool found = false;
        while (at >= 0 && !found) {
            const qsizetype end = at + name.size();
            const auto word = [&](qsizetype i) {
                return i >= 0 && i < lower.size() &&
                       (lower.at(i).isLetterOrNumber() || lower.at(i) == QLatin1Char('_'));
            };
            found = !word(at - 1) && !word(end);
            at = lower.indexOf(name, at + 1);
        }
        if (found) {
            ++count;
            named = name;
        }
    }
    // "stream" inside "stream_options" is counted above as a word of its own only when alone.
    if (count == 1) detail.refused_members << named;
}

// OpenRouter names when its limit resets in the error body: metadata.headers.X-RateLimit-Reset,
// in milliseconds since the epoch.
double body_reset_seconds(const Json& error) {
    const auto metadata = error.find("metadata");
    if (metadata == error.end() || !metadata->is_object()) return -1;
    const auto headers = metadata->find("headers");
    if (headers == metadata->end() || !headers->is_object()) return -1;
    for (const auto& [name, value] : headers->items()) {
        if (QString::fromStdString(name).compare(QLatin1String("x-ratelimit-reset"),
                                                 Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const double at_ms = value.is_number() ? value.get<double>() : text_of(value).toDouble(&ok);
        if (!value.is_number() && !ok) return -1;
        if (!std::isfinite(at_ms)) return -1;
        const double now_ms = double(QDateTime::currentMSecsSinceEpoch());
        return std::max(0.0, (at_ms - now_ms) / 1000.0);
    }
    return -1;
}

}  // namespace

// The first n code points of a UTF-8 text, with a note when it was cut.
QString bounded_text(std::string_view bytes, qsizetype max_code_points) {
    // Walks UTF-16 units but counts a surrogate pair once, so a cut never splits a character: 150
    // emoji are 300 units, yet count as 150 and pass a limit of 200 whole.
    const QString text = json_io::qstr(bytes);
    qsizetype i = 0;
    qsizetype count = 0;
    while (i < text.size() && count < max_code_points) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        ++count;
    }
    // A text of exactly max_code_points also ends here, so the note appears only when something
    // was left out.
    if (i >= text.size()) return text;
    return text.left(i) +
           QStringLiteral("... [truncated, %1 bytes in all]").arg(qulonglong(bytes.size()));
}

ChatReply parse_chat_reply(const std::string& body, long status) {
    QString parse_error;
    std::optional<Json> doc =
        json_io::parse(QByteArray::fromRawData(body.data(), qsizetype(body.size())), &parse_error);
    // JSON lets a string escape half a surrogate pair; the reply is still a reply.
    int lone = 0;
    if (!doc) {
        if (auto mended = json_io::replace_lone_surrogate_escapes(body, &lone)) {
            doc = json_io::parse(QByteArray::fromStdString(*mended), &parse_error);
            if (doc)
                logging::warning(QStringLiteral("The service's reply held %1 unpaired surrogate "
                                                "escape(s) (such as \\ud800); each was read as "
                                                "U+FFFD")
                                     .arg(lone));
        }
    }
    if (doc) {
        // A gateway may answer 200 with an error object instead of a reply.
        if (auto error = error_in_reply(status, body)) {
            throw ChatError(QStringLiteral("Error code: %1 - %2")
                                .arg(status)
                                .arg(bounded_text(body, kMaxErrorBodyCodePoints))
                                .toStdString(),
                            std::move(*error));
        }
    }
    if (!doc || !doc->is_object()) {
        fail(QStringLiteral("Invalid response from the service (HTTP %1): %2: %3")
                 .arg(status)
                 .arg(body_fault(body, doc, parse_error),
                      bounded_text(body, kMaxSnippetCodePoints)));
    }
    const auto choices = doc->find("choices");
    if (choices == doc->end() || !choices->is_array() || choices->empty()) {
        fail(QStringLiteral("Invalid response from the service: the reply has no choices"));
    }
    const Json& first = choices->front();
    if (!first.is_object()) {
        fail(QStringLiteral("Invalid response from the service: choices[0] is not an object"));
    }
    ChatReply reply;
    if (const auto reason = first.find("finish_reason");
        reason != first.end() && reason->is_string()) {
        reply.finish_reason = json_io::qstr(reason->get<std::string>());
    }
    if (const auto message = first.find("message"); message != first.end() && !message->is_null()) {
        if (!message->is_object()) {
            fail(QStringLiteral(
                "Invalid response from the service: choices[0].message is not an object"));
        }
        if (const auto content = message->find("content");
            content != message->end() && !content->is_null()) {
            if (!content->is_string()) {
                fail(QStringLiteral(
                    "Invalid response from the service: choices[0].message.content is not a text"));
            }
            bool removed = false;
            reply.content = reasoning_text::without_reasoning(
                json_io::qstr(content->get<std::string>()), &removed);
            reply.reasoning_seen = removed;
        }
        // The model's thinking beside the text (DeepSeek, llama.cpp, OpenRouter, vLLM, Ollama, LM
        // Studio): never text of the reply.
        if (carries_reasoning(*message)) reply.reasoning_seen = true;
    }
    if (const auto usage = doc->find("usage"); usage != doc->end()) read_chat_usage(*usage, reply);
    return reply;
}

std::string chat_request_body(const ChatRequest& request, const RequestShape& shape) {
    Json body = Json::object();
    body["model"] = json_io::sstr(request.model);
    Json messages = Json::array();
    for (const ChatMessage& message : request.messages) {
        Json entry = Json::object();
        entry["role"] = json_io::sstr(message.role);
        entry["content"] = json_io::sstr(message.content);
        messages.push_back(std::move(entry));
    }
    body["messages"] = std::move(messages);
    qint64 budget = request.max_tokens;
    if (shape.adds_reasoning_allowance()) budget += std::max(0, request.reasoning_allowance);
    body[shape.max_completion_tokens ? "max_completion_tokens" : "max_tokens"] = budget;
    if (request.temperature && !shape.omit_temperature) body["temperature"] = *request.temperature;
    if (request.stream && !shape.refuses_stream) {
        body["stream"] = true;
        // The last event then carries the usage a whole reply has.
        if (!shape.omit_stream_options) body["stream_options"] = Json{{"include_usage", true}};
    }
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ChatError::Detail chat_error_detail(long http_status, const std::string& body) {
    ChatError::Detail detail;
    detail.http_status = http_status;
    QString ignored;
    std::optional<Json> doc =
        json_io::parse(QByteArray::fromRawData(body.data(), qsizetype(body.size())), &ignored);
    if (!doc) return detail;
    const Json* root = &*doc;
    // Gemini's compatible endpoint wraps its error in a list.
    if (root->is_array()) {
        root = nullptr;
        for (const Json& item : *doc) {
            if (item.is_object()) {
                root = &item;
                break;
            }
        }
        if (!root) return detail;
    }
    if (!root->is_object()) return detail;
    const Json* error = root;
    if (const auto it = root->find("error"); it != root->end()) {
        if (it->is_object()) {
            error = &*it;
        } else if (it->is_string()) {
            detail.message = json_io::qstr(it->get_ref<const std::string&>());  // Ollama, xAI
        }
    }
    if (error->is_object()) {
        if (const auto code = error->find("code"); code != error->end())
            detail.code = text_of(*code);
        detail.param = json_io::string_or(*error, "param", QString());
        detail.type = json_io::string_or(*error, "type", QString());
        if (detail.type.isEmpty()) detail.type = json_io::string_or(*error, "status", QString());
        if (detail.message.isEmpty()) {
            if (const auto message = error->find("message"); message != error->end())
                detail.message = message_of(*message, detail.refused_members);
        }
        if (error != root) detail.reset_after_s = body_reset_seconds(*error);
    }
    if (const auto it = root->find("detail"); it != root->end()) {
        QStringList refused;
        const QString message = message_of(*it, refused);
        if (detail.message.isEmpty()) detail.message = message;
        for (const QString& member : refused)
            if (!detail.refused_members.contains(member)) detail.refused_members << member;
    }
    detail.message =
        bounded_text(json_io::sstr(detail.message.trimmed()), kMaxServiceMessageCodePoints);
    refused_by_message(detail);
    return detail;
}

std::optional<ChatError::Detail> error_in_reply(long http_status, const std::string& body) {
    QString ignored;
    const std::optional<Json> doc =
        json_io::parse(QByteArray::fromRawData(body.data(), qsizetype(body.size())), &ignored);
    if (!doc) return std::nullopt;
    bool error = false;
    if (doc->is_array()) {
        for (const Json& item : *doc) {
            if (item.is_object() && item.contains("error") && !item["error"].is_null())
                error = true;
        }
    } else if (doc->is_object()) {
        const auto choices = doc->find("choices");
        const bool has_choices = choices != doc->end() && choices->is_array() && !choices->empty();
        const auto member = doc->find("error");
        const bool error_member = member != doc->end() && !member->is_null() &&
                                  (member->is_object() || member->is_string());
        const bool error_object =
            json_io::string_or(*doc, "object", QString()) == QLatin1String("error");
        const bool detail = doc->contains("detail");
        error = !has_choices && (error_member || error_object || detail);
    }
    if (!error) return std::nullopt;
    return chat_error_detail(http_status, body);
}

bool carries_reasoning(const Json& message) {
    return message.is_object() && carries_reasoning_member(message);
}

// Also called for each streamed chunk with a non-null usage, so the latest one wins: its three
// main counts replace the earlier ones, and a missing count becomes nullopt. The reasoning count
// is touched only when the details are present.
void read_chat_usage(const Json& usage, ChatReply& reply) {
    reply.total_tokens = whole_count(usage, "total_tokens");
    reply.prompt_tokens = whole_count(usage, "prompt_tokens");
    reply.completion_tokens = whole_count(usage, "completion_tokens");
    if (usage.is_object()) {
        if (const auto details = usage.find("completion_tokens_details"); details != usage.end())
            reply.reasoning_tokens = whole_count(*details, "reasoning_tokens");
    }
}
