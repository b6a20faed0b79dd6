// "Konteks antarbab" through the window: with it on, each chapter request carries the book's title
// and its whole table of contents, and one chapter at a time also the previous chapter's summary,
// made once and kept until that chapter's text changes; with it off, the requests are the plain
// chapter prompt.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <mutex>

#include "app/services.h"
#include "modules/generation/ai_parsers.h"
#include "support/preview_fixture.h"
#include "support/step4_book.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

// Drives the window's own buttons against a scripted service, then judges the run by the requests
// the service recorded. A test stores its settings, gets a project, installs the answerer and
// starts the work; afterwards the requests are told apart by their prompt text, counted and
// compared. Summary answers carry the number found in the chapter text they were asked about, so a
// summary seen in a later prompt reveals its source. The project object is shared with the window,
// so an edit made between two runs counts in the second. Recorded requests must be cleared between
// runs, or the counts would add up.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;
using namespace step4_book;

// Reads the last message, so the prompt must be the final one in the request; content that is not
// a string would throw here.
QString user_prompt(const FakeService::Request& r) {
    return json_io::qstr(r.json["messages"].back()["content"].get<std::string>());
}
// The phrase must stay in step with the summary prompt's wording, since both the answerer and the
// counters below rely on it to tell the two kinds of request apart.
bool is_summary_request(const FakeService::Request& r) {
    return user_prompt(r).contains(q("Generate ringkasan komprehensif"));
}

class ChapterContextWindowTest : public preview_fixture::PreviewTest {
  protected:
    std::shared_ptr<EbookProject> book(int chapters) {
        // The title set next is the one expect_contents looks for, so the two must change
        // together.
        auto project = app.services->ebook_generator.create_new_project(q("Ide buku kopi"));
        project->metadata["title"] = "Buku Kopi Nusantara";
        project->table_of_contents = table_of(chapters);
        project->save_project();
        return project;
    }
    // Chapters get their text; a summary request gets "Ringkasan {its chapter text's number}."
    void answer_chapters_and_summaries() {
        app.service.set_answerer([](const FakeService::Request& r) {
            if (is_summary_request(r)) {
                // The number comes from the chapter text quoted in the prompt, not from the
                // chapter's place in the book: a chapter 2 holding chapter_text(22) is summarised
                // as "Ringkasan bab 22."
                static const QRegularExpression of(q("Isi bab nomor (\\d+)"));
                const QString n = of.match(user_prompt(r)).captured(1);
                return FakeService::Answer::with(
                    200, FakeService::completion_body(q("Ringkasan bab %1.").arg(n)));
            }
            return chapter_answer(chapter_of(r));
        });
    }
    void run_step4() {
        // Counting from here lets one test run step 4 several times: each run adds two records,
        // the question and the closing message.
        const size_t before = app.dialogs.records.size();
        app.dialogs.expect(Kind::Question, q("yes"));
        app.dialogs.expect(Kind::Information);
        // A click on a disabled button does nothing, so the button is enabled first.
        button("btn_generate_chapters")->setEnabled(true);
        button("btn_generate_chapters")->click();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(wait_for_records(before + 2));
        EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
    }
    std::vector<FakeService::Request> chapter_requests() {
        std::vector<FakeService::Request> out;
        for (const auto& r : app.service.step_requests())
            if (!is_summary_request(r)) out.push_back(r);
        return out;
    }
    int summary_requests() {
        int count = 0;
        for (const auto& r : app.service.step_requests()) count += is_summary_request(r) ? 1 : 0;
        return count;
    }
    static void expect_contents(const QString& prompt, qint64 chapter, int chapters) {
        EXPECT_TRUE(prompt.contains(q("KONTEKS BUKU:\nJudul buku: Buku Kopi Nusantara\n")));
        for (int i = 1; i <= chapters; ++i) {
            const QString line =
                q("\n%1. Judul bab %1%2\n")
                    .arg(i)
                    .arg(i == chapter ? q("  ← bab yang sedang ditulis") : QString());
            EXPECT_TRUE(prompt.contains(line)) << line.toStdString();
        }
        EXPECT_TRUE(prompt.endsWith(q("\nTulis konten sekarang:\n")));
    }
};

TEST_F(ChapterContextWindowTest, OneAtATimeEachChapterKnowsTheBookAndTheChapterBefore) {
    app.services->app_settings.set(q("chapter_context"), true);
    auto project = book(3);
    answer_chapters_and_summaries();
    run_step4();

    const auto chapters = chapter_requests();
    ASSERT_EQ(chapters.size(), 3u);
    // One chapter at a time means the requests arrive in chapter order, so request n - 1 belongs
    // to chapter n.
    for (qint64 n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QString prompt = user_prompt(chapters[n - 1]);
        EXPECT_EQ(chapter_of(chapters[n - 1]), n);
        expect_contents(prompt, n, 3);
        if (n == 1) {
            EXPECT_FALSE(prompt.contains(q("Ringkasan bab sebelumnya")));
        } else {
            // One arg() fills each %1: for chapter 2 the heading names Bab 1 and the text is
            // "Ringkasan bab 1."
            EXPECT_TRUE(prompt.contains(q("\nRingkasan bab sebelumnya (Bab %1: Judul bab %1):\n"
                                          "Ringkasan bab %1.\n")
                                            .arg(n - 1)))
                << prompt.toStdString();
        }
    }
    // Three chapters need two summaries, because no chapter follows the third.
    EXPECT_EQ(summary_requests(), 2);
    const Json notes = read_json(working_file(*project))["chapter_notes"];
    EXPECT_EQ(notes["1"]["summary"], "Ringkasan bab 1.");
    EXPECT_EQ(notes["2"]["summary"], "Ringkasan bab 2.");

    // A later run reuses the summary kept with chapter 2 ...
    app.service.clear_requests();
    // Only a chapter without text is written again, so erasing chapter 3 gives a run with a single
    // chapter request.
    project->chapters_content.erase("3");
    run_step4();
    EXPECT_EQ(summary_requests(), 0);
    ASSERT_EQ(chapter_requests().size(), 1u);
    EXPECT_TRUE(user_prompt(chapter_requests()[0]).contains(q("Ringkasan bab 2.")));

    // ... until chapter 2's text changes.
    app.service.clear_requests();
    project->chapters_content.erase("3");
    // The text is replaced directly, leaving the stored summary in place, so the run itself has to
    // notice that the summary no longer fits. The number 22 tells a fresh summary from the kept
    // "Ringkasan bab 2."
    project->chapters_content["2"] = chapter_text(22).toStdString();
    run_step4();
    EXPECT_EQ(summary_requests(), 1);
    EXPECT_TRUE(user_prompt(chapter_requests().at(0)).contains(q("Ringkasan bab 22.")));
}

// A regeneration is a chapter request like step 4's, one chapter in flight.
TEST_F(ChapterContextWindowTest, ARegeneratedChapterKnowsTheBookAndTheChapterBefore) {
    app.services->app_settings.set(q("chapter_context"), true);
    auto project = book(3);
    project->chapters_content =
        Json{{"1", chapter_text(1).toStdString()}, {"2", chapter_text(2).toStdString()}};
    refill();
    // Entries count from zero, so entry 1 is chapter 2.
    choose_entry(1);
    answer_chapters_and_summaries();
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_regenerate_chapter")->click();
    ASSERT_TRUE(wait_for_records(2));
    EXPECT_EQ(app.dialogs.records.back().text, q("Bab 2 berhasil di-regenerate!"));
    // Chapter 1's text was put in by hand, so its summary cannot come from an earlier run and has
    // to be requested now.
    EXPECT_EQ(summary_requests(), 1);
    ASSERT_EQ(chapter_requests().size(), 1u);
    const QString prompt = user_prompt(chapter_requests()[0]);
    expect_contents(prompt, 2, 3);
    EXPECT_TRUE(prompt.contains(q("(Bab 1: Judul bab 1):\nRingkasan bab 1.\n")));
}

TEST_F(ChapterContextWindowTest, SeveralAtOnceCarryTheContentsWithoutSummariesAndSaySo) {
    app.services->app_settings.set(q("chapter_context"), true);
    app.services->app_settings.set(q("parallel_chapters"), 4);
    book(5);
    answer_chapters_and_summaries();
    QStringList statuses;
    // Connected before the run starts, so that the very first progress message is caught.
    QObject::connect(app.window->generator_thread.get(), &GeneratorThread::progress_update,
                     app.window.get(), [&](const QString& message, int) { statuses << message; });
    run_step4();
    EXPECT_EQ(summary_requests(), 0);
    const auto chapters = chapter_requests();
    ASSERT_EQ(chapters.size(), 5u);
    for (const auto& r : chapters) {
        const QString prompt = user_prompt(r);
        // With several chapters in flight the arrival order is not fixed, so the chapter is read
        // from the request rather than from its position.
        expect_contents(prompt, chapter_of(r), 5);
        EXPECT_FALSE(prompt.contains(q("Ringkasan bab sebelumnya")));
    }
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(
        statuses.first(),
        q("0 dari 5 bab, 4 sedang ditulis (konteks antarbab tanpa ringkasan bab sebelumnya)"));
}

TEST_F(ChapterContextWindowTest, OffEveryRequestIsThePlainChapterPrompt) {
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        app.services->app_settings.set(q("parallel_chapters"), parallel);
        // A new project for each pass, so that three chapters are unwritten again.
        book(3);
        answer_chapters_and_summaries();
        run_step4();
        const auto requests = app.service.step_requests();
        ASSERT_EQ(requests.size(), 3u);
        for (const auto& r : requests) {
            const qint64 n = chapter_of(r);
            ASSERT_EQ(r.json["messages"].size(), 2u);
            // Whole strings are compared, so a single added line of context would fail. The last
            // four arguments must match what the window passes for this project.
            EXPECT_EQ(user_prompt(r),
                      ai_parsers::chapter_prompt(QString::number(n), q("Judul bab %1").arg(n),
                                                 q("professional"), 2000, false, false));
        }
        app.service.clear_requests();
    }
}

}  // namespace
