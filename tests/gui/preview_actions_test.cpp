// The preview's row of chapter actions through the real window on the offscreen platform: the row,
// the common start of every action, Edit, Regenerate, Export TXT and the sharing rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include "app/services.h"
#include "support/app_fixture.h"
#include "support/preview_fixture.h"
#include "ui/edit_dialog.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

// Clicks the chapter action buttons of a real main window and checks what each click leaves
// behind: recorded dialogs, the project in memory, its files, the log and the requests that
// reached the fake service. A test usually builds a project, fills the chapter box, registers the
// answers to the coming dialogs and only then clicks, because boxes raised in the click handler
// are answered before click() returns. Work done by the worker thread reports later, so those
// tests wait for a number of dialog records. PrintTo makes googletest show a QString as quoted
// text when a comparison fails.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;

// Adds nothing to the shared fixture; deriving from it gives these tests a suite name of their
// own.
class PreviewActionsTest : public preview_fixture::PreviewTest {};

TEST_F(PreviewActionsTest, TheRowHasItsButtonsInOrderUnderTheTextView) {
    const char* const names[] = {
        "btn_edit_chapter",    "btn_regenerate_chapter", "btn_continue_chapter",
        "btn_restore_version", "btn_enhance_content",    "btn_quick_improve",
        "btn_tools",           "btn_export_txt",         "btn_refresh_preview"};
    const char* const texts[] = {
        "✏️ Edit", "🔄 Regenerate", "⏩ Lanjutkan", "↩️ Versi Sebelumnya",
        "🎨 Enhance",   "✅ Improve",    "🔧 Tools ▼",   "💾 Export TXT",
        "🔄 Refresh"};
    // Buttons placed in a nested layout have the widget that owns the outer layout as parent, so
    // the row is reached as the last item of that widget's layout. Another item placed after the
    // row would make this lookup miss it.
    QWidget* row_parent = button(names[0])->parentWidget();
    auto* row = qobject_cast<QHBoxLayout*>(
        row_parent->layout()->itemAt(row_parent->layout()->count() - 1)->layout());
    // The cast gives null when the last item is not a horizontal layout, and the lines below
    // dereference it.
    ASSERT_TRUE(row);
    ASSERT_EQ(row->count(), 10);  // nine buttons and a stretch
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(row->itemAt(i)->widget(), button(names[i]));
        EXPECT_EQ(button(names[i])->text(), q(texts[i]));
        EXPECT_TRUE(button(names[i])->isEnabled());
    }
    // spacerItem() is null for a widget or a nested layout, so this proves that the tenth item is
    // the stretch.
    EXPECT_TRUE(row->itemAt(9)->spacerItem());
    EXPECT_TRUE(button("btn_enhance_content")->styleSheet().contains(q("#9b59b6")));
    EXPECT_TRUE(button("btn_enhance_content")->styleSheet().contains(q("#8e44ad")));
    EXPECT_TRUE(button("btn_tools")->styleSheet().contains(q("#e67e22")));
    EXPECT_TRUE(button("btn_tools")->styleSheet().contains(q("#d35400")));
    EXPECT_EQ(button("btn_tools")->menu(), app.find<QMenu>(q("tools_menu")));
    // Plain text keeps characters such as < and & in a status message from being read as markup.
    EXPECT_EQ(app.window->status_label->textFormat(), Qt::PlainText);
}

// The common start: no project, no chapter chosen, a chapter without text.
TEST_F(PreviewActionsTest, EachActionChecksProjectChapterAndText) {
    // One line for each action under test, with the warning text it gives when no chapter is
    // chosen and whether it refuses a chapter without text. The three loops below read the same
    // table, each skipping the rows its check does not concern.
    struct Row {
        const char* button;
        const char* no_chapter;  // nullptr: the action needs no chapter
        bool needs_text;
    };
    const Row rows[] = {
        {"btn_edit_chapter", "Pilih bab yang ingin diedit!", false},
        {"btn_regenerate_chapter", "Pilih bab yang ingin di-regenerate!", false},
        {"btn_enhance_content", "Pilih bab yang ingin di-enhance!", true},
        {"btn_quick_improve", "Pilih bab yang ingin di-improve!", true},
        {"btn_export_txt", nullptr, false},
    };
    // The project check comes first for all five actions, including Export TXT, which needs no
    // chapter.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        app.dialogs.expect(Kind::Warning);
        button(row.button)->click();
        expect_last({Kind::Warning, q("Tidak Ada Proyek"), q("Tidak ada proyek aktif!")});
    }
    // Refresh with no project empties the box and says nothing.
    combo()->addItem(q("Bab 1: sisa"));
    button("btn_refresh_preview")->click();
    EXPECT_EQ(combo()->count(), 0);

    // The chapter box is still empty after this, since it was cleared above and is not filled
    // until refill(). That is what brings the second loop to the missing chapter rather than the
    // missing project.
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"2", "Teks dua."}});
    for (const Row& row : rows) {
        if (!row.no_chapter) continue;
        SCOPED_TRACE(row.button);
        app.dialogs.expect(Kind::Warning);
        button(row.button)->click();
        expect_last({Kind::Warning, q("Tidak Ada Bab"), q(row.no_chapter)});
    }
    // Filling the box selects its first entry, chapter 1, and only chapter 2 has text. The third
    // loop therefore passes the project and chapter checks and stops at the empty content.
    refill();
    ASSERT_EQ(combo()->currentText(), q("Bab 1: Satu"));
    for (const Row& row : rows) {
        if (!row.needs_text) continue;
        SCOPED_TRACE(row.button);
        app.dialogs.expect(Kind::Warning);
        button(row.button)->click();
        expect_last({Kind::Warning, q("Konten Kosong"), q("Bab ini belum memiliki konten!")});
    }
    // Every click so far was refused or purely local, so nothing may have been sent.
    EXPECT_EQ(app.service.request_count(), 0u);
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

// A label whose number has no entry: Edit, Enhance and Improve do nothing at all, Regenerate hands
// the number on and the worker reports it. A label that holds no number ends in each action's
// error box.
TEST_F(PreviewActionsTest, LabelsWithoutAnEntryOrANumber) {
    // Text is stored under "9" but the table names only chapter 1. An action that looked only at
    // the stored text would wrongly find something to work on.
    make_project({{1, "Satu"}}, {{"1", "Teks satu."}, {"9", "Teks sembilan."}});
    combo()->addItem(q("Bab 9: Hilang"));
    combo()->setCurrentIndex(combo()->count() - 1);
    // Starts the count afresh, both for the emptiness check below and for the two records awaited
    // after Regenerate.
    app.dialogs.records.clear();
    for (const char* name : {"btn_edit_chapter", "btn_enhance_content", "btn_quick_improve"}) {
        button(name)->click();
    }
    EXPECT_TRUE(app.dialogs.records.empty());
    EXPECT_EQ(app.service.request_count(), 0u);

    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Critical);
    button("btn_regenerate_chapter")->click();
    // The question is answered inside the click, while the error comes from the worker, hence the
    // wait for the second record.
    ASSERT_TRUE(wait_for_records(2));
    expect_last({Kind::Critical, q("Error"), q("Chapter 9 not found")});

    // One past the 64-bit range is no number: it does not wrap onto another chapter.
    combo()->addItem(q("Bab 9223372036854775808: Jauh"));
    combo()->setCurrentIndex(combo()->count() - 1);
    // The prefixes differ by action, and the two content actions put a line feed before the
    // reason. The boxes appear within the click, so no wait is needed.
    const std::pair<const char*, const char*> catches[] = {
        {"btn_edit_chapter", "Error editing chapter: "},
        {"btn_regenerate_chapter", "Error: "},
        {"btn_enhance_content", "Error enhancing content:\n"},
        {"btn_quick_improve", "Error improving content:\n"},
    };
    for (const auto& [name, prefix] : catches) {
        SCOPED_TRACE(name);
        app.dialogs.expect(Kind::Critical);
        button(name)->click();
        EXPECT_EQ(app.dialogs.records.back().title, q("Error"));
        EXPECT_EQ(app.dialogs.records.back().text,
                  q(prefix) + q("the chapter label holds no chapter number: Bab "
                                "9223372036854775808: Jauh"));
    }
    const QString log = log_text();
    EXPECT_TRUE(log.contains(q("ERROR - Error in enhance content: the chapter label")));
    EXPECT_TRUE(log.contains(q("ERROR - Error in quick improve: the chapter label")));
}

// Hand-edited numbers: only a JSON integer that fits 64 bits is a chapter number.
TEST_F(PreviewActionsTest, HandEditedChapterNumbersFollowOneRule) {
    auto project = make_project({}, {{"3", "Tiga."}});
    // Of these seven entries three survive: -2, 9223372036854775807 and the final 3. The string
    // "3", the fraction 3.0, the value above the signed 64-bit range and the entry without a
    // number are dropped. The labels keep table order and are not sorted by number.
    project->table_of_contents = Json::parse(R"([
        {"chapter_number": "3", "chapter_title": "Teks"},
        {"chapter_number": 3.0, "chapter_title": "Pecahan"},
        {"chapter_number": 18446744073709551615, "chapter_title": "Terlalu besar"},
        {"chapter_number": -2, "chapter_title": "Negatif"},
        {"chapter_number": 9223372036854775807, "chapter_title": "Terbesar"},
        {"chapter_title": "Tanpa nomor"},
        {"chapter_number": 3}])");
    refill();
    EXPECT_EQ(labels(), (QStringList{q("Bab -2: Negatif"), q("Bab 9223372036854775807: Terbesar"),
                                     q("Bab 3: ")}));
    // Index 2 is the third surviving label, not the third table entry. It is chapter 3, whose text
    // is found under the key "3".
    choose_entry(2);
    EXPECT_EQ(view()->toPlainText(), q("Tiga."));
    // The entry without a title edits with an empty title in its header.
    app.dialogs.expect_dialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Edit Bab 3"));
        EXPECT_EQ(d.findChildren<QLabel*>().first()->text(), q("✏️ Edit Bab 3: "));
        d.reject();
    });
    button("btn_edit_chapter")->click();
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

TEST_F(PreviewActionsTest, EditAcceptedStoresWritesAndLogsCancelledDoesNothing) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"2", "Teks dua yang lama."}});
    refill();
    choose_entry(1);
    const QString working = working_file(*project);
    // The bytes are kept so that a cancelled edit can be shown to leave the file exactly as it
    // was.
    const QByteArray before = read_all(working);

    // Cancelled: nothing stored, written or logged.
    app.dialogs.expect_dialog([](QDialog& d) { d.reject(); });
    button("btn_edit_chapter")->click();
    EXPECT_EQ(read_all(working), before);
    EXPECT_FALSE(log_text().contains(q("edited manually")));

    // The no-break space is the point of this text: QTextEdit::toPlainText() would turn it into an
    // ordinary space, so an editor saving through that call would lose it.
    const QString edited = q("Teks dua yang baru, ditulis tangan.\u00a0") + QString(80, 'x');
    app.dialogs.expect_dialog([&](QDialog& d) {
        // The cast is unchecked and relies on the Edit button opening an EditDialog.
        auto& dialog = static_cast<EditDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), q("Edit Bab 2"));
        EXPECT_EQ(dialog.text_edit->toPlainText(), q("Teks dua yang lama."));
        EXPECT_EQ(dialog.parent(), app.window.get());
        // Selecting everything first makes the insertion replace the old text instead of adding to
        // it.
        dialog.text_edit->selectAll();
        dialog.text_edit->insertPlainText(edited);
        d.findChild<QPushButton*>(q("btn_save"))->click();
    });
    app.dialogs.expect(Kind::Information);
    button("btn_edit_chapter")->click();
    expect_last({Kind::Information, q("Sukses"), q("Bab 2 berhasil diupdate!")});
    // An accepted edit must reach three places: the project in memory, the working file and the
    // library file checked below.
    EXPECT_EQ(project->chapters_content["2"], edited.toStdString());
    EXPECT_EQ(read_json(working)["chapters_content"]["2"], edited.toStdString());
    // toRawText() keeps the no-break space. It would show paragraph breaks as U+2029, but this
    // text is a single paragraph, so it can be compared directly.
    EXPECT_EQ(view()->document()->toRawText(), edited);  // the no-break space kept
    EXPECT_TRUE(log_text().contains(q("INFO - Chapter 2 edited manually\n")));
    EXPECT_EQ(read_json(library_file(*project))["chapters_content"]["2"], edited.toStdString());

    // A chapter not written yet opens an empty editor.
    choose_entry(0);
    app.dialogs.expect_dialog([](QDialog& d) {
        EXPECT_EQ(static_cast<EditDialog&>(d).text_edit->toPlainText(), QString());
        d.reject();
    });
    button("btn_edit_chapter")->click();
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

// The working folder cannot be written (a file stands in its place): the text lives in memory and
// the box says so, instead of "Sukses".
TEST_F(PreviewActionsTest, AFailedWriteIsNotReportedAsSuccess) {
    auto project = make_project({{1, "Satu"}}, {{"1", "Lama."}});
    refill();
    block_working_folder(*project);
    app.dialogs.expect_dialog([](QDialog& d) {
        auto& dialog = static_cast<EditDialog&>(d);
        dialog.text_edit->selectAll();
        dialog.text_edit->insertPlainText(QString(120, 'n'));
        d.findChild<QPushButton*>(q("btn_save"))->click();
    });
    app.dialogs.expect(Kind::Warning);
    button("btn_edit_chapter")->click();
    const auto& box = app.dialogs.records.back();
    EXPECT_EQ(box.title, q("File Tidak Tersimpan"));
    EXPECT_TRUE(
        box.text.startsWith(q("Bab 1 berhasil diupdate di memori, tetapi file kerja tidak "
                              "bisa ditulis:\nCannot create folder ")))
        << box.text.toStdString();
    // The edit is kept in memory even though the write failed, so the user's text is not lost.
    EXPECT_EQ(project->chapters_content["1"], std::string(120, 'n'));
}

TEST_F(PreviewActionsTest, RegenerateAsksThenRunsTheWorkerTask) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"2", "Lama."}});
    refill();
    choose_entry(1);
    const QString status_before = status();

    app.dialogs.expect(Kind::Question, q("no"));
    button("btn_regenerate_chapter")->click();
    expect_last({Kind::Question, q("Konfirmasi"),
                 q("Regenerate Bab 2?\n\nKonten lama akan diganti dengan yang baru dari AI.\n\n"
                   "Lanjutkan?")});
    // Declining must leave no trace: the same status text and no worker running.
    EXPECT_EQ(status(), status_before);
    EXPECT_FALSE(app.window->generator_thread->isRunning());

    app.service.reply_text(q("Teks dua yang baru."));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_regenerate_chapter")->click();
    // Checked before any waiting, because the final result is delivered only once the event loop
    // runs again.
    EXPECT_EQ(status(), q("🔄 Sedang regenerate Bab 2..."));
    EXPECT_TRUE(button("btn_regenerate_chapter")->isEnabled());
    // Three records in all: the declined question, the accepted one and the success box.
    ASSERT_TRUE(wait_for_records(3));
    expect_last({Kind::Information, q("Sukses"), q("Bab 2 berhasil di-regenerate!")});
    EXPECT_EQ(project->chapters_content["2"], "Teks dua yang baru.");
    // The declined click sent nothing, so the first request belongs to the accepted one.
    const Json sent = app.service.requests().at(0).json;
    EXPECT_EQ(sent["max_tokens"], 2000);
}

TEST_F(PreviewActionsTest, ExportTxtWritesTheBookText) {
    auto project = make_project({{1, "Satu"}, {2, "Dua 日本"}}, {{"1", "Isi satu 😀\nbaris"}});
    project->metadata["title"] = "Buku";
    // Taken after the title is set, so that the expected text and the export are built from the
    // same project state.
    const QString expected_text = app.services->ebook_generator.get_all_chapters_text();

    // Cancelled: nothing written.
    app.dialogs.expect(Kind::SaveFile, QString());
    // An empty path is how a cancelled file dialog answers.
    button("btn_export_txt")->click();
    expect_last({Kind::SaveFile, q("Simpan ke TXT"), project->project_name() + q(".txt")});
    // The paths in this test are relative, so a stray export would land in the current directory.
    EXPECT_TRUE(QDir().entryList({q("*.txt")}).isEmpty());

    app.dialogs.expect(Kind::SaveFile, q("buku.txt"));
    app.dialogs.expect(Kind::Information);
    button("btn_export_txt")->click();
    expect_last({Kind::Information, q("Sukses"), q("File berhasil disimpan:\nbuku.txt")});
    // UTF-8 without a byte-order mark, line feeds as they are on this platform.
    EXPECT_EQ(read_all(q("buku.txt")), expected_text.toUtf8());
    EXPECT_TRUE(log_text().contains(q("INFO - Project exported to TXT: buku.txt\n")));

    // No table of contents: an empty file, reported as written.
    project->table_of_contents = Json::array();
    app.dialogs.expect(Kind::SaveFile, q("kosong.txt"));
    app.dialogs.expect(Kind::Information);
    button("btn_export_txt")->click();
    // The file must exist and be empty; with no chapters listed, the stored text of chapter 1 is
    // not exported.
    EXPECT_EQ(read_all(q("kosong.txt")), QByteArray());

    // A path that cannot be written: a critical box and an ERROR line, and nothing claimed.
    QFile blocker(q("penghalang"));
    // An ordinary file now has the name that the next path uses as a folder, so opening anything
    // beneath it fails.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    app.dialogs.expect(Kind::SaveFile, q("penghalang/buku.txt"));
    app.dialogs.expect(Kind::Critical);
    button("btn_export_txt")->click();
    const auto& box = app.dialogs.records.back();
    EXPECT_EQ(box.title, q("Error"));
    EXPECT_TRUE(box.text.startsWith(q("Error saving file: "))) << box.text.toStdString();
    // The log line must carry the same text as the box, word for word.
    EXPECT_TRUE(log_text().contains(q("ERROR - ") + box.text + q("\n")));
    EXPECT_FALSE(log_text().contains(q("exported to TXT: penghalang")));
}

// While step 4 owns the project every action of the row warns and changes nothing; Export TXT and
// Refresh only read and run during a compilation.
TEST_F(PreviewActionsTest, DuringATaskTheActionsWaitAndReadingOnesRunBesideACompile) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Satu."}});
    refill();
    choose_entry(0);
    // Step 4 stays unfinished until release_step4(), so each click in between meets a busy
    // project.
    hold_step4(*project);

    const QString view_before = view()->toPlainText();
    const char* const all[] = {"btn_edit_chapter",    "btn_regenerate_chapter",
                               "btn_enhance_content", "btn_quick_improve",
                               "btn_export_txt",      "btn_refresh_preview"};
    // Cleared so that the size check after the loop counts exactly one warning for each of the six
    // buttons.
    app.dialogs.records.clear();
    for (const char* name : all) {
        app.dialogs.expect(Kind::Warning);
        button(name)->click();
        expect_last(busy_box());
    }
    EXPECT_EQ(view()->toPlainText(), view_before);
    EXPECT_EQ(chapter_box::count(combo()), 2);
    EXPECT_EQ(app.dialogs.records.size(), 6u);
    release_step4();

    // A compile only reads: exporting and refreshing go on beside it.
    project->metadata["title"] = "Judul";
    // The metadata is changed between the two held tasks, so the test never edits the project
    // while one of them is using it.
    project->metadata["niche"] = "Kebun";
    hold_compile();
    app.dialogs.expect(Kind::SaveFile, q("selama.txt"));
    app.dialogs.expect(Kind::Information);
    button("btn_export_txt")->click();
    EXPECT_TRUE(QFileInfo::exists(q("selama.txt")));
    button("btn_refresh_preview")->click();
    EXPECT_EQ(chapter_box::count(combo()), 2);
    app.dialogs.expect(Kind::Warning);
    // Edit would change the project, so it is still refused while the compilation reads it.
    button("btn_edit_chapter")->click();
    expect_last(busy_box());
    release_compile();
}

}  // namespace
