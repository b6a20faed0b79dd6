// Going on with a cut chapter inside step 4, in both walks: the request carries the text exactly
// as stored and the options the chapter is written with; the chapter keeps every word; a
// continuation that fails or adds nothing leaves it kept and cut, and step 4 goes on.
#include <gtest/gtest.h>

#include <mutex>

#include "modules/generation/chapters_in_flight.h"
#include "support/engine_fixture.h"
#include "support/step4_book.h"

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

FakeService::Answer cut_answer(const QString& text) {
    return FakeService::Answer::with(200, FakeService::completion_body(text, 42, "length"));
}
FakeService::Answer whole_answer(const QString& text) {
    return FakeService::Answer::with(200, FakeService::completion_body(text));
}

class ContinuationWalksTest : public EngineTest {
  protected:
    // Chapter 1's first reply is cut mid-sentence; what its continuation gets is `go_on`; the
    // other chapters come whole.
    void run(int parallel, std::function<FakeService::Answer(const Json&)> go_on,
             bool add_tables = false) {
        start({{"parallel_chapters", parallel}, {"auto_continue_cut_chapters", true}}, true);
        project = generator->create_new_project(q("Ide buku yang panjang"));
        project->table_of_contents = step4_book::table_of(3);
        fake.set_answerer([this, go_on](const FakeService::Request& r) {
            const Json& messages = r.json["messages"];
            if (messages.size() == 4) {
                std::lock_guard lock(mutex);
                continuations.push_back(messages);
                return go_on(messages);
            }
            const qint64 n = step4_book::chapter_of(r);
            return n == 1 ? cut_answer(kCut) : step4_book::chapter_answer(n);
        });
        finished = generator->step4_generate_content(nullptr, add_tables, false);
    }
    void expect_kept_and_cut_and_others_written() {
        EXPECT_EQ(project->chapters_content["1"], kCut.toStdString());
        EXPECT_TRUE(project->is_chapter_cut(q("1")));
        EXPECT_EQ(project->chapters_content["2"], step4_book::chapter_text(2).toStdString());
        EXPECT_EQ(project->chapters_content["3"], step4_book::chapter_text(3).toStdString());
    }

    const QString kCut = q("Paragraf pertama utuh.\n\n| Bahan | Harga |\n|---|---|\n| Kopi | 20");
    std::shared_ptr<EbookProject> project;
    std::mutex mutex;
    std::vector<Json> continuations;
    bool finished = false;
};

TEST_F(ContinuationWalksTest, TheTextGoesOutWholeAndTheTableGoesOn) {
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        continuations.clear();
        run(
            parallel,
            [](const Json&) { return whole_answer(q("| Kopi | 20.000 |\n| Gula | 5.000 |")); },
            true);
        ASSERT_EQ(continuations.size(), 1u);
        const Json& messages = continuations[0];
        EXPECT_EQ(messages[2]["content"], kCut.toStdString());
        EXPECT_NE(messages[1]["content"].get<std::string>().find(
                      "- Tambahkan tabel atau data jika relevan"),
                  std::string::npos);
        EXPECT_EQ(project->chapters_content["1"],
                  (kCut + q(".000 |\n| Gula | 5.000 |")).toStdString());
        EXPECT_FALSE(project->is_chapter_cut(q("1")));
        EXPECT_TRUE(finished);
        // Written with tables: kept with the chapter, so going on by hand asks for them too.
        EXPECT_TRUE(project->chapter_options(q("1")).add_tables);
        EXPECT_FALSE(project->chapter_options(q("1")).add_quotes);
        fake.clear_requests();
    }
}

TEST_F(ContinuationWalksTest, AContinuationThatFailsOrAddsNothingLeavesTheChapterCut) {
    const std::function<FakeService::Answer(const Json&)> outcomes[] = {
        // Only what the chapter already holds.
        [this](const Json&) { return whole_answer(kCut.right(30)); },
        // A failure only the user could mend: step 4 still goes on with the other chapters.
        [](const Json&) {
            return step4_book::error_answer(404, "The model does not exist",
                                            "invalid_request_error", "model_not_found");
        },
        [](const Json&) { return whole_answer(q("   ")); },
    };
    for (const int parallel : {1, 3}) {
        for (const auto& outcome : outcomes) {
            SCOPED_TRACE(parallel);
            run(parallel, outcome);
            expect_kept_and_cut_and_others_written();
            // Not a whole book: the cut chapter is counted, not failed.
            EXPECT_TRUE(finished);
            fake.clear_requests();
        }
    }
}

TEST(ChaptersInFlightTest, AStoredTextIsShownWholeAtOnce) {
    ChaptersInFlight chapters;
    RequestSignals seen;
    chapters.watch(2, seen);
    const quint64 round = chapters.view(2)->round;
    chapters.end(2);
    // No streamed piece came (a service that refuses streaming): the stored text is the view.
    chapters.stored(2, q("Teks bab dua."));
    EXPECT_EQ(chapters.view(2)->text, q("Teks bab dua."));
    EXPECT_FALSE(chapters.view(2)->writing);
    EXPECT_EQ(chapters.view(2)->round, round);  // it goes on from what was shown (nothing)
    // A stored text that does not go on from what was shown is a new round.
    chapters.stored(2, q("Lain sama sekali."));
    EXPECT_GT(chapters.view(2)->round, round);
    chapters.stored(5, q("Belum pernah ditonton."));
    EXPECT_EQ(chapters.view(5)->text, q("Belum pernah ditonton."));
}

}  // namespace
