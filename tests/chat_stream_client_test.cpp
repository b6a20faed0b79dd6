// Streamed replies through the chat client: the request it sends, the reply it reads as the events
// arrive, and what it keeps when a stream breaks off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/chat_client.h"
#include "platform/json_io.h"
#include "support/fake_service.h"

// Runs ChatClient against a FakeService that serves queued answers or a default text in a chosen
// Streaming style, then checks the reply or error together with the requests that went out. Text
// comes back two ways: piece by piece through on_text, and through cut_text(), which holds a value
// after a broken stream that had delivered text. The retry tests share one rule: a failed request
// may be sent again only while no text has arrived. Clients made in one test share a
// RequestShapeBook, so what one request learns steers the next.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Answer = FakeService::Answer;
using Streaming = FakeService::Streaming;

// The bad-stream cases plant this value in server replies, and error_of checks that it does not
// come back in an error text.
const QString kKey = QStringLiteral("sk-test-0123456789abcdefghij-abcd");
// Mixes non-ASCII letters, an emoji, quotes, CRLF and bare LF, so that small cuts can land inside
// a character or an escape. The emoji is one code point but two QString units, so code point
// counts and size() differ.
const QString kText = QStringLiteral(
    "## Bab 1\n\nParagraf pertama é 😀 dengan \"kutipan\".\r\n\n- satu\n- dua\n\nAkhir.\n");

ChatRequest streamed_request(bool stream = true) {
    ChatRequest request;
    request.model = QStringLiteral("nova-chat-1");
    request.messages.push_back({QStringLiteral("user"), QStringLiteral("Tulis")});
    request.max_tokens = 100;
    request.temperature = 0.7;
    request.stream = stream;
    return request;
}

// The error text of a failing request (fails the test when the request succeeds).
QString error_of(const ChatClient& client, RequestSignals& seen, const CancelToken& cancel = {}) {
    try {
        client.complete(streamed_request(), cancel, &seen);
    } catch (const ChatError& e) {
        EXPECT_FALSE(e.text().contains(kKey)) << "the key leaked into: " << e.what();
        return e.text();
    }
    ADD_FAILURE() << "the request succeeded";
    return {};
}

class ChatStreamClientTest : public ::testing::Test {
  protected:
    FakeService service;
    // Held by the fixture so that a second client in the same test starts with what the first one
    // learned. GoogleTest builds a new fixture per test, so nothing carries over between tests.
    std::shared_ptr<RequestShapeBook> book = std::make_shared<RequestShapeBook>();
    // max_retries counts the re-sends after the first request: 2 allows three requests in total, 0
    // lets the first failure through.
    ChatClientOptions options(int max_retries = 2) {
        ChatClientOptions o;
        o.base_url = service.base_url();
        o.max_retries = max_retries;
        o.shapes = book;
        // Retry waits pass at once.
        o.clock = std::make_shared<const WaitClock>(1000.0);
        return o;
    }
};

TEST_F(ChatStreamClientTest, AStreamedReplyEqualsTheWholeOneHoweverItIsCut) {
    ChatClient client(kKey, options());
    service.reply_text(kText, 1234);
    const ChatReply whole = client.complete(streamed_request(false));

    struct Case {
        const char* name;
        // The second number is the code points per event, the third the bytes per write (0 keeps
        // an event in one write), and the fourth the events sent before the connection drops (-1
        // for no drop).
        Streaming style;
        std::string finish_reason;
    };
    const Case cases[] = {
        {"one event per write", {0, 16, 0, -1, 0}, "stop"},
        {"a code point per event", {0, 1, 0, -1, 0}, "stop"},
        {"writes cut at every 7th byte", {0, 5, 7, -1, 0}, "stop"},
        {"single bytes", {0, 40, 1, -1, 0}, "stop"},
        {"cut at the token limit", {0, 16, 0, -1, 0}, "length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        service.set_streaming(c.style);
        service.push(Answer::with(200, FakeService::completion_body(kText, 1234, c.finish_reason)));
        RequestSignals seen;
        QString pieces;
        seen.on_text = [&pieces](const QString& piece) { pieces += piece; };
        const ChatReply reply = client.complete(streamed_request(), {}, &seen);

        EXPECT_EQ(reply.content, whole.content);
        EXPECT_EQ(reply.finish_reason, QString::fromStdString(c.finish_reason));
        EXPECT_EQ(reply.total_tokens, whole.total_tokens);
        EXPECT_EQ(reply.prompt_tokens, whole.prompt_tokens);
        EXPECT_EQ(reply.completion_tokens, whole.completion_tokens);
        EXPECT_EQ(pieces, kText);
        EXPECT_FALSE(seen.cut_text());
        ASSERT_EQ(service.request_count(), 1u);
        // Compared as raw text, so key order and number format count too. stream_options asks the
        // service for the usage figures that the token checks above need.
        EXPECT_EQ(service.requests().front().body,
                  R"({"model":"nova-chat-1","messages":[{"role":"user","content":"Tulis"}],)"
                  R"("max_tokens":100,"temperature":0.7,"stream":true,)"
                  R"("stream_options":{"include_usage":true}})");
    }
}

TEST_F(ChatStreamClientTest, AServiceThatIgnoresStreamIsReadAsToday) {
    ChatClient client(kKey, options());
    service.reply_text(kText, 77);  // streaming is off in the fake: one JSON reply
    RequestSignals seen;
    // The text, the 77 tokens and the finish reason must come out of a single JSON body, so the
    // reply has to be read by what arrives, not by what was asked for.
    const ChatReply reply = client.complete(streamed_request(), {}, &seen);
    EXPECT_EQ(reply.content, kText);
    EXPECT_EQ(reply.total_tokens, 77);
    EXPECT_EQ(reply.finish_reason, QStringLiteral("stop"));
}

TEST_F(ChatStreamClientTest, ARefusedStreamIsLearnedAndNotAskedAgain) {
    ChatClient client(kKey, options());
    service.set_refusing_stream(true);
    service.set_streaming(Streaming{});
    service.set_default_text(kText);

    EXPECT_EQ(client.complete(streamed_request()).content, kText);
    auto sent = service.requests();
    // One call makes two requests: the refused one, then a re-send that leaves out both stream and
    // stream_options.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].json.contains("stream"));
    EXPECT_EQ(sent[1].body,
              R"({"model":"nova-chat-1","messages":[{"role":"user","content":"Tulis"}],)"
              R"("max_tokens":100,"temperature":0.7})");
    // The lesson is filed by base URL and then by model, so it says nothing about another model at
    // the same address.
    EXPECT_EQ(book->to_json().dump(), R"({")" + service.base_url().toStdString() +
                                          R"(":{"nova-chat-1":{"stream":false}}})");

    // From then on the request goes out whole at once.
    service.clear_requests();
    EXPECT_EQ(client.complete(streamed_request()).content, kText);
    sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].json.contains("stream"));

    // Another refusal of a whole request is no stream refusal: not answered by a re-send.
    service.clear_requests();
    // The body is a stream refusal, but this request did not ask for a stream. There is nothing to
    // leave out of a re-send, so the error must reach the caller after one request.
    service.push(Answer::with(400, FakeService::refused_stream_body()));
    ChatClient other(kKey, options());
    RequestSignals seen;
    ChatRequest whole = streamed_request(false);
    EXPECT_THROW(other.complete(whole, {}, &seen), ChatError);
    EXPECT_EQ(service.request_count(), 1u);
}

TEST_F(ChatStreamClientTest, AStreamThatBreaksOffAfterTextKeepsItAndIsNeverSentAgain) {
    struct Case {
        const char* name;
        Streaming style;
        long total_timeout_ms;
        QString error;
    };
    // Events: the role, then text of 10 code points each.
    const Case cases[] = {
        {"dropped connection", {0, 10, 0, 4, 0}, 60'000, QStringLiteral("Connection error:")},
        {"time-out", {2, 10, 0, -1, 0}, 1'800, QStringLiteral("Request timed out.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        service.set_streaming(c.style);
        service.set_default_text(kText);
        // Two retries are allowed, so the single request counted below shows that delivered text,
        // not a spent retry budget, prevents the re-send.
        ChatClientOptions o = options(2);
        o.total_timeout_ms = c.total_timeout_ms;
        ChatClient client(kKey, o);
        RequestSignals seen;
        QString pieces;
        seen.on_text = [&pieces](const QString& piece) { pieces += piece; };

        EXPECT_TRUE(error_of(client, seen).startsWith(c.error));
        EXPECT_EQ(service.request_count(), 1u);  // a retry would write the text a second time
        const auto cut = seen.cut_text();
        ASSERT_TRUE(cut);
        // In the dropped case four events arrive, the role and three texts, which makes 30 code
        // points: more than nothing and less than the whole text.
        EXPECT_FALSE(cut->isEmpty());
        EXPECT_LT(cut->size(), kText.size());
        EXPECT_TRUE(kText.startsWith(*cut));
        EXPECT_EQ(*cut, pieces);
    }
}

TEST_F(ChatStreamClientTest, AStreamThatBreaksOffBeforeAnyTextIsRetriedAsBefore) {
    ChatClient client(kKey, options(2));
    service.set_streaming(Streaming{0, 10, 0, 1, 0});  // the role event, then the drop
    service.set_default_text(kText);
    RequestSignals seen;
    EXPECT_TRUE(error_of(client, seen).startsWith(QStringLiteral("Connection error:")));
    // One request plus two retries: the role event carries no text, so each drop may still be
    // retried.
    EXPECT_EQ(service.request_count(), 3u);
    EXPECT_FALSE(seen.cut_text());

    // A stream broken off before its text and then sent whole gives the whole reply.
    service.clear_requests();
    service.set_streaming(Streaming{});
    Answer broken = Answer::with(200, "", "text/event-stream");
    // The first piece is the role event, so a drop after one piece ends the answer before its
    // text. The queued answer serves the first request and the retry gets the default text.
    broken.pieces = FakeService::stream_events(FakeService::completion_body(kText));
    broken.drop_after_pieces = 1;
    service.push(broken);
    RequestSignals again;
    EXPECT_EQ(client.complete(streamed_request(), {}, &again).content, kText);
    EXPECT_EQ(service.request_count(), 2u);
    EXPECT_FALSE(again.cut_text());
}

TEST_F(ChatStreamClientTest, StopInTheMiddleKeepsTheTextThatCame) {
    ChatClient client(kKey, options());
    service.set_streaming(Streaming{20, 5, 0, -1, 0});
    service.set_default_text(kText);
    const CancelToken cancel = make_cancel_token();
    RequestSignals seen;
    std::atomic<int> pieces{0};
    seen.on_text = [&](const QString&) {
        // Cancels from inside the text callback at the third piece. At five code points per event
        // at least 15 QString units have arrived by then; more may come before the client notices,
        // so the size check below is a lower bound.
        if (++pieces == 3) cancel->store(true);
    };
    EXPECT_EQ(error_of(client, seen, cancel), QStringLiteral("Request was aborted."));
    EXPECT_EQ(service.request_count(), 1u);
    ASSERT_TRUE(seen.cut_text());
    EXPECT_TRUE(kText.startsWith(*seen.cut_text()));
    EXPECT_GE(seen.cut_text()->size(), 15);
    EXPECT_LT(seen.cut_text()->size(), kText.size());
}

TEST_F(ChatStreamClientTest, BadStreamsFailClearlyWithoutTheKey) {
    // Without retries the one answer queued per case decides the result.
    ChatClient client(kKey, options(0));
    const std::string text_event =
        R"(data: {"choices":[{"index":0,"delta":{"content":"Awal "},"finish_reason":null}]})"
        "\n\n";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        QString error_part;
        std::optional<QString> cut;
    };
    const Case cases[] = {
        {"an error inside the stream",
         {text_event, R"(data: {"error":{"message":"overloaded for )" + kKey.toStdString() +
                          R"("}})"
                          "\n\n"},
         QStringLiteral("overloaded for ***"),
         QStringLiteral("Awal ")},
        {"an HTML page",
         {"<html><body>" + kKey.toStdString() + "</body></html>"},
         QStringLiteral("***"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = Answer::with(200, "", "text/event-stream");
        answer.pieces = c.pieces;
        service.push(answer);
        RequestSignals seen;
        EXPECT_TRUE(error_of(client, seen).contains(c.error_part));
        EXPECT_EQ(seen.cut_text(), c.cut);
    }
}

}  // namespace
