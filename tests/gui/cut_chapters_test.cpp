// Chapters whose reply stopped at the token limit, through the window: kept and marked by step 4,
// shown as cut in the preview, and the mark following what later happens to the text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/services.h"
#include "support/preview_fixture.h"
#include "support/step4_book.h"
#include "ui/edit_dialog.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;
using namespace step4_book;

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
    void start_step4() {
        app.dialogs.expect(Kind::Question, q("yes"));
        button("btn_generate_chapters")->setEnabled(true);
        button("btn_generate_chapters")->click();
    }
    QString word_line() { return app.find<QLabel>(q("preview_word_count"))->text(); }
    void edit_to(const QString& text) {
        app.dialogs.expect_dialog([text](QDialog& d) {
            auto& dialog = static_cast<EditDialog&>(d);
            dialog.text_edit->selectAll();
            dialog.text_edit->insertPlainText(text);
            d.findChild<QPushButton*>(q("btn_save"))->click();
        });
        app.dialogs.expect(Kind::Information);
        button("btn_edit_chapter")->click();
    }
};

TEST_F(CutChaptersTest, StepFourKeepsACutChapterMarksItAndCountsIt) {
    for (const int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        app.services->app_settings.set(q("parallel_chapters"), parallel);
        auto project = book(3);
        const QString cut_text = q("Bab dua berhenti di tengah kali");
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
            q("\n✂ Terpotong di batas token: 1 bab (ditandai \"✂ terpotong\" di Preview)\n")))
            << done.text.toStdString();

        EXPECT_EQ(project->chapters_content["2"], cut_text.toStdString());
        EXPECT_EQ(read_json(working_file(*project))["chapter_notes"],
                  Json::parse(R"({"2": {"cut": true}})"));
        EXPECT_EQ(labels(),
                  (QStringList{q("Bab 1: Judul bab 1"), q("Bab 2: Judul bab 2 ✂ terpotong"),
                               q("Bab 3: Judul bab 3")}));
        EXPECT_FALSE(word_line().contains(q("✂")));
        combo()->setCurrentIndex(1);
        EXPECT_EQ(view()->toPlainText(), cut_text);
        EXPECT_TRUE(word_line().contains(q(" | ✂ terpotong di batas token | ")))
            << word_line().toStdString();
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
    EXPECT_FALSE(read_json(working_file(*project)).contains("chapter_notes"));
}

// Regeneration brings the new reply's own mark; an edit keeps the mark while the chapter still
// ends where the model stopped, and drops it once the user has written an ending.
TEST_F(CutChaptersTest, TheMarkFollowsTheText) {
    // Long enough that the editor does not ask about a short text.
    const QString body = q("Paragraf yang cukup panjang untuk sebuah bab. ").repeated(4);
    auto project = make_project({{1, "Satu"}}, {});
    project->chapters_content["1"] = (body + q("Awal yang terhenti")).toStdString();
    project->set_chapter_cut(q("1"), true);
    refill();
    ASSERT_EQ(labels(), QStringList{q("Bab 1: Satu ✂ terpotong")});

    // An edit before the ending: still cut where the model stopped.
    edit_to(q("Kata pertama. ") + body + q("Awal yang terhenti"));
    EXPECT_TRUE(project->is_chapter_cut(q("1")));
    EXPECT_EQ(labels(), QStringList{q("Bab 1: Satu ✂ terpotong")});
    edit_to(body + q("Awal yang terhenti, kini selesai."));
    EXPECT_FALSE(project->is_chapter_cut(q("1")));
    EXPECT_EQ(labels(), QStringList{q("Bab 1: Satu")});
    EXPECT_FALSE(read_json(working_file(*project)).contains("chapter_notes"));

    struct Regeneration {
        bool cut;
        const char* text;
    };
    for (const Regeneration r :
         {Regeneration{true, "Baru tapi terpotong"}, Regeneration{false, "Baru dan utuh."}}) {
        SCOPED_TRACE(r.text);
        app.service.push(
            r.cut ? cut_answer(q(r.text))
                  : FakeService::Answer::with(200, FakeService::completion_body(q(r.text))));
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

}  // namespace
