// The wire form of a chat completion: the request body, a successful reply, an error body.
#include "platform/chat_wire.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chat_client.h"
#include "platform/json_io.h"
#include "platform/logging.h"

namespace {

// Limit for the body excerpt in parse_chat_reply's error text, counted in code points and not in
// bytes.
constexpr qsizetype kMaxSnippetCodePoints = 200;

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
    // The repair runs only after a plain parse has failed, so ordinary replies are parsed once and
    // are not altered. If the second parse fails too, its message is the one reported.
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
    if (!doc || !doc->is_object()) {
        // The two texts go in through one arg call, which fills both places at once; with chained
        // calls, a "%3" inside the service's body would be taken for a placeholder.
        fail(QStringLiteral("Invalid response from the service (HTTP %1): %2: %3")
                 .arg(status)
                 .arg(body_fault(body, doc, parse_error),
                      bounded_text(body, kMaxSnippetCodePoints)));
    }
    const auto choices = doc->find("choices");
    // The empty check guards front(), which is undefined on an empty array.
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
            reply.content = json_io::qstr(content->get<std::string>());
        }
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
    // The budget is 64 bits wide, so adding the allowance cannot overflow an int. With max_tokens
    // 1000 and an allowance of 500 it becomes 1500; a negative allowance counts as 0 and does not
    // shrink the budget.
    qint64 budget = request.max_tokens;
    if (shape.adds_reasoning_allowance()) budget += std::max(0, request.reasoning_allowance);
    // The limit is sent under one name only, the one the shape asks for.
    body[shape.max_completion_tokens ? "max_completion_tokens" : "max_tokens"] = budget;
    if (request.temperature && !shape.omit_temperature) body["temperature"] = *request.temperature;
    if (request.stream && !shape.refuses_stream) {
        body["stream"] = true;
        // The last event then carries the usage a whole reply has.
        body["stream_options"] = Json{{"include_usage", true}};
    }
    // Compact output with non-ASCII text left as UTF-8. The replace handler turns invalid UTF-8
    // into U+FFFD, where the default handler would throw.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Does its best and raises no complaint about the body: if that is not a JSON object, or its
// "error" is a plain string, only http_status is filled in.
ChatError::Detail chat_error_detail(long http_status, const std::string& body) {
    ChatError::Detail detail;
    detail.http_status = http_status;
    QString ignored;
    const std::optional<Json> doc =
        json_io::parse(QByteArray::fromRawData(body.data(), qsizetype(body.size())), &ignored);
    if (!doc || !doc->is_object()) return detail;
    const auto error = doc->find("error");
    if (error == doc->end() || !error->is_object()) return detail;
    detail.code = json_io::string_or(*error, "code", QString());
    detail.param = json_io::string_or(*error, "param", QString());
    detail.type = json_io::string_or(*error, "type", QString());
    return detail;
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
