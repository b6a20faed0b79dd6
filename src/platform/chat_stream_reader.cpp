#include "platform/chat_stream_reader.h"

#include <QByteArray>
#include <algorithm>
#include <array>

#include "platform/chat_wire.h"
#include "platform/json_io.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Of a body that is not a stream, this much is kept for the error text.
constexpr size_t kGarbageHeadBytes = 1024;
constexpr qsizetype kSnippetCodePoints = 200;
// An error event goes into the log whole, up to this much.
constexpr qsizetype kMaxErrorCodePoints = 2000;
// Of an error event, this much is kept for reading its members.
constexpr size_t kMaxErrorBodyBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// What the start of a body says it is.
enum class Kind { NeedMore, Events, Json, Garbage };

// A stream begins with a comment or one of the four fields of the event-stream format, perhaps
// after blank lines; a JSON reply with an object. Anything else (an HTML page) is neither.
// `line_from` and `json_from` carry how far the blank start has been scanned, so that a long run
// of blank lines arriving in small pieces is scanned once.
Kind sniff_kind(std::string_view s, bool at_end, size_t& line_from, size_t& json_from) {
    const size_t line_start = s.find_first_not_of("\r\n", line_from);
    const size_t json_start = s.find_first_not_of(" \t\r\n", json_from);
    line_from = std::min(line_start, s.size());
    json_from = std::min(json_start, s.size());
    if (json_start == std::string_view::npos) return at_end ? Kind::Events : Kind::NeedMore;
    if (s[json_start] == '{' || s[json_start] == '[') return Kind::Json;
    const std::string_view rest = s.substr(line_start);
    if (rest.front() == ':') return Kind::Events;
    static constexpr std::array<std::string_view, 4> kFields = {"data", "event", "id", "retry"};
    for (const std::string_view field : kFields) {
        if (rest.size() > field.size()) {
            const char after = rest[field.size()];
            if (rest.substr(0, field.size()) == field && (after == ':' || is_line_break(after)))
                return Kind::Events;
        } else if (field.substr(0, rest.size()) == rest) {
            // "dat" may yet become "data:"; a body that ends there is a stream cut short.
            return at_end ? Kind::Events : Kind::NeedMore;
        }
    }
    return Kind::Garbage;
}

std::optional<Json> parse_json(std::string_view text) {
    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    if (auto doc = json_io::parse(bytes, nullptr)) return doc;
    // Half a surrogate pair escaped alone is read as U+FFFD, as in a non-streamed reply.
    if (auto mended = json_io::replace_lone_surrogate_escapes(text, nullptr))
        return json_io::parse(QByteArray::fromStdString(*mended), nullptr);
    return std::nullopt;
}

// The element of `choices` that a non-streamed reply has first: index 0, or no index at all.
const Json* first_choice(const Json& choices) {
    for (const Json& choice : choices) {
        if (!choice.is_object()) continue;
        const auto index = choice.find("index");
        if (index == choice.end() || (index->is_number_integer() && index->get<qint64>() == 0))
            return &choice;
    }
    return nullptr;
}

}  // namespace

ChatStreamReader::ChatStreamReader(TextSink on_text, size_t max_bytes, Events events)
    : sink_(std::move(on_text)), max_bytes_(max_bytes), events_(std::move(events)) {}

bool ChatStreamReader::feed(std::string_view bytes) {
    if (stopped_ || finished_) return false;
    const size_t room = max_bytes_ - taken_;
    const bool over = bytes.size() > room;
    if (over) bytes = bytes.substr(0, room);
    taken_ += bytes.size();
    take(bytes);
    // Exactly the first max_bytes are read, however the body was cut into pieces.
    if (over && !stopped_ && mode_ != Mode::Garbage) {
        stopped_ = true;
        result_.status = ChatStreamStatus::TooLarge;
        result_.error = QStringLiteral(
                            "Invalid response from the service: the streamed reply is larger than "
                            "%1 bytes")
                            .arg(qulonglong(max_bytes_));
    }
    return !stopped_ && mode_ != Mode::Garbage;
}

void ChatStreamReader::take(std::string_view bytes) {
    switch (mode_) {
        case Mode::Sniffing:
            head_.append(bytes);
            sniff(false);
            break;
        case Mode::Events:
            read_lines(bytes);
            break;
        case Mode::Json:
            head_.append(bytes);
            break;
        case Mode::Garbage:
            // Only the start is kept, for the error text; it is the same however the body was cut.
            head_.append(
                bytes.substr(0, kGarbageHeadBytes - std::min(kGarbageHeadBytes, head_.size())));
            break;
    }
}

void ChatStreamReader::sniff(bool at_end) {
    // A byte-order mark may open an event stream; it is no part of the first line.
    std::string_view view = head_;
    if (view.size() < kBom.size() && kBom.substr(0, view.size()) == view && !at_end) return;
    const bool bom = view.substr(0, kBom.size()) == kBom;
    if (bom) view.remove_prefix(kBom.size());
    switch (sniff_kind(view, at_end, sniff_line_from_, sniff_json_from_)) {
        case Kind::NeedMore:
            return;
        case Kind::Json:
            mode_ = Mode::Json;  // the byte-order mark stays: the JSON reader skips it
            return;
        case Kind::Garbage:
            mode_ = Mode::Garbage;
            if (head_.size() > kGarbageHeadBytes) head_.resize(kGarbageHeadBytes);
            return;
        case Kind::Events: {
            mode_ = Mode::Events;
            const std::string body(view);
            head_.clear();
            read_lines(body);
            return;
        }
    }
}

void ChatStreamReader::read_lines(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && !stopped_) {
        if (skip_lf_) {
            skip_lf_ = false;
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        const size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            line_.append(bytes.substr(i));
            return;
        }
        if (line_.empty()) {
            read_line(bytes.substr(i, end - i));
        } else {
            line_.append(bytes.substr(i, end - i));
            read_line(line_);
            line_.clear();
        }
        skip_lf_ = bytes[end] == '\r';
        i = end + 1;
    }
}

void ChatStreamReader::read_line(std::string_view line) {
    if (line.empty()) {
        dispatch();
        return;
    }
    if (line.front() == ':') return;  // a comment: servers keep the connection alive with them
    const size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "data") {
        data_.append(value);
        data_.push_back('\n');
    } else if (field == "event") {
        event_type_.assign(value);
    }
    // "id" and "retry" matter to a client that reconnects; a completion is not resumed.
}

void ChatStreamReader::dispatch() {
    if (data_.empty()) {
        event_type_.clear();
        return;
    }
    data_.pop_back();  // the line feed after the last data line
    if (event_type_ == "error") {
        fail_with_service_error(data_);
    } else {
        read_event(data_);
    }
    data_.clear();
    event_type_.clear();
}

void ChatStreamReader::read_event(std::string_view data) {
    const std::string_view text = trimmed(data);
    if (text.empty()) return;  // an empty event keeps the connection alive
    if (text == "[DONE]") {
        done_ = true;
        stopped_ = true;
        return;
    }
    const std::optional<Json> doc = parse_json(text);
    if (doc && doc->is_array() && error_in_reply(200, std::string(text))) {
        fail_with_service_error(text);  // [{"error": {...}}]
        return;
    }
    if (!doc || !doc->is_object()) {
        ++result_.skipped_events;
        return;
    }
    if (const auto error = doc->find("error"); error != doc->end() && !error->is_null()) {
        fail_with_service_error(text);
        return;
    }
    // {"object": "error", ...} or {"detail": ...} in place of a chunk.
    if (!doc->contains("choices") && error_in_reply(200, std::string(text))) {
        fail_with_service_error(text);
        return;
    }
    read_chunk(*doc);
}

void ChatStreamReader::read_chunk(const Json& chunk) {
    // With include_usage the counts come in a last chunk of their own; the others carry null.
    if (const auto usage = chunk.find("usage"); usage != chunk.end() && !usage->is_null())
        read_chat_usage(*usage, result_.reply);
    const auto choices = chunk.find("choices");
    if (choices == chunk.end() || !choices->is_array()) return;
    const Json* choice = first_choice(*choices);
    if (!choice) return;
    bool readable = true;
    if (const auto delta = choice->find("delta"); delta != choice->end() && !delta->is_null()) {
        if (!delta->is_object()) {
            readable = false;
        } else {
            // The model's thinking in a member of its own: never text, only a sign of it.
            if (carries_reasoning(*delta)) {
                result_.reply.reasoning_seen = true;
                set_thinking(true);
            }
            if (const auto content = delta->find("content");
                content != delta->end() && !content->is_null()) {
                if (content->is_string())
                    append_text(content->get_ref<const std::string&>());
                else
                    readable = false;
            }
        }
    }
    if (const auto reason = choice->find("finish_reason");
        reason != choice->end() && reason->is_string()) {
        result_.reply.finish_reason = json_io::qstr(reason->get_ref<const std::string&>());
    }
    if (!readable) ++result_.skipped_events;
}

void ChatStreamReader::append_text(const std::string& piece) {
    has_content_ = true;  // an empty first piece still says the reply has a text
    if (piece.empty()) return;
    const QString text = json_io::qstr(piece);
    content_ += text;
    hand_on(filter_.feed(text));
}

void ChatStreamReader::hand_on(const reasoning_text::StreamFilter::Out& out) {
    if (out.withdraw && events_.withdrawn) events_.withdrawn();
    if (!out.visible.isEmpty()) {
        // Text came: thinking again only when a block opened after it.
        set_thinking(filter_.inside());
        if (sink_) sink_(out.visible);
    } else if (filter_.inside()) {
        set_thinking(true);
    }
}

void ChatStreamReader::set_thinking(bool thinking) {
    if (thinking == thinking_) return;
    thinking_ = thinking;
    if (events_.thinking) events_.thinking(thinking);
}

void ChatStreamReader::fail_with_service_error(std::string_view data) {
    stopped_ = true;
    result_.status = ChatStreamStatus::ServiceError;
    // The service's own words, so that what callers look for ("insufficient_quota", ...) is there.
    result_.error =
        QStringLiteral("Error inside the stream: %1").arg(bounded_text(data, kMaxErrorCodePoints));
    result_.error_body.assign(data.substr(0, kMaxErrorBodyBytes));
}

void ChatStreamReader::finish_plain_reply() {
    try {
        ChatReply reply = parse_chat_reply(head_);
        result_.status = ChatStreamStatus::PlainReply;
        if (reply.content) append_text(json_io::sstr(*reply.content));
        result_.reply = std::move(reply);
    } catch (const ChatError& e) {
        const std::optional<Json> doc = parse_json(head_);
        const bool error_object = (doc && doc->is_object() && doc->find("error") != doc->end() &&
                                   !doc->find("error")->is_null()) ||
                                  error_in_reply(200, head_).has_value();
        if (error_object) {
            result_.status = ChatStreamStatus::ServiceError;
            result_.error = QStringLiteral("Error instead of the stream: %1")
                                .arg(bounded_text(head_, kMaxErrorCodePoints));
            result_.error_body = head_.substr(0, kMaxErrorBodyBytes);
        } else {
            result_.status = ChatStreamStatus::NotAStream;
            result_.error = e.text();
        }
    }
}

ChatStreamResult ChatStreamReader::finish() {
    if (finished_) return result_;
    finished_ = true;
    if (!stopped_) {
        if (mode_ == Mode::Sniffing) sniff(true);
        switch (mode_) {
            case Mode::Sniffing:
                break;
            case Mode::Events:
                // A body may end without its last line break or the blank line after the event.
                if (!stopped_ && !line_.empty()) {
                    read_line(line_);
                    line_.clear();
                }
                if (!stopped_) dispatch();
                break;
            case Mode::Json:
                finish_plain_reply();
                break;
            case Mode::Garbage:
                result_.status = ChatStreamStatus::NotAStream;
                result_.error = QStringLiteral(
                                    "Invalid response from the service: the body is neither an "
                                    "event stream nor a JSON reply: %1")
                                    .arg(bounded_text(head_, kSnippetCodePoints));
                break;
        }
    }
    head_.clear();
    head_.shrink_to_fit();
    hand_on(filter_.finish());
    set_thinking(false);
    if (result_.status != ChatStreamStatus::PlainReply) {
        if (has_content_) {
            bool removed = false;
            result_.reply.content = reasoning_text::without_reasoning(content_, &removed);
            if (removed) result_.reply.reasoning_seen = true;
        }
        // An error or the cap has set its own status; otherwise the stream ended by itself.
        if (result_.error.isEmpty()) {
            result_.status = done_ || !result_.reply.finish_reason.isEmpty()
                                 ? ChatStreamStatus::Complete
                                 : ChatStreamStatus::Incomplete;
        }
    }
    return result_;
}
