// The Stop button beside the progress bar: it ends the running task or model call at its request
// in flight, keeps every chapter written before, and leaves the next task to run normally.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "app/services.h"
#include "modules/generation/ai_parsers.h"
#include "support/preview_fixture.h"
#include "ui/background_call.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;

const char* const kStepButtons[] = {"btn_generate_titles", "btn_select_title", "btn_generate_toc",
                                    "btn_generate_chapters", "btn_compile"};

class StopTest : public preview_fixture::PreviewTest {
  protected:
    QPushButton* stop() { return button("btn_stop"); }
    // The next request waits this long before its answer: long enough to be stopped in flight.
    void push_slow(const QString& text) {
        FakeService::Answer slow =
            FakeService::Answer::with(200, FakeService::completion_body(text));
        slow.delay_ms = 120000;
        app.service.push(slow);
    }
    bool wait_for_requests(size_t count) {
        return spin_until([&] { return app.service.step_request_count() == count; });
    }
    // Presses Stop and waits for the box that says what was kept. A worker task gives back every
    // step button, as a failure does; a model call of the preview never took them.
    void press_stop_and_wait(const QString& said, bool worker_task = true) {
        ASSERT_TRUE(stop()->isEnabled());
        const size_t before = app.dialogs.records.size();
        app.dialogs.expect(Kind::Information);
        stop()->click();
        EXPECT_FALSE(stop()->isEnabled());  // asked once; the task ends on its own
        ASSERT_TRUE(wait_for_records(before + 1));
        expect_last({Kind::Information, q("⏹ Dihentikan"), said});
        EXPECT_EQ(status(), said);
        EXPECT_FALSE(stop()->isEnabled());
        if (!worker_task) return;
        for (const char* name : kStepButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
    }
    static QString chapter_prompt(int n) {
        return ai_parsers::chapter_prompt(QString::number(n), q("Judul %1").arg(n),
                                          q("professional"), 2000, false, false);
    }
    QString word_line() { return app.find<QLabel>(q("preview_word_count"))->text(); }
};

TEST_F(StopTest, StopAtChapterFiveOfTenKeepsFourAndTheNextRunWritesTheRest) {
    auto project = app.services->ebook_generator.create_new_project(q("Ide buku yang panjang"));
    for (int i = 1; i <= 10; ++i) {
        project->table_of_contents.push_back(
            Json{{"chapter_number", i}, {"chapter_title", json_io::sstr(q("Judul %1").arg(i))}});
    }
    project->save_project();
    EXPECT_FALSE(stop()->isEnabled());

    for (int i = 1; i <= 4; ++i) app.service.reply_text(q("Isi bab nomor %1.").arg(i));
    push_slow(q("Bab lima yang tidak pernah tiba."));
    button("btn_generate_chapters")->setEnabled(true);
    app.dialogs.expect(Kind::Question, q("yes"));
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_requests(5));
    EXPECT_TRUE(stop()->isEnabled());

    press_stop_and_wait(q("Dihentikan: 4 dari 10 bab sudah ditulis."));
    EXPECT_EQ(app.window->progress_bar->value(), 0);
    const Json disk = read_json(working_file(*project));
    EXPECT_EQ(disk["chapters_content"], (Json{{"1", "Isi bab nomor 1."},
                                              {"2", "Isi bab nomor 2."},
                                              {"3", "Isi bab nomor 3."},
                                              {"4", "Isi bab nomor 4."}}));
    EXPECT_EQ(disk["generation_status"]["content_generated"], false);
    EXPECT_EQ(read_json(library_file(*project))["chapters_content"].size(), 4u);
    // The preview lists all ten and shows what is written; chapter 5 has no text.
    ASSERT_EQ(chapter_box::count(combo()), 10);
    EXPECT_EQ(view()->toPlainText(), q("Isi bab nomor 1."));
    choose_entry(4);
    EXPECT_EQ(view()->toPlainText(), q("(Bab ini belum digenerate)"));
    EXPECT_EQ(word_line(), q("📝 Bab 5: 0 kata | Total buku: 16 kata"));
    EXPECT_EQ(app.find<QLabel>(q("last_run_label"))->text(),
              q("📈 Run terakhir: 4 dari 10 bab ditulis, 16 kata ⚠ 4 bab kurang dari sepertiga "
                "panjang yang dimungkinkan 2,000 token"));

    // Not a one-way switch: step 4 again writes chapters 5 to 10 only, and completes.
    app.service.clear_requests();
    for (int i = 5; i <= 10; ++i) app.service.reply_text(q("Isi bab nomor %1.").arg(i));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    const size_t before = app.dialogs.records.size();
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_records(before + 2));
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
    EXPECT_TRUE(app.dialogs.records.back().text.contains(q("📊 Total: 10 bab\n📝 Total: 40 kata\n")));
    const auto requests = app.service.step_requests();
    ASSERT_EQ(requests.size(), 6u);
    for (int i = 5; i <= 10; ++i) {
        EXPECT_EQ(requests[size_t(i - 5)].json["messages"].back()["content"],
                  chapter_prompt(i).toStdString());
    }
    EXPECT_EQ(read_json(working_file(*project))["chapters_content"].size(), 10u);
    EXPECT_FALSE(stop()->isEnabled());
}

TEST_F(StopTest, StopDuringARegenerationLeavesTheChapterAndTheNextOneRuns) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Teks lama."}, {"2", "Dua."}});
    refill();
    const QByteArray disk_before = read_all(working_file(*project));
    push_slow(q("Teks baru yang terlambat."));
    app.dialogs.expect(Kind::Question, q("yes"));
    button("btn_regenerate_chapter")->click();
    ASSERT_TRUE(wait_for_requests(1));

    press_stop_and_wait(q("Dihentikan: Bab 1 tidak berubah."));
    EXPECT_EQ(project->chapters_content["1"], "Teks lama.");
    EXPECT_EQ(read_all(working_file(*project)), disk_before);
    EXPECT_EQ(view()->toPlainText(), q("Teks lama."));

    app.service.reply_text(q("Teks baru."));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    const size_t before = app.dialogs.records.size();
    button("btn_regenerate_chapter")->click();
    ASSERT_TRUE(wait_for_records(before + 2));
    expect_last({Kind::Information, q("Sukses"), q("Bab 1 berhasil di-regenerate!")});
    EXPECT_EQ(project->chapters_content["1"], "Teks baru.");
}

// Enhance, Improve and Lanjutkan run as model calls of the preview; Stop cancels the call and
// nothing of its reply is stored.
TEST_F(StopTest, StopDuringEnhanceImproveOrLanjutkanChangesNothing) {
    struct Case {
        const char* button;
        std::function<void(ScriptedDialogs&)> script;
    };
    const Case cases[] = {
        {"btn_enhance_content",
         [](ScriptedDialogs& d) {
             d.expect_dialog([](QDialog& dialog) {
                 dialog.findChild<QRadioButton*>(q("radio_expand"))->setChecked(true);
                 dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
             });
         }},
        {"btn_quick_improve", [](ScriptedDialogs& d) { d.expect(Kind::Question, q("yes")); }},
        {"btn_continue_chapter", [](ScriptedDialogs&) {}},
    };
    auto project = make_project({{1, "Satu"}}, {{"1", "Teks asli."}});
    refill();
    const QByteArray disk_before = read_all(working_file(*project));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        app.service.clear_requests();
        push_slow(q("Teks yang diperkaya terlambat."));
        c.script(app.dialogs);
        button(c.button)->click();
        ASSERT_TRUE(wait_for_requests(1));
        press_stop_and_wait(q("Dihentikan: tidak ada hasil yang disimpan."), false);
        EXPECT_FALSE(app.window->model_call->running());
        EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(app.window->progress_bar->maximum(), 100);
        EXPECT_EQ(project->chapters_content["1"], "Teks asli.");
        EXPECT_EQ(read_all(working_file(*project)), disk_before);
    }

    // The next call goes through as usual.
    app.service.reply_text(q("Teks yang dipoles."));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    const size_t before = app.dialogs.records.size();
    button("btn_quick_improve")->click();
    ASSERT_TRUE(wait_for_records(before + 2));
    expect_last({Kind::Information, q("Success"), q("Bab 1 berhasil di-improve!")});
    EXPECT_EQ(project->chapters_content["1"], "Teks yang dipoles.");
}

// The tools run as model calls too: Stop says that it stopped, as for Enhance, never that the
// tool failed; the next tool runs as usual.
TEST_F(StopTest, StopDuringEachToolSaysItStopped) {
    struct Case {
        const char* action;
        std::function<void(ScriptedDialogs&)> script;
        const char* running_status;
    };
    const auto yes = [](ScriptedDialogs& d) { d.expect(Kind::Question, q("yes")); };
    const Case cases[] = {
        {"action_generate_summary", [](ScriptedDialogs&) {}, "📝 Generating summary for Bab 1..."},
        {"action_translate_chapter", [](ScriptedDialogs& d) { d.expect(Kind::Item, q("English")); },
         "🌍 Translating Bab 1 to English..."},
        {"action_generate_marketing", yes, "📢 Generating marketing copy..."},
        {"action_generate_intro_conclusion", yes, "📖 Generating intro & conclusion..."},
    };
    make_project({{1, "Satu"}}, {{"1", "Teks asli."}});
    refill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        app.service.clear_requests();
        push_slow(q("Hasil yang terlambat."));
        c.script(app.dialogs);
        app.find<QAction>(q(c.action))->trigger();
        ASSERT_TRUE(wait_for_requests(1));
        EXPECT_EQ(status(), q(c.running_status));
        press_stop_and_wait(q("Dihentikan: tidak ada hasil yang disimpan."), false);
        EXPECT_FALSE(app.window->model_call->running());
        EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(app.window->progress_bar->maximum(), 100);
        // A stopped introduction asks for no conclusion.
        EXPECT_EQ(app.service.step_request_count(), 1u);
        EXPECT_TRUE(app.dialogs.all_expectations_met());
    }

    // The next tool goes through as usual.
    app.service.reply_text(q("Ringkasan."));
    app.dialogs.expect_dialog([](QDialog& d) { d.reject(); });
    app.dialogs.expect(Kind::Question, q("yes"));  // the result was not kept: discard it
    app.find<QAction>(q("action_generate_summary"))->trigger();
    ASSERT_TRUE(spin_until([&] { return !app.window->model_call->running(); }));
    EXPECT_TRUE(app.dialogs.all_expectations_met());
    EXPECT_EQ(status(), q("✅ Summary generated!"));
}

// Only a task that asks the model can be stopped: a compilation cannot, and an idle window has
// nothing to stop.
TEST_F(StopTest, StopIsOnOnlyWhileTheModelIsAsked) {
    auto project = make_project({{1, "Satu"}}, {{"1", "Teks."}});
    project->metadata["title"] = "Buku";
    project->metadata["niche"] = "Niche";
    EXPECT_FALSE(stop()->isEnabled());
    hold_compile();
    EXPECT_FALSE(stop()->isEnabled());
    release_compile();
    EXPECT_FALSE(stop()->isEnabled());

    push_slow(q("Bab 1: Judul"));
    button("btn_generate_toc")->setEnabled(true);
    button("btn_generate_toc")->click();
    ASSERT_TRUE(wait_for_requests(1));
    EXPECT_TRUE(stop()->isEnabled());
    press_stop_and_wait(q("Dihentikan: tidak ada hasil yang disimpan."));
    EXPECT_EQ(project->table_of_contents.size(), 1u);  // the old table stays
}

}  // namespace
