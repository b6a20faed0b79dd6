// The Tools menu through the real window on the offscreen platform: its entries, what each one
// checks and asks, the request each tool sends, the result dialogs and their buttons, and the
// sharing rule while a task owns the project.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <tuple>

#include "app/services.h"
#include "modules/content_tools/ebook_tools.h"
#include "support/preview_fixture.h"
#include "ui/background_call.h"
#include "ui/main_window.h"
#include "ui/result_dialog.h"

// GoogleTest finds this overload through argument-dependent lookup, and QString lives in the
// global namespace, so the function has to stay outside the anonymous namespace below. Without it
// a failed comparison would not show the strings as readable UTF-8 text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::Box;
using preview_fixture::q;

// Each flow is scripted ahead: the service replies and the answers to the boxes are queued before
// the trigger, click or wait that uses them up. Boxes raised by the checks open inside trigger(),
// while the result dialog comes up later, as wait_for_call() spins the event loop. That is why
// status line, cursor and progress bar can be read in their busy state between the two.
class ToolsFlowTest : public preview_fixture::PreviewTest {
  protected:
    // QAction::trigger() runs the connected handler before it returns, so a warning or question
    // has already been answered when the next line of a test runs. A failed ASSERT here leaves
    // only this helper, not the calling test.
    void trigger(const char* name) {
        auto* action = app.find<QAction>(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }
    bool call_running() { return app.window->model_call->running(); }
    // The result is returned rather than asserted so that a test can stop with ASSERT_TRUE when
    // the call never ends. Tests read the effects of the result dialog straight after this, so
    // they rely on the dialog having been dealt with before the call stops counting as running.
    bool wait_for_call() {
        return spin_until([&] { return !call_running(); });
    }
    // The index must be below the number of requests received so far; expect_request() asserts
    // that before it calls this.
    Json sent(size_t i) { return app.service.requests().at(i).json; }
    // Pins the whole conversation: a single user message and no system message. The expected
    // prompt usually comes from the same EbookTools function the window uses, so a match proves
    // that the right title, text or project went in, not that the wording is right; tests that
    // care about the wording look for literal pieces as well.
    void expect_request(size_t i, const QString& prompt, int max_tokens, double temperature) {
        ASSERT_GT(app.service.request_count(), i);
        const Json body = sent(i);
        EXPECT_EQ(body["messages"].size(), 1u);
        EXPECT_EQ(body["messages"][0]["role"], "user");
        EXPECT_EQ(body["messages"][0]["content"], prompt.toStdString());
        EXPECT_EQ(body["max_tokens"], max_tokens);
        EXPECT_EQ(body["temperature"], temperature);
    }
    // The cast is unchecked, so this may only be given dialogs that really are a ResultDialog,
    // which holds for the drivers in these tests.
    static ResultDialog& result(QDialog& d) { return static_cast<ResultDialog&>(d); }
    // click() runs the button's handler before it returns, including any box the handler opens.
    // The answers to those boxes must therefore be queued before the driver runs. A button that is
    // disabled would ignore the click.
    static void press(QDialog& d, const char* name) {
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // Relies on the dialog's layout: the second item must be the button row, and each item in that
    // row must be a push button. A stretch or spacer there has no widget, and the cast result
    // would be null.
    static QStringList button_texts(QDialog& d) {
        QStringList texts;
        auto* row = d.layout()->itemAt(1)->layout();
        for (int i = 0; i < row->count(); ++i) {
            texts << static_cast<QPushButton*>(row->itemAt(i)->widget())->text();
        }
        return texts;
    }
    // Selecting everything and inserting over it changes the document the way typing does, whereas
    // setPlainText() would load a fresh text and reset the undo history.
    static void replace_text(QDialog& d, const QString& text) {
        QTextEdit* edit = result(d).text_edit;
        edit->selectAll();
        edit->insertPlainText(text);
    }
    // Looks the dialog over as it comes up, then closes it (the discard question is scripted by
    // the test where the text was not kept).
    static ScriptedDialogs::Driver look(std::function<void(ResultDialog&)> check) {
        // The check is captured by value because the driver runs long after look() has returned
        // and its parameter is gone. Whatever the check itself captures by reference must still be
        // alive when the test waits for the call.
        return [check](QDialog& d) {
            check(result(d));
            press(d, "btn_close");
        };
    }
    // Needed wherever a result dialog is closed with a text that was neither saved nor appended.
    // After a successful save or append the dialog closes without asking, so queueing this there
    // would leave an expectation unmet.
    void expect_discard_question(bool yes = true) {
        app.dialogs.expect(Kind::Question, yes ? q("yes") : q("no"));
    }
    // Chapter texts are keyed by the chapter number as a string. A missing key reads as an empty
    // string, so this cannot tell a chapter without an entry from one with an empty text.
    std::string stored(const std::shared_ptr<EbookProject>& project, const char* key) {
        return project->chapters_content.value(key, std::string());
    }
};

TEST_F(ToolsFlowTest, TheMenuHoldsFiveEntriesInOrder) {
    auto* menu = app.find<QMenu>(q("tools_menu"));
    ASSERT_TRUE(menu);
    const auto actions = menu->actions();
    // Six actions for five entries, because QMenu lists the separator as an action too; the
    // nullptr in the table marks its place.
    ASSERT_EQ(actions.size(), 6);
    const char* const texts[] = {"📝 Generate Summary", "🌍 Translate Chapter", nullptr,
                                 "📋 Generate ALL Summaries", "📢 Generate Marketing Copy",
                                 // Doubled, so the menu shows the "&" as written.
                                 "📖 Generate Intro && Conclusion"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->isSeparator(), texts[i] == nullptr);
        if (texts[i]) {
            EXPECT_EQ(actions[i]->text(), q(texts[i]));
        }
    }
}

// No project, no chapter chosen, an unwritten chapter, no chapter texts, no table of contents:
// each entry stops with its warning and sends nothing.
TEST_F(ToolsFlowTest, EachEntryChecksWhatItNeeds) {
    const char* const all[] = {"action_generate_summary", "action_translate_chapter",
                               "action_generate_all_summaries", "action_generate_marketing",
                               "action_generate_intro_conclusion"};
    for (const char* name : all) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Warning);
        trigger(name);
        expect_last({Kind::Warning, q("Tidak Ada Proyek"), q("Tidak ada proyek aktif!")});
    }

    // The project now exists, but the chapter list has not been refilled yet, so no chapter is
    // chosen. That isolates the missing choice from the missing text, which is tested after
    // refill().
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"2", "Teks dua."}});
    const std::pair<const char*, const char*> no_chapter[] = {
        {"action_generate_summary", "Pilih bab yang ingin di-summarize!"},
        {"action_translate_chapter", "Pilih bab yang ingin ditranslate!"},
    };
    for (const auto& [name, text] : no_chapter) {
        app.dialogs.expect(Kind::Warning);
        trigger(name);
        expect_last({Kind::Warning, q("Tidak Ada Bab"), q(text)});
    }
    // Refilling selects the first chapter, and only chapter 2 has a text, so the two
    // single-chapter tools now get past the choice and stop at the empty content.
    refill();
    ASSERT_EQ(combo()->currentText(), q("Bab 1: Satu"));
    for (const char* name : {"action_generate_summary", "action_translate_chapter"}) {
        app.dialogs.expect(Kind::Warning);
        trigger(name);
        expect_last({Kind::Warning, q("Konten Kosong"), q("Bab ini belum memiliki konten!")});
    }

    // The table of contents still has two entries here, which shows that this tool looks for
    // written chapters and not just for planned ones.
    project->chapters_content = Json::object();
    app.dialogs.expect(Kind::Warning);
    trigger("action_generate_all_summaries");
    expect_last({Kind::Warning, q("Tidak Ada Konten"), q("Generate konten bab dulu!")});

    // The other two tools are stopped by the empty table of contents alone; the marketing and
    // introduction tests further down run them on projects without any chapter text.
    project->table_of_contents = Json::array();
    for (const char* name : {"action_generate_marketing", "action_generate_intro_conclusion"}) {
        app.dialogs.expect(Kind::Warning);
        trigger(name);
        expect_last({Kind::Warning, q("Tidak Ada TOC"), q("Generate daftar isi dulu!")});
    }

    // A label whose number has no entry stops without a word; one without a number ends in the
    // error box.
    combo()->addItem(q("Bab 9: Hilang"));
    combo()->setCurrentIndex(combo()->count() - 1);
    // Emptying the record of earlier warnings is what lets the next check prove that neither tool
    // opened a box.
    app.dialogs.records.clear();
    trigger("action_generate_summary");
    trigger("action_translate_chapter");
    EXPECT_TRUE(app.dialogs.records.empty());
    combo()->addItem(q("Bab sembilan: Rusak"));
    combo()->setCurrentIndex(combo()->count() - 1);
    for (const char* name : {"action_generate_summary", "action_translate_chapter"}) {
        app.dialogs.expect(Kind::Critical);
        trigger(name);
        expect_last({Kind::Critical, q("Error"),
                     q("Error: the chapter label holds no chapter number: Bab sembilan: Rusak")});
        // The error path has to leave the normal cursor behind, or the window would look busy with
        // no call running.
        EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
    }
    // One count at the end covers every step above, since the requests are never cleared in this
    // test.
    EXPECT_EQ(app.service.request_count(), 0u);
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

// No to a question, or the language chooser cancelled: nothing is sent and neither the status line
// nor the cursor changes.
TEST_F(ToolsFlowTest, AnsweringNoOrCancellingTheChooserChangesNothing) {
    // Three chapters are planned and one is written. The question below must say 3, so its number
    // comes from the table of contents and not from the texts that will be sent.
    make_project({{1, "Satu"}, {2, "Dua"}, {3, "Tiga"}}, {{"1", "Teks satu."}});
    refill();
    const QString status_before = status();
    const std::pair<const char*, Box> questions[] = {
        {"action_generate_all_summaries",
         {Kind::Question, q("Generate All Summaries"),
          q("Generate summary untuk semua 3 bab?\n\n⏱️ Proses ini memakan waktu beberapa "
            "menit.\n💵 Akan menggunakan API credits.\n\nLanjutkan?")}},
        {"action_generate_marketing",
         {Kind::Question, q("Generate Marketing Copy"),
          q("Generate marketing materials untuk ebook ini?\n\nAkan membuat:\n✅ Product "
            "Description\n✅ Tagline\n✅ Bullet Points\n✅ Email Subject Lines\n✅ Social Media "
            "Posts\n\nLanjutkan?")}},
        {"action_generate_intro_conclusion",
         {Kind::Question, q("Generate Intro & Conclusion"),
          q("Generate Introduction dan Conclusion untuk ebook?\n\n✅ Professional Introduction "
            "(400-600 words)\n✅ Powerful Conclusion (300-500 words)\n\nLanjutkan?")}},
    };
    for (const auto& [name, box] : questions) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Question, q("no"));
        trigger(name);
        expect_last(box);
        EXPECT_EQ(app.dialogs.records.back().parent, app.window.get());
        EXPECT_EQ(status(), status_before);
        EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
        EXPECT_FALSE(call_running());
    }

    // An empty optional stands for the chooser being cancelled, as opposed to a language being
    // picked.
    app.dialogs.expect(Kind::Item, std::nullopt);
    trigger("action_translate_chapter");
    const auto& chooser = app.dialogs.records.back();
    EXPECT_EQ(chooser.kind, Kind::Item);
    EXPECT_EQ(chooser.title, q("Select Language"));
    EXPECT_EQ(chooser.text, q("Translate ke bahasa:"));
    // The order matters as well as the names, because index 0 is preselected and must stay
    // English.
    EXPECT_EQ(chooser.items, (QStringList{q("English"), q("Spanish"), q("French"), q("German"),
                                          q("Japanese"), q("Chinese"), q("Arabic")}));
    EXPECT_EQ(chooser.current, 0);
    EXPECT_EQ(status(), status_before);
    EXPECT_FALSE(call_running());
    EXPECT_EQ(app.service.request_count(), 0u);
}

// While step 4 owns the project every entry waits. A compilation only reads, so a tool may run
// beside it, but appending a summary writes the project and waits for the compilation too.
TEST_F(ToolsFlowTest, TheEntriesWaitForATaskAndAppendWaitsForACompile) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Teks satu."}});
    refill();
    hold_step4(*project);
    // Clears what came up while step 4 was being started, so that the count of five after the loop
    // is exactly one refusal for each entry.
    app.dialogs.records.clear();
    for (const char* name :
         {"action_generate_summary", "action_translate_chapter", "action_generate_all_summaries",
          "action_generate_marketing", "action_generate_intro_conclusion"}) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Warning);
        trigger(name);
        expect_last(busy_box());
    }
    EXPECT_EQ(app.dialogs.records.size(), 5u);
    release_step4();
    refill();
    // Chapter 1 is the only one with a text; any other choice would end in the empty-content
    // warning instead of starting a call.
    combo()->setCurrentIndex(0);

    project->metadata["title"] = "Judul";
    project->metadata["niche"] = "Kebun";
    // A summary beside a compilation. Its reply would take a minute: the compilation ends first,
    // then the call is stopped.
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(q("Terlambat.")));
    slow.delay_ms = 60000;
    app.service.push(slow);
    hold_compile();
    trigger("action_generate_summary");
    EXPECT_TRUE(call_running());
    // One model call at a time: a second tool waits.
    app.dialogs.expect(Kind::Warning);
    // The project has a table of contents, so the only thing that can stop this tool is the
    // summary call still in flight. The busy box therefore shows that the tools share one call.
    trigger("action_generate_marketing");
    expect_last(busy_box());
    release_compile();
    app.window->model_call->cancel();
    // This can be queued after cancel() because the box about the stopped call only appears once
    // the event loop runs in the wait below.
    app.dialogs.expect(Kind::Information);
    ASSERT_TRUE(wait_for_call());
    expect_last(
        {Kind::Information, q("⏹ Dihentikan"), q("Dihentikan: tidak ada hasil yang disimpan.")});

    // Appending while a compilation runs waits for it.
    app.service.reply_text(q("Ringkasan."));
    trigger("action_generate_summary");
    // Read while the summary is still on its way, so it is the state of the file before Append
    // could touch it.
    const QByteArray disk_before = read_all(working_file(*project));
    app.dialogs.expect_dialog([&](QDialog& d) {
        // The compilation starts only when the dialog is already open. Append must therefore check
        // for a running task at the moment it is pressed; a check made when the tool was started
        // would have passed.
        hold_compile();
        press(d, "btn_append");
        press(d, "btn_close");
    });
    // The order follows the presses: Append is refused with a warning, then Close asks about
    // discarding, because a refused append does not count as keeping the text.
    app.dialogs.expect(Kind::Warning);
    expect_discard_question();
    ASSERT_TRUE(wait_for_call());
    // The last record is the discard question, so the refusal is the one before it.
    EXPECT_EQ(app.dialogs.records[app.dialogs.records.size() - 2].title, q("Proses Berjalan"));
    EXPECT_EQ(stored(project, "1"), "Teks satu.");
    EXPECT_EQ(read_all(working_file(*project)), disk_before);
    release_compile();
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

// The chapter summary: its request, the dialog, Copy with the text as edited, and Append pressed
// twice, which leaves two exact blocks in memory, on disk and on screen but not in the library.
TEST_F(ToolsFlowTest, ChapterSummaryIsCopiedAndAppended) {
    // The braces look like template fields. They must come through as ordinary text, and the
    // stored chapter is compared with them still in place.
    auto project = make_project({{1, "Satu {title}"}, {2, "Dua"}},
                                {{"1", "Teks satu {content}."}, {"2", "Teks dua."}});
    refill();
    app.service.reply_text(q("Ringkasan bab satu."));
    // The no-break space is there on purpose: QTextEdit::toPlainText() turns it into an ordinary
    // space, so copying or appending through that function would fail the comparisons with this
    // string.
    const QString edited = q("Ringkasan yang diedit\u00a0tangan.");
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Summary - Bab 1"));
        EXPECT_EQ(d.minimumSize(), QSize(600, 400));
        EXPECT_EQ(d.parent(), app.window.get());
        EXPECT_EQ(button_texts(d),
                  (QStringList{q("📋 Copy to Clipboard"), q("➕ Append to Chapter"), q("✅ Close")}));
        EXPECT_EQ(result(d).text_edit->toPlainText(), q("Ringkasan bab satu."));
        // The status line still shows the running message while the dialog is open; the success
        // message is only expected after it has been closed.
        EXPECT_EQ(status(), q("📝 Generating summary for Bab 1..."));
        replace_text(d, edited);
        press(d, "btn_copy");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), edited);
        press(d, "btn_append");
        press(d, "btn_append");
        press(d, "btn_close");  // kept: no question
    });
    // One box for Copy and one for each of the two Append presses. With the dialog itself as the
    // first record, this makes the four records counted below.
    app.dialogs.expect(Kind::Information);
    app.dialogs.expect(Kind::Information);
    app.dialogs.expect(Kind::Information);
    trigger("action_generate_summary");
    EXPECT_EQ(status(), q("📝 Generating summary for Bab 1..."));
    EXPECT_EQ(app.window->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(app.window->progress_bar->maximum(), 0);  // busy
    ASSERT_TRUE(wait_for_call());
    EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(app.window->progress_bar->maximum(), 100);

    expect_request(0, EbookTools::summary_prompt(q("Satu {title}"), q("Teks satu {content}.")), 800,
                   0.5);
    const auto& r = app.dialogs.records;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].title, q("Copied"));
    EXPECT_EQ(r[1].text, q("✅ Text copied to clipboard!"));
    EXPECT_EQ(r[2].title, q("Success"));
    EXPECT_EQ(r[2].text, q("✅ Summary appended to Bab 1!"));
    const QString rule(50, QLatin1Char('='));
    const QString block = q("\n\n") + rule + q("\nCHAPTER SUMMARY\n") + rule + q("\n\n") + edited;
    // Both presses add a full block behind what is already there, so a repeated append neither
    // replaces the earlier block nor is dropped as a duplicate.
    const QString expected = q("Teks satu {content}.") + block + block;
    EXPECT_EQ(stored(project, "1"), expected.toStdString());
    EXPECT_EQ(read_json(working_file(*project))["chapters_content"]["1"], expected.toStdString());
    // The raw text keeps the no-break space but separates paragraphs with U+2029, which is turned
    // back into newlines before comparing.
    EXPECT_EQ(view()->document()->toRawText().replace(QChar::ParagraphSeparator, '\n'), expected);
    EXPECT_EQ(stored(project, "2"), "Teks dua.");
    // Append writes the working file only; the copy in the library must not come into being
    // through it.
    EXPECT_FALSE(QFileInfo::exists(library_file(*project)));
    EXPECT_EQ(status(), q("✅ Summary generated!"));
    const QString log = log_text();
    EXPECT_EQ(log.count(q("INFO - Summary appended to chapter 1\n")), 2);
    EXPECT_TRUE(log.contains(q("INFO - Summary generated for chapter 1\n")));
}

// Appending while the working file cannot be written keeps the text in memory and says so.
TEST_F(ToolsFlowTest, AnAppendThatCannotBeWrittenIsNotReportedAsSuccess) {
    auto project = make_project({{1, "Satu"}}, {{"1", "Lama."}});
    refill();
    block_working_folder(*project);
    app.service.reply_text(q("Ringkas."));
    app.dialogs.expect_dialog([&](QDialog& d) {
        press(d, "btn_append");
        press(d, "btn_close");
    });
    // This warning takes the place of the success box. No discard question is queued, because the
    // text did reach the project in memory and the dialog treats it as kept.
    app.dialogs.expect(Kind::Warning);
    trigger("action_generate_summary");
    ASSERT_TRUE(wait_for_call());
    EXPECT_EQ(app.dialogs.records.back().title, q("File Tidak Tersimpan"));
    EXPECT_TRUE(app.dialogs.records.back().text.startsWith(
        q("Summary ditambahkan ke Bab 1 di memori, tetapi file kerja tidak bisa ditulis:\n")));
    EXPECT_TRUE(QString::fromStdString(stored(project, "1")).endsWith(q("\n\nRingkas.")));
}

// Japanese and a language outside the list reach the prompt by their names; Chinese is shown and
// saved as a new text file, the project left as it was.
TEST_F(ToolsFlowTest, TranslationAsksTheLanguageAndSavesTheText) {
    auto project = make_project({{1, "Satu"}, {3, "Tiga"}}, {{"3", "Teks tiga."}});
    refill();
    // Row 1 holds chapter 3, so row and chapter number differ. Code that worked out the number as
    // row plus one would ask for chapter 2, which does not exist here.
    combo()->setCurrentIndex(1);
    // Japanese is turned into its Indonesian name, "Jepang", while Korean, which has no such name,
    // is passed on as it is. The closing line uses the English name in capitals in both cases.
    const std::tuple<const char*, const char*, const char*> languages[] = {
        {"Japanese", "bahasa Jepang.\n", "\nTRANSLATED VERSION IN JAPANESE:\n"},
        {"Korean", "bahasa Korean.\n", "\nTRANSLATED VERSION IN KOREAN:\n"},
    };
    for (const auto& [language, first, last] : languages) {
        SCOPED_TRACE(language);
        // Forgets the request of the previous round, so that index 0 is the current language each
        // time.
        app.service.clear_requests();
        app.dialogs.expect(Kind::Item, q(language));
        app.dialogs.expect_dialog(look([&](ResultDialog& d) {
            EXPECT_EQ(d.windowTitle(), q("Translated - Bab 3 (%1)").arg(q(language)));
        }));
        expect_discard_question();
        trigger("action_translate_chapter");
        EXPECT_EQ(status(), q("🌍 Translating Bab 3 to %1...").arg(q(language)));
        ASSERT_TRUE(wait_for_call());
        expect_request(0, EbookTools::translation_prompt(q("Tiga"), q("Teks tiga."), q(language)),
                       3500, 0.3);
        const QString prompt = QString::fromStdString(sent(0)["messages"][0]["content"]);
        EXPECT_TRUE(prompt.contains(q(first)));
        EXPECT_TRUE(prompt.endsWith(q(last)));
    }

    app.service.reply_text(q("第三章的文本。"));
    app.dialogs.expect(Kind::Item, q("Chinese"));
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Translated - Bab 3 (Chinese)"));
        EXPECT_EQ(d.minimumSize(), QSize(700, 500));
        EXPECT_EQ(button_texts(d),
                  (QStringList{q("💾 Save as New Chapter"), q("📋 Copy"), q("✅ Close")}));
        press(d, "btn_save");
        press(d, "btn_close");
    });
    // Saving first asks for a file and then reports success. The answer is a bare file name, which
    // is why the message, the log line and the file read back all use the same relative path.
    app.dialogs.expect(Kind::SaveFile, q("terjemahan.txt"));
    app.dialogs.expect(Kind::Information);
    trigger("action_translate_chapter");
    ASSERT_TRUE(wait_for_call());
    const auto& r = app.dialogs.records;
    // The record before the final message is the file chooser; its text is the suggested file
    // name, built from project name, chapter number and language.
    EXPECT_EQ(r[r.size() - 2].title, q("Save Translated Chapter"));
    EXPECT_EQ(r[r.size() - 2].text, project->project_name() + q("_chapter_3_Chinese.txt"));
    expect_last(
        {Kind::Information, q("Saved"), q("✅ Translated chapter saved to:\nterjemahan.txt")});
    EXPECT_EQ(read_all(q("terjemahan.txt")), q("第三章的文本。").toUtf8());
    EXPECT_EQ(stored(project, "3"), "Teks tiga.");
    EXPECT_EQ(status(), q("✅ Translation complete!"));
    const QString log = log_text();
    EXPECT_TRUE(log.contains(q("INFO - Chapter 3 translated to Chinese\n")));
    EXPECT_TRUE(log.contains(q("INFO - Translated chapter saved: terjemahan.txt\n")));
}

// Ten chapter entries, four written, one summary failing: the question counts ten, four calls go
// out, and the dialog shows the three that came back, without claiming they were stored.
TEST_F(ToolsFlowTest, AllSummariesOfTenChaptersWithFourWritten) {
    // Chapter 5 has an entry whose text is empty. It must count as unwritten: five entries exist,
    // yet only chapters 2, 4, 7 and 9 lead to a request.
    auto project = make_project(
        {{1, "B1"},
         {2, "B2"},
         {3, "B3"},
         {4, "B4"},
         {5, "B5"},
         {6, "B6"},
         {7, "B7"},
         {8, "B8"},
         {9, "B9"},
         {10, "B10"}},
        {{"2", "Teks 2."}, {"4", "Teks 4."}, {"7", "Teks 7."}, {"9", "Teks 9."}, {"5", ""}});
    // Replies are used in the order of the requests: chapter 2 gets R2, chapter 4 gets the reply
    // without content, chapter 7 gets R7 and chapter 9 gets R9. The failure in second place shows
    // that the run carries on after it.
    app.service.reply_text(q("R2"));
    app.service.reply_null_content();
    app.service.reply_text(q("R7"));
    app.service.reply_text(q("R9"));
    // Chapter 4 is missing from the text and from the count of 3, with no gap or placeholder. Each
    // block ends with a blank line, the last one too.
    const QString text =
        q("✅ Berhasil generate 3 summaries!\n\n"
          "Summary hanya ada di dialog ini; simpan ke file agar tidak hilang.\n\n"
          "=== BAB 2 ===\nR2\n\n=== BAB 7 ===\nR7\n\n=== BAB 9 ===\nR9\n\n");
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("All Summaries"));
        EXPECT_EQ(d.minimumSize(), QSize(700, 500));
        EXPECT_EQ(button_texts(d), (QStringList{q("💾 Save to File"), q("✅ Close")}));
        EXPECT_EQ(result(d).current_text(), text);
        EXPECT_FALSE(result(d).current_text().contains(q("tersimpan")));
        press(d, "btn_save");
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::SaveFile, q("ringkasan.txt"));
    app.dialogs.expect(Kind::Information);
    trigger("action_generate_all_summaries");
    EXPECT_TRUE(app.dialogs.records.front().text.startsWith(q("Generate summary untuk semua 10")));
    EXPECT_EQ(status(), q("📝 Generating all summaries..."));
    ASSERT_TRUE(wait_for_call());

    ASSERT_EQ(app.service.request_count(), 4u);
    // The first and the last request are enough to show that empty chapters are skipped and that
    // the calls go out in chapter order.
    expect_request(0, EbookTools::summary_prompt(q("B2"), q("Teks 2.")), 800, 0.5);
    expect_request(3, EbookTools::summary_prompt(q("B9"), q("Teks 9.")), 800, 0.5);
    const auto& r = app.dialogs.records;
    EXPECT_EQ(r[r.size() - 2].title, q("Save Summaries"));
    EXPECT_EQ(r[r.size() - 2].text, project->project_name() + q("_summaries.txt"));
    expect_last({Kind::Information, q("Saved"), q("✅ Summaries saved to:\nringkasan.txt")});
    EXPECT_EQ(read_all(q("ringkasan.txt")), text.toUtf8());
    EXPECT_EQ(stored(project, "2"), "Teks 2.");
    EXPECT_EQ(status(), q("✅ All summaries generated!"));
    const QString log = log_text();
    EXPECT_TRUE(log.contains(q("INFO - Generated summaries for 3 chapters\n")));
    EXPECT_TRUE(log.contains(q("INFO - Summaries saved to: ringkasan.txt\n")));
    // The run changes the bar's format to count chapters, so the percentage format has to be put
    // back for the next task.
    EXPECT_EQ(app.window->progress_bar->format(), q("%p%"));
}

// While the summaries are made the progress bar counts them ("k of n") and Cancel ends the run
// after the chapter in hand; the summaries made are shown as usual, with their real count.
TEST_F(ToolsFlowTest, AllSummariesShowProgressAndStopOnCancel) {
    make_project({{1, "Satu"}, {2, "Dua"}, {3, "Tiga"}, {4, "Empat"}},
                 {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}});
    for (int i = 1; i <= 4; ++i) {
        FakeService::Answer answer =
            FakeService::Answer::with(200, FakeService::completion_body(q("Ringkasan %1").arg(i)));
        // The delay keeps each chapter in hand long enough for the test to see the bar move and to
        // press Cancel before the reply is in.
        answer.delay_ms = 400;
        app.service.push(answer);
    }
    app.dialogs.expect(Kind::Question, q("yes"));
    trigger("action_generate_all_summaries");
    auto* cancel = app.find<QPushButton>(q("btn_cancel_summaries"));
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(cancel->isEnabled());
    QProgressBar* bar = app.window->progress_bar;
    // The button stands beside the progress bar.
    const auto rows = cancel->parentWidget()->layout()->findChildren<QHBoxLayout*>();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](QHBoxLayout* row) {
        return row->indexOf(bar) >= 0 && row->indexOf(cancel) == row->indexOf(bar) + 1;
    }));
    // Waits for the moment when chapter 1 is done and chapter 2 has been asked for. Pressing
    // Cancel now lets chapter 2 finish, which is why exactly two summaries are expected; pressing
    // it at another moment would change that number.
    ASSERT_TRUE(spin_until([&] { return app.service.request_count() == 2 && bar->value() == 1; }));
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->text(), q("1 of 4"));

    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_TRUE(result(d).current_text().startsWith(q("✅ Berhasil generate 2 summaries!")));
        EXPECT_TRUE(result(d).current_text().endsWith(
            q("=== BAB 1 ===\nRingkasan 1\n\n=== BAB 2 ===\nRingkasan 2\n\n")));
        press(d, "btn_close");
    });
    expect_discard_question();
    cancel->click();
    // The button goes dead at once although the run goes on until the current reply is in, so a
    // second press has no effect.
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(status(), q("⏹️ Menghentikan setelah bab yang sedang diringkas..."));
    ASSERT_TRUE(wait_for_call());
    // Still two: the replies queued for chapters 3 and 4 are never fetched.
    EXPECT_EQ(app.service.request_count(), 2u);
    EXPECT_EQ(status(), q("⏹️ Dihentikan: 2 summaries sudah dibuat."));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->format(), q("%p%"));
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

// Closing differs from Cancel: it does not wait for the chapter in hand but breaks off its
// request, and close() returns only after the call has ended.
TEST_F(ToolsFlowTest, ClosingTheWindowDuringAllSummariesAbortsAndWaits) {
    make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "a"}, {"2", "b"}});
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(q("Terlambat.")));
    slow.delay_ms = 60000;
    app.service.push(slow);
    app.dialogs.expect(Kind::Question, q("yes"));
    trigger("action_generate_all_summaries");
    // The first request must have reached the service before the window is closed, otherwise the
    // test would not cover breaking off a reply that is being waited for.
    ASSERT_TRUE(spin_until([&] { return app.service.request_count() == 1; }));

    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Question, q("yes"));
    QElapsedTimer clock;
    clock.start();
    app.window->close();
    EXPECT_LT(clock.elapsed(), 20000);  // far from the minute the reply would take
    EXPECT_FALSE(call_running());
    // Delivers whatever the ended call may still have queued. A result or "stopped" box arriving
    // now would raise the record count above one.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.dialogs.records.size(), 1u);   // the exit question only
    EXPECT_EQ(app.service.request_count(), 1u);  // the second chapter was never asked for
    EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
}

// Marketing copy of a project without title, niche and audience: "Untitled" in the prompt; the
// dialog copies and saves the text.
TEST_F(ToolsFlowTest, MarketingCopyIsCopiedAndSaved) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {});
    // With the keys erased rather than left empty, the prompt has to fall back by itself:
    // "Untitled" for the title and nothing for niche and audience.
    for (const char* key : {"title", "niche", "target_audience"}) project->metadata.erase(key);
    const QString copy = q("=== TAGLINE (1 sentence) ===\nTumbuh bersama.");
    app.service.reply_text(copy);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Marketing Copy"));
        EXPECT_EQ(d.minimumSize(), QSize(800, 600));
        EXPECT_EQ(button_texts(d),
                  (QStringList{q("💾 Save to File"), q("📋 Copy All"), q("✅ Close")}));
        press(d, "btn_copy");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copy);
        press(d, "btn_save");
        press(d, "btn_close");
    });
    // The order follows the buttons: the copy message, the file chooser, then the message that the
    // file was saved.
    app.dialogs.expect(Kind::Information);
    app.dialogs.expect(Kind::SaveFile, q("pemasaran.txt"));
    app.dialogs.expect(Kind::Information);
    trigger("action_generate_marketing");
    EXPECT_EQ(status(), q("📢 Generating marketing copy..."));
    ASSERT_TRUE(wait_for_call());
    expect_request(0, EbookTools::marketing_prompt(*project), 2000, 0.7);
    EXPECT_TRUE(QString::fromStdString(sent(0)["messages"][0]["content"])
                    .contains(q("JUDUL: Untitled\nNICHE: \nTARGET AUDIENCE: \n\nDAFTAR ISI "
                                "(preview):\n- Satu\n- Dua\n\n")));
    const auto& r = app.dialogs.records;
    EXPECT_EQ(r[r.size() - 2].title, q("Save Marketing Copy"));
    EXPECT_EQ(r[r.size() - 2].text, project->project_name() + q("_marketing.txt"));
    expect_last({Kind::Information, q("Saved"), q("✅ Marketing copy saved to:\npemasaran.txt")});
    EXPECT_EQ(read_all(q("pemasaran.txt")), copy.toUtf8());
    EXPECT_EQ(status(), q("✅ Marketing copy generated!"));
    EXPECT_TRUE(log_text().contains(q("INFO - Marketing copy generated\n")));
    EXPECT_TRUE(log_text().contains(q("INFO - Marketing copy saved: pemasaran.txt\n")));
}

TEST_F(ToolsFlowTest, IntroductionAndConclusionAreJoinedAndSaved) {
    auto project = make_project({{1, "Satu"}}, {});
    for (const char* key : {"title", "niche", "target_audience"}) project->metadata.erase(key);
    // The tool makes two calls one after the other, so the first reply becomes the introduction
    // and the second the conclusion. Swapping the requests would swap the texts in the joined
    // result.
    app.service.reply_text(q("Pembuka."));
    app.service.reply_text(q("Penutup."));
    const QString joined =
        q("=== INTRODUCTION ===\n\nPembuka.\n\n\n=== CONCLUSION ===\n\nPenutup.");
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Introduction & Conclusion"));
        EXPECT_EQ(d.minimumSize(), QSize(800, 600));
        EXPECT_EQ(button_texts(d), (QStringList{q("💾 Save to File"), q("📋 Copy All"),
                                                q("📖 Masukkan ke buku"), q("✅ Close")}));
        EXPECT_EQ(result(d).current_text(), joined);
        press(d, "btn_save");
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::SaveFile, q("pembuka.txt"));
    app.dialogs.expect(Kind::Information);
    trigger("action_generate_intro_conclusion");
    EXPECT_EQ(status(), q("📖 Generating intro & conclusion..."));
    ASSERT_TRUE(wait_for_call());
    expect_request(0, EbookTools::introduction_prompt(*project), 1500, 0.7);
    expect_request(1, EbookTools::conclusion_prompt(*project), 1200, 0.7);
    // Unlike in the marketing prompt, a missing title stays empty here and is not replaced by
    // "Untitled"; the conclusion prompt likewise shows empty quotes.
    EXPECT_TRUE(QString::fromStdString(sent(0)["messages"][0]["content"])
                    .contains(q("\nTITLE: \nNICHE: \n")));
    EXPECT_TRUE(
        QString::fromStdString(sent(1)["messages"][0]["content"]).contains(q("titled: \"\"\n")));
    const auto& r = app.dialogs.records;
    EXPECT_EQ(r[r.size() - 2].title, q("Save Intro & Conclusion"));
    EXPECT_EQ(r[r.size() - 2].text, project->project_name() + q("_intro_conclusion.txt"));
    expect_last({Kind::Information, q("Saved"), q("✅ Intro & Conclusion saved to:\npembuka.txt")});
    EXPECT_EQ(read_all(q("pembuka.txt")), joined.toUtf8());
    EXPECT_EQ(status(), q("✅ Intro & Conclusion generated!"));
    EXPECT_TRUE(log_text().contains(q("INFO - Intro & Conclusion generated\n")));
    EXPECT_TRUE(log_text().contains(q("INFO - Intro & Conclusion saved: pembuka.txt\n")));
}

}  // namespace
