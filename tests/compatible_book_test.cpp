// A whole book against compatible services: their reasoning never reaches the titles, the niche
// record, the contents, the chapters or the book text; a refused member, a rate limit named only
// by its reset header and the content filter each end as they should; an empty account stops
// step 4 at once in both walks, and the chapters left without text are named with why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modules/checks/validator.h"
#include "support/engine_fixture.h"
#include "support/fixture_files.h"
#include "support/step4_book.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Every fixture's reasoning holds this.
const char* const kReasoning = "RAHASIA-PENALARAN";

class CompatibleBookTest : public EngineTest {
  protected:
    void start_book(const Json& more = Json::object()) {
        start(more, true);
        engine->set_clock(std::make_shared<const WaitClock>(1000.0));
        generator->create_new_project(QStringLiteral("Ide buku kopi"));
    }
    QByteArray working_file() const {
        return read_all(*generator->current_project->project_path +
                        QStringLiteral("/project.json"));
    }
    std::string failure_of(const std::function<void()>& step) {
        try {
            step();
            ADD_FAILURE() << "the step did not throw";
        } catch (const PipelineError& e) {
            return e.what();
        }
        return {};
    }
};

// Steps 1-4, whole replies and streamed ones, in each shape that carries reasoning.
TEST_F(CompatibleBookTest, NoReasoningReachesTheBook) {
    for (const bool stream : {false, true}) {
        for (const char* shape : {"deepseek_reasoning_content", "openrouter_reasoning",
                                  "llama_cpp_think", "lm_studio_think_without_open"}) {
            SCOPED_TRACE(std::string(shape) + (stream ? " streamed" : ""));
            generator.reset();
            engine.reset();
            fake.set_streaming(stream ? std::optional<FakeService::Streaming>(
                                            FakeService::Streaming{0, 5, 0, -1, 0})
                                      : std::nullopt);
            start_book(Json{{"stream_replies", stream}});
            auto& g = *generator;
            fake.reply_fixture(shape, q("Judul Kopi Pertama\nJudul Kopi Kedua"));
            EXPECT_EQ(g.step1_generate_titles(2),
                      (QStringList{q("Judul Kopi Pertama"), q("Judul Kopi Kedua")}));
            fake.reply_fixture(shape, q("NICHE UTAMA: Kopi\nSUB-NICHE:\n- Seduh\nTARGET AUDIENCE: "
                                        "Barista rumahan\nSEO KEYWORDS: kopi, seduh"));
            const Json niche = g.step2_set_title_and_analyze(q("Judul Kopi Pertama"));
            EXPECT_EQ(niche["niche"], "Kopi");
            fake.reply_fixture(shape, q("Bab 1: Biji\nBab 2: Seduh"));
            EXPECT_EQ(g.step3_generate_toc(2).size(), 2u);
            fake.reply_fixture(shape, q("## Biji\n\nIsi bab satu."));
            fake.reply_fixture(shape, q("## Seduh\n\nIsi bab dua."));
            EXPECT_TRUE(g.step4_generate_content());
            EXPECT_EQ(g.get_chapter_content(1), q("## Biji\n\nIsi bab satu."));
            EXPECT_EQ(g.get_chapter_content(2), q("## Seduh\n\nIsi bab dua."));
            EXPECT_THAT(working_file().toStdString(), Not(HasSubstr(kReasoning)));
            EXPECT_THAT(g.get_all_chapters_text().toStdString(), Not(HasSubstr(kReasoning)));
            EXPECT_THAT(g.get_all_chapters_text().toStdString(), Not(HasSubstr("think>")));
        }
    }
    fake.set_streaming(std::nullopt);
}

// A chapter streamed with a think block: what the preview reads never holds the reasoning; while
// the stream is inside the block the record says the model is thinking, and a withdrawal (a lone
// </think>) empties what it showed.
TEST_F(CompatibleBookTest, AStreamedChapterShowsNoReasoningAndSaysWhenItThinks) {
    start_book(Json{{"stream_replies", true}});
    auto& p = *generator->current_project;
    p.table_of_contents = step4_book::table_of(1);
    fake.reply_stream_fixture("think_without_open");
    std::atomic<bool> saw_reasoning{false};
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            if (auto view = generator->chapters_in_flight().view(1))
                if (view->text.contains(q("</think>"))) saw_reasoning = true;
            std::this_thread::yield();
        }
    });
    EXPECT_TRUE(generator->step4_generate_content());
    done = true;
    watcher.join();
    EXPECT_FALSE(saw_reasoning);
    EXPECT_EQ(generator->chapters_in_flight().view(1)->text, q("Isi bab yang rapi."));
    EXPECT_EQ(generator->get_chapter_content(1), q("Isi bab yang rapi."));

    ChaptersInFlight chapters;
    RequestSignals seen;
    chapters.watch(7, seen);
    seen.on_text(q("alasan"));
    seen.on_thinking(true);
    EXPECT_TRUE(chapters.view(7)->thinking);
    seen.on_text_withdrawn();
    EXPECT_EQ(chapters.view(7)->text, QString());
    seen.on_thinking(false);
    seen.on_text(q("Isi"));
    EXPECT_FALSE(chapters.view(7)->thinking);
    EXPECT_EQ(chapters.view(7)->text, q("Isi"));
}

// A reply that is only reasoning is the reasoning-spent case, stored as nothing.
TEST_F(CompatibleBookTest, AReplyOfReasoningAloneIsNamedAndNotStored) {
    start_book();
    fake.reply_fixture("reasoning_only");
    EXPECT_EQ(failure_of([&] { generator->step1_generate_titles(); }),
              "Model memakai seluruh 700 token untuk penalaran tersembunyi (reasoning) dan tidak "
              "menulis teks apa pun. Naikkan \"Cadangan token penalaran\" di tab Settings, lalu "
              "coba lagi.");
}

// The content filter: named, and no chapter is stored; the other chapters are written.
TEST_F(CompatibleBookTest, TheContentFilterIsNamedAndNothingIsStored) {
    start_book();
    auto& p = *generator->current_project;
    p.table_of_contents = step4_book::table_of(2);
    fake.reply_fixture("content_filter");
    fake.reply_text(q("Bab dua."));
    EXPECT_FALSE(generator->step4_generate_content());
    EXPECT_EQ(generator->get_chapter_content(1), std::nullopt);
    EXPECT_EQ(generator->get_chapter_content(2), q("Bab dua."));
    ASSERT_EQ(generator->missing_chapters().size(), 1u);
    EXPECT_EQ(generator->missing_chapters_note(),
              q("Bab 1: Judul bab 1 — Layanan menolak menulis teks ini (filter konten)."));
}

// An empty account stops step 4 at once in both walks: no request for the chapters left, each
// named with the cause.
TEST_F(CompatibleBookTest, AnEmptyAccountStopsStepFourAtOnceInBothWalks) {
    for (const int parallel : {1, 2}) {
        SCOPED_TRACE(parallel);
        generator.reset();
        engine.reset();
        fake.clear_requests();
        start_book(Json{{"parallel_chapters", parallel}});
        auto& p = *generator->current_project;
        p.table_of_contents = step4_book::table_of(5);
        fake.set_answerer([](const FakeService::Request&) {
            return FakeService::Answer::with(
                429, R"({"error":{"message":"You exceeded your current quota.","type":)"
                     R"("insufficient_quota","param":null,"code":"insufficient_quota"}})");
        });
        EXPECT_FALSE(generator->step4_generate_content());
        EXPECT_LE(fake.step_request_count(), size_t(parallel));
        ASSERT_EQ(generator->missing_chapters().size(), 5u);
        for (const auto& chapter : generator->missing_chapters()) {
            if (chapter.why.startsWith(q("belum ditulis"))) continue;  // stopped in flight
            EXPECT_EQ(chapter.why, q("Saldo atau kuota akun API habis. Isi saldo atau periksa "
                                     "batas pemakaian akun."));
        }
        if (parallel == 1) {
            EXPECT_TRUE(generator->missing_chapters_note().startsWith(
                q("Bab 1: Judul bab 1 — Saldo atau kuota akun API habis.")));
        }
    }
}

// A 429 that names its wait only in x-ratelimit-reset-requests: the chapter is written after it.
TEST_F(CompatibleBookTest, ARateLimitNamedOnlyByItsResetIsWaitedOut) {
    start_book();
    auto& p = *generator->current_project;
    p.table_of_contents = step4_book::table_of(1);
    for (int i = 0; i < 3; ++i) {  // the first request and its two retries
        FakeService::Answer limited = FakeService::Answer::with(
            429, R"({"error":{"message":"Rate limit reached for requests","type":"requests",)"
                 R"("param":null,"code":"rate_limit_exceeded"}})");
        limited.headers = {{"x-ratelimit-reset-requests", "2m0s"}};
        fake.push(limited);
    }
    fake.reply_text(q("Bab satu, akhirnya."));
    std::vector<QString> progress;
    generator->set_progress_callback(
        [&](const QString& message, int) { progress.push_back(message); });
    EXPECT_TRUE(generator->step4_generate_content());
    EXPECT_EQ(generator->get_chapter_content(1), q("Bab satu, akhirnya."));
    // The countdown starts at the service's 120 s.
    EXPECT_NE(std::find(progress.begin(), progress.end(), q("Menunggu batas laju: 120 s")),
              progress.end());
}

// A streamed book against a service that refuses stream_options with 422: learned once, and the
// book is written streamed.
TEST_F(CompatibleBookTest, ARefusedStreamOptionsIsLearnedAndTheBookIsWritten) {
    fake.set_streaming(FakeService::Streaming{});
    start_book(Json{{"stream_replies", true}});
    auto& p = *generator->current_project;
    p.table_of_contents = step4_book::table_of(2);
    const QByteArray bytes =
        fixture_files::read(QStringLiteral("errors/mistral_extra_stream_options.json"));
    const std::string refusal =
        Json::parse(bytes.begin(), bytes.end(), nullptr, false)["body"].dump();
    fake.set_answerer([refusal](const FakeService::Request& r) {
        if (r.json.contains("stream_options")) return FakeService::Answer::with(422, refusal);
        return FakeService::Answer::with(200, FakeService::completion_body(q("Isi bab.")));
    });
    EXPECT_TRUE(generator->step4_generate_content());
    const auto sent = fake.step_requests();
    ASSERT_EQ(sent.size(), 3u);  // one refusal, then two chapters without the member
    EXPECT_FALSE(sent[1].json.contains("stream_options"));
    EXPECT_EQ(sent[2].json["stream"], true);
    EXPECT_FALSE(sent[2].json.contains("stream_options"));
    fake.set_streaming(std::nullopt);
}

// A model the service said it lacks, or dates as shut down, stops step 4 before any request.
TEST_F(CompatibleBookTest, StepFourDoesNotStartOnAModelTheServiceNoLongerOffers) {
    start_book(Json{{"model", "nova-chat-old"}});
    auto& p = *generator->current_project;
    p.table_of_contents = step4_book::table_of(2);
    fake.list_models_fixture("shutdown_dates");
    Validator validator(*settings);
    const Validator::KeyCheck check = validator.check_api_key();
    EXPECT_FALSE(check.valid);
    fake.clear_requests();
    const std::string shut = failure_of([&] { generator->step4_generate_content(); });
    EXPECT_THAT(shut, HasSubstr("Model 'nova-chat-old' sudah dihentikan layanan sejak "));
    EXPECT_THAT(shut, HasSubstr("Pilih model lain di tab Settings."));
    EXPECT_EQ(fake.step_request_count(), 0u);

    // Missing by the service's own answer to the key check.
    settings->set(QStringLiteral("model"), "nova-chat-gone");
    engine->reinitialize();
    fake.reply_error(404, "The model `nova-chat-gone` does not exist", "invalid_request_error",
                     "model_not_found");
    EXPECT_FALSE(validator.check_api_key().valid);
    fake.clear_requests();
    EXPECT_EQ(failure_of([&] { generator->step4_generate_content(); }),
              "Model 'nova-chat-gone' tidak tersedia di layanan ini. Pilih model lain di tab "
              "Settings.");
    EXPECT_EQ(fake.step_request_count(), 0u);

    // A service without a model list (or one that cannot be reached) does not hold step 4 up.
    settings->set(QStringLiteral("model"), "nova-chat-typed");
    engine->reinitialize();
    fake.answer_models(FakeService::Answer::with(404, R"({"error":"not found"})"));
    EXPECT_TRUE(validator.check_api_key().no_list);
    fake.clear_requests();
    EXPECT_TRUE(generator->step4_generate_content());
    EXPECT_EQ(fake.step_request_count(), 2u);
}

}  // namespace
