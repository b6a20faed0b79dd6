#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/json_io.h"
#include "platform/wait_clock.h"

struct ChatMessage {
    QString role;  // "system" or "user"
    QString content;
};

// Exactly the fields sent: model, messages, max_tokens and, when set, temperature.
struct ChatRequest {
    QString model;
    std::vector<ChatMessage> messages;
    int max_tokens = 0;
    std::optional<double> temperature;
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
    QString finish_reason;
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
};

// A failed request: transport failure or an error answer. For an error answer the text carries the
// HTTP status and the service's own error body, so its markers ("incorrect api key",
// "insufficient_quota", "rate_limit") can be searched for.
class ChatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

struct ChatClientOptions {
    QString base_url = QStringLiteral("https://api.openai.com/v1");
    int max_retries = 2;
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 600'000;  // a long chapter may take minutes
    // When it becomes true, requests in flight stop at once and fail (closing the window).
    std::shared_ptr<std::atomic<bool>> abort_flag;
    // What the waits between retries are measured by; the real pace when none.
    std::shared_ptr<const WaitClock> clock;
};

// One chat completion over HTTPS to {base_url}/chat/completions. Thread-safe: two threads may call
// complete() at the same time. Connections are reused across sequential requests. An empty key
// sends no Authorization header at all (a local service that needs none).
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
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The JSON body of a request, exactly as sent (tests compare it).
std::string chat_request_body(const ChatRequest& request);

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
