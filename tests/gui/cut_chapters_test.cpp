// Chapters whose reply stopped at the token limit, through the window: kept and marked by step 4,
// shown as cut in the preview, the mark following what later happens to the text, and going on
// with such a chapter by hand (⏩ Lanjutkan) and in step 4.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <map>
#include <mutex>

#include "app/services.h"
#include "support/preview_fixture.h"
#include "support/step4_book.h"
#include "ui/edit_dialog.h"
#include "ui/main_window.h"

// Plays the model with replies that end either at the token limit or of themselves, and follows
// the cut mark through the project, its working file, the chapter list and the word line. Some
// tests install an answerer that decides by request; others queue single replies, which are used
// up in the order they were queued. Work started by a button finishes later, so a test waits for a
// dialog record or a status sign before it checks anything. Tests that start from an existing cut
// chapter put text and mark into the project directly and then refill, so that the window takes
// them up.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;
using namespace step4_book;

// The finish reason "length" is what makes a reply cut; the text itself plays no part, so even a
// reply ending in a full stop can count as cut.
FakeService::Answer cut_answer(const QString& text) {
    return FakeService::Answer::with(200, FakeService::completion_body(text, 42, "length"));
}

class CutChaptersTest : public preview_fixture::PreviewTest {
  protected:
    std::shared_ptr<EbookProject> book(int chapters) {
        auto project = app.services->ebook_generator.create_new_project(q("Ide buku terpotong"));
        project->table_of_contents = table_of(chapters);
        project->save_project();
        return project;
    }
    // Queues only the answer to the opening question. The caller must queue the closing
    // Information itself before it waits for the records.
    void start_step4() {
        app.dialogs.expect(Kind::Question, q("yes"));
        button("btn_generate_chapters")->setEnabled(true);
        button("btn_generate_chapters")->click();
    }
    QString word_line() { return app.find<QLabel>(q("preview_word_count"))->text(); }
};

TEST_F(CutChaptersTest, StepFourKeepsACutChapterMarksItAndCountsIt) {
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        app.services->app_settings.set(q("parallel_chapters"), parallel);
        auto project = book(3);
        const QString cut_text = q("Bab dua berhenti di tengah kali");
        // The lambda holds cut_text by reference, which lasts only for this pass; the wait below
        // sees the run finished before it goes out of scope.
        app.service.set_answerer([&](const FakeService::Request& r) {
            const qint64 n = chapter_of(r);
            return n == 2 ? cut_answer(cut_text) : chapter_answer(n);
        });
        start_step4();
        app.dialogs.expect(Kind::Information);
        ASSERT_TRUE(wait_for_records(2));
        const auto& done = app.dialogs.records.back();
        EXPECT_EQ(done.title, q("✅ Generation Complete!"));
        EXPECT_TRUE(done.text.contains(
            q("\n✂ Terpotong: 1 bab (ditandai \"✂ terpotong\" di Preview; ⏩ Lanjutkan "
              "meneruskannya)\n")))
            << done.text.toStdString();

        EXPECT_EQ(project->chapters_content["2"], cut_text.toStdString());
        // The whole object is compared: chapters that ended of themselves get no entry at all,
        // rather than one with cut set to false.
        EXPECT_EQ(read_json(working_file(*project))["chapter_notes"],
                  Json::parse(R"({"2": {"cut": true}})"));
        EXPECT_EQ(labels(),
                  (QStringList{q("Bab 1: Judul bab 1"), q("Bab 2: Judul bab 2 ✂ terpotong"),
                               q("Bab 3: Judul bab 3")}));
        // Checked before chapter 2 is chosen, so the mark found in the word line afterwards comes
        // from that choice.
        EXPECT_FALSE(word_line().contains(q("✂")));
        choose_entry(1);
        EXPECT_EQ(view()->toPlainText(), cut_text);
        EXPECT_TRUE(word_line().contains(q(" | ✂ terpotong | "))) << word_line().toStdString();
        // wait_for_records(2) above counts from an empty list, so the second pass needs the
        // records gone.
        app.dialogs.records.clear();
        app.service.clear_requests();
    }
}

TEST_F(CutChaptersTest, AWholeRunSaysNothingOfCutChapters) {
    auto project = book(2);
    app.service.set_answerer(
        [](const FakeService::Request& r) { return chapter_answer(chapter_of(r)); });
    start_step4();
    app.dialogs.expect(Kind::Information);
    ASSERT_TRUE(wait_for_records(2));
    EXPECT_FALSE(app.dialogs.records.back().text.contains(q("✂")));
    // With nothing to note, the key itself is missing from the file, not just empty.
    EXPECT_FALSE(read_json(working_file(*project)).contains("chapter_notes"));
}

// Regeneration brings the new reply's own mark; an edit keeps the mark while the chapter still
// ends where the model stopped, and drops it once the user has written an ending.
TEST_F(CutChaptersTest, TheMarkFollowsTheText) {
    // Long enough that the editor does not ask about a short text.
    const QString body = q("Paragraf yang cukup panjang untuk sebuah bab. ").repeated(4);
    auto project = make_project({{1, "Satu"}}, {});
    project->chapters_content["1"] = (body + q("Awal yang terhenti")).toStdString();
    // The mark is set by hand because no reply produced this text.
    project->set_chapter_cut(q("1"), true);
    refill();
    ASSERT_EQ(labels(), QStringList{q("Bab 1: Satu ✂ terpotong")});

    // An edit before the ending: still cut where the model stopped.
    edit_to(q("Kata pertama. ") + body + q("Awal yang terhenti"));
    // The new words stand at the front and the text still ends in "Awal yang terhenti", so the
    // mark stays.
    EXPECT_TRUE(project->is_chapter_cut(q("1")));
    EXPECT_EQ(labels(), QStringList{q("Bab 1: Satu ✂ terpotong")});
    // The old ending is still in the text but no longer closes it, so finding it somewhere is not
    // enough to keep the mark.
    edit_to(body + q("Awal yang terhenti, kini selesai."));
    EXPECT_FALSE(project->is_chapter_cut(q("1")));
    EXPECT_EQ(labels(), QStringList{q("Bab 1: Satu")});
    EXPECT_FALSE(read_json(working_file(*project)).contains("chapter_notes"));

    struct Regeneration {
        bool cut;
        const char* text;
    };
    // The order tests both directions: the edit above left the chapter unmarked, so the first
    // reply must set the mark, and the second then has one to clear.
    for (const Regeneration r :
         {Regeneration{true, "Baru tapi terpotong"}, Regeneration{false, "Baru dan utuh."}}) {
        SCOPED_TRACE(r.text);
        app.service.push(
            r.cut ? cut_answer(q(r.text))
                  : FakeService::Answer::with(200, FakeService::completion_body(q(r.text))));
        // The number of records so far is taken as the base, because each pass adds two more to
        // the same list.
        const size_t before = app.dialogs.records.size();
        app.dialogs.expect(Kind::Question, q("yes"));
        app.dialogs.expect(Kind::Information);
        button("btn_regenerate_chapter")->click();
        ASSERT_TRUE(wait_for_records(before + 2));
        EXPECT_EQ(project->chapters_content["1"], r.text);
        EXPECT_EQ(project->is_chapter_cut(q("1")), r.cut);
        EXPECT_EQ(labels(), QStringList{r.cut ? q("Bab 1: Satu ✂ terpotong") : q("Bab 1: Satu")});
    }
}

// The chapter's own prompt, the text so far as the model's words and the instruction; the
// continuation joins at the text's exact end, the repeated words dropped, and the mark goes once a
// reply ends of itself.
TEST_F(CutChaptersTest, LanjutkanAppendsTheContinuationUntilTheChapterEnds) {
    const QString body = q("Kalimat pembuka yang utuh. ").repeated(5);
    auto project = make_project({{1, "Satu"}}, {});
    // The text breaks off inside a word, so a join that added a space or a line break would show
    // in the result.
    project->chapters_content["1"] = (body + q("Kalimat terakhir yang terhe")).toStdString();
    project->set_chapter_cut(q("1"), true);
    refill();

    // The reply starts again one sentence back. The stored text ends in "Kalimat pembuka yang
    // utuh. Kalimat terakhir yang terhe", the reply opens with the same words, and only "nti di
    // sini. Lalu lagi" is appended.
    app.service.push(
        cut_answer(q("Kalimat pembuka yang utuh. Kalimat terakhir yang terhenti "
                     "di sini. Lalu lagi")));
    button("btn_continue_chapter")->click();
    ASSERT_TRUE(spin_until([&] { return status().startsWith(q("⚠️")); }));
    EXPECT_EQ(status(), q("⚠️ Bab 1 dilanjutkan, masih terpotong."));
    const QString once = body + q("Kalimat terakhir yang terhenti di sini. Lalu lagi");
    EXPECT_EQ(project->chapters_content["1"], once.toStdString());
    // The continuation was itself cut at the limit, so the mark remains although the text has
    // grown.
    EXPECT_TRUE(project->is_chapter_cut(q("1")));
    EXPECT_EQ(labels(), QStringList{q("Bab 1: Satu ✂ terpotong")});

    const Json messages = app.service.requests().at(0).json["messages"];
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0]["role"], "system");
    EXPECT_EQ(messages[1]["role"], "user");
    EXPECT_TRUE(
        json_io::qstr(messages[1]["content"].get<std::string>()).contains(q("BAB 1: Satu")));
    // The model gets the text as it stood before this continuation, unshortened and with its
    // broken last word, as its own earlier turn.
    EXPECT_EQ(messages[2],
              Json({{"role", "assistant"},
                    {"content", (body + q("Kalimat terakhir yang terhe")).toStdString()}}));
    EXPECT_EQ(messages[3]["role"], "user");
    EXPECT_TRUE(json_io::qstr(messages[3]["content"].get<std::string>())
                    .startsWith(q("Bab di atas terhenti sebelum selesai.")));

    // The leading blank line must survive the join, since it is what separates the closing
    // paragraph from the text before it.
    app.service.reply_text(q("\n\nParagraf penutup bab ini."));
    button("btn_continue_chapter")->click();
    ASSERT_TRUE(spin_until([&] { return status().startsWith(q("✅")); }));
    EXPECT_EQ(status(), q("✅ Bab 1 selesai dilanjutkan!"));
    EXPECT_EQ(project->chapters_content["1"],
              (body + q("Kalimat terakhir yang terhenti di sini. Lalu lagi\n\nParagraf penutup bab "
                        "ini."))
                  .toStdString());
    EXPECT_FALSE(project->is_chapter_cut(q("1")));
    EXPECT_EQ(labels(), QStringList{q("Bab 1: Satu")});
    // The view shows the joined text without a refill, so the window updates it when the
    // continuation ends.
    EXPECT_EQ(view()->toPlainText(),
              json_io::qstr(project->chapters_content["1"].get<std::string>()));
    EXPECT_FALSE(read_json(working_file(*project)).contains("chapter_notes"));

    // A failed call changes nothing.
    const Json before = project->to_document();
    app.service.reply_error(400, "Not today.", "invalid_request_error", "bad_request");
    app.dialogs.expect(Kind::Warning);
    button("btn_continue_chapter")->click();
    ASSERT_TRUE(spin_until([&] { return status().startsWith(q("❌")); }));
    EXPECT_EQ(app.dialogs.records.back().title, q("Lanjutkan Gagal"));
    EXPECT_EQ(project->to_document()["chapters_content"], before["chapters_content"]);
}

// With "Konteks antarbab" on, going on by hand carries the book's context as the chapter was
// written with it: the previous chapter's summary is made once and kept with that chapter.
TEST_F(CutChaptersTest, LanjutkanCarriesTheBooksContextWhenItIsOn) {
    app.services->app_settings.set(q("chapter_context"), true);
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Isi bab satu yang utuh."}});
    // The text stops within a word, and the second queued reply carries on with the rest of it:
    // "pan" and "jang".
    project->chapters_content["2"] = "Bab dua terhenti di tengah kalimat yang pan";
    project->set_chapter_cut(q("2"), true);
    refill();
    choose_entry(1);

    // The summary is requested before the continuation, so its reply must be queued first;
    // swapped, the continuation's words would be stored as the summary of chapter 1.
    app.service.reply_text(q("Ringkasan bab satu."));
    app.service.push(cut_answer(q("jang sekali.")));
    button("btn_continue_chapter")->click();
    ASSERT_TRUE(spin_until([&] { return status().startsWith(q("⚠️")); }));
    ASSERT_EQ(app.service.request_count(), 2u);
    // Request 1 is the continuation. Its chapter prompt is message 1, not the last message, which
    // holds the instruction to go on.
    const QString prompt = json_io::qstr(
        app.service.requests().at(1).json["messages"][1]["content"].get<std::string>());
    EXPECT_TRUE(prompt.contains(q("← bab yang sedang ditulis"))) << prompt.toStdString();
    EXPECT_TRUE(
        prompt.contains(q("\nRingkasan bab sebelumnya (Bab 1: Satu):\nRingkasan bab satu.")))
        << prompt.toStdString();
    // The lookup takes the chapter's text as well as its number, so a summary is asked for
    // together with the text it belongs to.
    EXPECT_EQ(project->chapter_summary(q("1"), q("Isi bab satu yang utuh.")),
              std::optional<QString>(q("Ringkasan bab satu.")));

    // The kept summary is used again: one request only.
    app.service.clear_requests();
    // Just one reply is queued, because the stored summary leaves only the continuation to
    // request.
    app.service.reply_text(q(" Selesai."));
    button("btn_continue_chapter")->click();
    ASSERT_TRUE(spin_until([&] { return status().startsWith(q("✅")); }));
    ASSERT_EQ(app.service.request_count(), 1u);
    EXPECT_TRUE(json_io::qstr(
                    app.service.requests().at(0).json["messages"][1]["content"].get<std::string>())
                    .contains(q("Ringkasan bab satu.")));
}

TEST_F(CutChaptersTest, StepFourGoesOnWithACutChapterAtMostTwice) {
    app.services->app_settings.set(q("auto_continue_cut_chapters"), true);
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        app.services->app_settings.set(q("parallel_chapters"), parallel);
        auto project = book(3);
        // Chapter 1 is cut every time, chapter 2 once, chapter 3 never.
        std::mutex mutex;
        // Counts the requests for each chapter. All calls to the answerer share it, so reading and
        // raising a count happen under one lock.
        std::map<qint64, int> asked;
        app.service.set_answerer([&](const FakeService::Request& r) {
            const Json& messages = r.json["messages"];
            // Message 1 names the chapter in first requests and continuations alike, whereas the
            // last message of a continuation is only the instruction.
            const QString prompt = json_io::qstr(messages[1]["content"].get<std::string>());
            const qint64 n = prompt.contains(q("BAB 1:"))   ? 1
                             : prompt.contains(q("BAB 2:")) ? 2
                                                            : 3;
            int round = 0;
            {
                std::lock_guard lock(mutex);
                // The count before raising it is the round: 0 for the chapter's first request, 1
                // and 2 for its continuations.
                round = asked[n]++;
            }
            // A first request has the system message and the prompt; a continuation adds the text
            // so far and the instruction, which makes four.
            EXPECT_EQ(messages.size(), round == 0 ? 2u : 4u);
            const QString text = q("Bagian %1 bab %2.").arg(round).arg(n);
            if (n == 1 || (n == 2 && round == 0)) return cut_answer(text);
            return FakeService::Answer::with(200, FakeService::completion_body(text));
        });
        start_step4();
        app.dialogs.expect(Kind::Information);
        ASSERT_TRUE(wait_for_records(2));
        // Chapter 1 stops at three requests, the first and two continuations, though its last
        // reply was cut too. Chapter 2 ends in its first continuation, and chapter 3 needs none.
        EXPECT_EQ(asked, (std::map<qint64, int>{{1, 3}, {2, 2}, {3, 1}}));
        // The replies carry no space at either end, so the one between two parts comes from the
        // join, which here follows a full stop.
        EXPECT_EQ(project->chapters_content["1"],
                  "Bagian 0 bab 1. Bagian 1 bab 1. Bagian 2 bab 1.");
        EXPECT_EQ(project->chapters_content["2"], "Bagian 0 bab 2. Bagian 1 bab 2.");
        EXPECT_TRUE(project->is_chapter_cut(q("1")));
        EXPECT_FALSE(project->is_chapter_cut(q("2")));
        // Chapter 2 was also cut once but ended in its continuation; the count reflects the state
        // at the end of the run, so only chapter 1 is in it.
        EXPECT_TRUE(app.dialogs.records.back().text.contains(q("Terpotong: 1 bab")));
        app.dialogs.records.clear();
        app.service.clear_requests();
    }
}

}  // namespace
