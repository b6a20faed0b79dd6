// The writer shapes the book and loses no word, through the window: the step-3 list shaped by hand
// before step 4, earlier versions of a chapter put back, going on with a cut chapter, the cover
// beside the chapter box, what the book cost, the library naming its files, and the chapters
// written shown at once when the service refuses streams.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "app/services.h"
#include "modules/book_output/book_prepared.h"
#include "modules/book_output/epub_cover.h"
#include "modules/generation/chapter_versions.h"
#include "modules/workspace/project_manager.h"
#include "support/preview_fixture.h"
#include "support/step4_book.h"
#include "ui/background_call.h"
#include "ui/edit_dialog.h"
#include "ui/main_window.h"
#include "ui/project_dialog.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;

class ShapedBookTest : public preview_fixture::PreviewTest {
  protected:
    QListWidget* toc() { return app.find<QListWidget>(q("toc_list")); }
    QStringList toc_items() {
        QStringList out;
        for (int i = 0; i < toc()->count(); ++i) out << toc()->item(i)->text();
        return out;
    }
    bool wait_for_call() {
        return spin_until([&] { return !app.window->model_call->running(); });
    }
};

TEST_F(ShapedBookTest, TheContentsShapedBeforeStepFourAreWhatStepFourWrites) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}, {3, "Tiga"}},
                                {{"2", "Bab dua sudah ditulis, dan terpotong"}});
    project->set_chapter_cut(q("2"), true);
    project->save_project();

    // Nothing chosen: a new chapter goes at the end.
    app.dialogs.expect(Kind::Input, q("Empat"));
    button("btn_add_chapter")->click();
    EXPECT_EQ(app.dialogs.records.back().title, q("Tambah Bab"));
    // Renamed by double-click, the dialog filled with the title.
    app.dialogs.expect(Kind::Input, q("Pembuka"));
    toc()->setCurrentRow(0);
    emit toc()->itemDoubleClicked(toc()->item(0));
    EXPECT_EQ(app.dialogs.records.back().initial, q("Satu"));
    // F2 renames too (here back to the same title, which changes nothing).
    auto* f2 = toc()->findChild<QShortcut*>();
    ASSERT_TRUE(f2);
    EXPECT_EQ(f2->key(), QKeySequence(Qt::Key_F2));
    app.dialogs.expect(Kind::Input, q("Pembuka"));
    emit f2->activated();
    EXPECT_EQ(app.dialogs.records.back().title, q("Ubah Judul"));
    toc()->setCurrentRow(3);
    button("btn_move_chapter_up")->click();
    EXPECT_EQ(toc()->currentRow(), 2);
    // A chapter without text goes without a question; one with text asks first.
    toc()->setCurrentRow(3);
    button("btn_remove_chapter")->click();
    toc()->setCurrentRow(1);
    app.dialogs.expect(Kind::Question, q("no"));
    button("btn_remove_chapter")->click();
    EXPECT_EQ(app.dialogs.records.back().title, q("Hapus Bab"));
    EXPECT_EQ(toc_items(), (QStringList{q("Bab 1: Pembuka"), q("Bab 2: Dua"), q("Bab 3: Empat")}));
    // The preview's chapter box follows, and the working file after each change.
    EXPECT_EQ(labels(),
              (QStringList{q("Bab 1: Pembuka"), q("Bab 2: Dua ✂ terpotong"), q("Bab 3: Empat")}));
    const Json before = read_json(working_file(*project));
    EXPECT_EQ(before["table_of_contents"],
              Json::parse(R"([{"chapter_number": 1, "chapter_title": "Pembuka"},
                             {"chapter_number": 2, "chapter_title": "Dua"},
                             {"chapter_number": 3, "chapter_title": "Empat"}])"));
    EXPECT_EQ(before["chapter_notes"], Json::parse(R"({"2": {"cut": true}})"));

    app.service.set_answerer([](const FakeService::Request& r) {
        return step4_book::chapter_answer(step4_book::chapter_of(r));
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    const size_t shown = app.dialogs.records.size();
    EXPECT_TRUE(button("btn_generate_chapters")->isEnabled());
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_records(shown + 2));
    std::vector<std::string> asked;
    for (const auto& request : app.service.step_requests()) {
        const std::string prompt = request.json["messages"].back()["content"];
        const size_t at = prompt.find("BAB ");
        asked.push_back(prompt.substr(at, prompt.find('\n', at) - at));
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"BAB 1: Pembuka", "BAB 3: Empat"}));
    const Json after = read_json(working_file(*project));
    EXPECT_EQ(after["chapters_content"]["2"], "Bab dua sudah ditulis, dan terpotong");
    EXPECT_EQ(after["chapters_content"]["1"], step4_book::chapter_text(1).toStdString());
    EXPECT_EQ(after["chapters_content"]["3"], step4_book::chapter_text(3).toStdString());
    EXPECT_EQ(after["chapter_notes"], Json::parse(R"({"2": {"cut": true}})"));
}

TEST_F(ShapedBookTest, AChangeDuringATaskIsRefusedWithTheWarning) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {});
    hold_step4(*project);
    const Json before = project->table_of_contents;
    const char* const buttons[] = {"btn_add_chapter", "btn_rename_chapter", "btn_remove_chapter",
                                   "btn_move_chapter_up", "btn_move_chapter_down"};
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Warning);
        button(name)->click();
        expect_last(busy_box());
    }
    release_step4();
    EXPECT_EQ(project->table_of_contents, before);
}

// Enhance after an edit by hand, then "↩️ Versi Sebelumnya": the edited text is back, byte for
// byte, and the enhanced one is kept as a version.
TEST_F(ShapedBookTest, AnEditIsBackAfterAnEnhanceByteForByte) {
    auto project = make_project({{1, "Satu"}}, {{"1", "Teks asli dari model."}});
    refill();
    const QString edited = q("Baris yang saya tulis sendiri,  dengan dua spasi.\n\n\tDan tab, dan "
                             "emoji ✍️ di akhir. ")
                               .repeated(3);
    edit_to(edited);
    app.service.reply_text(q("Teks hasil enhance."));
    app.dialogs.expect_dialog([](QDialog& d) {
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    app.dialogs.expect(Kind::Information);
    button("btn_enhance_content")->click();
    ASSERT_TRUE(wait_for_call());
    ASSERT_EQ(project->chapters_content["1"], "Teks hasil enhance.");

    app.dialogs.expect(Kind::Version, q("0"));
    app.dialogs.expect(Kind::Information);  // the library copy's auto-save is silent
    app.dialogs.records.clear();
    button("btn_restore_version")->click();
    ASSERT_FALSE(app.dialogs.records.empty());
    const auto& chooser = app.dialogs.records.front();
    EXPECT_EQ(chooser.kind, Kind::Version);
    ASSERT_EQ(chooser.items.size(), 2);
    EXPECT_EQ(chooser.current, 0);
    EXPECT_TRUE(chooser.items[0].contains(q("Sebelum Enhance"))) << chooser.items[0].toStdString();
    EXPECT_TRUE(
        chooser.items[0].contains(q("\"Baris yang saya tulis sendiri, dengan dua spasi. …\"")))
        << chooser.items[0].toStdString();
    EXPECT_TRUE(chooser.items[0].contains(q(" · 45 kata"))) << chooser.items[0].toStdString();
    EXPECT_TRUE(chooser.items[1].contains(q("Edit manual")));

    EXPECT_EQ(json_io::qstr(project->chapters_content["1"].get<std::string>()), edited);
    EXPECT_EQ(read_json(working_file(*project))["chapters_content"]["1"], edited.toStdString());
    EXPECT_EQ(view()->toPlainText(), edited);
    const auto versions = chapter_versions::versions(*project, q("1"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].text, q("Teks hasil enhance."));
    EXPECT_EQ(versions[1].text, q("Teks asli dari model."));
    // The library copy carries them too.
    EXPECT_TRUE(read_json(library_file(*project)).contains("chapter_versions"));
}

// Lanjutkan by hand: the request carries the stored text whole and the chapter's options; the
// result is the text so far and the continuation, every word once.
TEST_F(ShapedBookTest, LanjutkanKeepsEveryWord) {
    struct Case {
        const char* name;
        const char* stored;
        const char* reply;
        const char* result;  // nullptr: the chapter stays as it was
        bool cut_after;
    };
    const Case cases[] = {
        {"mid-sentence", "Paragraf pertama.\n\nKalimat ini terpotong di tengah",
         "kalimat dan kini selesai.",
         "Paragraf pertama.\n\nKalimat ini terpotong di tengah "
         "kalimat dan kini selesai.",
         false},
        {"inside a table", "Daftar harga:\n\n| Bahan | Harga |\n|---|---|\n| Kopi | 20.000 |",
         "\n\n| Gula | 5.000 |\n\nItulah daftarnya.",
         "Daftar harga:\n\n| Bahan | Harga |\n|---|---|\n| Kopi | 20.000 |\n| Gula | 5.000 "
         "|\n\nItulah daftarnya.",
         false},
        {"nothing added", "Bab ini berhenti di sini tanpa akhir", "berhenti di sini tanpa akhir",
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = make_project({{1, "Satu"}}, {{"1", c.stored}});
        project->set_chapter_cut(q("1"), true);
        project->set_chapter_options(q("1"), {true, true});
        project->save_project();
        refill();
        app.service.clear_requests();
        app.dialogs.records.clear();
        app.service.reply_text(q(c.reply));
        if (!c.result) app.dialogs.expect(Kind::Warning);
        button("btn_continue_chapter")->click();
        ASSERT_TRUE(wait_for_call());
        ASSERT_EQ(app.service.request_count(), 1u);
        const Json messages = app.service.requests()[0].json["messages"];
        EXPECT_EQ(messages[2]["content"], c.stored);
        const std::string prompt = messages[1]["content"];
        EXPECT_NE(prompt.find("- Tambahkan tabel atau data jika relevan"), std::string::npos);
        EXPECT_EQ(project->chapters_content["1"], c.result ? c.result : c.stored);
        EXPECT_EQ(project->is_chapter_cut(q("1")), c.cut_after);
        if (!c.result) {
            EXPECT_EQ(app.dialogs.records.back().title, q("Lanjutkan Tidak Menambah Teks"));
            EXPECT_TRUE(status().contains(q("masih terpotong"))) << status().toStdString();
            EXPECT_TRUE(chapter_versions::versions(*project, q("1")).empty());
        } else {
            // The text it replaced is a version.
            ASSERT_EQ(chapter_versions::versions(*project, q("1")).size(), 1u);
            EXPECT_EQ(chapter_versions::versions(*project, q("1"))[0].text, q(c.stored));
        }
    }
}

// After step 4 the box opens on the first chapter with "📕 Sampul" above it; the cover is drawn as
// the compiled book's, and the actions meant for one chapter refuse it and change nothing.
TEST_F(ShapedBookTest, TheCoverIsTheBoxsFirstEntryAfterStepFour) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {});
    project->metadata["title"] = "Kopi Rumahan";
    // The author as typed in the wizard, which step 4 takes into the book.
    auto* author = app.find<QLineEdit>(q("author_input"));
    author->setText(q("Rina Kusuma"));
    emit author->editingFinished();
    hold_step4(*project);
    release_step4();
    auto* cover = app.find<QLabel>(q("preview_cover"));
    auto* pages = qobject_cast<QStackedWidget*>(cover->parentWidget());
    ASSERT_TRUE(pages);
    ASSERT_EQ(combo()->itemText(0), q("📕 Sampul"));
    EXPECT_EQ(labels(), (QStringList{q("Bab 1: Satu"), q("Bab 2: Dua")}));
    EXPECT_EQ(chapter_box::chosen(combo()), 0);
    EXPECT_EQ(pages->currentWidget(), view());
    EXPECT_EQ(view()->toPlainText(), q("Bab yang ditulis step 4."));

    chapter_box::choose_cover(combo());
    EXPECT_EQ(pages->currentWidget(), cover);
    BookContent book;
    book.title = q("Kopi Rumahan");
    book.author = q("Rina Kusuma");
    const QImage drawn = cover_image(prepare(book)).scaledToHeight(480, Qt::SmoothTransformation);
    ASSERT_FALSE(cover->pixmap().isNull());
    EXPECT_TRUE(cover->pixmap().toImage() == QPixmap::fromImage(drawn).toImage());
    EXPECT_EQ(app.find<QLabel>(q("preview_word_count"))->text(), QString());

    const QString refused =
        q("📕 Sampul bukan bab: sampul hanya bisa dilihat di sini. Pilih bab untuk "
          "tindakan ini.");
    const size_t requests = app.service.request_count();
    const Json chapters = project->chapters_content;
    for (const char* name : {"btn_edit_chapter", "btn_regenerate_chapter", "btn_continue_chapter",
                             "btn_restore_version", "btn_enhance_content", "btn_quick_improve"}) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Warning);
        button(name)->click();
        expect_last({Kind::Warning, q("Tidak Ada Bab"), refused});
    }
    for (const char* name : {"action_generate_summary", "action_translate_chapter"}) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Warning);
        app.find<QAction>(q(name))->trigger();
        expect_last({Kind::Warning, q("Tidak Ada Bab"), refused});
    }
    EXPECT_TRUE(app.dialogs.all_expectations_met());
    EXPECT_EQ(app.service.request_count(), requests);
    EXPECT_EQ(project->chapters_content, chapters);
    EXPECT_EQ(pages->currentWidget(), cover);

    // A chapter chosen: its text is back.
    choose_entry(1);
    EXPECT_EQ(pages->currentWidget(), view());
    EXPECT_EQ(view()->toPlainText(), q("Bab yang ditulis step 4."));
    EXPECT_EQ(combo()->currentText(), q("Bab 2: Dua"));
}

// After a book is written against a service that reports usage, step 4's completion box and the
// monitor show its sum at the price entered for the model.
TEST_F(ShapedBookTest, TheMonitorShowsWhatTheBookCost) {
    app.services->app_settings.set(q("model"), "pena-9");
    app.services->app_settings.set(q("model_prices"),
                                   Json::parse(R"({"pena-9": {"input": 3, "output": 12}})"));
    app.services->ai_engine.reinitialize();
    make_project({{1, "Satu"}, {2, "Dua"}, {3, "Tiga"}}, {});
    qint64 sent_in = 0;
    qint64 sent_out = 0;
    std::mutex mutex;
    app.service.set_answerer([&](const FakeService::Request& r) {
        const qint64 n = step4_book::chapter_of(r);
        Json body = Json::parse(FakeService::completion_body(step4_book::chapter_text(n)));
        body["usage"] = {{"prompt_tokens", 1000 * n}, {"completion_tokens", 3000 + n}};
        std::lock_guard lock(mutex);
        sent_in += 1000 * n;
        sent_out += 3000 + n;
        return FakeService::Answer::with(200, body.dump());
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->setEnabled(true);
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_records(2));
    app.find<QTabWidget>(q("tabs"))->setCurrentIndex(3);
    // 6,000 in at $3 and 9,006 out at $12 a million tokens.
    ASSERT_EQ(sent_in, 6000);
    ASSERT_EQ(sent_out, 9006);
    // Step 4's completion box says what the run spent in one line of its own.
    const auto& done = app.dialogs.records.back();
    EXPECT_EQ(done.title, q("✅ Generation Complete!"));
    EXPECT_EQ(done.text.split(QLatin1Char('\n')).filter(q("💸")),
              QStringList{q("💸 Biaya proses ini: 6,000 token masuk, 9,006 token keluar · "
                            "$0.126072 · Rp 1,979")});
    EXPECT_EQ(app.find<QLabel>(q("book_cost_label"))->text(),
              q("💸 Biaya buku ini: 6,000 token masuk, 9,006 token keluar · $0.126072 · Rp 1,979"));
    EXPECT_EQ(app.find<QLabel>(q("last_run_cost_label"))->text(),
              q("💸 Biaya proses ini: 6,000 token masuk, 9,006 token keluar · $0.126072 · Rp "
                "1,979"));
    // Without a price: the tokens alone.
    app.services->app_settings.set(q("model_prices"), Json::object());
    app.find<QTabWidget>(q("tabs"))->setCurrentIndex(0);
    app.find<QTabWidget>(q("tabs"))->setCurrentIndex(3);
    EXPECT_EQ(app.find<QLabel>(q("book_cost_label"))->text(),
              q("💸 Biaya buku ini: 6,000 token masuk, 9,006 token keluar · harga belum diketahui "
                "untuk pena-9"));
}

TEST_F(ShapedBookTest, TheBrowserNamesEachFileAndMarksAutomaticSaves) {
    auto project = make_project({{1, "Satu"}}, {});
    project->metadata["title"] = "Kopi Rumahan";
    ProjectManager& library = app.services->project_manager;
    ASSERT_TRUE(library.auto_save_project(*project));
    ASSERT_TRUE(library.save_project(*project, q("Kopi Rumahan v1")).success);
    ProjectDialog browser(library, app.dialogs, app.window.get());
    ASSERT_EQ(browser.project_list->count(), 2);
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        const QListWidgetItem* item = browser.project_list->item(i);
        EXPECT_TRUE(item->text().startsWith(q("Kopi Rumahan\n📅 ")));
        lines << item->data(ProjectDialog::kNameLineRole).toString();
    }
    lines.sort();
    EXPECT_EQ(lines, (QStringList{q("💾 Kopi_Rumahan_v1"),
                                  q("🔄 Simpanan otomatis (%1)").arg(project->project_name())}));
}

// With streaming on and a service that refuses streams, a chapter written during step 4 shows its
// text as soon as it is stored.
TEST_F(ShapedBookTest, AChapterWrittenShowsAtOnceWhenStreamsAreRefused) {
    app.services->app_settings.set(q("stream_replies"), true);
    app.services->ai_engine.reinitialize();
    app.service.set_refusing_stream(true);
    make_project({{1, "Satu"}, {2, "Dua"}}, {});
    refill();
    app.service.set_answerer([](const FakeService::Request& r) {
        const qint64 n = step4_book::chapter_of(r);
        return step4_book::chapter_answer(n, n == 2 ? 1500 : 0);
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->setEnabled(true);
    button("btn_generate_chapters")->click();
    // While chapter 2 is written, chapter 1 chosen shows what was stored.
    ASSERT_TRUE(spin_until([&] {
        for (const auto& request : app.service.requests())
            if (step4_book::chapter_of(request) == 2) return true;
        return false;
    }));
    // The box follows the chapter being written; the user then picks the one before it.
    ASSERT_TRUE(spin_until([&] { return chapter_box::chosen(combo()) == 1; }));
    choose_entry(0);
    EXPECT_TRUE(
        spin_until([&] { return view()->toPlainText() == step4_book::chapter_text(1); }, 1000))
        << view()->toPlainText().toStdString();
    ASSERT_TRUE(wait_for_records(2));
}

}  // namespace
