// What compatible services answer beside the provider's own shapes: reasoning in and beside the
// text, error bodies of every shape, finish reasons, refusals of members by name, and the waits a
// rate limit asks for in each form (tests/fixtures/errors, replies, streams).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/chat_client.h"
#include "platform/chat_stream_reader.h"
#include "platform/reasoning_text.h"
#include "platform/request_shape.h"
#include "platform/service_notice.h"
#include "support/fake_service.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Answer = FakeService::Answer;

const QString kKey = QStringLiteral("nv-test-0123456789abcdefghij");

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

ChatRequest request(bool stream = false) {
    ChatRequest r;
    r.model = QStringLiteral("nova-chat-1");
    r.messages.push_back({QStringLiteral("user"), QStringLiteral("Tulis")});
    r.max_tokens = 100;
    r.temperature = 0.7;
    r.stream = stream;
    return r;
}

class ServiceAnswersTest : public ::testing::Test {
  protected:
    FakeService service;
    std::shared_ptr<RequestShapeBook> book = std::make_shared<RequestShapeBook>();
    // A fast clock: waits the service asks for take moments.
    std::shared_ptr<const WaitClock> clock = std::make_shared<const WaitClock>(1000.0);

    ChatClient client(int retries = 0) const {
        ChatClientOptions o;
        o.base_url = service.base_url();
        o.max_retries = retries;
        o.shapes = book;
        o.clock = clock;
        return ChatClient(kKey, o);
    }
    ChatError error_of(const ChatRequest& r = request(), RequestSignals* seen = nullptr,
                       int retries = 0) const {
        try {
            client(retries).complete(r, {}, seen);
        } catch (const ChatError& e) {
            return e;
        }
        ADD_FAILURE() << "the request succeeded";
        return ChatError("none");
    }
};

TEST(ReasoningText, EveryFormOfThinkingIsTakenOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"Teks biasa tanpa tag.", "Teks biasa tanpa tag."},
        {"  awal dengan spasi", "  awal dengan spasi"},  // nothing taken out: nothing trimmed
        {"<think>\nrencana\n</think>\n\nIsi bab.", "Isi bab."},
        {"rencana tanpa tag pembuka\n</think>\n\nIsi bab.", "Isi bab."},
        {"Awal <think>x</think>tengah<think>y</think> akhir", "Awal tengah akhir"},
        {"Isi bab.<think>terpotong saat berpikir", "Isi bab."},
        {"<think>hanya berpikir</think>", ""},
        {"Isi </think> bab", "bab"},  // no opening tag: all before it was thinking
        {"<think>a</think>Isi </think>bab", "Isi bab"},  // after a block a stray tag alone goes
        {"a < b dan <thinking> bukan tag", "a < b dan <thinking> bukan tag"},
    };
    for (const auto& [raw, expected] : cases) {
        bool removed = false;
        EXPECT_EQ(reasoning_text::without_reasoning(q(raw), &removed), q(expected)) << raw;
        EXPECT_EQ(removed, q(raw) != q(expected)) << raw;
    }
}

// Cut into pieces at every place, the visible text handed on (after a withdrawal) is the text
// without its reasoning, and the filter says when it is inside a block.
TEST(ReasoningText, TheStreamFilterAgreesWithTheWholeTextWhereverThePiecesAreCut) {
    for (const char* raw : {"<think>rencana</think>\n\nIsi bab < lima.", "awal\n</think>Isi bab.",
                            "Isi <think>x</think>bab.", "Tanpa tag sama sekali."}) {
        const QString text = q(raw);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            reasoning_text::StreamFilter filter;
            QString shown;
            for (const QString& piece : {text.left(cut), text.mid(cut)}) {
                const auto out = filter.feed(piece);
                if (out.withdraw) shown.clear();
                shown += out.visible;
            }
            shown += filter.finish().visible;
            EXPECT_EQ(shown, reasoning_text::without_reasoning(text)) << raw << " cut " << cut;
        }
    }
    reasoning_text::StreamFilter filter;
    filter.feed(q("<think>ber"));
    EXPECT_TRUE(filter.inside());
    filter.feed(q("pikir</think>Teks"));
    EXPECT_FALSE(filter.inside());
}

// Each reply shape with reasoning gives only the text, and says reasoning was there.
TEST_F(ServiceAnswersTest, ReasoningBesideOrInsideTheTextNeverBecomesText) {
    for (const char* shape : {"deepseek_reasoning_content", "openrouter_reasoning",
                              "llama_cpp_think", "lm_studio_think_without_open"}) {
        SCOPED_TRACE(shape);
        service.reply_fixture(shape, q("Judul Satu\nJudul Dua"));
        const ChatReply reply = client().complete(request());
        EXPECT_EQ(reply.content, q("Judul Satu\nJudul Dua"));
        EXPECT_TRUE(reply.reasoning_seen);
    }
    service.reply_fixture("reasoning_only");
    const ChatReply only = client().complete(request());
    EXPECT_EQ(only.content, QString());
    EXPECT_TRUE(service_notice::spent_on_reasoning(only));
    EXPECT_EQ(service_notice::reasoning_spent(only),
              q("Model memakai seluruh 700 token untuk penalaran tersembunyi (reasoning) dan tidak "
                "menulis teks apa pun. Naikkan \"Cadangan token penalaran\" di tab Settings, lalu "
                "coba lagi."));
    // A reply that showed reasoning teaches the book that the model reasons.
    EXPECT_TRUE(book->shape(service.base_url(), QStringLiteral("nova-chat-1")).reasoning);
}

// Streamed, in pieces cut anywhere: the pieces handed on and the reply carry no reasoning; the
// stream says when it is thinking, and withdraws what it showed before a lone </think>.
TEST_F(ServiceAnswersTest, StreamedReasoningIsNeitherShownNorKept) {
    for (const char* stream : {"reasoning_content_deltas", "think_block", "think_without_open"}) {
        for (const int split : {0, 7}) {
            SCOPED_TRACE(std::string(stream) + " split " + std::to_string(split));
            service.reply_stream_fixture(stream, split);
            RequestSignals seen;
            QString shown;
            bool thought = false;
            seen.on_text = [&](const QString& piece) { shown += piece; };
            seen.on_text_withdrawn = [&] { shown.clear(); };
            seen.on_thinking = [&](bool thinking) { thought = thought || thinking; };
            const ChatReply reply = client().complete(request(true), {}, &seen);
            EXPECT_EQ(reply.content, q("Isi bab yang rapi."));
            EXPECT_EQ(shown, q("Isi bab yang rapi."));
            EXPECT_TRUE(reply.reasoning_seen);
            // A stream without an opening tag cannot be told from text until its </think>.
            EXPECT_EQ(thought, std::string(stream) != "think_without_open");
        }
    }
}

// The service's own message from each error shape, its code when there is one, and the cause
// line the window shows.
TEST_F(ServiceAnswersTest, EachErrorShapeGivesTheServicesMessage) {
    struct Case {
        const char* fixture;
        const char* message;
        const char* code;
        const char* cause;
    };
    const Case cases[] = {
        {"ollama_text", "model \"nova-chat-9\" not found, try pulling it first", "",
         "Pesan layanan: model \"nova-chat-9\" not found, try pulling it first"},
        {"xai_text_code",
         "Incorrect API key provided: xa***89. You can obtain an API key from "
         "https://console.x.ai.",
         "Client specified an invalid argument",
         "Pesan layanan: Incorrect API key provided: xa***89. You can obtain an API key from "
         "https://console.x.ai."},
        {"fastapi_detail_text", "Model nova-chat-9 is not loaded on this server", "",
         "Pesan layanan: Model nova-chat-9 is not loaded on this server"},
        {"gemini_array_quota", "Resource has been exhausted (e.g. check quota).", "429",
         "Layanan membatasi jumlah permintaan (rate limit). Tunggu sebentar, lalu coba lagi."},
        {"gemini_array_bad_key", "API key not valid. Please pass a valid API key.", "400",
         "Pesan layanan: API key not valid. Please pass a valid API key."},
        {"gateway_200_error", "Upstream provider returned an error", "502",
         "Pesan layanan: Upstream provider returned an error"},
        {"gateway_200_no_choices", "No endpoints found for nova-chat-9.", "404",
         "Pesan layanan: No endpoints found for nova-chat-9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        service.reply_error_fixture(c.fixture);
        const ChatError e = error_of();
        EXPECT_EQ(e.message(), q(c.message));
        EXPECT_EQ(e.code(), q(c.code));
        EXPECT_EQ(service_notice::failure_cause(e), q(c.cause));
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Error code: ")));
    }
}

TEST_F(ServiceAnswersTest, TheCauseNamesEachKindOfFailure) {
    service.reply_invalid_api_key();
    EXPECT_EQ(service_notice::failure_cause(error_of()),
              q("API key ditolak oleh layanan (401). Periksa API key di tab Settings."));
    service.reply_insufficient_quota();
    EXPECT_EQ(service_notice::failure_cause(error_of()),
              q("Saldo atau kuota akun API habis. Isi saldo atau periksa batas pemakaian akun."));
    service.reply_error(404, "The model `nova-chat-9` does not exist", "invalid_request_error",
                        "model_not_found");
    EXPECT_EQ(service_notice::failure_cause(error_of(), QStringLiteral("nova-chat-9")),
              q("Model 'nova-chat-9' tidak tersedia di layanan ini. Pilih model lain di tab "
                "Settings."));
    service.reply_rate_limited();
    EXPECT_EQ(service_notice::failure_cause(error_of()),
              q("Layanan membatasi jumlah permintaan (rate limit). Tunggu sebentar, lalu coba "
                "lagi."));
    service.reply_fixture("content_filter");
    EXPECT_EQ(service_notice::failure_cause(error_of()),
              q("Layanan menolak menulis teks ini (filter konten)."));
    service.drop_connection();
    EXPECT_EQ(service_notice::failure_cause(error_of()),
              q("Tidak ada koneksi ke layanan. Periksa koneksi internet dan alamat layanan."));
    {
        Answer slow = Answer::with(200, FakeService::completion_body(q("lambat")));
        slow.delay_ms = 2000;
        service.push(slow);
        ChatClientOptions o;
        o.base_url = service.base_url();
        o.max_retries = 0;
        o.total_timeout_ms = 200;
        try {
            ChatClient(kKey, o).complete(request());
            ADD_FAILURE() << "no time-out";
        } catch (const ChatError& e) {
            EXPECT_EQ(service_notice::failure_cause(e),
                      q("Waktu tunggu habis: layanan tidak menjawab tepat waktu."));
        }
    }
    // The service's own message is bounded and never carries the key.
    service.reply_error(400, "bad key " + kKey.toStdString() + " " + std::string(600, 'x'),
                        "invalid_request_error", "");
    const QString cause = service_notice::failure_cause(error_of());
    EXPECT_THAT(cause.toStdString(), Not(HasSubstr(kKey.toStdString())));
    EXPECT_THAT(cause.toStdString(), HasSubstr("bad key ***"));
    EXPECT_LT(cause.size(), 400);
}

// Finish reasons other servers end a whole reply with are whole replies; the content filter and an
// error are failures.
TEST_F(ServiceAnswersTest, FinishReasons) {
    for (const char* shape :
         {"finish_end_turn", "finish_eos", "finish_empty", "finish_missing", "hf_tgi"}) {
        SCOPED_TRACE(shape);
        service.reply_fixture(shape, q("Isi."));
        EXPECT_EQ(client().complete(request()).content, q("Isi."));
    }
    service.reply_fixture("content_filter");
    EXPECT_TRUE(error_of().content_filtered());

    RequestSignals seen;
    service.push(Answer::with(200, FakeService::completion_body(q("Isi setengah"), 42, "error")));
    error_of(request(), &seen);
    EXPECT_EQ(seen.cut_text(), q("Isi setengah"));
}

// An error event in the middle of a stream ends it with the service's message; the text that came
// is kept as a cut reply.
TEST_F(ServiceAnswersTest, AnErrorEventInAStreamEndsItWithItsMessage) {
    service.reply_stream_fixture("error_event_midway");
    RequestSignals seen;
    const ChatError e = error_of(request(true), &seen);
    EXPECT_EQ(e.message(), q("Upstream provider timed out"));
    EXPECT_EQ(service_notice::failure_cause(e), q("Pesan layanan: Upstream provider timed out"));
    EXPECT_EQ(seen.cut_text(), q("Isi bab setengah"));
}

// A 422 naming a member, or a 400 without param whose message names one, is learned like the
// service's own 400s: the member leaves the request; stream_options alone keeps the stream.
TEST_F(ServiceAnswersTest, MembersRefusedByNameAreLeftOutAndLearned) {
    for (const char* fixture : {"mistral_extra_stream_options", "fastapi_extra_stream_options"}) {
        SCOPED_TRACE(fixture);
        book->load(Json::object());
        service.clear_requests();
        service.reply_error_fixture(fixture);
        service.reply_stream_fixture("think_block");
        const ChatReply reply = client().complete(request(true));
        EXPECT_EQ(reply.content, q("Isi bab yang rapi."));
        const auto sent = service.requests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(sent[0].json.contains("stream_options"));
        EXPECT_FALSE(sent[1].json.contains("stream_options"));
        EXPECT_EQ(sent[1].json["stream"], true);
        const RequestShape learned = book->shape(service.base_url(), QStringLiteral("nova-chat-1"));
        EXPECT_TRUE(learned.omit_stream_options);
        EXPECT_FALSE(learned.refuses_stream);
    }
    EXPECT_EQ(book->to_json()[service.base_url().toStdString()]["nova-chat-1"]["stream_options"],
              false);

    service.clear_requests();
    service.reply_error_fixture("temperature_without_param");
    service.reply_text(q("ok"));
    client().complete(request());
    ASSERT_EQ(service.request_count(), 2u);
    EXPECT_FALSE(service.requests()[1].json.contains("temperature"));

    // A budget refused by name goes out under the other name.
    book->learn(service.base_url(), QStringLiteral("nova-chat-1"),
                [](RequestShape& s) { s.max_completion_tokens = true; });
    service.clear_requests();
    service.reply_error_fixture("mistral_extra_max_completion_tokens");
    service.reply_text(q("ok"));
    client().complete(request());
    ASSERT_EQ(service.request_count(), 2u);
    EXPECT_EQ(service.requests()[1].json["max_tokens"], 100);
}

// The wait a 429 asks for, in each form; the first form present wins.
TEST_F(ServiceAnswersTest, RateLimitWaitsComeFromEveryForm) {
    const auto http_date = [](qint64 seconds_ahead) {
        return QDateTime::currentDateTimeUtc()
            .addSecs(seconds_ahead)
            .toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
            .toStdString();
    };
    const std::string limited =
        R"({"error":{"message":"Rate limit reached","type":"requests","code":"rate_limit_exceeded"}})";
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        long long low_ms, high_ms;
    };
    const qint64 reset_at = QDateTime::currentMSecsSinceEpoch() + 90'000;
    const Case cases[] = {
        {{{"Retry-After", "7"}}, limited, 7000, 7000},
        {{{"Retry-After", http_date(120)}}, limited, 110'000, 121'000},
        {{{"retry-after-ms", "250"}, {"Retry-After", "9"}}, limited, 250, 250},
        {{{"x-ratelimit-reset-requests", "6m0s"}, {"x-ratelimit-reset-tokens", "1s"}},
         limited,
         360'000,
         360'000},
        {{{"x-ratelimit-reset-tokens", "7.66s"}}, limited, 7660, 7660},
        {{{"x-ratelimit-reset-requests", "76ms"}}, limited, 76, 76},
        {{},
         R"({"error":{"message":"Rate limit exceeded: free-models-per-min.","code":429,)"
         R"("metadata":{"headers":{"X-RateLimit-Limit":"20","X-RateLimit-Remaining":"0",)"
         R"("X-RateLimit-Reset":")" +
             std::to_string(reset_at) + R"("}}}})",
         80'000,
         90'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + (c.headers.empty() ? "" : " " + c.headers.front().first));
        Answer answer = Answer::with(429, c.body);
        answer.headers = c.headers;
        service.push(answer);
        RequestSignals seen;
        error_of(request(), &seen);
        EXPECT_GE(seen.retry_after_ms.load(), c.low_ms);
        EXPECT_LE(seen.retry_after_ms.load(), c.high_ms);
        EXPECT_TRUE(seen.ran_out_on_rate_limit.load());
    }
}

}  // namespace
