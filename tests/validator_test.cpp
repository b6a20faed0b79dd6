#include "modules/checks/validator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <chrono>
#include <thread>

#include "app/services.h"
#include "config/settings.h"
#include "platform/curl_support.h"
#include "platform/http_probe.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "support/app_fixture.h"
#include "support/capture_output.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"
#include "ui/main_window.h"

namespace {

const QString kKey = QStringLiteral("sk-test-0123456789abcdef");

class ValidatorTest : public testing::Test {
  protected:
    ValidatorTest() {
        settings.set(QStringLiteral("api_base_url"), json_io::sstr(service.base_url()));
        // The engine's model must not leak into the test request.
        settings.set(QStringLiteral("model"), "gpt-4o");
    }
    void set_key(const QString& key) {
        settings.set(QStringLiteral("openai_api_key"), json_io::sstr(key));
    }

    TempWorkdir workdir;
    MemoryCredentialStore credentials;
    FakeService service;
    Settings settings{credentials};
    Validator validator{settings};
};

TEST_F(ValidatorTest, KeyFormIsTheDefaultServicesAndCheckedBeforeAnyRequest) {
    struct {
        QString key;
        const char* message;
    } cases[] = {
        {QString(), "API key kosong"},
        {QStringLiteral("sk-") + QString(16, QLatin1Char('a')),
         "API key terlalu pendek (minimal 20 karakter)"},
        // 19 code points but 20 UTF-16 units: counted as code points.
        {QStringLiteral("sk-") + QString(15, QLatin1Char('a')) + QStringLiteral("😀"),
         "API key terlalu pendek (minimal 20 karakter)"},
        {QStringLiteral("SK-") + QString(17, QLatin1Char('a')),
         "Format API key tidak valid (harus dimulai dengan 'sk-')"},
        // Not trimmed: a leading blank breaks the prefix.
        {QStringLiteral(" ") + kKey, "Format API key tidak valid (harus dimulai dengan 'sk-')"},
    };
    settings.remove(QStringLiteral("api_base_url"));  // the default service
    for (const auto& c : cases) {
        const auto [valid, message] = validator.validate_api_key(c.key);
        EXPECT_FALSE(valid) << c.key.toStdString();
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.key.toStdString();
    }
    EXPECT_EQ(service.request_count(), 0u);

    // Any other service judges its own keys: each is sent there exactly as given.
    settings.set(QStringLiteral("api_base_url"), json_io::sstr(service.base_url()));
    for (const QString& key : {cases[1].key, cases[3].key, QStringLiteral("nr-7")}) {
        service.clear_requests();
        EXPECT_EQ(validator.validate_api_key(key), Validator::Check(true, "API key valid"));
        ASSERT_GE(service.request_count(), 1u);
        for (const auto& request : service.requests())
            EXPECT_EQ(request.authorization, "Bearer " + key.toStdString());
    }
}

// A service on this machine needs no key: both live checks ask it without one. A service
// elsewhere without a key is not asked at all.
TEST_F(ValidatorTest, KeylessChecksGoOnlyToThisMachine) {
    EXPECT_EQ(validator.validate_api_key(), Validator::Check(true, "API key valid"));
    EXPECT_EQ(validator.get_api_usage_info()["status"], "active");
    ASSERT_GE(service.request_count(), 2u);
    for (const auto& request : service.requests()) EXPECT_EQ(request.authorization, "");

    // The key of the local service stays with it.
    set_key(kKey);
    service.clear_requests();
    settings.set(QStringLiteral("api_base_url"), "https://api.nova-router.example/v1");
    EXPECT_EQ(validator.validate_api_key(), Validator::Check(false, "API key kosong"));
    EXPECT_EQ(validator.get_api_usage_info(),
              Json({{"status", "error"}, {"message", "API key tidak diatur"}}));
    EXPECT_EQ(service.request_count(), 0u);
}

TEST_F(ValidatorTest, TestRequestsAreTheModelListAndTheMinimalCompletionWithTheKeyUnderTest) {
    set_key(QStringLiteral("sk-stored-key-that-is-not-used"));
    const QString twenty = QStringLiteral("sk-") + QString(17, QLatin1Char('b'));
    service.reply_text(QStringLiteral("ok"));
    EXPECT_EQ(validator.validate_api_key(twenty), Validator::Check(true, "API key valid"));

    ASSERT_EQ(service.request_count(), 2u);
    const auto list = service.requests().front();
    EXPECT_EQ(list.method, "GET");
    EXPECT_EQ(list.path, "/v1/models");
    EXPECT_EQ(list.authorization, "Bearer " + twenty.toStdString());
    const auto request = service.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.authorization, "Bearer " + twenty.toStdString());
    // The model the settings name, not a fixed one.
    EXPECT_EQ(request.json.dump(),
              R"({"model":"gpt-4o","messages":[{"role":"user","content":"test"}],)"
              R"("max_tokens":5})");
}

// Against the service as it is today: the configured model is the one tested, whatever the
// service makes of the classic request; a retired model is named; a refused key shows in the list.
TEST_F(ValidatorTest, LiveChecksTestTheConfiguredModelAgainstTodaysService) {
    FakeService::Today today;
    today.retired = {"retired-chat-3"};
    today.reasoning = {"reasoner-x"};
    service.behave_like_today(today);
    service.list_models(
        {"zeta-chat", "text-embedding-9", "gpt-4o", "reasoner-x", "alpha-chat", "gpt-4o-mini"});
    set_key(kKey);

    settings.set(QStringLiteral("model"), "reasoner-x");
    EXPECT_EQ(validator.validate_api_key(), Validator::Check(true, "API key valid"));
    // max_tokens refused once; the tiny budget then goes out as it is (no reasoning allowance),
    // and the empty reply it buys is an answer all the same.
    std::vector<std::string> sent;
    for (const auto& r : service.requests()) sent.push_back(r.method + " " + r.body);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "GET ",
                        R"(POST {"model":"reasoner-x","messages":[{"role":"user","content":)"
                        R"("test"}],"max_tokens":5})",
                        R"(POST {"model":"reasoner-x","messages":[{"role":"user","content":)"
                        R"("test"}],"max_completion_tokens":5})"}));
    service.clear_requests();
    // Learned: the status probe sends the accepted shape at once.
    EXPECT_EQ(validator.get_api_usage_info().dump(),
              R"({"status":"active","message":"API key active dan berfungsi",)"
              R"("model_tested":"reasoner-x","available_models":["gpt-4o-mini","gpt-4o",)"
              R"("alpha-chat","reasoner-x","text-embedding-9","zeta-chat"],"tokens_used":25})");
    EXPECT_EQ(service.request_count(), 2u);

    settings.set(QStringLiteral("model"), "retired-chat-3");
    const QString missing = QStringLiteral(
        "Model 'retired-chat-3' tidak tersedia di layanan ini. Pilih model lain di tab Settings.");
    EXPECT_EQ(validator.validate_api_key(), Validator::Check(false, missing));
    const Json usage = validator.get_api_usage_info();
    EXPECT_EQ(usage["status"], "error");
    EXPECT_EQ(json_io::qstr(usage["message"].get<std::string>()), missing);
    EXPECT_NE(usage["error"].get<std::string>().find("model_not_found"), std::string::npos);

    // A refused key shows in the list already: no completion is asked for.
    service.answer_models(FakeService::Answer::with(
        401, R"({"error":{"message":"Incorrect API key provided: sk-te***cdef.","type":)"
             R"("invalid_request_error","param":null,"code":"invalid_api_key"}})"));
    service.clear_requests();
    EXPECT_EQ(validator.validate_api_key(),
              Validator::Check(false, "API key tidak valid atau salah"));
    const Json refused = validator.get_api_usage_info();
    EXPECT_EQ(refused["status"], "error");
    EXPECT_TRUE(json_io::qstr(refused["message"].get<std::string>())
                    .startsWith(QStringLiteral("Error: Error code: 401 - ")));
    EXPECT_EQ(service.request_count(), 2u);
    for (const auto& r : service.requests()) EXPECT_EQ(r.method, "GET");

    // A service without the list is judged by the completion alone; the Parts' list stands in.
    service.answer_models(FakeService::Answer::with(404, R"({"error":"not found"})"));
    settings.set(QStringLiteral("model"), "nova-chat-1");
    EXPECT_EQ(validator.validate_api_key(), Validator::Check(true, "API key valid"));
    EXPECT_EQ(validator.get_api_usage_info()["available_models"].dump(),
              R"(["gpt-4o-mini","gpt-4o","gpt-4-turbo","gpt-3.5-turbo"])");
}

// One answer of the service, seen by the three live checks.
struct ServiceCase {
    const char* name;
    void (*script)(FakeService&);
    const char* key_message;      // validate_api_key; a trailing '*' means "begins with"
    const char* balance_message;  // check_api_balance; nullptr: same as the key check
    const char* usage_status;
    const char* usage_message;  // a trailing '*' means "begins with"
};

bool matches(const QString& actual, const char* expected) {
    const QString e = QString::fromUtf8(expected);
    if (e.endsWith(QLatin1Char('*'))) return actual.startsWith(e.chopped(1));
    return actual == e;
}

TEST_F(ValidatorTest, LiveChecksClassifyEachAnswerOfTheService) {
    const ServiceCase cases[] = {
        {"success", [](FakeService& s) { s.reply_text(QStringLiteral("hi"), 17); }, "API key valid",
         "API key siap digunakan", "active", "API key active dan berfungsi"},
        {"401", [](FakeService& s) { s.reply_invalid_api_key(); }, "API key tidak valid atau salah",
         nullptr, "error", "Error: Error code: 401 - *"},
        {"quota", [](FakeService& s) { s.reply_insufficient_quota(); },
         "API key valid, tapi saldo tidak cukup", "Saldo API tidak cukup", "insufficient_quota",
         "Saldo tidak cukup atau limit tercapai"},
        {"rate limit", [](FakeService& s) { s.reply_rate_limited(); },
         "API key valid, tapi terkena rate limit", nullptr, "rate_limited",
         "Rate limit exceeded - terlalu banyak request"},
        {"both markers: quota wins",
         [](FakeService& s) {
             s.reply_error(429, "insufficient_quota after rate_limit", "requests",
                           "rate_limit_exceeded");
         },
         "API key valid, tapi saldo tidak cukup", "Saldo API tidak cukup", "insufficient_quota",
         "Saldo tidak cukup atau limit tercapai"},
        {"500", [](FakeService& s) { s.reply_server_error(); },
         "Error testing API key: Error code: 500 - *", nullptr, "error",
         "Error: Error code: 500 - *"},
        {"html page", [](FakeService& s) { s.reply_html_page(502); },
         "Error testing API key: Error code: 502 - *", nullptr, "error",
         "Error: Error code: 502 - *"},
        {"dropped connection", [](FakeService& s) { s.drop_connection(); },
         "Error testing API key: *", nullptr, "error", "Error: *"},
    };
    set_key(kKey);
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A service of its own per case: the client retries a dropped connection, so the script
        // holds enough answers for every attempt and what is left over must not leak onwards.
        FakeService local;
        settings.set(QStringLiteral("api_base_url"), json_io::sstr(local.base_url()));
        for (int i = 0; i < 9; ++i) c.script(local);

        const auto [valid, message] = validator.validate_api_key();
        EXPECT_EQ(valid, std::string(c.name) == "success");
        EXPECT_TRUE(matches(message, c.key_message)) << message.toStdString();

        const auto [ready, balance] = validator.check_api_balance();
        EXPECT_EQ(ready, valid);
        if (c.balance_message) {
            EXPECT_EQ(balance, QString::fromUtf8(c.balance_message));
        } else {
            EXPECT_EQ(balance, message);
        }

        const Json usage = validator.get_api_usage_info();
        EXPECT_EQ(usage["status"], c.usage_status);
        EXPECT_TRUE(matches(json_io::qstr(usage["message"].get<std::string>()), c.usage_message))
            << usage.dump();
        if (std::string(c.usage_status) == "active") {
            EXPECT_EQ(usage.dump(),
                      R"({"status":"active","message":"API key active dan berfungsi",)"
                      R"("model_tested":"gpt-4o","available_models":["gpt-4o-mini",)"
                      R"("gpt-4o","gpt-4-turbo","gpt-3.5-turbo"],"tokens_used":17})");
        } else {
            // The whole error text, last, and never the key itself.
            ASSERT_TRUE(usage.contains("error"));
            EXPECT_EQ(usage.items().begin().key(), "status");
            EXPECT_EQ(std::prev(usage.end()).key(), "error");
            EXPECT_EQ(usage["error"].get<std::string>().find(kKey.toStdString()),
                      std::string::npos);
        }
    }
}

TEST_F(ValidatorTest, AnAnswerWithoutUsageCountsNoTokens) {
    set_key(kKey);
    service.push(FakeService::Answer::with(
        200, R"({"id":"c","object":"chat.completion","model":"gpt-3.5-turbo","choices":)"
             R"([{"index":0,"message":{"role":"assistant","content":"ok"},)"
             R"("finish_reason":"stop"}]})"));
    const Json usage = validator.get_api_usage_info();
    EXPECT_EQ(usage["status"], "active");
    EXPECT_EQ(usage["tokens_used"], 0);
}

TEST_F(ValidatorTest, AClientThatCannotBeMadeIsAFailedTestRequest) {
    // Well-formed for the form checks, but a blank cannot go into a request header.
    set_key(QStringLiteral("sk-with a blank-0123456789"));
    const auto [valid, message] = validator.validate_api_key();
    EXPECT_FALSE(valid);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error testing API key: ")))
        << message.toStdString();
    EXPECT_EQ(validator.get_api_usage_info()["status"], "error");
    EXPECT_EQ(service.request_count(), 0u);
}

TEST_F(ValidatorTest, WithoutAStoredKeyNothingIsSent) {
    // A service elsewhere (one on this machine needs no key).
    settings.set(QStringLiteral("api_base_url"), "https://api.example.com/v1");
    EXPECT_EQ(validator.validate_api_key(), Validator::Check(false, "API key kosong"));
    EXPECT_EQ(validator.check_api_balance(), Validator::Check(false, "API key kosong"));
    EXPECT_EQ(validator.get_api_usage_info().dump(),
              R"({"status":"error","message":"API key tidak diatur"})");
    EXPECT_EQ(service.request_count(), 0u);
}

TEST_F(ValidatorTest, ErrorTextsAreCutByCodePoints) {
    set_key(kKey);
    // A long message of characters outside the BMP: cutting UTF-16 units would split a pair.
    std::string message;
    for (int i = 0; i < 400; ++i) message += "\xF0\x9F\x98\x80";  // U+1F600
    for (int i = 0; i < 2; ++i) service.reply_error(500, message, "server_error", "");

    const QString key_message = validator.validate_api_key().second;
    const Json usage = validator.get_api_usage_info();
    const QString error = json_io::qstr(usage["error"].get<std::string>());
    const QString usage_message = json_io::qstr(usage["message"].get<std::string>());

    ASSERT_GT(text::code_point_count(error), 300);
    EXPECT_EQ(key_message, "Error testing API key: " + text::left_code_points(error, 100));
    EXPECT_EQ(text::code_point_count(key_message), 23 + 100);
    EXPECT_EQ(usage_message, "Error: " + text::left_code_points(error, 200));
    EXPECT_EQ(text::code_point_count(usage_message), 7 + 200);
    EXPECT_TRUE(usage_message.endsWith(QStringLiteral("😀")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error code: 500 - ")));
}

TEST_F(ValidatorTest, ShortErrorTextsAreShownWhole) {
    set_key(kKey);
    service.reply_error(500, "short", "server_error", "");
    const QString message = validator.validate_api_key().second;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error testing API key: Error code: 500 - {")));
    EXPECT_LT(text::code_point_count(message), 23 + 100);
    EXPECT_TRUE(message.contains(QStringLiteral("short")));
}

TEST_F(ValidatorTest, AKeyEchoedByTheServiceIsMasked) {
    set_key(kKey);
    service.reply_error(500, "bad key " + kKey.toStdString(), "server_error", "");
    service.reply_error(500, "bad key " + kKey.toStdString(), "server_error", "");
    EXPECT_FALSE(validator.validate_api_key().second.contains(kKey));
    EXPECT_FALSE(json_io::qstr(validator.get_api_usage_info().dump()).contains(kKey));
}

// ---- connectivity probe

// A local server whose answers the probe cases need (the fake service answers GET with 200).
class ProbeServer {
  public:
    ProbeServer() {
        server_.Get("/down", [](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("maintenance", "text/plain");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/down");
        });
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // A body that never ends: the probe must not download it.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string block(64 * 1024, 'x');
                return sink.write(block.data(), block.size());
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ProbeServer() {
        server_.stop();
        thread_.join();
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(ValidatorTest, ConnectivityProbeCountsAnyHttpAnswer) {
    ProbeServer probe;
    for (const char* path : {"/down", "/moved", "/missing-page-404", "/endless"}) {
        settings.set(QStringLiteral("connectivity_probe_url"), json_io::sstr(probe.url(path)));
        EXPECT_EQ(validator.check_internet_connection(),
                  Validator::Check(true, "Koneksi internet OK"))
            << path;
    }
    settings.set(QStringLiteral("connectivity_probe_url"), json_io::sstr(service.base_url()));
    EXPECT_EQ(validator.check_internet_connection(), Validator::Check(true, "Koneksi internet OK"));
    ASSERT_EQ(service.request_count(), 1u);
    EXPECT_EQ(service.requests().front().method, "GET");
}

// A port that was free a moment ago: nobody listens there.
int closed_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

TEST_F(ValidatorTest, ConnectivityProbeFailures) {
    const QString port = QString::number(service.port());
    const QString cases[] = {
        QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()),  // nobody listens
        QStringLiteral("https://127.0.0.1:%1/").arg(port),          // TLS to a plain server
        QStringLiteral("not a url at all"),
        QStringLiteral("file:///etc/hostname"),  // a file is no connection
        QStringLiteral("ftp://127.0.0.1:%1/").arg(port),
        QStringLiteral("http://host.invalid/"),  // no name resolution
    };
    for (const QString& url : cases) {
        settings.set(QStringLiteral("connectivity_probe_url"), json_io::sstr(url));
        EXPECT_EQ(validator.check_internet_connection(),
                  Validator::Check(false, "Tidak ada koneksi internet"))
            << url.toStdString();
    }
    EXPECT_EQ(service.request_count(), 0u);
}

// Without a probe address the probe asks the configured service: a server on this machine that
// answers is all a set-up for it needs.
TEST_F(ValidatorTest, ProbeFollowsTheService) {
    EXPECT_EQ(validator.check_internet_connection(), Validator::Check(true, "Koneksi internet OK"));
    ASSERT_EQ(service.request_count(), 1u);
    EXPECT_EQ(service.requests()[0].method, "GET");
    EXPECT_EQ(service.requests()[0].path, "/v1/models");
    EXPECT_EQ(service.requests()[0].authorization, "");

    settings.set(QStringLiteral("api_base_url"),
                 json_io::sstr(QStringLiteral("http://127.0.0.1:%1/v1").arg(closed_port())));
    EXPECT_EQ(validator.check_internet_connection(),
              Validator::Check(false, "Tidak ada koneksi internet"));
}

TEST(HttpProbe, PlainHttpOnlyWhenAllowedAndASilentServerTimesOut) {
    FakeService service;
    const QString url = service.base_url();
    QString error;
    EXPECT_FALSE(http_probe::get(url, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    http_probe::Options plain;
    plain.allow_plain_http = true;
    EXPECT_TRUE(http_probe::get(url, plain));

    EXPECT_TRUE(curl_support::is_loopback_url(QStringLiteral("http://localhost:8080/x")));
    EXPECT_TRUE(curl_support::is_loopback_url(QStringLiteral("http://[::1]/")));
    EXPECT_FALSE(curl_support::is_loopback_url(QStringLiteral("http://127.0.0.1.example.com/")));
    EXPECT_FALSE(curl_support::is_loopback_url(QStringLiteral("file://localhost/etc/passwd")));

    // Accepts the connection (the kernel's backlog) and never answers.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    http_probe::Options quick = plain;
    quick.idle_timeout_s = 1;
    EXPECT_FALSE(http_probe::get(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(addr.sin_port)),
                                 quick, &error));
    EXPECT_FALSE(error.isEmpty());
    close(fd);
}

// ---- the window's start-up warnings and Tools > Validate API Key

using Kind = UserDialogs::Kind;

const QString kNoInternet = QStringLiteral(
    "Tidak terdeteksi koneksi internet!\n\nAplikasi memerlukan internet untuk OpenAI API.");
const QString kNoKey = QStringLiteral("OpenAI API Key belum diatur!\n\nSilakan buka tab Settings.");

TEST(StartupChecks, WarningsInOrderAndFormatOnly) {
    struct Case {
        const char* name;
        bool network;
        QString key;
        std::vector<std::pair<QString, QString>> warnings;  // (title, text)
        // The chat service's address; none: the local service below, which needs no key.
        const char* base_url = nullptr;
    };
    const Case cases[] = {
        {"no network, no key",
         false,
         QString(),
         {{"Koneksi Internet", kNoInternet}, {"API Key Belum Diatur", kNoKey}},
         "https://api.example.com/v1"},
        {"network, no key, service on this machine", true, QString(), {}},
        {"no network, good key", false, AppFixture::test_key, {{"Koneksi Internet", kNoInternet}}},
        {"network, short key",
         true,
         QStringLiteral("sk-") + QString(16, QLatin1Char('x')),
         {{"API Key Belum Diatur", kNoKey}},
         "https://api.openai.com/v1"},
        {"network, upper-case prefix",
         true,
         QStringLiteral("SK-") + QString(30, QLatin1Char('x')),
         {{"API Key Belum Diatur", kNoKey}},
         "https://api.openai.com/v1"},
        // The key prefix and the length are the default service's: another's key has any form.
        {"network, another service's key",
         true,
         QStringLiteral("nr-7"),
         {},
         "https://api.example.com/v1"},
        {"network, short key, service on this machine", true, QStringLiteral("sk-x"), {}},
        // A well-formed key is not sent anywhere at start-up, so a wrong one raises nothing.
        {"network, well-formed key", true, AppFixture::test_key, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        // A service of its own sees everything start-up sends (the fixture forgets its own).
        FakeService seen;
        Json extra = Json::object();
        extra["api_base_url"] = c.base_url ? c.base_url : json_io::sstr(seen.base_url());
        extra["connectivity_probe_url"] =
            json_io::sstr(c.network ? seen.base_url()
                                    : QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()));
        app.dialogs.allow(Kind::Warning, int(c.warnings.size()));
        app.start(c.key, extra);

        ASSERT_EQ(app.dialogs.records.size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_EQ(app.dialogs.records[i].kind, Kind::Warning);
            EXPECT_EQ(app.dialogs.records[i].title, c.warnings[i].first);
            EXPECT_EQ(app.dialogs.records[i].text, c.warnings[i].second);
            EXPECT_EQ(app.dialogs.records[i].parent, app.window.get());
        }
        // Only the probe went out: no chat request at start-up.
        for (const auto& request : seen.requests()) EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(seen.request_count(), c.network ? 1u : 0u);
    }
}

TEST(ValidateApiKeyAction, BoxAndStatusLineForEachOutcome) {
    struct Case {
        const char* name;
        QString key;
        void (*script)(FakeService&);
        Kind kind;
        QString title;
        QString message;  // the key check's message inside the box
        QString status;
        size_t requests;  // the model list's GET included
    };
    const QString valid_text =
        QStringLiteral("✅ API Key valid!\n\n%1\n\nAnda dapat menggunakan aplikasi ini.");
    const QString invalid_text = QStringLiteral(
        "❌ API Key tidak valid!\n\n%1\n\nSilakan periksa API key Anda di tab Settings.");
    const Case cases[] = {
        {"valid", AppFixture::test_key, [](FakeService& s) { s.reply_text(QStringLiteral("ok")); },
         Kind::Information, "API Key Valid", "API key valid", "✅ API key valid!", 2},
        {"rejected", AppFixture::test_key, [](FakeService& s) { s.reply_invalid_api_key(); },
         Kind::Critical, "API Key Invalid", "API key tidak valid atau salah", "❌ API key invalid!",
         2},
        {"quota", AppFixture::test_key, [](FakeService& s) { s.reply_insufficient_quota(); },
         Kind::Critical, "API Key Invalid", "API key valid, tapi saldo tidak cukup",
         "❌ API key invalid!", 2},
        {"rate limit", AppFixture::test_key, [](FakeService& s) { s.reply_rate_limited(); },
         Kind::Critical, "API Key Invalid", "API key valid, tapi terkena rate limit",
         "❌ API key invalid!", 2},
        {"no key", QString(), [](FakeService&) {}, Kind::Critical, "API Key Invalid",
         "API key kosong", "❌ API key invalid!", 0},
        // A server error that echoes the key: the box carries the masked text, cut at 100.
        {"500 echoing the key", AppFixture::test_key,
         [](FakeService& s) {
             for (int i = 0; i < 3; ++i) {
                 s.reply_error(500, "boom for " + AppFixture::test_key.toStdString(),
                               "server_error", "");
             }
         },
         Kind::Critical, "API Key Invalid", "Error testing API key: Error code: 500 - *",
         "❌ API key invalid!", 2},
        {"dropped connection", AppFixture::test_key,
         [](FakeService& s) {
             for (int i = 0; i < 3; ++i) s.drop_connection();
         },
         Kind::Critical, "API Key Invalid", "Error testing API key: Connection error: *",
         "❌ API key invalid!", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        // A service on this machine needs no key: without one the check is of a service
        // elsewhere, whose missing key start-up warns of.
        Json extra = Json::object();
        if (c.key.isEmpty()) {
            extra["api_base_url"] = "https://api.example.com/v1";
            app.dialogs.allow(Kind::Warning);
        }
        app.start(c.key, extra);
        app.dialogs.records.clear();
        app.service.clear_requests();
        c.script(app.service);
        app.dialogs.expect(c.kind);

        auto* action = app.find<QAction>(QStringLiteral("action_validate_api_key"));
        ASSERT_NE(action, nullptr);
        int log_records = 0;
        const int observer =
            logging::add_observer([&](logging::Level, const QString&) { ++log_records; });
        QByteArray printed;
        {
            CaptureOutput out(stdout);
            CaptureOutput err(stderr);
            action->trigger();
            ASSERT_TRUE(app.wait_for_check());
            printed = out.text() + err.text();
        }
        logging::remove_observer(observer);
        EXPECT_FALSE(printed.contains(AppFixture::test_key.toUtf8()));
        EXPECT_EQ(log_records, 0);  // neither the check nor the action writes to the log

        ASSERT_EQ(app.dialogs.records.size(), 1u);
        const auto& box = app.dialogs.records[0];
        EXPECT_EQ(box.kind, c.kind);
        EXPECT_EQ(box.title, c.title);
        const QString& text = c.kind == Kind::Information ? valid_text : invalid_text;
        if (c.message.endsWith(QLatin1Char('*'))) {
            // The message is the service's text: its start is fixed, and it stays within 100.
            const QString head = text.section(QStringLiteral("%1"), 0, 0);
            const QString tail = text.section(QStringLiteral("%1"), 1);
            ASSERT_TRUE(box.text.startsWith(head + c.message.chopped(1))) << box.text.toStdString();
            ASSERT_TRUE(box.text.endsWith(tail));
            const QString message = box.text.mid(head.size()).chopped(tail.size());
            EXPECT_LE(text::code_point_count(message), 23 + 100);
            if (c.name == std::string("500 echoing the key")) {
                EXPECT_TRUE(message.contains(QStringLiteral("***"))) << message.toStdString();
            }
        } else {
            EXPECT_EQ(box.text, text.arg(c.message));
        }
        EXPECT_EQ(box.parent, app.window.get());
        EXPECT_FALSE(box.text.contains(AppFixture::test_key));
        EXPECT_EQ(app.window->status_label->text(), c.status);
        EXPECT_EQ(app.service.request_count(), c.requests);
    }
}

}  // namespace
