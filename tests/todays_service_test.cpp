// The engine, the pipeline's steps 1-3 and the content tools against the service as it behaves
// today: models that refuse the classic request and think before they write, and retired models.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modules/content_tools/content_enhancer.h"
#include "modules/content_tools/ebook_tools.h"
#include "support/engine_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

const std::string kMissing =
    "Model 'retired-chat-3' tidak tersedia di layanan ini. Pilih model lain di tab Settings.";

std::string spent(const char* tokens) {
    return std::string("Model memakai seluruh ") + tokens +
           " token untuk penalaran tersembunyi (reasoning) dan tidak menulis teks apa pun. "
           "Naikkan \"Cadangan token penalaran\" di tab Settings, lalu coba lagi.";
}

class TodaysServiceTest : public EngineTest {
  protected:
    void start_with(const char* model, const Json& more = Json::object(),
                    qint64 reasoning_tokens = 1000) {
        FakeService::Today today;
        today.retired = {"retired-chat-3"};
        today.reasoning = {"reasoner-x"};
        today.reasoning_tokens = reasoning_tokens;
        fake.behave_like_today(today);
        Json settings_members = {{"model", model}};
        settings_members.update(more);
        start(settings_members, true);
        generator->create_new_project(QStringLiteral("Ide"));
        log.lines.clear();
    }

    // Runs a step that must fail; returns its message.
    std::string failure_of(const std::function<void()>& step) {
        try {
            step();
            ADD_FAILURE() << "the step did not throw";
        } catch (const PipelineError& e) {
            return e.what();
        }
        return {};
    }

    // Each body the service received, without the messages.
    std::vector<std::string> shapes() const {
        std::vector<std::string> out;
        for (const auto& r : fake.step_requests()) {
            Json body = r.json;
            body.erase("messages");
            out.push_back(body.dump());
        }
        return out;
    }
};

TEST_F(TodaysServiceTest, AMissingModelIsNamedByStepsOneToThreeAndTheContentTools) {
    start_with("retired-chat-3");
    auto& g = *generator;
    const Json metadata_before = g.current_project->metadata;

    EXPECT_EQ(failure_of([&] { g.step1_generate_titles(); }), kMissing);
    // The engine logs the service's own error; the step logs what the user reads.
    EXPECT_THAT(log.lines,
                Contains(HasSubstr("ERROR - Error generating titles: Error code: 404 - ")));
    EXPECT_THAT(log.lines, Contains("ERROR - Error in step1: " + kMissing));
    EXPECT_EQ(failure_of([&] { g.step2_set_title_and_analyze(QStringLiteral("Judul")); }),
              kMissing);
    // Nothing of the failed analysis is stored, the title included.
    EXPECT_EQ(g.current_project->metadata, metadata_before);
    EXPECT_EQ(failure_of([&] { g.step3_generate_toc(); }), kMissing);

    EnhanceOutcome enhanced;
    ContentEnhancer enhancer(*engine);
    EXPECT_EQ(enhancer.enhance_content(QStringLiteral("Teks"), QStringLiteral("Bab"),
                                       QStringLiteral("expand"), &enhanced),
              QStringLiteral("Teks"));
    EXPECT_FALSE(enhanced.usable);
    EXPECT_EQ(enhanced.error.toStdString(), kMissing);
    ToolOutcome summarised;
    EbookTools tools(*engine);
    EXPECT_FALSE(
        tools.generate_chapter_summary(QStringLiteral("Teks"), QStringLiteral("Bab"), &summarised));
    EXPECT_EQ(summarised.notice.toStdString(), kMissing);
    // One request each: a missing model is not retried.
    EXPECT_EQ(fake.step_request_count(), 5u);
}

TEST_F(TodaysServiceTest, AMissingModelEndsStepFourAtOnceInBothWalks) {
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        fake.clear_requests();
        start_with("retired-chat-3", {{"parallel_chapters", parallel}});
        auto& p = *generator->current_project;
        p.table_of_contents = Json::array();
        for (int i = 1; i <= 6; ++i)
            p.table_of_contents.push_back({{"chapter_number", i}, {"chapter_title", "Bab"}});
        EXPECT_EQ(failure_of([&] { generator->step4_generate_content(); }), kMissing);
        EXPECT_THAT(log.lines, Contains("ERROR - Error in step4: " + kMissing));
        // No request after the first answer: one at a time sends one, several at once no more
        // than were in flight together (the first answer may come before all have started).
        EXPECT_GE(fake.step_request_count(), 1u);
        EXPECT_LE(fake.step_request_count(), size_t(parallel));
        EXPECT_EQ(p.chapters_content, Json::object());
    }
}

// Before step 4's first chapter, with nothing known yet of the model here, the service's list is
// asked once: a shut-down date that has passed ends the step with no chapter request; no list, one
// that cannot be read, a failed read or a list that lacks the name (the service may take it as an
// alias) leave the step to go on.
TEST_F(TodaysServiceTest, StepFourAsksTheModelListOnceBeforeItsFirstChapter) {
    struct Case {
        const char* name;
        const char* model;
        std::function<void(FakeService&)> list;
        bool stops;
        size_t list_reads;  // over two runs of step 4
    };
    const Case cases[] = {
        {"shut down", "nova-chat-old",
         [](FakeService& f) { f.list_models_fixture("shutdown_dates"); }, true, 1},
        {"not listed", "nova-chat-alias", [](FakeService& f) { f.list_models({"nova-chat-1"}); },
         false, 1},
        {"no list", "nova-chat-1",
         [](FakeService& f) {
             f.answer_models(FakeService::Answer::with(404, R"({"error":{"message":"nope"}})"));
         },
         false, 1},
        {"unreadable", "nova-chat-1",
         [](FakeService& f) {
             f.answer_models(FakeService::Answer::with(200, "<html>kosong</html>"));
         },
         false, 1},
        // A failed read is no answer: the next run asks again.
        {"failed", "nova-chat-1",
         [](FakeService& f) {
             f.answer_models(FakeService::Answer::with(500, R"({"error":{"message":"down"}})"));
         },
         false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        c.list(fake);
        fake.set_default_text(QStringLiteral("Isi bab."));
        start({{"model", c.model}}, true);
        generator->create_new_project(QStringLiteral("Ide"));
        auto& p = *generator->current_project;
        p.table_of_contents = Json::array();
        for (int i = 1; i <= 2; ++i)
            p.table_of_contents.push_back({{"chapter_number", i}, {"chapter_title", "Bab"}});
        for (int run = 0; run < 2; ++run) {
            p.chapters_content = Json::object();
            if (c.stops) {
                EXPECT_THAT(failure_of([&] { generator->step4_generate_content(); }),
                            HasSubstr("Model '" + std::string(c.model) +
                                      "' sudah dihentikan layanan sejak "));
            } else {
                EXPECT_TRUE(generator->step4_generate_content());
            }
        }
        const auto sent = fake.requests();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].method + " " + sent[0].path, "GET /v1/models");
        EXPECT_EQ(sent.size() - fake.step_request_count(), c.list_reads);
        EXPECT_EQ(fake.step_request_count(), c.stops ? 0u : 4u);
    }
}

TEST_F(TodaysServiceTest, ABudgetSpentOnReasoningIsReportedAsSuchAndStoresNothing) {
    // No allowance: every budget up to 4000 goes to the model's 5000 hidden tokens.
    start_with("reasoner-x", {{"reasoning_allowance", 0}}, 5000);
    auto& g = *generator;
    const Json before = g.current_project->to_document();

    EXPECT_EQ(failure_of([&] { g.step1_generate_titles(); }), spent("500"));
    EXPECT_THAT(log.lines, Contains("ERROR - Error generating titles: " + spent("500")));
    EXPECT_EQ(failure_of([&] { g.step2_set_title_and_analyze(QStringLiteral("Judul")); }),
              spent("800"));
    EXPECT_EQ(failure_of([&] { g.step3_generate_toc(); }), spent("1,000"));
    EXPECT_EQ(g.current_project->to_document(), before);

    log.lines.clear();
    RequestSignals seen;
    EXPECT_EQ(
        engine->generate_chapter_content(Json{{"chapter_number", 1}, {"chapter_title", "Awal"}},
                                         "professional", false, false, {}, &seen),
        std::nullopt);
    EXPECT_EQ(seen.notice().toStdString(), spent("2,000"));
    EXPECT_EQ(engine->generate_completion(QStringLiteral("Halo"), 4000, 0.7), std::nullopt);
    EXPECT_THAT(log.lines, Contains("ERROR - Error generate completion: " + spent("4,000")));
    const AIEngine::Completion completion = engine->complete(QStringLiteral("Halo"), 800, 0.5);
    EXPECT_EQ(completion.notice.toStdString(), spent("800"));
}

TEST_F(TodaysServiceTest, WithTheAllowanceAReasoningModelWritesAfterTwoRefusals) {
    start_with("reasoner-x");
    fake.reply_text(QStringLiteral("1. Judul Satu\n2. Judul Dua"));
    EXPECT_EQ(generator->step1_generate_titles(2).size(), 2);
    EXPECT_EQ(shapes(), (std::vector<std::string>{
                            R"({"model":"reasoner-x","max_tokens":500,"temperature":0.8})",
                            R"({"model":"reasoner-x","max_completion_tokens":4500,)"
                            R"("temperature":0.8})",
                            R"({"model":"reasoner-x","max_completion_tokens":4500})"}));
    fake.clear_requests();
    // The chapter budget and the allowance, from the first request on.
    EXPECT_TRUE(
        engine->generate_chapter_content(Json{{"chapter_number", 1}, {"chapter_title", "Awal"}}));
    EXPECT_EQ(shapes(),
              std::vector<std::string>{R"({"model":"reasoner-x","max_completion_tokens":6000})"});
}

}  // namespace
