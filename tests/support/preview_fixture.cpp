/*
 * Backs the preview tests with a real main window, a project of chosen content and scripted
 * answers to its dialogs. The helpers work the window's own widgets and compare the boxes
 * ScriptedDialogs recorded with the expected ones. make_project fills and saves the data, and
 * refill has the window show it. The hold_ and release_ pairs split a running task in two: the
 * first clicks its button, the second queues the closing box and runs the event loop until that
 * box is recorded.
 */
#include "support/preview_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/services.h"
#include "support/chapter_box.h"
#include "ui/edit_dialog.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

namespace preview_fixture {

void PreviewTest::SetUp() {
    app.start();
    app.window->show();
}

QPushButton* PreviewTest::button(const char* name) {
    auto* b = app.find<QPushButton>(QString::fromLatin1(name));
    EXPECT_TRUE(b) << name;
    return b;
}

QComboBox* PreviewTest::combo() { return app.find<QComboBox>(q("preview_chapter_combo")); }

QTextEdit* PreviewTest::view() { return app.find<QTextEdit>(q("preview_text")); }

QString PreviewTest::status() { return app.window->status_label->text(); }

QStringList PreviewTest::labels() { return chapter_box::entries(combo()); }

void PreviewTest::choose_entry(int position) { chapter_box::choose(combo(), position); }

std::shared_ptr<EbookProject> PreviewTest::make_project(
    std::initializer_list<std::pair<int, const char*>> toc,
    std::initializer_list<std::pair<const char*, const char*>> chapters) {
    auto project =
        app.services->ebook_generator.create_new_project(q("Ide buku yang cukup panjang"));
    // Starting from an empty array keeps an empty `toc` an array rather than null. Table numbers
    // are integers but chapter keys are strings: number 1 here goes with key "1" below.
    project->table_of_contents = Json::array();
    for (const auto& [number, title] : toc) {
        project->table_of_contents.push_back(
            Json{{"chapter_number", number}, {"chapter_title", title}});
    }
    project->chapters_content = Json::object();
    for (const auto& [key, text] : chapters) project->chapters_content[key] = text;
    project->save_project();
    return project;
}

void PreviewTest::refill() { button("btn_refresh_preview")->click(); }

void PreviewTest::expect_last(const Box& box) {
    ASSERT_FALSE(app.dialogs.records.empty());
    const auto& r = app.dialogs.records.back();
    EXPECT_EQ(r.kind, box.kind);
    EXPECT_EQ(r.title.toStdString(), box.title.toStdString());
    EXPECT_EQ(r.text.toStdString(), box.text.toStdString());
}

Box PreviewTest::busy_box() {
    return {UserDialogs::Kind::Warning, q("Proses Berjalan"),
            q("Masih ada proses yang berjalan. Tunggu hingga selesai.")};
}

void PreviewTest::edit_to(const QString& text) {
    // The dialog step must be queued before the Information step, because the click on btn_save
    // happens inside the driver and its box takes the next step in the script.
    app.dialogs.expect_dialog([text](QDialog& d) {
        auto& dialog = static_cast<EditDialog&>(d);
        dialog.text_edit->selectAll();
        dialog.text_edit->insertPlainText(text);
        d.findChild<QPushButton*>(q("btn_save"))->click();
    });
    app.dialogs.expect(UserDialogs::Kind::Information);
    button("btn_edit_chapter")->click();
}

bool PreviewTest::wait_for_records(size_t count, int timeout_ms) {
    // `count` is a total since the start of the test, not an increase: with 3 boxes already
    // recorded, waiting for one more means passing 4.
    return spin_until([&] { return app.dialogs.records.size() >= count; }, timeout_ms);
}

QString PreviewTest::log_text() { return QString::fromUtf8(read_all(q("logs/app.log"))); }

QString PreviewTest::working_file(const EbookProject& project) {
    return *project.project_path + q("/project.json");
}

QString PreviewTest::library_file(const EbookProject& project) {
    return q("projects/%1.json").arg(project.project_name());
}

Json PreviewTest::read_json(const QString& path) {
    auto doc = json_io::parse(read_all(path), nullptr);
    return doc ? *doc : Json();
}

void PreviewTest::block_working_folder(const EbookProject& project) {
    ASSERT_TRUE(QDir(*project.project_path).removeRecursively());
    // The closed file stays on disk under the folder's old name, and no path can be created
    // beneath a plain file.
    QFile blocker(*project.project_path);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

void PreviewTest::hold_step4(EbookProject&) {
    app.service.set_default_text(q("Bab yang ditulis step 4."));
    button("btn_generate_chapters")->setEnabled(true);
    app.dialogs.expect(UserDialogs::Kind::Question, q("yes"));
    button("btn_generate_chapters")->click();
}

void PreviewTest::release_step4() {
    const size_t before = app.dialogs.records.size();
    // Queued here and not in hold_step4, so that boxes a test provokes in between can have their
    // own steps first; the script is matched strictly in order.
    app.dialogs.expect(UserDialogs::Kind::Information);
    ASSERT_TRUE(wait_for_records(before + 1));
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
}

void PreviewTest::hold_compile() {
    button("btn_compile")->setEnabled(true);
    button("btn_compile")->click();
}

void PreviewTest::release_compile() {
    const size_t before = app.dialogs.records.size();
    // A finished compilation reports itself with a question, so it needs an answer; "no" declines
    // what it offers.
    app.dialogs.expect(UserDialogs::Kind::Question, q("no"));
    ASSERT_TRUE(wait_for_records(before + 1));
    EXPECT_EQ(app.dialogs.records.back().title, q("Sukses!"));
}

}  // namespace preview_fixture
