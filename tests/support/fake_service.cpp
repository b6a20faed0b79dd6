/*
 * Runs an HTTP server on a local port inside the test process and answers chat and model-list
 * requests as the test has set it up. A chat request is counted and recorded, may be refused for
 * asking for a stream, and then gets its answer from the Today rules, the script, a callback or
 * the default text. A successful answer may be recut into stream events before it is sent. The
 * test thread and the server's worker threads share one Impl, whose script, settings and records
 * are guarded by a single mutex that is released before a callback runs. Scripted answers are used
 * up one per request in arrival order, so a test pushes them before the request that needs them.
 */
#include "support/fake_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QRegularExpression>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "support/fixture_files.h"

namespace {

// Ports are stored in network byte order, hence ntohs. Any other family, such as a Unix socket,
// gives -1, which matches no real port.
int port_of(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

// cpp-httplib does not hand the socket to a handler; find the server side of the connection by its
// two ports and shut it down, so the client sees the connection close without any answer.
void shut_down_connection(int server_port, int client_port) {
    // Descriptors 0 to 2 are the standard streams, so the scan starts after them.
    for (int fd = 3; fd < 4096; ++fd) {
        struct stat st {};
        // fstat fails for a number that is not open, so gaps in the descriptor table are skipped
        // along with files and pipes.
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t local_len = sizeof local, peer_len = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
        // The listening socket has the same local port but no peer, so getpeername fails and it is
        // passed over.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
        // Client and server may live in the same process, so both ends of the connection can turn
        // up here. With server port 5000 and client port 41000, the server's end has local 5000
        // and peer 41000, while the client's end has them swapped and does not match.
        if (port_of(local) == server_port && port_of(peer) == client_port) {
            // Shut down, not closed: the descriptor still belongs to the HTTP library, which
            // closes it itself. Closing it here could let its number be reused while the library
            // still holds it.
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// Builds the API's error object. An empty `param` or `code` goes out as JSON null, not as an empty
// string.
std::string error_body(const std::string& message, const std::string& type, const std::string& code,
                       const std::string& param = {}) {
    Json error = Json::object();
    error["message"] = message;
    error["type"] = type;
    error["param"] = param.empty() ? Json(nullptr) : Json(param);
    error["code"] = code.empty() ? Json(nullptr) : Json(code);
    Json body = Json::object();
    body["error"] = std::move(error);
    return body.dump();
}

// The checks come before the lookup because indexing a const Json with a missing key is not
// allowed, and a body that did not parse is recorded as null. The model name must match exactly.
bool names(const std::vector<std::string>& models, const Json& request) {
    if (!request.is_object() || !request.contains("model") || !request["model"].is_string())
        return false;
    return std::find(models.begin(), models.end(), request["model"].get<std::string>()) !=
           models.end();
}

// Only the JSON value true counts; a missing member, the string "true" or the number 1 does not
// ask for a stream.
bool asks_for_stream(const Json& request) {
    return request.is_object() && request.contains("stream") && request["stream"] == true;
}

// Moves `hidden` reasoning tokens into a successful reply's usage, as a reasoning model reports
// them. Any other answer passes unchanged.
void add_reasoning_usage(FakeService::Answer& answer, qint64 hidden) {
    if (answer.status < 200 || answer.status >= 300) return;
    // Parsing without exceptions gives a discarded value for a body that is not JSON, and the
    // object check on the next line then leaves the answer alone.
    Json body = Json::parse(answer.body, nullptr, false);
    if (!body.is_object() || !body.contains("usage") || !body["usage"].is_object()) return;
    Json& usage = body["usage"];
    // Hidden tokens count as completion tokens and so also in the total; the prompt count stays.
    // With 50 completion and 100 total tokens, 300 hidden ones give 350 and 400.
    usage["completion_tokens"] = usage.value("completion_tokens", qint64(0)) + hidden;
    usage["total_tokens"] = usage.value("total_tokens", qint64(0)) + hidden;
    usage["completion_tokens_details"] = {{"reasoning_tokens", hidden}};
    answer.body = body.dump();
}

}  // namespace

// The route handlers keep a reference to this object, so it must outlive the server thread, which
// the destructor joins first.
struct FakeService::Impl {
    httplib::Server server;
    std::thread thread;
    // Set before the server thread starts and not changed afterwards, so it is read without the
    // lock.
    int port = 0;

    mutable std::mutex mutex;
    // Signalled only at shutdown, to cut short the delays slept through in wait().
    std::condition_variable wake;
    bool stopping = false;
    // First in, first out. While it holds an answer, neither the callbacks nor the default body is
    // consulted.
    std::deque<Answer> script;
    std::string default_body = completion_body(QStringLiteral("OK"));
    // Applies to the default answer only; scripted answers and those of the callbacks are sent as
    // they are.
    bool dropping = false;
    std::vector<Request> requests;

    // `models_answer` wins over `model_ids`; with neither set, the model list is an empty 200
    // reply.
    std::optional<std::vector<std::string>> model_ids;
    std::optional<Answer> models_answer;
    std::optional<Today> today;
    std::optional<Streaming> streaming;
    bool refusing_stream = false;

    // When both callbacks are set, `answerer` is asked and `responder` is not.
    std::function<QString(const Request&)> responder;
    std::function<Answer(const Request&)> answerer;
    int latency_ms = 0;
    int in_flight = 0;
    int peak_in_flight = 0;
    // The zero point of every `arrived_ms`, which is steady-clock time and so unaffected by
    // changes to the system clock.
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Stores the request and returns a copy, so the handler can go on reading it without holding
    // the lock.
    Request record(const httplib::Request& req) {
        Request r;
        r.method = req.method;
        r.path = req.path;
        r.authorization = req.get_header_value("Authorization");
        r.body = req.body;
        r.json = Json::parse(req.body, nullptr, false);
        // A body that is not JSON, such as the empty one of a GET, is kept as null, so later code
        // can test it like any other value.
        if (r.json.is_discarded()) r.json = nullptr;
        r.content_type = req.get_header_value("Content-Type");
        r.remote_port = req.remote_port;
        std::lock_guard lock(mutex);
        r.arrived_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
        // A chat request counts itself before it is recorded, so one that runs alone reads 1 here;
        // the other routes do not count themselves.
        r.in_flight = in_flight;
        requests.push_back(r);
        return r;
    }

    // Counts a chat request in while it is being answered.
    struct InFlight {
        Impl& d;
        explicit InFlight(Impl& impl) : d(impl) {
            std::lock_guard lock(d.mutex);
            ++d.in_flight;
            // Raised under the same lock as the counter, so no overlap between two increments is
            // missed.
            d.peak_in_flight = std::max(d.peak_in_flight, d.in_flight);
        }
        // Counting down in the destructor covers every early return of the handler.
        ~InFlight() {
            std::lock_guard lock(d.mutex);
            --d.in_flight;
        }
    };

    // Picks the answer in a fixed order: script, `answerer`, `responder`, default body. A scripted
    // answer is removed as it is taken, so two parallel requests never get the same entry.
    Answer next_answer(const Request& request) {
        std::unique_lock lock(mutex);
        if (script.empty() && answerer) {
            // The callback is copied and then called with the lock released. It may therefore be
            // slow, run for several requests at once, or call the service's own methods, which
            // take this same non-recursive mutex.
            const auto answer = answerer;
            lock.unlock();
            return answer(request);
        }
        if (script.empty() && responder) {
            const auto respond = responder;
            lock.unlock();
            return Answer::with(200, completion_body(respond(request)));
        }
        if (script.empty()) {
            Answer answer = Answer::with(200, default_body);
            answer.drop_connection = dropping;
            return answer;
        }
        Answer answer = std::move(script.front());
        script.pop_front();
        return answer;
    }

    // False when the service is shutting down (the answer is then not sent).
    bool wait(int delay_ms) {
        // wait_for returns the predicate's value: false after the full delay, true once `stopping`
        // is set, and at once if it was set already. The negation turns this into "go on
        // answering".
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(delay_ms),
                              [this] { return stopping; });
    }

    // Today's service: the refusal or the reply a request of the named models gets; nothing for
    // the models it does not name.
    std::optional<Answer> today_answer(const Request& request) {
        // Works on a copy taken in a short locked scope, because next_answer() further down locks
        // the mutex again and would deadlock if it were still held.
        std::optional<Today> now;
        {
            std::lock_guard lock(mutex);
            now = today;
        }
        if (!now) return std::nullopt;
        const Json& body = request.json;
        // Tested before the reasoning models, so a model named in both lists gets the 404.
        if (names(now->retired, body)) {
            const std::string model = body["model"].get<std::string>();
            return Answer::with(404, error_body("The model `" + model +
                                                    "` does not exist or you do not have access "
                                                    "to it.",
                                                "invalid_request_error", "model_not_found"));
        }
        if (!names(now->reasoning, body)) return std::nullopt;
        // Both refusals return before next_answer() is called, so a scripted answer stays in place
        // for the corrected request that follows.
        const bool refuses_tokens = body.contains("max_tokens");
        // A missing temperature passes, and so does 1 or 1.0, which compare equal as numbers.
        const bool refuses_temperature = body.contains("temperature") && body["temperature"] != 1;
        const Answer tokens = Answer::with(400, unsupported_max_tokens_body());
        // Each request gets one complaint at a time. With `max_tokens` and temperature 0.7,
        // `temperature_first` decides which comes first; once the client has corrected that one,
        // its next request meets the other.
        if (refuses_temperature && (now->temperature_first || !refuses_tokens))
            return Answer::with(400, unsupported_temperature_body(body["temperature"]));
        if (refuses_tokens) return tokens;
        // A request that names no budget counts as 0. With 500 reasoning tokens, a budget of 300
        // ends in the empty reply below, while one of 4000 goes on to the normal answer.
        const qint64 budget = body.value("max_completion_tokens", qint64(0));
        if (budget <= now->reasoning_tokens) {
            // The whole budget went to thinking: nothing visible is left.
            Json reply = Json::parse(completion_body(QString(), budget, "length"));
            // completion_body() would give half the tokens to the prompt, so the usage is replaced
            // as a whole: a budget of 300 reports 300 completion tokens, all of them reasoning,
            // and 320 in total.
            reply["usage"] = {{"prompt_tokens", 20},
                              {"completion_tokens", budget},
                              {"total_tokens", budget + 20},
                              {"completion_tokens_details", {{"reasoning_tokens", budget}}}};
            return Answer::with(200, reply.dump());
        }
        Answer answer = next_answer(request);
        add_reasoning_usage(answer, now->reasoning_tokens);
        return answer;
    }

    // A successful whole reply to a request that asked for a stream, turned into one while
    // streaming is on; any other answer passes unchanged.
    void stream_if_asked(const Request& request, Answer& answer) {
        // The style is copied under the lock and used without it, so a change made by the test
        // meanwhile affects later requests only.
        std::optional<Streaming> style;
        {
            std::lock_guard lock(mutex);
            style = streaming;
        }
        const bool asked = asks_for_stream(request.json);
        // Errors, answers already cut into pieces, and those meant to drop or break off keep their
        // own form. `asked` also guarantees that the request is a JSON object, which value() below
        // needs, as it throws on other types.
        if (!style || !asked || answer.status < 200 || answer.status >= 300 ||
            !answer.pieces.empty() || answer.drop_connection || answer.truncate_body)
            return;
        const Json options = request.json.value("stream_options", Json::object());
        const bool usage = options.is_object() && options.contains("include_usage") &&
                           options["include_usage"] == true;
        std::vector<std::string> events = stream_events(answer.body, style->text_per_chunk, usage);
        if (events.empty()) return;  // not a completion: sent as it is
        // Joins the events and cuts them again by bytes, regardless of where an event or a UTF-8
        // character ends, so the client has to reassemble them. 25 bytes cut every 10 give pieces
        // of 10, 10 and 5.
        if (style->split_every > 0) {
            std::string all;
            for (const std::string& event : events) all += event;
            events.clear();
            for (size_t at = 0; at < all.size(); at += size_t(style->split_every))
                events.push_back(all.substr(at, size_t(style->split_every)));
        }
        answer.pieces = std::move(events);
        answer.content_type = "text/event-stream";
        // Whole milliseconds: 50 chunks a second pause 20 ms, 3 a second pause 333 ms, and more
        // than 1000 a second give 0, which means no pause.
        answer.piece_interval_ms =
            style->chunks_per_second > 0 ? 1000 / style->chunks_per_second : 0;
        answer.drop_after_pieces = style->drop_after_pieces;
        // Added to the delay that answer_chat() waits out before it sends anything, so the client
        // waits this long for the headers too.
        answer.delay_ms += style->thinking_ms;
    }

    void answer_chat(const httplib::Request& req, httplib::Response& res) {
        // Comes before record(), which notes the counter with this request included. The count
        // ends when the handler returns; bodies handed to a content provider are written after
        // that and are no longer counted.
        const InFlight counted(*this);
        const Request request = record(req);
        bool refuse_stream = false;
        {
            std::lock_guard lock(mutex);
            refuse_stream = refusing_stream;
        }
        // Refused before an answer is picked, so the script is untouched and a repeat without
        // streaming gets the answer meant for it.
        if (refuse_stream && asks_for_stream(request.json)) {
            res.status = 400;
            res.set_content(refused_stream_body(), "application/json");
            return;
        }
        // The Today rules come first and call next_answer() themselves when they accept a request,
        // so it must not be called a second time for the same one.
        std::optional<Answer> today_reply = today_answer(request);
        Answer answer = today_reply ? std::move(*today_reply) : next_answer(request);
        stream_if_asked(request, answer);
        int delay_ms = answer.delay_ms;
        // The general latency slows successful replies only; an error keeps just the delay of its
        // own answer.
        if (answer.status >= 200 && answer.status < 300) {
            std::lock_guard lock(mutex);
            delay_ms += latency_ms;
        }
        // A false result means the service is shutting down: the connection is cut and the handler
        // ends, so the destructor is not held up by a long delay.
        if (delay_ms > 0 && !wait(delay_ms)) {
            shut_down_connection(port, req.remote_port);
            return;
        }
        // After the return the library still tries to write a response, but the socket is already
        // shut down, so the client sees only the close.
        if (answer.drop_connection) {
            shut_down_connection(port, req.remote_port);
            return;
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers) res.set_header(name, value);
        if (answer.truncate_body) {
            // The provider runs after this handler has returned, when `answer` is gone, so the
            // body is held by a shared pointer that the lambda owns.
            auto body = std::make_shared<std::string>(std::move(answer.body));
            // The declared length is that of the whole body but only half is written: for 200
            // bytes the header says 200 and 100 arrive, which a client can tell from a complete
            // reply.
            res.set_content_provider(body->size(), answer.content_type,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0)
                                             sink.write(body->data(), body->size() / 2);
                                         return false;  // ends the connection mid-body
                                     });
            return;
        }
        if (!answer.pieces.empty()) {
            // Shared for the same reason as the truncated body: the pieces are sent after the
            // handler's locals are gone.
            auto pieces = std::make_shared<std::vector<std::string>>(std::move(answer.pieces));
            const int interval = answer.piece_interval_ms;
            const int drop_after = answer.drop_after_pieces;
            res.set_chunked_content_provider(
                answer.content_type,
                [this, pieces, interval, drop_after](size_t, httplib::DataSink& sink) {
                    for (size_t i = 0; i < pieces->size(); ++i) {
                        // With a limit of 2 and five pieces, the first two are sent and the
                        // connection ends at the third; a limit of 0 ends it before any piece, and
                        // a negative one never does.
                        if (drop_after >= 0 && i >= size_t(drop_after)) return false;
                        // There is no pause before the first piece, as the answer's delay has
                        // already been waited out. Shutdown ends the pause and the stream.
                        if (i > 0 && interval > 0 && !wait(interval)) return false;
                        const std::string& piece = (*pieces)[i];
                        // A failed write means that the client has gone, so the remaining pieces
                        // are not waited for.
                        if (!sink.write(piece.data(), piece.size())) return false;
                    }
                    // Covers a limit equal to the number of pieces, where the loop ends before its
                    // own check can apply. A limit above that number has no effect, and the stream
                    // ends normally.
                    if (drop_after >= 0 && pieces->size() >= size_t(drop_after)) return false;
                    // Writes the closing chunk. Without it the client sees a chunked body that was
                    // broken off.
                    sink.done();
                    return true;
                });
            return;
        }
        res.set_content(answer.body, answer.content_type);
    }
};

FakeService::FakeService() : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    // The server writes to sockets that clients may already have closed (aborts, time-outs); that
    // must fail the write, not kill the test process.
    signal(SIGPIPE, SIG_IGN);
    // Sends small stream pieces at once instead of letting the system gather them into larger
    // packets, which would distort the pauses between them.
    d.server.set_tcp_nodelay(true);
    // A connection kept alive holds its worker thread while it is open, so the pool size limits
    // how many clients are served in parallel. The library takes ownership of the raw pointer.
    d.server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Clients keep their connection between requests; so does the real service.
    d.server.set_keep_alive_max_count(100000);
    // 256 MiB; a larger request body is rejected by the library before a handler sees it.
    d.server.set_payload_max_length(256u * 1024u * 1024u);
    // Routes are tried in the order of registration and the first match wins, so each exact path
    // must be registered before the ".*" of its method.
    d.server.Post(
        "/v1/chat/completions",
        [&d](const httplib::Request& req, httplib::Response& res) { d.answer_chat(req, res); });
    d.server.Post(".*", [&d](const httplib::Request& req, httplib::Response& res) {
        d.record(req);
        res.status = 404;
        res.set_content(
            error_body("Invalid URL (POST " + req.path + ")", "invalid_request_error", ""),
            "application/json");
    });
    d.server.Get("/v1/models", [&d](const httplib::Request& req, httplib::Response& res) {
        // Must come before the lock below, because record() takes the same mutex.
        d.record(req);
        std::lock_guard lock(d.mutex);
        if (d.models_answer) {
            res.status = d.models_answer->status;
            for (const auto& [name, value] : d.models_answer->headers) res.set_header(name, value);
            res.set_content(d.models_answer->body, d.models_answer->content_type);
            return;
        }
        // Without a list the reply is the same empty 200 that other GET paths get, so a client
        // finds no model data in it.
        if (!d.model_ids) {
            res.status = 200;
            res.set_content("", "text/plain");
            return;
        }
        Json data = Json::array();
        for (const std::string& id : *d.model_ids)
            data.push_back(
                {{"id", id}, {"object", "model"}, {"created", 1700000000}, {"owned_by", "system"}});
        res.status = 200;
        res.set_content(Json{{"object", "list"}, {"data", std::move(data)}}.dump(),
                        "application/json");
    });
    // Anything else, such as a connectivity probe: 200 with an empty body.
    d.server.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) {
        d.record(req);
        res.status = 200;
        res.set_content("", "text/plain");
    });
    // The system picks a free port, so several services can run side by side. Binding happens
    // before the thread starts, so the port is known once the constructor returns.
    d.port = d.server.bind_to_any_port("127.0.0.1");
    if (d.port <= 0) qFatal("FakeService: cannot bind a port on 127.0.0.1");
    // listen_after_bind() blocks until the server stops and so needs its own thread. The loop
    // below holds the constructor until the server runs, so a test can connect, or destroy the
    // service, straight away.
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
    while (!d.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
    {
        // Set under the mutex, so a handler cannot check the flag, miss the wake-up and then sleep
        // through its whole delay.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    // Sleeping handlers are woken before the server is stopped and joined; otherwise the join
    // would last as long as their delays.
    impl_->wake.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

QString FakeService::base_url() const {
    // Includes "/v1", so a client that appends "/chat/completions" reaches the chat route.
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(impl_->port);
}

int FakeService::port() const { return impl_->port; }

// Adds the answer behind those already waiting; it serves one chat request, while model-list
// requests do not touch the script.
void FakeService::push(Answer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.push_back(std::move(answer));
}

void FakeService::reply_text(const QString& content, qint64 total_tokens) {
    push(Answer::with(200, completion_body(content, total_tokens)));
}

// The content goes out as JSON null, which a client has to treat differently from an empty string.
void FakeService::reply_null_content() { push(Answer::with(200, completion_body(std::nullopt))); }

void FakeService::reply_cut_off(const QString& content) {
    // The finish reason "length" marks the cut. The 4000 tokens are split into 2000 for the prompt
    // and 2000 for the completion.
    push(Answer::with(200, completion_body(content, 4000, "length")));
}

void FakeService::reply_error(int status, const std::string& message, const std::string& type,
                              const std::string& code) {
    // No `param` is passed, so it is sent as null.
    Answer answer = Answer::with(status, error_body(message, type, code));
    // Tests stay fast: the client would otherwise retry 429 and 5xx with back-off.
    answer.headers.emplace_back("x-should-retry", "false");
    push(std::move(answer));
}

void FakeService::reply_invalid_api_key() {
    reply_error(401,
                "Incorrect API key provided: sk-test***...abcd. You can find your API key at "
                "https://platform.openai.com/account/api-keys.",
                "invalid_request_error", "invalid_api_key");
}

void FakeService::reply_rate_limited() {
    reply_error(429,
                "Rate limit reached for gpt-4o-mini in organization org-test on requests per min "
                "(RPM): Limit 3, Used 3, Requested 1. Please try again in 20s. Visit "
                "https://platform.openai.com/account/rate-limits to learn more.",
                "requests", "rate_limit_exceeded");
}

void FakeService::reply_insufficient_quota() {
    // The same status as a rate limit; only the type, the code and the message tell a client that
    // waiting will not help.
    reply_error(429,
                "You exceeded your current quota, please check your plan and billing details. For "
                "more information on this error, read the docs: "
                "https://platform.openai.com/docs/guides/error-codes/api-errors.",
                "insufficient_quota", "insufficient_quota");
}

void FakeService::reply_server_error() {
    reply_error(500, "The server had an error while processing your request. Sorry about that!",
                "server_error", "");
}

// A page as a proxy sends it, for clients that expect JSON. Only the number follows `status`; the
// words stay "Bad Gateway" for any value.
void FakeService::reply_html_page(int status) {
    Answer answer = Answer::with(
        status,
        "<html>\r\n<head><title>" + std::to_string(status) +
            " Bad Gateway</title></head>\r\n<body>\r\n<center><h1>" + std::to_string(status) +
            " Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n"
            "</html>\r\n",
        "text/html");
    answer.headers.emplace_back("x-should-retry", "false");
    push(std::move(answer));
}

void FakeService::drop_connection() {
    // The remaining fields do not matter, since answer_chat() cuts the connection before it looks
    // at the status or body.
    Answer answer;
    answer.drop_connection = true;
    push(std::move(answer));
}

// The body is valid JSON as a whole; answer_chat() sends only its first half.
void FakeService::reply_truncated_body() {
    Answer answer =
        Answer::with(200, completion_body(QStringLiteral("This answer never arrives whole.")));
    answer.truncate_body = true;
    push(std::move(answer));
}

Json FakeService::fixture(const std::string& name) {
    const QString relative =
        QStringLiteral("replies/") + QString::fromStdString(name) + QStringLiteral(".json");
    const QByteArray bytes = fixture_files::read(relative);
    Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // ADD_FAILURE fails the test without ending it, so a null value is returned for the caller to
    // go on with.
    if (doc.is_discarded()) {
        ADD_FAILURE() << "the fixture is not JSON: " << fixture_files::path(relative).toStdString();
        return Json();
    }
    return doc;
}

void FakeService::reply_fixture(const std::string& name, const std::optional<QString>& content) {
    Json doc = fixture(name);
    // A fixture that failed to load is null and skips this step; the test has already been marked
    // as failed by then.
    if (content && doc.is_object()) {
        Json& text = doc["choices"][0]["message"]["content"];
        std::string wanted = content->toStdString();
        if (text.is_string()) {
            std::string held = text.get<std::string>();
            // A fixture text with the placeholder keeps its surroundings: "Intro {text} end" with
            // "Hi" becomes "Intro Hi end". Only the first placeholder, six characters long, is
            // replaced; a text without one is replaced as a whole.
            const auto at = held.find("{text}");
            if (at != std::string::npos) wanted = held.replace(at, 6, wanted);
        }
        text = wanted;
    }
    push(Answer::with(200, doc.dump()));
}

void FakeService::reply_error_fixture(const std::string& name,
                                      std::vector<std::pair<std::string, std::string>> headers) {
    const QByteArray bytes =
        fixture_files::read(QStringLiteral("errors/%1.json").arg(QString::fromStdString(name)));
    const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // A malformed fixture fails the test and queues nothing, so the next request gets whatever
    // follows in the script.
    if (!doc.is_object() || !doc.contains("status") || !doc.contains("body")) {
        ADD_FAILURE() << "not an error fixture: " << name;
        return;
    }
    Answer answer = Answer::with(doc["status"].get<int>(), doc["body"].dump());
    // The headers are exactly those the caller gives. Unlike reply_error(), nothing is added to
    // stop the client from retrying.
    answer.headers = std::move(headers);
    push(std::move(answer));
}

void FakeService::reply_stream_fixture(const std::string& name, int split_every) {
    const std::string body =
        fixture_files::read(QStringLiteral("streams/%1.sse").arg(QString::fromStdString(name)))
            .toStdString();
    // The body stays empty because the pieces carry it. Having pieces also keeps stream_if_asked()
    // from touching the answer, so it is sent as a stream even to a request that did not ask for
    // one.
    Answer answer = Answer::with(200, std::string(), "text/event-stream");
    if (split_every > 0) {
        for (size_t at = 0; at < body.size(); at += size_t(split_every))
            answer.pieces.push_back(body.substr(at, size_t(split_every)));
    } else {
        size_t from = 0;
        while (from < body.size()) {
            // An event ends with a blank line, which stays with its piece. Text after the last
            // blank line becomes a final piece of its own, so a fixture may end in the middle of
            // an event.
            const size_t end = body.find("\n\n", from);
            const size_t to = end == std::string::npos ? body.size() : end + 2;
            answer.pieces.push_back(body.substr(from, to - from));
            from = to;
        }
    }
    push(std::move(answer));
}

void FakeService::list_models_fixture(const std::string& name) {
    QString text = QString::fromUtf8(
        fixture_files::read(QStringLiteral("models/%1.json").arg(QString::fromStdString(name))));
    // Keeps fixture dates relative to the day of the run: "{days:-30}" becomes the date 30 days
    // before today in ISO form. The inserted date holds no braces, so every pass removes one
    // placeholder and the loop ends.
    static const QRegularExpression days(QStringLiteral("\\{days:(-?\\d+)\\}"));
    for (;;) {
        const QRegularExpressionMatch match = days.match(text);
        if (!match.hasMatch()) break;
        text.replace(match.capturedStart(), match.capturedLength(),
                     QDate::currentDate().addDays(match.captured(1).toInt()).toString(Qt::ISODate));
    }
    answer_models(Answer::with(200, text.toStdString()));
}

void FakeService::set_default_text(const QString& content) {
    std::lock_guard lock(impl_->mutex);
    impl_->default_body = completion_body(content);
}

void FakeService::set_dropping(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->dropping = on;
}

// An empty function switches the callback off again, since next_answer() tests whether it is set.
void FakeService::set_responder(std::function<QString(const Request&)> responder) {
    std::lock_guard lock(impl_->mutex);
    impl_->responder = std::move(responder);
}

void FakeService::set_answerer(std::function<Answer(const Request&)> answerer) {
    std::lock_guard lock(impl_->mutex);
    impl_->answerer = std::move(answerer);
}

void FakeService::set_latency_ms(int latency_ms) {
    std::lock_guard lock(impl_->mutex);
    impl_->latency_ms = latency_ms;
}

void FakeService::list_models(const std::vector<std::string>& ids) {
    std::lock_guard lock(impl_->mutex);
    impl_->model_ids = ids;
    // A fixed answer left from before would win over the list, so it is cleared.
    impl_->models_answer.reset();
}

void FakeService::answer_models(Answer answer) {
    // The list of ids is kept but stays hidden until list_models() is called again.
    std::lock_guard lock(impl_->mutex);
    impl_->models_answer = std::move(answer);
}

void FakeService::behave_like_today(Today today) {
    std::lock_guard lock(impl_->mutex);
    impl_->today = std::move(today);
}

std::string FakeService::unsupported_max_tokens_body() {
    return error_body(
        "Unsupported parameter: 'max_tokens' is not supported with this model. Use "
        "'max_completion_tokens' instead.",
        "invalid_request_error", "unsupported_parameter", "max_tokens");
}

std::string FakeService::unsupported_temperature_body(const Json& value) {
    // The refused value is quoted as JSON, so 0.7 appears as 0.7 and a string appears with its
    // quotes.
    return error_body("Unsupported value: 'temperature' does not support " + value.dump() +
                          " with this model. Only the default (1) value is supported.",
                      "invalid_request_error", "unsupported_value", "temperature");
}

int FakeService::peak_in_flight() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peak_in_flight;
}

void FakeService::reset_peak_in_flight() {
    std::lock_guard lock(impl_->mutex);
    // Starts from the requests still being answered, not from zero: with three running, the new
    // peak is already 3.
    impl_->peak_in_flight = impl_->in_flight;
}

// Returns a copy, so a test can walk through it while the server goes on recording.
std::vector<FakeService::Request> FakeService::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

size_t FakeService::request_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

// Leaves out the model-list requests, so a test can count a step's calls whether or not the client
// looked up the models. Moving out of the loop is fine because requests() returned a copy.
std::vector<FakeService::Request> FakeService::step_requests() const {
    std::vector<Request> kept;
    for (Request& request : requests())
        if (!(request.method == "GET" && request.path == "/v1/models"))
            kept.push_back(std::move(request));
    return kept;
}

size_t FakeService::step_request_count() const { return step_requests().size(); }

void FakeService::clear_requests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

void FakeService::set_streaming(std::optional<Streaming> streaming) {
    // An empty value turns streaming off; whole replies then go out even to requests that ask for
    // a stream.
    std::lock_guard lock(impl_->mutex);
    impl_->streaming = streaming;
}

void FakeService::set_refusing_stream(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->refusing_stream = on;
}

std::string FakeService::refused_stream_body() {
    return error_body(
        "Your organization must be verified to stream this model. Please go to: "
        "https://platform.openai.com/settings/organization/general and click on Verify "
        "Organization.",
        "invalid_request_error", "unsupported_value", "stream");
}

std::vector<std::string> FakeService::stream_events(const std::string& completion,
                                                    int text_per_chunk, bool include_usage) {
    const Json reply = Json::parse(completion, nullptr, false);
    // The empty result tells stream_if_asked() that this is not a completion and should be sent
    // unchanged.
    if (!reply.is_object() || !reply.contains("choices") || !reply["choices"].is_array() ||
        reply["choices"].empty() || !reply["choices"][0].is_object())
        return {};
    const Json& choice = reply["choices"][0];
    const Json message = choice.value("message", Json::object());
    const Json content = message.is_object() ? message.value("content", Json()) : Json();
    // Each event repeats the id, creation time and model of the whole reply, with fixed values
    // where the reply has none.
    const auto chunk = [&](Json delta, Json finish_reason) {
        Json c = Json::object();
        c["id"] = reply.value("id", std::string("chatcmpl-fake"));
        c["object"] = "chat.completion.chunk";
        c["created"] = reply.value("created", 1700000000);
        c["model"] = reply.value("model", std::string("gpt-4o-mini"));
        c["choices"] = Json::array({Json{{"index", 0},
                                         {"delta", std::move(delta)},
                                         {"logprobs", nullptr},
                                         {"finish_reason", std::move(finish_reason)}}});
        // When usage was asked for, the ordinary chunks carry it as null and the figures follow in
        // a chunk of their own near the end.
        if (include_usage) c["usage"] = nullptr;
        return "data: " + c.dump() + "\n\n";
    };
    std::vector<std::string> events;
    // The first event carries the role and an empty text, so a client must not take it for the
    // start of the content.
    events.push_back(
        chunk(Json{{"role", "assistant"}, {"content", ""}, {"refusal", nullptr}}, nullptr));
    if (content.is_string()) {
        const QString text = QString::fromStdString(content.get<std::string>());
        // At least 1, as a step of 0 would never move the loop forward. Sizes count UTF-16 units:
        // "Selamat" in steps of 3 gives "Sel", "ama" and "t".
        const qsizetype step = std::max(1, text_per_chunk);
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = std::min(text.size(), at + step);
            // A surrogate pair stays whole in one event.
            if (end < text.size() && text.at(end - 1).isHighSurrogate()) ++end;
            events.push_back(
                chunk(Json{{"content", text.mid(at, end - at).toStdString()}}, nullptr));
            at = end;
        }
    }
    // The finish reason comes with an empty delta after all the text. A null content gives only
    // the role event and this one before the end.
    events.push_back(chunk(Json::object(), choice.value("finish_reason", Json())));
    if (include_usage && reply.contains("usage")) {
        Json c = Json::object();
        c["id"] = reply.value("id", std::string("chatcmpl-fake"));
        c["object"] = "chat.completion.chunk";
        c["created"] = reply.value("created", 1700000000);
        c["model"] = reply.value("model", std::string("gpt-4o-mini"));
        // The usage chunk has no choices, so a client that reads the first choice of every chunk
        // without checking would fail here.
        c["choices"] = Json::array();
        c["usage"] = reply["usage"];
        events.push_back("data: " + c.dump() + "\n\n");
    }
    // The end marker is plain text, not JSON, and has to be recognised before a client parses the
    // event.
    events.push_back("data: [DONE]\n\n");
    return events;
}

std::string FakeService::completion_body(const std::optional<QString>& content, qint64 total_tokens,
                                         const std::string& finish_reason) {
    Json message = Json::object();
    message["role"] = "assistant";
    // No value gives null, while an empty string stays an empty string.
    message["content"] = content ? Json(content->toStdString()) : Json(nullptr);
    message["refusal"] = nullptr;
    Json choice = Json::object();
    choice["index"] = 0;
    choice["message"] = std::move(message);
    choice["logprobs"] = nullptr;
    choice["finish_reason"] = finish_reason;
    Json usage = Json::object();
    // The completion gets the remainder, so the parts add up for odd totals too: 101 splits into
    // 50 and 51.
    const qint64 prompt_tokens = total_tokens / 2;
    usage["prompt_tokens"] = prompt_tokens;
    usage["completion_tokens"] = total_tokens - prompt_tokens;
    usage["total_tokens"] = total_tokens;
    Json body = Json::object();
    body["id"] = "chatcmpl-fake";
    body["object"] = "chat.completion";
    body["created"] = 1700000000;
    body["model"] = "gpt-4o-mini";
    body["choices"] = Json::array({std::move(choice)});
    body["usage"] = std::move(usage);
    return body.dump();
}
