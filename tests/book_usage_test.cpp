// What the book's requests spent: every reply's usage added to the project per step, chapter and
// model, estimated where the service sends none, and priced at the model's price.
#include "modules/generation/book_usage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "modules/checks/cost_estimator.h"
#include "modules/checks/model_prices.h"
#include "modules/content_tools/content_enhancer.h"
#include "support/engine_fixture.h"
#include "support/step4_book.h"

namespace {

namespace bu = book_usage;
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// A chapter reply whose usage is (n * 100) prompt and (n * 10) completion tokens.
FakeService::Answer chapter_with_usage(qint64 n, const std::string& finish = "stop") {
    // Starts from an ordinary reply and replaces its usage. Because the amounts grow with n,
    // chapters 1 to 3 add up to 600, 60 and 6, and a chapter counted twice or left out changes the
    // sum.
    Json body = Json::parse(FakeService::completion_body(step4_book::chapter_text(n), 0, finish));
    body["usage"] = {{"prompt_tokens", n * 100},
                     {"completion_tokens", n * 10},
                     {"total_tokens", n * 110},
                     {"completion_tokens_details", {{"reasoning_tokens", n}}}};
    return FakeService::Answer::with(200, body.dump());
}

class BookUsageTest : public EngineTest {
  protected:
    // The table of contents is filled in directly, so step 4 can run on this project without the
    // steps before it.
    std::shared_ptr<EbookProject> book(int chapters) {
        auto project = generator->create_new_project(q("Ide buku berbiaya"));
        project->table_of_contents = step4_book::table_of(chapters);
        return project;
    }
};

TEST_F(BookUsageTest, StepFourAddsWhatTheServiceReportedInBothWalks) {
    // One chapter at a time and three at once must give the same totals, in whatever order the
    // replies arrive.
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        start({{"parallel_chapters", parallel}, {"model", "pena-7"}}, true);
        auto project = book(3);
        // The answer is worked out from the chapter named in the request and not taken from a
        // queue, since parallel requests have no fixed order.
        fake.set_answerer([](const FakeService::Request& r) {
            return chapter_with_usage(step4_book::chapter_of(r));
        });
        ASSERT_TRUE(generator->step4_generate_content());

        // 100 + 200 + 300 prompt tokens make 600, and each chapter takes one request.
        const bu::TokenCount step = bu::of_step(*project, bu::step::chapters);
        EXPECT_EQ(step.prompt_tokens, 600);
        EXPECT_EQ(step.completion_tokens, 60);
        EXPECT_EQ(step.reasoning_tokens, 6);
        EXPECT_EQ(step.requests, 3);
        EXPECT_FALSE(step.estimated());
        EXPECT_EQ(bu::of_chapter(*project, q("2")).prompt_tokens, 200);
        const bu::Usage book = bu::of_book(*project);
        ASSERT_EQ(book.by_model.size(), 1u);
        EXPECT_EQ(book.by_model.begin()->first, q("pena-7"));
        EXPECT_EQ(generator->last_step4_usage().total().completion_tokens, 60);

        // In the working file, and read back from it.
        QFile file(*project->project_path + q("/project.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EbookProject back;
        // Loading the saved document into a second project shows that the usage survives closing
        // and reopening the book.
        back.set_from_document(Json::parse(file.readAll().toStdString()));
        EXPECT_EQ(bu::of_book(back).total().prompt_tokens, 600);

        // At the price the user entered: 600 in at $2 and 60 out at $10 a million tokens.
        ASSERT_TRUE(model_prices::store(*settings, q("pena-7"), {2.0, 10.0}));
        const cost::Spent spent = cost::spent(book, *settings);
        EXPECT_TRUE(spent.priced);
        EXPECT_DOUBLE_EQ(spent.usd, 0.0018);
        EXPECT_EQ(spent.idr, 28);
        EXPECT_EQ(cost::spent_text(spent), q("600 token masuk, 60 token keluar · $0.0018 · Rp 28"));
        // The stored price and the recorded requests are cleared so that the second walk does not
        // begin with those of the first.
        settings->set(q("model_prices"), Json::object());
        fake.clear_requests();
    }
}

// Four characters count as one token: the 8 of the reply give 2, and the 12 of the prompt give 3,
// to which 4 are added for the message itself. Without a known price the text names the model in
// place of an amount.
TEST_F(BookUsageTest, AReplyWithoutUsageIsEstimatedFromItsCharacters) {
    start(Json::object(), true);
    Json body = Json::parse(FakeService::completion_body(q("12345678"), 0));
    body.erase("usage");
    fake.push(FakeService::Answer::with(200, body.dump()));
    // A scope counts replies that arrive while it lives, so it has to be opened before the
    // request.
    bu::Scope scope;
    ASSERT_TRUE(engine->generate_completion(q("abcdefghijkl")));
    const bu::TokenCount count = scope.usage().total();
    EXPECT_TRUE(count.estimated());
    EXPECT_EQ(count.completion_tokens, 2);
    EXPECT_EQ(count.prompt_tokens, 3 + 4);  // the text and the message's framing
    const cost::Spent spent =
        cost::spent(scope.usage(), [](const QString&) { return std::optional<cost::Price>(); });
    EXPECT_FALSE(spent.priced);
    EXPECT_EQ(cost::spent_text(spent),
              q("7 token masuk, 2 token keluar (sebagian perkiraan dari jumlah karakter) · harga "
                "belum diketahui untuk gpt-4o-mini"));
}

// Requests made on another thread are counted there, and scopes nest.
TEST_F(BookUsageTest, ScopesCountTheRepliesOfTheirOwnThread) {
    start(Json::object(), true);
    fake.set_default_text(q("Teks yang diperbaiki."));
    bu::Scope outer;
    {
        // The reply is counted in the inner scope and, as the check after the block shows, exactly
        // once in the outer one as well.
        bu::Scope inner;
        ContentEnhancer enhancer(*engine);
        enhancer.quick_improve(q("Teks lama."), q("Judul"));
        EXPECT_EQ(inner.usage().total().requests, 1);
    }
    bu::Usage elsewhere;
    // The usage is copied out before the thread's scope ends, and join() finishes the thread
    // before elsewhere is read. The outer scope stays at one request although it was open all the
    // while.
    std::thread([&] {
        bu::Scope own;
        engine->generate_completion(q("Halo"));
        elsewhere = own.usage();
    }).join();
    EXPECT_EQ(outer.usage().total().requests, 1);
    EXPECT_EQ(elsewhere.total().requests, 1);
    EXPECT_EQ(outer.usage().total().prompt_tokens, 21);
}

TEST_F(BookUsageTest, AFailedStepStoresNothingAndBadValuesReadAsNone) {
    start(Json::object(), true);
    auto project = book(1);
    fake.reply_null_content();
    EXPECT_THROW(generator->step1_generate_titles(), PipelineError);
    // After the failed step the key itself must be absent; an empty usage entry would fail this
    // too.
    EXPECT_FALSE(project->to_document().contains("usage"));

    // Covers a usage that is no object, sections of the wrong type, and a token count written as
    // text. They read as no usage, yet the value is written back unchanged, so opening and saving
    // a hand-edited file does not lose it.
    for (const Json& bad : {Json("x"), Json::parse(R"({"models": [1], "steps": 3})"),
                            Json::parse(R"({"models": {"m": {"prompt_tokens": "12"}}})")}) {
        EbookProject p;
        p.set_from_document(Json{{"usage", bad}});
        EXPECT_TRUE(bu::of_book(p).empty()) << bad.dump();
        EXPECT_EQ(p.to_document()["usage"], bad);
    }
}

}  // namespace
