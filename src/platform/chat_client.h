#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/json_io.h"
#include "platform/request_shape.h"
#include "platform/wait_clock.h"

struct ChatMessage {
    QString role;  // "system" or "user"
    QString content;
};

// Exactly the fields sent: model, messages, max_tokens and, when set, temperature; the shape
// learned for the service and model may rename the budget or leave the temperature out.
struct ChatRequest {
    QString model;
    std::vector<ChatMessage> messages;
    int max_tokens = 0;
    std::optional<double> temperature;
    // Added to max_tokens for a model that spends hidden reasoning tokens inside its budget (see
    // RequestShape); the budget then still leaves room for visible text.
    int reasoning_allowance = 0;
    // Ask for the reply as server-sent events and read it as it arrives (unless the service
    // refused streaming for this model); the reply comes out as the whole one would.
    bool stream = false;
};

struct ChatReply {
    std::optional<QString> content;  // first choice's message content; nullopt when absent/null
    // The reply's usage counts, each when the reply carries it as a whole number; other servers
    // leave usage out or shape it their own way, which never makes a reply with text a failure.
    std::optional<qint64> total_tokens;       // usage.total_tokens
    std::optional<qint64> prompt_tokens;      // usage.prompt_tokens
    std::optional<qint64> completion_tokens;  // usage.completion_tokens (reasoning included)
    // usage.completion_tokens_details.reasoning_tokens: tokens a reasoning model spent on hidden
    // thinking, counted inside completion_tokens and inside the request's token budget.
    std::optional<qint64> reasoning_tokens;
    // The first choice's finish_reason ("stop", "length", ...); empty when absent. "length" means
    // the reply was cut at max_tokens: callers that replace text with it must not take it whole.
    // Servers also end whole replies with "eos", "eos_token", "end_turn", "" or nothing.
    QString finish_reason;
    // The reply carried the model's reasoning (reasoning_content, reasoning, or think blocks in
    // the text); none of it is in `content`.
    bool reasoning_seen = false;
};

// Cancels one request: set it to true from any thread and the request stops within a poll
// interval and fails with "Request was aborted.". Each call has its own, so stopping one call
// leaves the next one untouched.
using CancelToken = std::shared_ptr<std::atomic<bool>>;
inline CancelToken make_cancel_token() { return std::make_shared<std::atomic<bool>>(false); }

// What one request met on its way, for a caller that adapts to it while the request still runs
// (several chapters in flight run fewer at once after a 429). The request's thread writes, any
// thread reads.
struct RequestSignals {
    // Answers 429 that asked to slow down (retried by the client as usual); an empty account is
    // not counted here.
    std::atomic<int> rate_limited{0};
    // An answer said insufficient_quota: every further request of this key fails the same way.
    std::atomic<bool> quota_exhausted{false};
    // The wait the last 429 asked for (retry-after-ms or Retry-After) in milliseconds, whatever
    // its length; -1 when it named none.
    std::atomic<long long> retry_after_ms{-1};
    // The request failed on a 429 that asked to slow down (its retries ran out): the caller may
    // try it again once the service's wait has passed.
    std::atomic<bool> ran_out_on_rate_limit{false};
    // An answer said model_not_found: every further request for this model fails the same way.
    std::atomic<bool> model_missing{false};

    // A streamed reply: called on the request's thread with each piece of text as it arrives.
    // Set before the request starts.
    std::function<void(const QString& piece)> on_text;
    // A streamed reply whose opening <think> the server left out: what on_text handed on so far
    // was the model's reasoning, to be dropped.
    std::function<void()> on_text_withdrawn;
    // A streamed reply entered (true) or left (false) the model's reasoning: nothing visible
    // comes meanwhile.
    std::function<void(bool thinking)> on_thinking;

    // A streamed reply that ended before it was whole (a stop, a dropped connection, a time-out,
    // an error inside the stream) after some text had come: that text, which the request itself
    // failed with. Never a whole reply.
    void set_cut_text(const QString& text) {
        std::lock_guard lock(notice_mutex_);
        cut_text_ = text;
    }
    std::optional<QString> cut_text() const {
        std::lock_guard lock(notice_mutex_);
        return cut_text_;
    }

    // What the user must change before the same request can succeed (the model is missing, the
    // budget went to hidden reasoning), as the window shows it; empty otherwise. Written by the
    // engine on the request's thread, read once the request has ended.
    void set_notice(const QString& notice) {
        std::lock_guard lock(notice_mutex_);
        notice_ = notice;
    }
    QString notice() const {
        std::lock_guard lock(notice_mutex_);
        return notice_;
    }

    // Why the request failed, in the words the window shows under a step's own failure text
    // (service_notice::failure_cause); empty while nothing failed.
    void set_cause(const QString& cause) {
        std::lock_guard lock(notice_mutex_);
        cause_ = cause;
    }
    QString cause() const {
        std::lock_guard lock(notice_mutex_);
        return cause_;
    }

  private:
    mutable std::mutex notice_mutex_;
    QString notice_;
    QString cause_;
    std::optional<QString> cut_text_;
};

// A failed request: transport failure or an error answer. For an error answer the text carries the
// HTTP status and the service's own error body, so its markers ("incorrect api key",
// "insufficient_quota", "rate_limit") can be searched for; the status and the error object's
// members are kept apart as well, for callers that act on them.
class ChatError : public std::runtime_error {
  public:
    // The members of an error answer, in whichever shape the service writes it ({"error":
    // {...}}, {"error": "text"}, {"detail": ...}, {"object": "error", ...}, [{"error": {...}}]);
    // each empty when absent. A numeric code is kept as its decimal text.
    struct Detail {
        long http_status = 0;  // 0: no answer (transport failure, abort)
        QString code;
        QString param;
        QString type;
        // The service's own words, bounded; empty when the body says nothing readable.
        QString message;
        // Request members the service refused by name (a 422 "Extra inputs are not permitted"
        // whose location names them, a 400 without param whose message names one).
        QStringList refused_members;
        // Seconds the body asks to wait (OpenRouter's rate-limit reset); negative when none.
        double reset_after_s = -1;
    };

    using std::runtime_error::runtime_error;
    ChatError(const std::string& text, Detail detail)
        : std::runtime_error(text), detail_(std::move(detail)) {}
    QString text() const { return QString::fromUtf8(what()); }

    long http_status() const { return detail_.http_status; }
    const QString& code() const { return detail_.code; }
    const QString& param() const { return detail_.param; }
    const QString& type() const { return detail_.type; }
    const QString& message() const { return detail_.message; }
    const QStringList& refused_members() const { return detail_.refused_members; }
    const Detail& detail() const { return detail_; }
    // The service does not have the model asked for (or not for this key).
    bool model_not_found() const { return detail_.code == QLatin1String("model_not_found"); }
    // The service's content filter refused to write the reply (finish_reason content_filter).
    bool content_filtered() const { return detail_.code == QLatin1String(kContentFilterCode); }
    static constexpr const char* kContentFilterCode = "content_filter";

  private:
    Detail detail_;
};

// The status and members of an error answer's body; what is missing stays empty.
ChatError::Detail chat_error_detail(long http_status, const std::string& body);
// The error a successful (2xx) body carries instead of a reply (a gateway answering 200 with an
// error object); nullopt for a body without one.
std::optional<ChatError::Detail> error_in_reply(long http_status, const std::string& body);

struct ChatClientOptions {
    QString base_url = QStringLiteral("https://api.openai.com/v1");
    int max_retries = 2;
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 600'000;  // a long chapter may take minutes
    // When it becomes true, requests in flight stop at once and fail (closing the window).
    std::shared_ptr<std::atomic<bool>> abort_flag;
    // What the waits between retries are measured by; the real pace when none.
    std::shared_ptr<const WaitClock> clock;
    // The request shapes learned from the service, shared by every client of the process; none:
    // refusals are still answered by a re-send, but nothing is remembered.
    std::shared_ptr<RequestShapeBook> shapes;
};

// One chat completion over HTTPS to {base_url}/chat/completions. Thread-safe: two threads may call
// complete() at the same time. Connections are reused across sequential requests. An empty key
// sends no Authorization header at all (a local service that needs none).
//
// The request goes out in the shape learned for the address and model (the classic shape when
// nothing was learned). A 400 that refuses the token parameter or the temperature is answered by
// one re-send without what was refused, and the book learns it; each kind is re-sent at most once
// per call, so a call makes at most three re-sends (the third for a refused stream). A reply
// reporting reasoning tokens teaches the book that the model reasons.
class ChatClient {
  public:
    ChatClient(QString api_key, ChatClientOptions options = {});
    ~ChatClient();
    ChatClient(const ChatClient&) = delete;
    ChatClient& operator=(const ChatClient&) = delete;

    // Blocks until the reply; throws ChatError on failure. `cancel` (optional) stops this request
    // alone; the client's abort flag stops every request. `seen` (optional) learns of rate
    // limits and an empty account as they happen.
    ChatReply complete(const ChatRequest& request, const CancelToken& cancel = {},
                       RequestSignals* seen = nullptr) const;

  private:
    // One body, with the transport's retries; throws ChatError. A streamed body is read as its
    // events arrive; once text has come it is never re-sent (that would write it twice).
    ChatReply send(const std::string& body, bool streamed, const CancelToken& cancel,
                   RequestSignals* seen) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The JSON body of a request in a shape, exactly as sent (tests compare it).
std::string chat_request_body(const ChatRequest& request, const RequestShape& shape = {});

// Reads the body of a successful answer as complete() does; throws ChatError saying what is wrong.
ChatReply parse_chat_reply(const std::string& body, long status = 200);

// Fills the usage counts of `reply` from a reply's `usage` member (any JSON value; what is not a
// whole number is left out). Shared by every reader of replies.
void read_chat_usage(const Json& usage, ChatReply& reply);

// The one rule for a service address, applied by the client and by the Settings tab before it
// stores one: https anywhere, plain http only to this machine (it would carry the key in the
// clear), and nothing in the address that is a secret or breaks the request path (user name or
// password, query, fragment).
enum class BaseUrlVerdict { Ok, Invalid, PlainHttpToRemote };
BaseUrlVerdict check_base_url(const QString& base_url);
