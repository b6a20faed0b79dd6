#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_io.h"

// A local chat-completion service on 127.0.0.1 (random port) that answers in the real service's
// shapes from a script and records every request. Tests point `api_base_url` at base_url().
class FakeService {
  public:
    // One scripted answer. Unscripted requests get an "ok" reply with the content "OK".
    struct Answer {
        int status = 200;
        std::string body;  // sent as is
        std::string content_type = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        int delay_ms = 0;              // wait before answering (a slow reply)
        bool drop_connection = false;  // close the socket without an answer
        bool truncate_body = false;    // announce the whole body, send half, then close
        // A body sent in pieces, one network write each, `piece_interval_ms` apart (as a stream
        // arrives); `drop_after_pieces` >= 0 closes the connection after that many pieces.
        std::vector<std::string> pieces;
        int piece_interval_ms = 0;
        int drop_after_pieces = -1;

        // Brace-initialising only some members trips -Wmissing-field-initializers; use this.
        static Answer with(int status, std::string body,
                           std::string content_type = "application/json") {
            Answer answer;
            answer.status = status;
            answer.body = std::move(body);
            answer.content_type = std::move(content_type);
            return answer;
        }
    };

    struct Request {
        std::string method;
        std::string path;
        std::string authorization;  // the Authorization header as received
        std::string body;           // raw body
        Json json;                  // parsed body (null when not JSON)
        std::string content_type;   // the Content-Type header as received
        int remote_port = -1;       // the client's port: equal ports mean a reused connection
        // Chat requests being answered when this one arrived, itself included.
        int in_flight = 0;
        // When it arrived, in milliseconds since the service started.
        qint64 arrived_ms = 0;
    };

    FakeService();
    ~FakeService();

    QString base_url() const;  // http://127.0.0.1:{port}/v1
    int port() const;

    // Scripted answers are used in order, one per request.
    void push(Answer answer);
    void reply_text(const QString& content, qint64 total_tokens = 42);  // 200 with one choice
    void reply_null_content();                                          // 200, content null
    // 200 with the text cut at max_tokens: finish_reason "length".
    void reply_cut_off(const QString& content);
    void reply_error(int status, const std::string& message, const std::string& type,
                     const std::string& code);  // {"error": {...}}
    void reply_invalid_api_key();     // 401 invalid_api_key ("Incorrect API key provided: ...")
    void reply_rate_limited();        // 429 rate_limit_exceeded
    void reply_insufficient_quota();  // 429 insufficient_quota
    void reply_server_error();        // 500
    void reply_html_page(int status = 502);  // an HTML error page, as a proxy in front would send
    void drop_connection();                  // the socket closes without an answer
    // A 200 whose body is the reply shape tests/fixtures/replies/{name}.json, as another server
    // sends it, with the first choice's text replaced by `content` when given.
    void reply_fixture(const std::string& name, const std::optional<QString>& content = {});
    // Where the fixture's first-choice text holds "{text}", `content` goes there and the rest of
    // the text (the model's reasoning around it) stays.
    void reply_truncated_body();  // a 200 whose body stops half-way
    // The error answer tests/fixtures/errors/{name}.json ({"status": N, "body": ...}), with the
    // headers given.
    void reply_error_fixture(const std::string& name,
                             std::vector<std::pair<std::string, std::string>> headers = {});
    // The streamed body tests/fixtures/streams/{name}.sse, as a stream arrives: in writes of
    // `split_every` bytes (0: one write per event).
    void reply_stream_fixture(const std::string& name, int split_every = 0);
    // GET /v1/models answers with tests/fixtures/models/{name}.json, "{days:N}" read as the date
    // N days from today.
    void list_models_fixture(const std::string& name);
    // Answers every request with the given content (after the script is used up).
    void set_default_text(const QString& content);
    // While on, every request beyond the script has its connection dropped (a service that is
    // gone), however often the client retries.
    void set_dropping(bool on);
    // Answers every unscripted request with the content this function gives for it (it runs on the
    // service's threads), in place of the default text.
    void set_responder(std::function<QString(const Request&)> responder);
    // Like set_responder, with the whole answer in the function's hands (an error for some).
    void set_answerer(std::function<Answer(const Request&)> answerer);
    // Every successful (2xx) chat answer waits this long first, as a real model takes its time to
    // write; error answers come at once. Scripted delays add to it.
    void set_latency_ms(int latency_ms);
    // How requests that ask for a stream are answered while streaming is on: every successful
    // completion the service would send whole (scripted, default or from a responder) goes out as
    // server-sent events instead, carrying the same text, finish_reason and usage.
    struct Streaming {
        int chunks_per_second = 0;   // 0: as fast as they are written
        int text_per_chunk = 16;     // code points of text per event
        int split_every = 0;         // > 0: the bytes go out in writes of this size, cut anywhere
        int drop_after_pieces = -1;  // >= 0: the connection closes after this many writes
        int thinking_ms = 0;         // the wait before the first event (a model thinking)
    };
    void set_streaming(std::optional<Streaming> streaming);
    // While on, a request with "stream": true gets the service's 400 that refuses streaming.
    void set_refusing_stream(bool on);
    static std::string refused_stream_body();
    // The events of a streamed reply carrying what `completion` (a whole reply's body) carries,
    // "data: [DONE]" last; `include_usage` adds the usage event.
    static std::vector<std::string> stream_events(const std::string& completion,
                                                  int text_per_chunk = 16,
                                                  bool include_usage = true);

    // GET /v1/models answers with these ids in the service's list form. Until set (or after
    // answer_models), the endpoint answers like any other GET: 200 with an empty body.
    void list_models(const std::vector<std::string>& ids);
    // GET /v1/models answers with this, every time (a 401, a 404 of a service without the list).
    void answer_models(Answer answer);

    // The chat-completion service as it behaves today, for the models named; other models are
    // answered as usual.
    struct Today {
        // Shut down: 404 model_not_found.
        std::vector<std::string> retired;
        // Current models: 400 for max_tokens (unsupported_parameter) and for any temperature but 1
        // (unsupported_value), with the service's own bodies; when both apply, which one comes
        // first is `temperature_first`. Their replies spend `reasoning_tokens` hidden tokens out
        // of max_completion_tokens first (counted in completion_tokens and reported in
        // completion_tokens_details); a budget that does not cover them gets an empty reply with
        // finish_reason "length" (and uses up no scripted answer).
        std::vector<std::string> reasoning;
        bool temperature_first = false;
        qint64 reasoning_tokens = 1000;
    };
    void behave_like_today(Today today);
    // The service's own 400 bodies for a refused max_tokens and a refused temperature value.
    static std::string unsupported_max_tokens_body();
    static std::string unsupported_temperature_body(const Json& value);

    // The most chat requests it was answering at one time since the start or the last reset.
    int peak_in_flight() const;
    void reset_peak_in_flight();

    std::vector<Request> requests() const;
    size_t request_count() const;
    // The same without the GET /v1/models that step 4 sends first when nothing is known yet of the
    // model: for tests about the requests of the steps themselves.
    std::vector<Request> step_requests() const;
    size_t step_request_count() const;
    void clear_requests();

    // A reply shape of tests/fixtures/replies (fails the test when the file cannot be read).
    static Json fixture(const std::string& name);

    // The body of a successful chat completion with the given content (null when nullopt).
    static std::string completion_body(const std::optional<QString>& content,
                                       qint64 total_tokens = 42,
                                       const std::string& finish_reason = "stop");

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
