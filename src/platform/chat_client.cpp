#include "platform/chat_client.h"

#include <curl/curl.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/chat_answer.h"
#include "platform/chat_stream_reader.h"
#include "platform/chat_wire.h"
#include "platform/curl_support.h"
#include "platform/json_io.h"
#include "platform/logging.h"

namespace {

// A reply larger than this is not a chat completion; refusing it keeps a broken peer from eating
// the memory.
constexpr size_t kMaxResponseBytes = 64u * 1024u * 1024u;
// Error bodies go into the log: an HTML error page must not flood it.
constexpr qsizetype kMaxErrorBodyCodePoints = 2000;
// Idle connections kept for reuse; more simultaneous requests than this just open fresh ones.
constexpr size_t kMaxPooledHandles = 4;
// How often a transfer in progress looks at the abort flag.
constexpr int kPollIntervalMs = 50;

constexpr double kInitialRetryDelayS = 0.5;
constexpr double kMaxRetryDelayS = 8.0;

struct Response {
    long status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    bool too_large = false;
    // A streamed request: a successful answer's body goes to the reader as it arrives; an error
    // answer's body is kept whole in `body` as usual.
    ChatStreamReader* stream = nullptr;
    long header_status = 0;       // from the last status line seen, before the body comes
    bool stream_stopped = false;  // the reader takes no more: the rest ends the transfer
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    const size_t n = size * count;
    if (response->stream && response->header_status >= 200 && response->header_status < 300) {
        if (response->stream_stopped) return 0;
        if (!response->stream->feed(std::string_view(data, n))) response->stream_stopped = true;
        return n;
    }
    if (response->body.size() + n > kMaxResponseBytes) {
        response->too_large = true;
        return 0;  // makes curl fail the transfer
    }
    response->body.append(data, n);
    return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    // A new status line (after "100 Continue" or a retry on a reused connection) starts afresh.
    if (line.rfind("HTTP/", 0) == 0) {
        response->headers.clear();
        const auto space = line.find(' ');
        response->header_status =
            space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t\r\n");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    response->headers[name] = value;
    return n;
}

// What stops one transfer: the client's abort flag (closing) or the call's own cancel token.
struct StopFlags {
    const std::atomic<bool>* abort = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    bool raised() const { return (abort && abort->load()) || (cancel && cancel->load()); }
};

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const StopFlags*>(user)->raised() ? 1 : 0;
}

bool status_is_retryable(long status) {
    return status == 408 || status == 409 || status == 429 || status >= 500;
}

double backoff_seconds(int retries_done) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    const double base =
        std::min(kInitialRetryDelayS * std::pow(2.0, std::min(retries_done, 30)), kMaxRetryDelayS);
    // Up to a quarter less, so that clients that failed together do not come back together.
    const double jitter = 1.0 - 0.25 * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    return base * jitter;
}

// One easy handle driven through its own multi handle: the multi handle keeps the connection cache
// between requests, and driving it ourselves lets a transfer notice the abort flag within a poll
// interval instead of curl's one-second progress tick.
struct Handle {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    Handle() : multi(curl_multi_init()), easy(curl_easy_init()) {}
    ~Handle() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

[[noreturn]] void fail(const QString& text) { throw ChatError(text.toStdString()); }

}  // namespace

BaseUrlVerdict check_base_url(const QString& base_url) {
    const QUrl parsed(base_url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        !parsed.userInfo().isEmpty() || parsed.hasQuery() || parsed.hasFragment()) {
        return BaseUrlVerdict::Invalid;
    }
    if (scheme == QLatin1String("http") && !curl_support::is_loopback_host(parsed.host())) {
        return BaseUrlVerdict::PlainHttpToRemote;
    }
    return BaseUrlVerdict::Ok;
}

struct ChatClient::Impl {
    std::string api_key;
    std::string url;
    QString base_url;  // without its final slashes: the key of the learned shapes
    bool loopback = false;
    ChatClientOptions options;

    std::mutex pool_mutex;
    std::vector<std::unique_ptr<Handle>> pool;

    std::unique_ptr<Handle> acquire() {
        {
            std::lock_guard lock(pool_mutex);
            if (!pool.empty()) {
                auto handle = std::move(pool.back());
                pool.pop_back();
                return handle;
            }
        }
        auto handle = std::make_unique<Handle>();
        if (!handle->multi || !handle->easy)
            fail(QStringLiteral("Connection error: out of memory"));
        return handle;
    }

    void release(std::unique_ptr<Handle> handle) {
        std::lock_guard lock(pool_mutex);
        if (pool.size() < kMaxPooledHandles) pool.push_back(std::move(handle));
    }

    StopFlags stop_flags(const CancelToken& cancel) const {
        return {options.abort_flag.get(), cancel.get()};
    }

    // The key must never show in what we report, even when a peer echoes it back.
    QString redact(QString text) const {
        if (api_key.size() >= 8)
            text.replace(QString::fromStdString(api_key), QStringLiteral("***"));
        return text;
    }
    ChatError::Detail redact(ChatError::Detail detail) const {
        detail.message = redact(detail.message);
        return detail;
    }

    // One HTTP exchange. Returns the curl result; the response is filled as far as it got.
    CURLcode perform(Handle& handle, const std::string& body, curl_slist* headers,
                     Response& response, char* error_buffer, const StopFlags& stop) {
        CURL* easy = handle.easy;
        curl_easy_reset(easy);
        error_buffer[0] = '\0';
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A proxy from the environment cannot reach a service on this machine.
        if (loopback) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &response);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &stop);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);

        if (curl_multi_add_handle(handle.multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        bool done = false;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(handle.multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(handle.multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    result = msg->data.result;
                    done = true;
                }
            }
            if (done) break;
            if (running == 0) {  // finished without a verdict: treat as a lost connection
                result = CURLE_GOT_NOTHING;
                break;
            }
            if (stop.raised()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(handle.multi, nullptr, 0, kPollIntervalMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        curl_multi_remove_handle(handle.multi, easy);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        // The handle goes back to the pool: leave it no pointers into this call's stack.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
        return result;
    }

    // Waits before a retry; false when the wait was cut short by an abort.
    bool sleep_unless_stopped(double seconds, const StopFlags& stop) const {
        static const WaitClock real_pace;
        const WaitClock& clock = options.clock ? *options.clock : real_pace;
        clock.wait(seconds, [&stop] { return stop.raised(); });
        return !stop.raised();
    }
};

ChatClient::ChatClient(QString api_key, ChatClientOptions options)
    : impl_(std::make_unique<Impl>()) {
    curl_support::ensure_global_init();
    // The key goes into a request header, where control characters could end or split it and blanks
    // or non-ASCII letters are mangled on the way; no key of the service has any of them.
    for (const QChar c : api_key) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            fail(QStringLiteral("The API key contains characters that are not allowed in a key"));
        }
    }
    QString base = options.base_url.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl parsed(base, QUrl::StrictMode);
    switch (check_base_url(base)) {
        case BaseUrlVerdict::Ok:
            break;
        case BaseUrlVerdict::Invalid:
            // Not echoed whole: a refused address may carry a password.
            fail(QStringLiteral("Invalid API base URL: %1")
                     .arg(parsed.isValid()
                              ? parsed.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                                QUrl::RemoveFragment)
                              : QStringLiteral("(not a URL)")));
        case BaseUrlVerdict::PlainHttpToRemote:
            // Plain HTTP would send the key in the clear; it is only good for this machine.
            fail(QStringLiteral("Refusing to send the API key over plain HTTP to %1; use https")
                     .arg(parsed.host()));
    }
    impl_->api_key = api_key.toStdString();
    impl_->loopback = curl_support::is_loopback_host(parsed.host());
    impl_->url = (base + QStringLiteral("/chat/completions")).toStdString();
    impl_->base_url = base;
    impl_->options = std::move(options);
}

ChatClient::~ChatClient() = default;

namespace {}  // namespace

ChatReply ChatClient::complete(const ChatRequest& request, const CancelToken& cancel,
                               RequestSignals* seen) const {
    const std::shared_ptr<RequestShapeBook>& book = impl_->options.shapes;
    const QString& base_url = impl_->base_url;
    RequestShape shape = book ? book->shape(base_url, request.model) : RequestShape{};
    // Each kind of refusal is answered once: at most two re-sends, never a loop.
    bool token_parameter_changed = false;
    bool temperature_dropped = false;
    for (;;) {
        const bool streamed = request.stream && !shape.refuses_stream;
        try {
            ChatReply reply = send(chat_request_body(request, shape), streamed, cancel, seen);
            // Reasoning shown beside or inside the text counts like reported reasoning tokens:
            // the model thinks inside its budget.
            if ((reply.reasoning_tokens.value_or(0) > 0 || reply.reasoning_seen) &&
                !shape.reasoning && book) {
                book->learn(base_url, request.model, [](RequestShape& s) { s.reasoning = true; });
            }
            check_finish(reply, seen);
            return reply;
        } catch (const ChatError& e) {
            const char* token_parameter =
                shape.max_completion_tokens ? "max_completion_tokens" : "max_tokens";
            if (!token_parameter_changed && refuses(e, token_parameter)) {
                token_parameter_changed = true;
                const bool completion_tokens = !shape.max_completion_tokens;
                shape.max_completion_tokens = completion_tokens;
                logging::info(QStringLiteral("The service refused %1 for model %2; sending %3")
                                  .arg(QLatin1String(token_parameter), request.model,
                                       QLatin1String(completion_tokens ? "max_completion_tokens"
                                                                       : "max_tokens")));
                if (book) {
                    book->learn(base_url, request.model, [completion_tokens](RequestShape& s) {
                        s.max_completion_tokens = completion_tokens;
                    });
                }
                continue;
            }
            if (!temperature_dropped && request.temperature && !shape.omit_temperature &&
                refuses(e, "temperature")) {
                temperature_dropped = true;
                shape.omit_temperature = true;
                logging::info(
                    QStringLiteral("The service refused the temperature for model %1; sending "
                                   "none")
                        .arg(request.model));
                if (book) {
                    book->learn(base_url, request.model,
                                [](RequestShape& s) { s.omit_temperature = true; });
                }
                continue;
            }
            // Some accounts or models may not stream; the refusal names "stream" (or its
            // options) and the request goes out whole from then on. Asked once per call: a
            // refusal of the whole request stays a refusal.
            // Only the stream's options refused: the stream goes on without them.
            if (streamed && !shape.omit_stream_options && refuses(e, "stream_options")) {
                shape.omit_stream_options = true;
                logging::info(
                    QStringLiteral("The service refused stream_options for model %1; streaming "
                                   "without them")
                        .arg(request.model));
                if (book) {
                    book->learn(base_url, request.model,
                                [](RequestShape& s) { s.omit_stream_options = true; });
                }
                continue;
            }
            if (streamed && refuses(e, "stream")) {
                shape.refuses_stream = true;
                logging::info(
                    QStringLiteral("The service refused a streamed reply for model %1; asking "
                                   "for the whole reply")
                        .arg(request.model));
                if (book) {
                    book->learn(base_url, request.model,
                                [](RequestShape& s) { s.refuses_stream = true; });
                }
                continue;
            }
            throw;
        }
    }
}

ChatReply ChatClient::send(const std::string& body, bool streamed, const CancelToken& cancel,
                           RequestSignals* seen) const {
    Impl& d = *impl_;
    const StopFlags stop = d.stop_flags(cancel);

    curl_slist* headers = nullptr;
    if (!d.api_key.empty()) {
        const std::string auth = "Authorization: Bearer " + d.api_key;
        headers = curl_slist_append(headers, auth.c_str());
    }
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(
        headers, streamed ? "Accept: text/event-stream" : "Accept: application/json");
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip on big bodies
    struct SlistGuard {
        curl_slist* list;
        ~SlistGuard() { curl_slist_free_all(list); }
    } guard{headers};
    if (!headers) fail(QStringLiteral("Connection error: out of memory"));

    const int max_retries = std::max(0, d.options.max_retries);
    for (int attempt = 0;; ++attempt) {
        if (stop.raised()) fail(QStringLiteral("Request was aborted."));
        Response response;
        // Text handed on as it comes; once any came, this request is never sent again.
        bool text_came = false;
        ChatStreamReader reader(
            [seen, &text_came](const QString& piece) {
                if (piece.isEmpty()) return;
                text_came = true;
                if (seen && seen->on_text) seen->on_text(piece);
            },
            kMaxResponseBytes,
            ChatStreamReader::Events{[seen] {
                                         if (seen && seen->on_text_withdrawn)
                                             seen->on_text_withdrawn();
                                     },
                                     [seen](bool thinking) {
                                         if (seen && seen->on_thinking) seen->on_thinking(thinking);
                                     }});
        if (streamed) response.stream = &reader;
        char error_buffer[CURL_ERROR_SIZE];
        auto handle = d.acquire();
        const CURLcode result = d.perform(*handle, body, headers, response, error_buffer, stop);
        d.release(std::move(handle));

        const bool retries_left = attempt < max_retries;
        const QString transport_error =
            result == CURLE_OPERATION_TIMEDOUT
                ? QStringLiteral("Request timed out.")
                : QStringLiteral("Connection error: %1")
                      .arg(QString::fromUtf8(error_buffer[0] ? error_buffer
                                                             : curl_easy_strerror(result)));
        if (streamed && response.status >= 200 && response.status < 300) {
            const ChatStreamResult read = reader.finish();
            // The text that came is kept for the caller as a cut reply, never as a whole one.
            const auto keep_text = [&] {
                if (seen && text_came && read.reply.content)
                    seen->set_cut_text(*read.reply.content);
            };
            switch (read.status) {
                case ChatStreamStatus::Complete:
                case ChatStreamStatus::PlainReply:
                    // Whole, even when a stop or a broken connection came after its end.
                    return read.reply;
                case ChatStreamStatus::TooLarge:
                    keep_text();
                    fail(QStringLiteral(
                             "Invalid response from the service: the reply is larger than %1 MB")
                             .arg(kMaxResponseBytes / (1024 * 1024)));
                case ChatStreamStatus::NotAStream:
                    fail(d.redact(read.error));
                case ChatStreamStatus::ServiceError: {
                    const ChatError::Detail detail =
                        d.redact(chat_error_detail(response.status, read.error_body));
                    if (seen && (read.error.contains(QLatin1String("insufficient_quota")) ||
                                 detail.code == QLatin1String("insufficient_quota")))
                        seen->quota_exhausted.store(true);
                    if (seen && detail.code == QLatin1String("model_not_found"))
                        seen->model_missing.store(true);
                    keep_text();
                    throw ChatError(d.redact(read.error).toStdString(), detail);
                }
                case ChatStreamStatus::Incomplete:
                    if (text_came) {
                        keep_text();
                        if (result == CURLE_ABORTED_BY_CALLBACK || stop.raised())
                            fail(QStringLiteral("Request was aborted."));
                        fail(d.redact(result == CURLE_OK
                                          ? QStringLiteral("Connection error: the stream ended "
                                                           "before the reply was complete")
                                          : transport_error));
                    }
                    // Nothing came: the same as a connection that broke before the answer.
                    if (result == CURLE_ABORTED_BY_CALLBACK || stop.raised())
                        fail(QStringLiteral("Request was aborted."));
                    const QString text =
                        result == CURLE_OK
                            ? QStringLiteral("Connection error: the stream ended before any text")
                            : transport_error;
                    if (retries_left && d.sleep_unless_stopped(backoff_seconds(attempt), stop))
                        continue;
                    fail(d.redact(text));
            }
        }
        // A reply that arrived whole is the caller's even when a stop came meanwhile: it is paid
        // for, and the caller decides whether to keep it.
        const bool arrived = result == CURLE_OK && response.status >= 200 && response.status < 300;
        if (result == CURLE_ABORTED_BY_CALLBACK || (stop.raised() && !arrived)) {
            fail(QStringLiteral("Request was aborted."));
        }
        if (response.too_large) {
            fail(QStringLiteral("Invalid response from the service: the reply is larger than %1 MB")
                     .arg(kMaxResponseBytes / (1024 * 1024)));
        }
        if (result != CURLE_OK) {
            if (retries_left && d.sleep_unless_stopped(backoff_seconds(attempt), stop)) continue;
            fail(d.redact(transport_error));
        }
        if (response.status >= 200 && response.status < 300) {
            try {
                return parse_chat_reply(response.body, response.status);
            } catch (const ChatError& e) {
                // The snippet of a garbage body may echo the key. An error body sent with 200 is
                // the service's failure all the same.
                if (seen && e.code() == QLatin1String("insufficient_quota"))
                    seen->quota_exhausted.store(true);
                if (seen && e.model_not_found()) seen->model_missing.store(true);
                throw ChatError(d.redact(e.text()).toStdString(), d.redact(e.detail()));
            }
        }

        bool retry = status_is_retryable(response.status);
        if (auto it = response.headers.find("x-should-retry"); it != response.headers.end()) {
            if (it->second == "true") retry = true;
            if (it->second == "false") retry = false;
        }
        // An empty account does not fill up by waiting.
        const bool quota = response.body.find("insufficient_quota") != std::string::npos;
        if (quota) retry = false;
        const ChatError::Detail detail =
            d.redact(chat_error_detail(response.status, response.body));
        const auto asked = asked_wait_seconds(response.headers, detail);
        const bool slow_down = response.status == 429 && !quota;
        if (seen) {
            if (quota) {
                seen->quota_exhausted.store(true);
            } else if (slow_down) {
                seen->rate_limited.fetch_add(1);
                // Bounded: a date far in the future must not overflow the count.
                seen->retry_after_ms.store(
                    asked && *asked > 0 ? std::llround(std::min(*asked, 1e9) * 1000) : -1);
            }
            if (detail.code == QLatin1String("model_not_found")) seen->model_missing.store(true);
        }
        if (retry && retries_left) {
            double wait = backoff_seconds(attempt);
            if (asked && *asked > 0 && *asked <= 60) wait = *asked;
            if (d.sleep_unless_stopped(wait, stop)) continue;
            fail(QStringLiteral("Request was aborted."));
        }
        if (seen && slow_down) seen->ran_out_on_rate_limit.store(true);
        throw ChatError(d.redact(QStringLiteral("Error code: %1 - %2")
                                     .arg(response.status)
                                     .arg(bounded_text(response.body, kMaxErrorBodyCodePoints)))
                            .toStdString(),
                        detail);
    }
}
