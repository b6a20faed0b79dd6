// Servers other than the provider's own that speak the same chat-completion protocol: the reply
// shapes they send (tests/fixtures/replies), and a service on this machine that needs no key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/settings.h"
#include "modules/checks/validator.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ai_parsers.h"
#include "support/engine_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kGoodKey = QStringLiteral("sk-test-0123456789abcdefghij");

const char* const kShapesWithText[] = {
    "ollama", "llama_cpp_server", "vllm",     "lm_studio",  "openrouter",
    "groq",   "hf_tgi",           "no_usage", "usage_null", "cut_at_length"};

class CompatibleServiceTest : public EngineTest {
  protected:
    void SetUp() override { start(); }
};

// Each operation gets a reply it can use, in the server's shape; all four succeed, and so do the
// key check and the usage probe (with the count the server sent, or 0 without one).
TEST_F(CompatibleServiceTest, EveryOperationSucceedsOnEachShape) {
    Validator validator(*settings);
    for (const char* shape : kShapesWithText) {
        SCOPED_TRACE(shape);
        fake.reply_fixture(shape, q("Judul Satu\nJudul Dua"));
        EXPECT_EQ(engine->generate_titles(q("ide buku"), 5),
                  (QStringList{q("Judul Satu"), q("Judul Dua")}));

        fake.reply_fixture(shape, q("NICHE UTAMA: Kopi\nSUB-NICHE:\n- Seduh\n"
                                    "TARGET AUDIENCE: Barista rumahan\nSEO KEYWORDS: kopi, seduh"));
        const Json niche = engine->analyze_niche(q("Kopi"));
        EXPECT_EQ(niche["niche"], "Kopi");
        EXPECT_EQ(niche["target_audience"], "Barista rumahan");

        fake.reply_fixture(shape, q("Bab 1: Biji\nBab 2: Seduh"));
        EXPECT_EQ(engine->generate_table_of_contents(q("Kopi"), niche, 2),
                  (Json{{{"chapter_number", 1}, {"chapter_title", "Biji"}},
                        {{"chapter_number", 2}, {"chapter_title", "Seduh"}}}));

        fake.reply_fixture(shape, q("## Bab 1\n\nIsi bab."));
        EXPECT_EQ(engine->generate_chapter_content(
                      Json{{"chapter_number", 1}, {"chapter_title", "Biji"}}),
                  q("## Bab 1\n\nIsi bab."));

        fake.reply_fixture(shape);
        EXPECT_EQ(validator.validate_api_key(kGoodKey), Validator::Check(true, "API key valid"));

        settings->set(QStringLiteral("openai_api_key"), json_io::sstr(kGoodKey));
        fake.reply_fixture(shape);
        const Json usage = validator.get_api_usage_info();
        EXPECT_EQ(usage["status"], "active");
        const Json expected_tokens = FakeService::fixture(shape)["usage"].is_object()
                                         ? FakeService::fixture(shape)["usage"]["total_tokens"]
                                         : Json(0);
        EXPECT_EQ(usage["tokens_used"], expected_tokens);
        for (const std::string& line : log.lines) EXPECT_EQ(line.rfind("INFO - ", 0), 0u) << line;
        log.lines.clear();
    }
}

// A reply without text is still what it always was: the operations' own failures.
TEST_F(CompatibleServiceTest, AToolCallWithoutTextFailsAsBefore) {
    const char* shape = "tool_call_without_text";
    fake.reply_fixture(shape);
    EXPECT_THAT(engine->generate_titles(q("ide buku"), 5), IsEmpty());
    fake.reply_fixture(shape);
    EXPECT_EQ(engine->analyze_niche(q("Kopi")), ai_parsers::niche_error_record(q("Kopi")));
    fake.reply_fixture(shape);
    EXPECT_EQ(engine->generate_table_of_contents(q("Kopi"), Json::object(), 2), Json::array());
    EXPECT_THAT(log.lines, ElementsAre("ERROR - Error generating titles: the reply has no text",
                                       "ERROR - Error analyzing niche: the reply has no text",
                                       "ERROR - Error generating TOC: the reply has no text"));

    log.lines.clear();
    fake.reply_fixture(shape);
    EXPECT_FALSE(
        engine->generate_chapter_content(Json{{"chapter_number", 1}, {"chapter_title", "Biji"}})
            .has_value());
    fake.reply_fixture(shape);
    EXPECT_FALSE(engine->generate_completion(q("x"), 100, 0.5).has_value());
    EXPECT_THAT(log.lines, IsEmpty());
}

// The key rule by address: a service on this machine works without a key (and is sent none);
// anywhere else an empty key leaves the engine without a client, as it always did.
TEST(LocalServiceKey, OnlyALoopbackAddressGoesWithoutAKey) {
    struct Case {
        const char* name;
        bool loopback;
        bool initialised;
    };
    const Case cases[] = {{"loopback", true, true}, {"remote", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkdir dir;
        LogFileCapture<std::string> log;
        FakeService fake;
        MemoryCredentialStore creds;
        Settings settings(creds);
        settings.set(QStringLiteral("api_base_url"),
                     c.loopback ? json_io::sstr(fake.base_url()) : "https://api.example.com/v1");
        EXPECT_EQ(settings.api_key_required(), !c.loopback);
        log.lines.clear();
        AIEngine engine(settings);
        EXPECT_EQ(engine.has_client(), c.initialised);
        if (!c.initialised) {
            EXPECT_THAT(log.lines, ElementsAre("WARNING - OpenAI API key belum diatur"));
            continue;
        }
        EXPECT_THAT(log.lines, ElementsAre("INFO - AI Engine initialized with model: gpt-4o-mini"));
        fake.reply_text(q("Halo lokal."));
        EXPECT_EQ(engine.generate_completion(q("Halo"), 50, 0.5), q("Halo lokal."));
        ASSERT_EQ(fake.request_count(), 1u);
        EXPECT_EQ(fake.requests()[0].authorization, "");
    }
}

}  // namespace
