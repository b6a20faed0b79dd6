/*
 * Tests AIEngine against a scripted fake HTTP service: how it builds its client from the settings,
 * what a completion sends and returns, and what happens when the client is replaced or aborted.
 * The fixture points the settings at the fake service and captures log records; a typical test
 * sets a key, creates the engine, queues replies, then checks result, requests and log together.
 * An existing engine takes over changed settings only through reinitialize(), and several tests
 * rest on that gap. Two tests use a second thread and wait until the service has counted the
 * request before they act on it.
 */
#include "modules/generation/ai_engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "config/settings.h"
#include "platform/logging.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Level = logging::Level;
using Line = std::pair<Level, QString>;

// Two different keys, so that the authorization header tells which client sent a request.
const QString kKeyA = QStringLiteral("sk-first-0123456789abcdefgh");
const QString kKeyB = QStringLiteral("sk-second-0123456789abcdefg");

// Every log record written while it lives.
class LogCapture {
  public:
    // The observer captures this and may be called from another thread. id_ is declared last, so
    // the mutex and the list already exist when the observer is registered.
    LogCapture()
        : id_(logging::add_observer([this](Level level, const QString& message) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(level, message);
          })) {}
    // Unregisters before the members the observer writes to are destroyed.
    ~LogCapture() { logging::remove_observer(id_); }
    std::vector<Line> lines() const {
        // Returns a copy made under the lock, so a test can compare it while another thread still
        // logs.
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int id_;
};

// The engine is not part of the fixture: each test creates its own once the settings hold what the
// constructor should read. Members are destroyed in reverse order, so the log capture goes first
// and the work folder last.
class AIEngineTest : public ::testing::Test {
  protected:
    TempWorkdir workdir;
    FakeService service;
    MemoryCredentialStore credentials;
    Settings settings{credentials};
    LogCapture log;

    AIEngineTest() {
        // INFO records reach observers only once the log is configured.
        QString error;
        // ADD_FAILURE rather than an ASSERT macro, because a fatal assertion returns from the
        // function and cannot be used in a constructor.
        if (!logging::configure(workdir.file(QStringLiteral("app.log")), &error))
            ADD_FAILURE() << error.toStdString();
        settings.set(QStringLiteral("api_base_url"), service.base_url().toStdString());
    }
    // The body runs before the members are destroyed, so logging is reset while the work folder
    // still exists.
    ~AIEngineTest() override { logging::reset(); }

    // Changes the settings only; an engine that already exists keeps its key until reinitialize().
    void set_key(const QString& key) {
        settings.set(QStringLiteral("openai_api_key"), key.toStdString());
    }
};

TEST_F(AIEngineTest, WithoutAKeyThereIsNoClient) {
    // Not this machine: a service elsewhere needs a key.
    settings.set(QStringLiteral("api_base_url"), "https://api.example.com/v1");
    AIEngine engine(settings);
    EXPECT_FALSE(engine.has_client());
    EXPECT_FALSE(engine.model().has_value());
    EXPECT_FALSE(engine.max_tokens().has_value());
    EXPECT_FALSE(engine.temperature().has_value());
    EXPECT_EQ(log.lines(), (std::vector<Line>{{Level::Warning, "OpenAI API key belum diatur"}}));

    log.clear();
    // The missing client is reported again at each use, as an error this time; the warning above
    // came from the constructor.
    EXPECT_FALSE(engine.generate_completion(QStringLiteral("Halo"), 800, 0.5).has_value());
    EXPECT_EQ(log.lines(),
              (std::vector<Line>{{Level::Error, "OpenAI client belum diinisialisasi"}}));
    EXPECT_EQ(service.request_count(), 0u);
}

TEST_F(AIEngineTest, InitializeReadsTheSettingsAndCompletionSendsOneUserMessage) {
    set_key(kKeyA);
    settings.set(QStringLiteral("model"), "gpt-4o");
    settings.set(QStringLiteral("max_tokens_per_chapter"), 3000);
    settings.set(QStringLiteral("temperature"), 0.5);
    AIEngine engine(settings);
    EXPECT_EQ(log.lines(),
              (std::vector<Line>{{Level::Info, "AI Engine initialized with model: gpt-4o"}}));
    EXPECT_EQ(engine.model(), QStringLiteral("gpt-4o"));
    EXPECT_EQ(engine.max_tokens(), 3000);
    EXPECT_EQ(engine.temperature(), 0.5);
    EXPECT_EQ(service.request_count(), 0u);  // creating the client contacts nobody

    log.clear();
    // Blank lines around the text are the model's and stay; an empty text stays empty.
    service.reply_text(QStringLiteral("\n\n  Bab satu é 😀\n\n"));
    service.reply_text(QString());
    EXPECT_EQ(engine.generate_completion(QStringLiteral("Ringkas \"ini\""), 800, 0.3),
              QStringLiteral("\n\n  Bab satu é 😀\n\n"));
    // The comparison needs an optional that holds an empty string; nullopt, which stands for no
    // answer, would fail it.
    EXPECT_EQ(engine.generate_completion(QStringLiteral("x"), 1200, 0.7), QString());
    EXPECT_TRUE(log.lines().empty());

    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].authorization, "Bearer " + kKeyA.toStdString());
    // Compares the raw body, so the order of the members and the escaped quotes are checked too.
    // 800 and 0.3 are the call's arguments, not the 3000 and 0.5 in the settings.
    EXPECT_EQ(sent[0].body,
              R"({"model":"gpt-4o","messages":[{"role":"user","content":"Ringkas \"ini\""}],)"
              R"("max_tokens":800,"temperature":0.3})");
}

TEST_F(AIEngineTest, ValuesOfTheWrongTypeFallBackToTheDefaults) {
    set_key(kKeyA);
    struct Case {
        const char* name;
        Json model, max_tokens, temperature;
        QString expected_model;
        int expected_max_tokens;
        double expected_temperature;
    };
    // Each value falls back on its own. In the last row 10,000,000,000 is above the int limit of
    // 2,147,483,647, so the budget becomes 2000 while "m" and 0.1 stay. An integer temperature is
    // accepted (1 gives 1.0), but the boolean false gives the default 0.7, not 0.0.
    const std::vector<Case> cases = {
        {"right types", "gpt-4.1", 1500, 0.9, "gpt-4.1", 1500, 0.9},
        {"integer temperature", "m", 100, 1, "m", 100, 1.0},
        {"wrong types", 42, "banyak", "hangat", "gpt-4o-mini", 2000, 0.7},
        {"null and containers", nullptr, Json::array({1}), Json::object(), "gpt-4o-mini", 2000,
         0.7},
        {"real budget, booleans", true, 2000.5, false, "gpt-4o-mini", 2000, 0.7},
        {"budget beyond int", "m", 10'000'000'000LL, 0.1, "m", 2000, 0.1},
    };
    // One engine runs through all rows, so "wrong types" also shows that the model "m" of the row
    // before does not linger.
    AIEngine engine(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.set(QStringLiteral("model"), c.model);
        settings.set(QStringLiteral("max_tokens_per_chapter"), c.max_tokens);
        settings.set(QStringLiteral("temperature"), c.temperature);
        ASSERT_TRUE(engine.reinitialize());
        EXPECT_EQ(engine.model(), c.expected_model);
        EXPECT_EQ(engine.max_tokens(), c.expected_max_tokens);
        EXPECT_EQ(engine.temperature(), c.expected_temperature);
    }
}

TEST_F(AIEngineTest, ClearingTheKeyKeepsTheOldClientAndModel) {
    set_key(kKeyA);
    settings.set(QStringLiteral("model"), "gpt-4o");
    AIEngine engine(settings);

    // Saved for a service elsewhere, which needs a key (one on this machine would not).
    settings.set(QStringLiteral("api_base_url"), "https://api.example.com/v1");
    set_key(QString());
    settings.set(QStringLiteral("model"), "gpt-3.5-turbo");
    log.clear();
    EXPECT_FALSE(engine.reinitialize());
    EXPECT_EQ(log.lines(), (std::vector<Line>{{Level::Warning, "OpenAI API key belum diatur"}}));
    EXPECT_EQ(engine.model(), QStringLiteral("gpt-4o"));

    // The failed reinitialize() replaced nothing: the request still goes to the fake service with
    // the first key, although the settings now name another address, another model and no key.
    EXPECT_EQ(engine.generate_completion(QStringLiteral("Halo"), 800, 0.5), QStringLiteral("OK"));
    const auto sent = service.requests().back();
    EXPECT_EQ(sent.authorization, "Bearer " + kKeyA.toStdString());
    EXPECT_EQ(sent.json["model"], "gpt-4o");
}

TEST_F(AIEngineTest, AWrongKeyShowsOnlyWhenTheRequestFails) {
    set_key(QStringLiteral("sk-wrong-key-0000000000000abcd"));
    AIEngine engine(settings);
    // Creating the client does not check the key, so this succeeds; the 401 comes with the first
    // request.
    EXPECT_TRUE(engine.reinitialize());
    EXPECT_EQ(service.request_count(), 0u);

    log.clear();
    service.reply_invalid_api_key();
    EXPECT_FALSE(engine.generate_completion(QStringLiteral("Halo"), 800, 0.5).has_value());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Level::Error);
    EXPECT_TRUE(lines[0].second.startsWith("Error generate completion: Error code: 401 - "))
        << lines[0].second.toStdString();
    EXPECT_TRUE(lines[0].second.toLower().contains("incorrect api key provided"));
    // The service's message is logged, but the full key must not be in it.
    EXPECT_FALSE(lines[0].second.contains("sk-wrong-key-0000000000000abcd"));
}

TEST_F(AIEngineTest, AReplyWithoutTextGivesNullAndNoLogLine) {
    set_key(kKeyA);
    AIEngine engine(settings);
    log.clear();
    service.reply_null_content();
    // The request itself succeeded, so nullopt comes without the error line a failed request
    // writes.
    EXPECT_FALSE(engine.generate_completion(QStringLiteral("Halo"), 800, 0.5).has_value());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AIEngineTest, AClientThatCannotBeCreatedKeepsThePreviousState) {
    set_key(kKeyA);
    AIEngine engine(settings);
    settings.set(QStringLiteral("api_base_url"), "ftp://example.com/v1");
    set_key(kKeyA);  // that address's own: the address is what fails
    settings.set(QStringLiteral("model"), "gpt-4o");
    log.clear();
    EXPECT_FALSE(engine.reinitialize());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Level::Error);
    EXPECT_TRUE(lines[0].second.startsWith("Error initializing AI Engine: Invalid API base URL"));
    // No model was set when the engine was created, so it still has the default; the saved gpt-4o
    // counts only once a client could be made with it.
    EXPECT_EQ(engine.model(), QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(engine.generate_completion(QStringLiteral("Halo"), 800, 0.5), QStringLiteral("OK"));
}

TEST_F(AIEngineTest, ReinitializeDuringASlowRequestDoesNotDisturbIt) {
    set_key(kKeyA);
    AIEngine engine(settings);
    // Taken before the switch, so that the old client can be called directly once the engine has a
    // new one.
    const AIEngine::Snapshot before = engine.snapshot();

    auto slow =
        FakeService::Answer::with(200, FakeService::completion_body(QStringLiteral("lambat")));
    // Keeps the first request open for half a second, long enough to switch the client meanwhile.
    slow.delay_ms = 500;
    service.push(slow);
    std::optional<QString> slow_result;
    // The thread writes slow_result by reference; it is read only after join().
    std::thread worker(
        [&] { slow_result = engine.generate_completion(QStringLiteral("a"), 100, 0.7); });
    while (service.request_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    set_key(kKeyB);
    settings.set(QStringLiteral("model"), "gpt-4o");
    // By now the service has counted the slow request, so it is under way with the old client.
    EXPECT_TRUE(engine.reinitialize());
    worker.join();
    EXPECT_EQ(slow_result, QStringLiteral("lambat"));

    // The snapshot taken before still holds a working old client and the old values.
    EXPECT_EQ(before.model, QStringLiteral("gpt-4o-mini"));
    EXPECT_NE(before.client, engine.snapshot().client);
    ChatRequest request;
    request.model = *before.model;
    request.messages.push_back({QStringLiteral("user"), QStringLiteral("b")});
    request.max_tokens = 10;
    EXPECT_EQ(before.client->complete(request).content, QStringLiteral("OK"));
    EXPECT_EQ(engine.generate_completion(QStringLiteral("c"), 100, 0.7), QStringLiteral("OK"));

    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 3u);
    // Request 1 went through the old snapshot and carries the first key; request 2 went through
    // the engine and carries the second.
    EXPECT_EQ(sent[1].authorization, "Bearer " + kKeyA.toStdString());
    EXPECT_EQ(sent[2].authorization, "Bearer " + kKeyB.toStdString());
    EXPECT_EQ(sent[2].json["model"], "gpt-4o");
}

TEST_F(AIEngineTest, AbortStopsTheRequestInFlightAndLaterOnes) {
    set_key(kKeyA);
    AIEngine engine(settings);
    auto slow = FakeService::Answer::with(200, FakeService::completion_body(QStringLiteral("x")));
    // Twenty seconds, so the call below comes back early only if the abort really cuts the request
    // off.
    slow.delay_ms = 20'000;
    service.push(slow);
    std::thread closer([&] {
        while (service.request_count() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine.abort_requests();
    });
    // Nothing is lost by clearing here: the other thread aborts only after a request has arrived,
    // and that is sent on the next line.
    log.clear();
    EXPECT_FALSE(engine.generate_completion(QStringLiteral("a"), 100, 0.7).has_value());
    closer.join();
    // The abort is lasting: this call fails with the same message without reaching the service, so
    // the count stays at 1.
    EXPECT_FALSE(engine.generate_completion(QStringLiteral("b"), 100, 0.7).has_value());
    EXPECT_EQ(service.request_count(), 1u);
    EXPECT_EQ(log.lines(), (std::vector<Line>{
                               {Level::Error, "Error generate completion: Request was aborted."},
                               {Level::Error, "Error generate completion: Request was aborted."}}));
}

}  // namespace
