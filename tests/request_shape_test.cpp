// The request shape learned from the service's own refusals: re-sends, the book, its persistence.
#include "platform/request_shape.h"

#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "config/settings.h"
#include "platform/chat_client.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

using Answer = FakeService::Answer;

const QString kKey = QStringLiteral("sk-test-0123456789abcdefghij");
const QString kReasoner = QStringLiteral("reasoner-x");

// The defaults fix the numbers seen in the expected bodies: 500 is the plain limit, and 500 + 4000
// = 4500 is the limit once the allowance is added. Passing std::nullopt leaves the temperature out
// of the body altogether.
ChatRequest request_for(const QString& model, std::optional<double> temperature = 0.7) {
    ChatRequest request;
    request.model = model;
    request.messages.push_back({QStringLiteral("user"), QStringLiteral("Halo")});
    request.max_tokens = 500;
    request.temperature = temperature;
    request.reasoning_allowance = 4000;
    return request;
}

// Each request body the service received, without the messages (the same in every one).
std::vector<std::string> shapes_sent(const FakeService& service) {
    std::vector<std::string> bodies;
    for (const auto& request : service.requests()) {
        if (request.method != "POST") continue;
        Json body = request.json;
        body.erase("messages");
        // Bodies are compared as text, so the order of the members counts as well as their values.
        bodies.push_back(body.dump());
    }
    return bodies;
}

// The clients of a test share its book and its service. The fixture is built anew for each test,
// so nothing learned in one reaches the next.
class RequestShapeTest : public ::testing::Test {
  protected:
    RequestShapeTest() {
        FakeService::Today today;
        today.retired = {"retired-chat-3"};
        today.reasoning = {kReasoner.toStdString()};
        today.reasoning_tokens = 700;
        service.behave_like_today(today);
    }
    // Each call builds a new client around whatever book the fixture holds at that moment. What
    // one request teaches the next therefore passes through the book, and a test that replaces the
    // book affects only clients made afterwards.
    ChatClient client() {
        ChatClientOptions options;
        options.base_url = service.base_url() + QStringLiteral("/");  // the final slash is no part
        options.shapes = book;
        return ChatClient(kKey, options);
    }

    FakeService service;
    std::shared_ptr<RequestShapeBook> book = std::make_shared<RequestShapeBook>();
};

TEST_F(RequestShapeTest, RefusalsAreAnsweredOnceEachInEitherOrderAndLearned) {
    // The bodies expected in order, the last being the one accepted. In the first case max_tokens
    // 500 is refused and goes out again as max_completion_tokens 500 + 4000 = 4500, then the
    // temperature is refused and dropped, which makes three requests.
    struct Case {
        const char* name;
        bool temperature_first;
        std::optional<double> temperature;
        std::vector<std::string> sent;
    } cases[] = {
        {"max_tokens refused first",
         false,
         0.7,
         {R"({"model":"reasoner-x","max_tokens":500,"temperature":0.7})",
          R"({"model":"reasoner-x","max_completion_tokens":4500,"temperature":0.7})",
          R"({"model":"reasoner-x","max_completion_tokens":4500})"}},
        {"temperature refused first",
         true,
         0.7,
         {R"({"model":"reasoner-x","max_tokens":500,"temperature":0.7})",
          R"({"model":"reasoner-x","max_tokens":500})",
          R"({"model":"reasoner-x","max_completion_tokens":4500})"}},
        // The key check's request has no temperature: one refusal, one re-send.
        {"no temperature sent",
         false,
         std::nullopt,
         {R"({"model":"reasoner-x","max_tokens":500})",
          R"({"model":"reasoner-x","max_completion_tokens":4500})"}},
        // A temperature of 1 is the only one such a model takes.
        {"temperature 1 is kept",
         false,
         1.0,
         {R"({"model":"reasoner-x","max_tokens":500,"temperature":1.0})",
          R"({"model":"reasoner-x","max_completion_tokens":4500,"temperature":1.0})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService::Today today;
        today.reasoning = {kReasoner.toStdString()};
        today.temperature_first = c.temperature_first;
        today.reasoning_tokens = 700;
        service.behave_like_today(today);
        service.clear_requests();
        // Without a new book the second case would start from what the first one learned and send
        // the final shape at once, so its refusals would never be seen.
        book = std::make_shared<RequestShapeBook>();

        const ChatReply reply = client().complete(request_for(kReasoner, c.temperature));
        EXPECT_EQ(reply.content, QStringLiteral("OK"));
        EXPECT_EQ(reply.reasoning_tokens, 700);
        EXPECT_EQ(shapes_sent(service), c.sent);

        // What was learned goes out at once the next time, from a new client too.
        service.clear_requests();
        client().complete(request_for(kReasoner, c.temperature));
        // Exactly one request, already in the accepted shape: no refusal is met a second time.
        EXPECT_EQ(shapes_sent(service), std::vector<std::string>{c.sent.back()});
    }
}

TEST_F(RequestShapeTest, AModelThatTakesTheClassicRequestIsSentAsAlwaysAndTeachesNothing) {
    ChatRequest request = request_for(QStringLiteral("nova-chat-1"));
    client().complete(request);
    ASSERT_EQ(service.request_count(), 1u);
    // The body must match the request's plain serialisation byte for byte. The literal below pins
    // that text too, so a change inside chat_request_body cannot pass by altering both sides
    // alike.
    EXPECT_EQ(service.requests().front().body, chat_request_body(request));
    EXPECT_EQ(service.requests().front().body,
              R"({"model":"nova-chat-1","messages":[{"role":"user","content":"Halo"}],)"
              R"("max_tokens":500,"temperature":0.7})");
    // A plain success leaves no entry, not even an empty one for the model.
    EXPECT_EQ(book->to_json(), Json::object());
}

TEST_F(RequestShapeTest, ReSendsCannotLoop) {
    // A service that refuses whatever it is sent: each kind of refusal is answered once.
    service.behave_like_today({});
    service.set_answerer([](const FakeService::Request& request) {
        // The temperature is refused before the token limit, so the requests run: with
        // temperature, without it but with max_tokens, then with max_completion_tokens. The third
        // refusal has no answer left and ends the call.
        if (request.json.contains("temperature"))
            return Answer::with(400, FakeService::unsupported_temperature_body(0.7));
        // The refusal names whichever limit the request really carried, so even the replacement
        // parameter is refused by name.
        Json body = Json::parse(FakeService::unsupported_max_tokens_body());
        body["error"]["param"] =
            request.json.contains("max_tokens") ? "max_tokens" : "max_completion_tokens";
        return Answer::with(400, body.dump());
    });
    try {
        client().complete(request_for(QStringLiteral("stubborn-1")));
        ADD_FAILURE() << "the request succeeded";
    } catch (const ChatError& e) {
        // The caller gets the last refusal, not the first: the parameter named is the one
        // introduced by the re-send.
        EXPECT_EQ(e.http_status(), 400);
        EXPECT_EQ(e.code(), QStringLiteral("unsupported_parameter"));
        EXPECT_EQ(e.param(), QStringLiteral("max_completion_tokens"));
    }
    // The first request plus one re-send for each of the two kinds of refusal.
    EXPECT_EQ(service.request_count(), 3u);
}

TEST_F(RequestShapeTest, OtherErrorsAreNoRefusalOfTheShape) {
    // A 400 about something else, and a refusal that names no parameter, are plain failures.
    service.reply_error(400, "'messages' must contain the word 'json'", "invalid_request_error",
                        "");
    // Only the parameter name is taken away from an otherwise genuine refusal, which shows that
    // the rest of the body is not enough to cause a re-send.
    Json unnamed = Json::parse(FakeService::unsupported_max_tokens_body());
    unnamed["error"]["param"] = nullptr;
    service.push(Answer::with(400, unnamed.dump()));
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(client().complete(request_for(QStringLiteral("nova-chat-1"))), ChatError);
    // Two calls made two requests, so neither error was answered with a second try.
    EXPECT_EQ(service.request_count(), 2u);
    EXPECT_EQ(book->to_json(), Json::object());
}

TEST_F(RequestShapeTest, RetiredModelsFailWithTheirCodeAndTellTheCaller) {
    RequestSignals seen;
    try {
        // The signals are filled in through the pointer, so they can still be read after the call
        // has thrown.
        client().complete(request_for(QStringLiteral("retired-chat-3")), {}, &seen);
        ADD_FAILURE() << "the request succeeded";
    } catch (const ChatError& e) {
        EXPECT_TRUE(e.model_not_found());
        EXPECT_EQ(e.http_status(), 404);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Error code: 404 - ")));
    }
    EXPECT_TRUE(seen.model_missing.load());
    EXPECT_EQ(service.request_count(), 1u);
}

TEST_F(RequestShapeTest, AReplyReportingReasoningTokensAddsTheAllowanceFromThenOn) {
    // A server that takes max_tokens but thinks before it writes.
    service.behave_like_today({});
    Json reply = Json::parse(FakeService::completion_body(QStringLiteral("hi"), 300));
    // The count sits in the usage details of a successful reply, so here the book learns without
    // any refusal.
    reply["usage"]["completion_tokens_details"] = {{"reasoning_tokens", 120}};
    service.push(Answer::with(200, reply.dump()));
    const ChatRequest request = request_for(QStringLiteral("local-thinker"));
    client().complete(request);
    // The same unchanged request goes out twice; the limit rises from 500 to 4500 only because of
    // the first reply. The parameter stays max_tokens, since the server never refused it.
    client().complete(request);
    const auto sent = shapes_sent(service);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], R"({"model":"local-thinker","max_tokens":500,"temperature":0.7})");
    EXPECT_EQ(sent[1], R"({"model":"local-thinker","max_tokens":4500,"temperature":0.7})");
    // A reported zero is no reasoning.
    Json learned = Json::object();
    // The key is the address without the final slash that client() appends, so both spellings
    // share one entry. Only the member that differs from the default is stored.
    learned[service.base_url().toStdString()]["local-thinker"]["reasoning_tokens"] = true;
    EXPECT_EQ(book->to_json(), learned);
}

TEST(RequestShapeBookTest, ReadsOnlyWhatItWritesAndSkipsHandEditedGarbage) {
    RequestShapeBook book;
    // One good entry among several bad ones: wrong value types, a list in place of a model's
    // object, an empty model name and an address whose value is no object.
    book.load(Json::parse(R"({
        "https://api.example.com/v1/": {
            "reasoner-x": {"token_parameter": "max_completion_tokens", "temperature": false,
                           "reasoning_tokens": true, "stream": false},
            "odd-1": {"token_parameter": 5, "temperature": "no", "reasoning_tokens": 1},
            "odd-2": [],
            "": {"temperature": false}
        },
        "https://other.example.com/v1": "not an object"
    })"));
    // Looked up without the slash that the loaded key has. In the stored form false means refused,
    // so "temperature": false reads back as omit_temperature and "stream": false as
    // refuses_stream.
    const RequestShape learned =
        book.shape(QStringLiteral("https://api.example.com/v1"), QStringLiteral("reasoner-x"));
    EXPECT_TRUE(learned.max_completion_tokens);
    EXPECT_TRUE(learned.omit_temperature);
    EXPECT_TRUE(learned.reasoning);
    EXPECT_TRUE(learned.refuses_stream);
    EXPECT_TRUE(book.shape(QStringLiteral("https://api.example.com/v1"), QStringLiteral("odd-1"))
                    .is_default());
    // Entries that taught nothing are gone from the output, and the address is written without its
    // final slash.
    EXPECT_EQ(book.to_json().dump(),
              R"({"https://api.example.com/v1":{"reasoner-x":{"token_parameter":)"
              R"("max_completion_tokens","temperature":false,"reasoning_tokens":true,)"
              R"("stream":false}}})");
    for (const Json& garbage : {Json(nullptr), Json("x"), Json::array({1, 2})}) {
        // Loading replaces the contents instead of adding to them: at the first pass the book
        // still holds reasoner-x, and a null must empty it.
        book.load(garbage);
        EXPECT_EQ(book.to_json(), Json::object());
    }
}

TEST(RequestShapeSettingsTest, TheBookLivesInTheSettingsFileAndComesBackAfterARestart) {
    TempWorkdir dir;
    FakeService service;
    FakeService::Today today;
    today.reasoning = {kReasoner.toStdString()};
    service.behave_like_today(today);
    MemoryCredentialStore credentials;
    // A file that cannot be opened reads as empty bytes, so the before and after comparison also
    // works when no settings file exists yet.
    const auto settings_bytes = [] {
        QFile file(QStringLiteral("config/settings.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto make_client = [&](const Settings& settings) {
        ChatClientOptions options;
        options.base_url = service.base_url();
        options.shapes = settings.request_shapes();
        return ChatClient(kKey, options);
    };
    {
        // This object is gone before the second Settings is built, so the book can come back only
        // through the file.
        Settings settings(credentials);
        const QByteArray before = settings_bytes();
        // Nothing learned writes nothing.
        make_client(settings).complete(request_for(QStringLiteral("nova-chat-1")));
        EXPECT_EQ(settings_bytes(), before);
        make_client(settings).complete(request_for(kReasoner));
        // One request for nova-chat-1 and three for the reasoner: the first try and two re-sends.
        EXPECT_EQ(service.request_count(), 4u);
        // The file is read while the settings object is still alive, so the learned shape must be
        // written as it is learned, not on destruction.
        const Json file = Json::parse(settings_bytes().toStdString());
        EXPECT_EQ(file["request_shapes"].dump(),
                  R"({")" + service.base_url().toStdString() +
                      R"(":{"reasoner-x":{"token_parameter":"max_completion_tokens",)"
                      R"("temperature":false,"reasoning_tokens":true}}})");
        // The five members keep their places; ours follows them.
        EXPECT_EQ(std::prev(file.end()).key(), "request_shapes");
    }
    service.clear_requests();
    Settings restarted(credentials);
    make_client(restarted).complete(request_for(kReasoner));
    // An assertion that stops the test, because front() on an empty list would be undefined.
    ASSERT_EQ(service.request_count(), 1u);
    Json body = service.requests().front().json;
    body.erase("messages");
    EXPECT_EQ(body.dump(), R"({"model":"reasoner-x","max_completion_tokens":4500})");
}

}  // namespace
