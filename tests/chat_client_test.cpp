#include "platform/chat_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/json_io.h"
#include "support/fake_service.h"
#include "support/log_capture.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Answer = FakeService::Answer;
using Clock = std::chrono::steady_clock;

const QString kKey = QStringLiteral("sk-test-0123456789abcdefghij-abcd");

ChatRequest user_request(const QString& prompt = QStringLiteral("Halo")) {
    ChatRequest request;
    request.model = QStringLiteral("gpt-4o-mini");
    request.messages.push_back({QStringLiteral("user"), prompt});
    request.max_tokens = 100;
    request.temperature = 0.7;
    return request;
}

// The error text of a failing request (fails the test when the request succeeds).
QString error_of(const ChatClient& client, const ChatRequest& request = user_request()) {
    try {
        client.complete(request);
    } catch (const ChatError& e) {
        EXPECT_FALSE(e.text().contains(kKey)) << "the key leaked into: " << e.what();
        return e.text();
    }
    ADD_FAILURE() << "the request succeeded";
    return {};
}

Answer with_headers(Answer answer, std::vector<std::pair<std::string, std::string>> headers) {
    answer.headers = std::move(headers);
    return answer;
}

std::string error_json(const std::string& code) {
    return R"({"error":{"message":"m","type":"t","param":null,"code":")" + code + R"("}})";
}

class ChatClientTest : public ::testing::Test {
  protected:
    FakeService service;
    ChatClientOptions options(int max_retries = 2) {
        ChatClientOptions o;
        o.base_url = service.base_url();
        o.max_retries = max_retries;
        return o;
    }
    // Raises the abort flag shortly after the service has received a request, so that the abort
    // meets the request in flight (or its retry wait) however slowly the client starts. Gives up
    // waiting after 10 s, so a client that never sends fails the test instead of hanging it.
    void abort_once_requested(std::atomic<bool>& flag) {
        for (int i = 0; i < 2000 && service.request_count() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flag.store(true);
    }
};

TEST_F(ChatClientTest, SendsExactBodyAndHeadersAndReadsTheReply) {
    ChatClient client(kKey, options());
    service.reply_text(QStringLiteral("\n\nJawaban é 😀\n"), 1234);

    ChatRequest request;
    request.model = QStringLiteral("gpt-4o");
    request.messages = {{QStringLiteral("system"), QStringLiteral("Kamu \"penulis\"")},
                        {QStringLiteral("user"), QStringLiteral("Tulis é 😀\nbaris")}};
    request.max_tokens = 2000;
    request.temperature = 1.0;
    const ChatReply reply = client.complete(request);

    EXPECT_EQ(reply.content, QStringLiteral("\n\nJawaban é 😀\n"));
    EXPECT_EQ(reply.total_tokens, 1234);
    ASSERT_EQ(service.request_count(), 1u);
    const auto sent = service.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/chat/completions");
    EXPECT_EQ(sent.authorization, "Bearer " + kKey.toStdString());
    EXPECT_EQ(sent.content_type, "application/json");
    EXPECT_EQ(
        sent.body,
        R"({"model":"gpt-4o","messages":[{"role":"system","content":"Kamu \"penulis\""},)"
        R"({"role":"user","content":"Tulis é 😀\nbaris"}],"max_tokens":2000,"temperature":1.0})");
}

TEST_F(ChatClientTest, TemperatureIsLeftOutWhenNotSet) {
    ChatClient client(kKey, options());
    ChatRequest request = user_request();
    request.temperature.reset();
    client.complete(request);
    EXPECT_EQ(
        service.requests().front().body,
        R"({"model":"gpt-4o-mini","messages":[{"role":"user","content":"Halo"}],"max_tokens":100})");
}

TEST_F(ChatClientTest, SequentialRequestsReuseOneConnection) {
    ChatClient client(kKey, options());
    for (int i = 0; i < 3; ++i) client.complete(user_request());
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].remote_port, sent[1].remote_port);
    EXPECT_EQ(sent[1].remote_port, sent[2].remote_port);
}

TEST_F(ChatClientTest, ErrorAnswersCarryStatusAndTheServicesBody) {
    struct Case {
        const char* name;
        std::function<void(FakeService&)> script;
        QString prefix;
        QString marker;  // searched in the lower-cased text, as the key checks do
    };
    const std::vector<Case> cases = {
        {"invalid key", [](FakeService& s) { s.reply_invalid_api_key(); }, "Error code: 401 - ",
         "incorrect api key"},
        {"rate limit", [](FakeService& s) { s.reply_rate_limited(); }, "Error code: 429 - ",
         "rate_limit"},
        {"quota", [](FakeService& s) { s.reply_insufficient_quota(); }, "Error code: 429 - ",
         "insufficient_quota"},
        {"server", [](FakeService& s) { s.reply_server_error(); }, "Error code: 500 - ",
         "server_error"},
        {"html page", [](FakeService& s) { s.reply_html_page(502); }, "Error code: 502 - <html>",
         "502 bad gateway"},
    };
    ChatClient client(kKey, options());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        c.script(service);
        const QString text = error_of(client);
        EXPECT_TRUE(text.startsWith(c.prefix)) << text.toStdString();
        EXPECT_TRUE(text.toLower().contains(c.marker)) << text.toStdString();
        EXPECT_EQ(service.request_count(), 1u);
    }
    // The body is quoted as received.
    service.reply_invalid_api_key();
    EXPECT_TRUE(error_of(client).contains(QStringLiteral(R"("code":"invalid_api_key")")));
}

TEST_F(ChatClientTest, RetriesFollowStatusHeadersAndBody) {
    const auto fast = [](Answer a) {
        return with_headers(std::move(a), {{"retry-after-ms", "10"}});
    };
    const Answer ok = Answer::with(200, FakeService::completion_body(QStringLiteral("done")));
    struct Case {
        const char* name;
        std::vector<Answer> script;
        size_t requests;
        QString error_prefix;  // empty: the request succeeds with "done"
    };
    const std::vector<Case> cases = {
        {"401 is final",
         {Answer::with(401, error_json("invalid_api_key")), ok},
         1,
         "Error code: 401"},
        {"429 retried, then success",
         {fast(Answer::with(429, error_json("rate_limit_exceeded"))), ok},
         2,
         ""},
        {"408 and 409 retried",
         {fast(Answer::with(408, error_json("x"))), fast(Answer::with(409, error_json("x"))), ok},
         3,
         ""},
        {"500 retried twice, then fails",
         {fast(Answer::with(500, error_json("server_error"))),
          fast(Answer::with(503, error_json("server_error"))),
          fast(Answer::with(500, error_json("server_error"))), ok},
         3,
         "Error code: 500"},
        {"insufficient quota never retried",
         {fast(Answer::with(429, error_json("insufficient_quota"))), ok},
         1,
         "Error code: 429"},
        {"x-should-retry true on a 400",
         {with_headers(Answer::with(400, error_json("x")),
                       {{"x-should-retry", "true"}, {"retry-after-ms", "10"}}),
          ok},
         2,
         ""},
        {"x-should-retry false on a 503",
         {with_headers(Answer::with(503, error_json("x")), {{"x-should-retry", "false"}}), ok},
         1,
         "Error code: 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService fresh;  // a leftover scripted answer must not leak into the next case
        ChatClientOptions o = options();
        o.base_url = fresh.base_url();
        ChatClient client(kKey, o);
        for (const Answer& a : c.script) fresh.push(a);
        if (c.error_prefix.isEmpty()) {
            EXPECT_EQ(client.complete(user_request()).content, QStringLiteral("done"));
        } else {
            EXPECT_TRUE(error_of(client).startsWith(c.error_prefix));
        }
        EXPECT_EQ(fresh.request_count(), c.requests);
    }
}

TEST_F(ChatClientTest, RetryAfterIsHonouredInSecondsAndAsADate) {
    ChatClient client(kKey, options());
    const Answer ok = Answer::with(200, FakeService::completion_body(QStringLiteral("done")));
    // A plain back-off waits at most 0.5 s before the first retry; the service asks for more.
    service.push(
        with_headers(Answer::with(429, error_json("rate_limit_exceeded")), {{"retry-after", "1"}}));
    service.push(ok);
    auto start = Clock::now();
    EXPECT_EQ(client.complete(user_request()).content, QStringLiteral("done"));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950));

    // An HTTP date in the past is no reason to wait: the normal back-off applies.
    service.push(with_headers(Answer::with(503, error_json("x")),
                              {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}}));
    service.push(ok);
    EXPECT_EQ(client.complete(user_request()).content, QStringLiteral("done"));
    EXPECT_EQ(service.request_count(), 4u);
}

// The caller learns what a 429 asked for, whether the request ended on it, and waits by the clock
// it gave: a fast clock makes the service's half minute a moment.
TEST_F(ChatClientTest, RateLimitsAreToldToTheCallerAndWaitedByItsClock) {
    const Answer ok = Answer::with(200, FakeService::completion_body(QStringLiteral("done")));
    const auto limited = [](const char* retry_after) {
        Answer a = Answer::with(429, error_json("rate_limit_exceeded"));
        if (retry_after) a.headers = {{"retry-after", retry_after}};
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Answer> script;
        bool succeeds;
        int rate_limited;
        long long retry_after_ms;
        bool ran_out;
        bool quota;
    };
    const std::vector<Case> cases = {
        {"waited 30 s, then success", {limited("30"), ok}, true, 1, 30000, false, false},
        {"retries ran out; 90 s is more than the client waits itself",
         {limited("90"), limited("90"), limited("90"), ok},
         false,
         3,
         90000,
         true,
         false},
        {"no wait named",
         {limited(nullptr), limited(nullptr), limited(nullptr)},
         false,
         3,
         -1,
         true,
         false},
        {"an empty account is no rate limit",
         {Answer::with(429, error_json("insufficient_quota"))},
         false,
         0,
         -1,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService fresh;
        ChatClientOptions o = options();
        o.base_url = fresh.base_url();
        o.clock = std::make_shared<const WaitClock>(1000.0);
        ChatClient client(kKey, o);
        for (const Answer& a : c.script) fresh.push(a);
        RequestSignals seen;
        const auto start = Clock::now();
        try {
            EXPECT_EQ(client.complete(user_request(), {}, &seen).content, QStringLiteral("done"));
            EXPECT_TRUE(c.succeeds);
        } catch (const ChatError& e) {
            EXPECT_FALSE(c.succeeds) << e.what();
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(seen.rate_limited.load(), c.rate_limited);
        EXPECT_EQ(seen.retry_after_ms.load(), c.retry_after_ms);
        EXPECT_EQ(seen.ran_out_on_rate_limit.load(), c.ran_out);
        EXPECT_EQ(seen.quota_exhausted.load(), c.quota);
    }
}

TEST_F(ChatClientTest, TransportFailures) {
    {
        ChatClient client(kKey, options(0));
        service.drop_connection();
        EXPECT_TRUE(error_of(client).startsWith(QStringLiteral("Connection error: ")));
        service.reply_truncated_body();
        EXPECT_TRUE(error_of(client).startsWith(QStringLiteral("Connection error: ")));
    }
    {
        ChatClientOptions o = options(0);
        o.total_timeout_ms = 200;
        ChatClient client(kKey, o);
        Answer slow = Answer::with(200, FakeService::completion_body(QStringLiteral("late")));
        slow.delay_ms = 3000;
        service.push(slow);
        EXPECT_EQ(error_of(client), QStringLiteral("Request timed out."));
    }
    {
        // A dropped connection is retried like the official clients do.
        ChatClient client(kKey, options());
        service.clear_requests();
        service.drop_connection();
        service.reply_text(QStringLiteral("again"));
        EXPECT_EQ(client.complete(user_request()).content, QStringLiteral("again"));
        EXPECT_EQ(service.request_count(), 2u);
    }
    {
        // Nobody listens on the port any more.
        int port = 0;
        {
            FakeService gone;
            port = gone.port();
        }
        ChatClientOptions o = options(0);
        o.base_url = QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
        ChatClient client(kKey, o);
        EXPECT_TRUE(error_of(client).startsWith(QStringLiteral("Connection error: ")));
    }
}

TEST_F(ChatClientTest, BadSuccessfulRepliesFailWithAClearText) {
    const std::string choice_head = R"({"choices":[{"index":0,"message":)";
    struct Case {
        std::string body;
        QString expected;  // contained in the error text
    };
    const std::vector<Case> cases = {
        {"<html><body>Welcome to the hotel Wi-Fi</body></html>",
         "the body is not valid JSON (parse error at line 1"},
        {R"({"choices":[{"index":0,"message":{"role":"assistant","content":"cut)",
         "the body is not valid JSON (parse error at line 1"},
        {"[1,2]", "the body is a JSON array, not an object"},
        {R"("just text")", "the body is a JSON string, not an object"},
        {"", "the body is empty"},
        {std::string(1'000'000, '[') + std::string(1'000'000, ']'),
         "the body is not valid JSON (document nested too deeply)"},
        // A surrogate escape that is not half of a pair is mended, but a broken one is still named.
        {R"({"choices":[{"message":{"content":"\ud800"}}],})",
         "the body is not valid JSON (parse error at line 1"},
        {"{}", "no choices"},
        {R"({"choices":{}})", "no choices"},
        {R"({"choices":[]})", "no choices"},
        {R"({"choices":["x"]})", "choices[0] is not an object"},
        {choice_head + R"("hello"}]})", "choices[0].message is not an object"},
        {choice_head + R"({"content":42}}]})", "content is not a text"},
        {choice_head + R"({"content":["a"]}}]})", "content is not a text"},
    };
    ChatClient client(kKey, options());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        service.push(Answer::with(200, c.body));
        const QString text = error_of(client);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Invalid response from the service")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
    }
}

// JSON lets a string escape one half of a surrogate pair alone; such a reply is still a reply.
TEST_F(ChatClientTest, UnpairedSurrogateEscapesAreReadAsReplacementCharacters) {
    LogLines log;
    ChatClient client(kKey, options());
    service.push(Answer::with(
        200,
        R"({"choices":[{"message":{"content":"\ud800a\uDC00 \ud83d\ude00 \\ud800 \ud800\ud800"}}]})"));
    const QString fffd(QChar::ReplacementCharacter);
    EXPECT_EQ(client.complete(user_request()).content,
              fffd + "a" + fffd + " " + QString::fromUtf8("😀") + " \\ud800 " + fffd + fffd);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "WARNING The service's reply held 4 unpaired surrogate escape(s) "
                               "(such as \\ud800); each was read as U+FFFD")});

    // Outside a string the same characters are no escape; a reply without any is left alone.
    EXPECT_EQ(json_io::replace_lone_surrogate_escapes(R"(["\\ud800", "\"\ud83d\ude00"])", nullptr),
              std::nullopt);
    int count = 0;
    EXPECT_EQ(json_io::replace_lone_surrogate_escapes(R"({"\udc00": "\\\ud800"})", &count),
              R"({"\ufffd": "\\\ufffd"})");
    EXPECT_EQ(count, 2);
}

TEST_F(ChatClientTest, MissingTextAndUsageGiveNothing) {
    ChatClient client(kKey, options());
    service.reply_null_content();
    ChatReply reply = client.complete(user_request());
    EXPECT_FALSE(reply.content.has_value());
    EXPECT_EQ(reply.total_tokens, 42);

    service.push(Answer::with(200, R"({"choices":[{"index":0,"message":{"role":"assistant"}}]})"));
    reply = client.complete(user_request());
    EXPECT_FALSE(reply.content.has_value());
    EXPECT_FALSE(reply.total_tokens.has_value());

    service.push(Answer::with(200, R"({"choices":[{"index":0,"message":{"content":""}}]})"));
    EXPECT_EQ(client.complete(user_request()).content, QString());
}

// Other servers that speak the protocol: text in the first choice is a reply whatever surrounds
// it; the token count is read only where it is a whole number.
TEST_F(ChatClientTest, RepliesOfOtherServersAreReplies) {
    struct Shape {
        const char* fixture;
        const char* text;
        std::optional<qint64> total_tokens;
        const char* finish_reason;
    };
    const Shape shapes[] = {
        {"ollama", "Halo dari Ollama.", 36, "stop"},
        {"llama_cpp_server", "Halo dari llama.cpp.", 37, "stop"},
        {"vllm", "Halo dari vLLM.", 30, "stop"},
        {"lm_studio", "Halo dari LM Studio.", 23, "stop"},
        {"openrouter", "Halo dari OpenRouter.", 18, "stop"},
        {"groq", "Halo dari Groq.", 574, "stop"},
        {"hf_tgi", "Halo dari TGI.", 23, "eos_token"},
        {"no_usage", "Halo tanpa usage.", std::nullopt, "stop"},
        {"usage_null", "Halo, usage null.", std::nullopt, "stop"},
        {"cut_at_length", "Halo, terpotong di batas", 31, "length"},
    };
    ChatClient client(kKey, options());
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.fixture);
        service.reply_fixture(shape.fixture);
        const ChatReply reply = client.complete(user_request());
        EXPECT_EQ(reply.content, QString::fromUtf8(shape.text));
        EXPECT_EQ(reply.total_tokens, shape.total_tokens);
        EXPECT_EQ(reply.finish_reason, QString::fromUtf8(shape.finish_reason));
    }

    const std::string head = R"({"choices":[{"message":{"content":"x"}}],"usage":)";
    const std::pair<std::string, std::optional<qint64>> usages[] = {
        {R"("lots")", std::nullopt},
        {R"([36])", std::nullopt},
        {R"({"total_tokens":"9"})", std::nullopt},
        {R"({"total_tokens":null})", std::nullopt},
        {R"({"total_tokens":12.0})", 12},
        {R"({"total_tokens":12.5})", std::nullopt},
        {R"({"total_tokens":1e300})", std::nullopt},
        {R"({"total_tokens":18446744073709551615})", std::nullopt},
        {R"({"prompt_tokens":3})", std::nullopt},
    };
    for (const auto& [usage, expected] : usages) {
        SCOPED_TRACE(usage);
        service.push(Answer::with(200, head + usage + "}"));
        const ChatReply reply = client.complete(user_request());
        EXPECT_EQ(reply.content, QStringLiteral("x"));
        EXPECT_EQ(reply.total_tokens, expected);
    }

    // The counts a reasoning model reports, reasoning inside the completion's count.
    const ChatReply reasoned = parse_chat_reply(
        head +
        R"({"prompt_tokens":20,"completion_tokens":300,"total_tokens":320,)"
        R"("completion_tokens_details":{"reasoning_tokens":256,"accepted_prediction_tokens":0}}})");
    EXPECT_EQ(reasoned.prompt_tokens, 20);
    EXPECT_EQ(reasoned.completion_tokens, 300);
    EXPECT_EQ(reasoned.total_tokens, 320);
    EXPECT_EQ(reasoned.reasoning_tokens, 256);
    for (const char* details : {R"("x")", R"({"reasoning_tokens":"256"})", "null"}) {
        SCOPED_TRACE(details);
        const ChatReply odd = parse_chat_reply(
            head + R"({"completion_tokens":300,"completion_tokens_details":)" + details + "}}");
        EXPECT_EQ(odd.completion_tokens, 300);
        EXPECT_FALSE(odd.reasoning_tokens.has_value());
    }
}

TEST_F(ChatClientTest, WithoutAKeyNoAuthorizationIsSent) {
    ChatClient keyless(QString(), options());
    EXPECT_EQ(keyless.complete(user_request()).content, QStringLiteral("OK"));
    ChatClient keyed(kKey, options());
    keyed.complete(user_request());
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].authorization, "");
    EXPECT_EQ(sent[0].content_type, "application/json");
    EXPECT_EQ(sent[1].authorization, "Bearer " + kKey.toStdString());
}

TEST_F(ChatClientTest, HugeBodiesAreReadWholeButErrorBodiesAreBounded) {
    ChatClient client(kKey, options());
    QString huge;
    huge.reserve(5'000'010);
    for (int i = 0; i < 500'000; ++i) huge += QStringLiteral("ébcdefgh😀");
    service.reply_text(huge);
    EXPECT_EQ(client.complete(user_request(huge)).content, huge);
    EXPECT_EQ(service.requests().back().json["messages"][0]["content"], huge.toStdString());

    // A 5 MB error page would flood the log; only its beginning is quoted.
    service.push(with_headers(Answer::with(500, std::string(5'000'000, 'e'), "text/html"),
                              {{"x-should-retry", "false"}}));
    const QString text = error_of(client);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error code: 500 - eeee")));
    EXPECT_LT(text.size(), 2100);
    EXPECT_TRUE(text.contains(QStringLiteral("truncated")));
}

TEST_F(ChatClientTest, AbortStopsARequestInFlightAndEveryLaterOne) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    ChatClientOptions o = options();
    o.abort_flag = flag;
    ChatClient client(kKey, o);
    Answer slow = Answer::with(200, FakeService::completion_body(QStringLiteral("late")));
    slow.delay_ms = 20'000;
    service.push(slow);

    const auto start = Clock::now();
    std::thread closer([this, flag] { abort_once_requested(*flag); });
    const QString text = error_of(client);
    closer.join();
    EXPECT_EQ(text, QStringLiteral("Request was aborted."));
    // Far less than the 20 s the service would take; not retried either.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(service.request_count(), 1u);

    EXPECT_EQ(error_of(client), QStringLiteral("Request was aborted."));
    EXPECT_EQ(service.request_count(), 1u);
}

TEST_F(ChatClientTest, AbortCutsARetryWaitShort) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    ChatClientOptions o = options();
    o.abort_flag = flag;
    ChatClient client(kKey, o);
    service.push(with_headers(Answer::with(429, error_json("rate_limit_exceeded")),
                              {{"retry-after", "50"}}));
    const auto start = Clock::now();
    std::thread closer([this, flag] { abort_once_requested(*flag); });
    EXPECT_EQ(error_of(client), QStringLiteral("Request was aborted."));
    closer.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(service.request_count(), 1u);
}

TEST_F(ChatClientTest, TwoThreadsAtOnce) {
    ChatClient client(kKey, options());
    Answer slow = Answer::with(200, FakeService::completion_body(QStringLiteral("slow")));
    slow.delay_ms = 300;
    service.push(slow);
    service.push(slow);
    std::optional<QString> first, second;
    std::thread a([&] { first = client.complete(user_request(QStringLiteral("a"))).content; });
    std::thread b([&] { second = client.complete(user_request(QStringLiteral("b"))).content; });
    a.join();
    b.join();
    EXPECT_EQ(first, QStringLiteral("slow"));
    EXPECT_EQ(second, QStringLiteral("slow"));
    EXPECT_EQ(service.request_count(), 2u);
    // The pool keeps working afterwards.
    EXPECT_EQ(client.complete(user_request()).content, QStringLiteral("OK"));
}

TEST_F(ChatClientTest, TheKeyNeverShowsEvenWhenThePeerEchoesIt) {
    ChatClient client(kKey, options(0));
    service.push(with_headers(
        Answer::with(401, R"({"error":{"message":"bad key )" + kKey.toStdString() + R"("}})"),
        {{"x-should-retry", "false"}}));
    const QString text = error_of(client);  // error_of checks the key is absent
    EXPECT_TRUE(text.contains(QStringLiteral("bad key ***")));
    service.push(Answer::with(200, "<p>your key: " + kKey.toStdString() + "</p>", "text/html"));
    EXPECT_TRUE(error_of(client).contains(QStringLiteral("your key: ***")));
}

TEST(ChatClientCreation, RefusesUnsafeKeysAndAddresses) {
    struct Case {
        QString key;
        QString base_url;
        QString expected;  // empty: creation succeeds
    };
    const std::vector<Case> cases = {
        {kKey, "https://api.openai.com/v1/", ""},
        {kKey, "http://localhost:8080/v1", ""},
        {kKey + "\r\nX-Injected: 1", "https://api.openai.com/v1", "API key contains"},
        {"sk-kunci\n", "https://api.openai.com/v1", "API key contains"},
        {"sk-kunci é", "https://api.openai.com/v1", "API key contains"},
        {"sk-kunci ", "https://api.openai.com/v1", "API key contains"},
        {kKey, "ftp://api.openai.com/v1", "Invalid API base URL"},
        {kKey, "not a url", "Invalid API base URL"},
        {kKey, "http://api.example.com/v1", "plain HTTP"},
        {kKey, "http://127.example.com/v1", "plain HTTP"},
        {kKey, "http://[::1]:8080/v1", ""},
        {kKey, "http://127.0.0.1:11434/v1", ""},
        {QString(), "http://localhost:11434/v1", ""},
        // A password in the address would sit in the settings file; a query or fragment would
        // break the request path.
        {kKey, "https://user:sk-secret-pass@api.example.com/v1", "Invalid API base URL"},
        {kKey, "https://api.example.com/v1?key=sk-secret-pass", "Invalid API base URL"},
        {kKey, "https://api.example.com/v1#part", "Invalid API base URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base_url.toStdString());
        ChatClientOptions o;
        o.base_url = c.base_url;
        try {
            ChatClient client(c.key, o);
            EXPECT_TRUE(c.expected.isEmpty());
        } catch (const ChatError& e) {
            EXPECT_FALSE(c.expected.isEmpty()) << e.what();
            EXPECT_TRUE(e.text().contains(c.expected)) << e.what();
            EXPECT_FALSE(e.text().contains(QStringLiteral("sk-")));
        }
    }
}

}  // namespace
