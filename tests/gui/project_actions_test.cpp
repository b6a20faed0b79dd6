// File › New Project, Save Project and Load Project through the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include "app/services.h"
#include "support/app_fixture.h"
#include "support/chapter_box.h"
#include "support/log_capture.h"
#include "support/project_browser.h"
#include "support/saved_books.h"
#include "support/window_state.h"
#include "ui/main_window.h"

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the global
// namespace beside QString. In the anonymous namespace below it would not be found, and a failed
// comparison would not print the text as a quoted string.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
namespace browser = project_browser;

// Both questions are compared whole with EXPECT_EQ, so a changed line break or blank line fails as
// surely as a changed word.
const QString kAskNew = QStringLiteral(
    "Buat proyek baru?\n\nProyek saat ini akan ditutup.\nPastikan sudah disimpan!\n\nLanjutkan?");
const QString kAskLoad = QStringLiteral(
    "Muat proyek lain?\n\nProyek saat ini akan ditutup.\nPastikan sudah disimpan!\n\nLanjutkan?");

// The first arg() fills %1 and the second fills %2: "N/A" with 2 ends in "Judul: N/A", a line
// break and "Bab: 2", each after its icon.
QString loaded_text(const QString& title, int count) {
    return QStringLiteral("✅ Proyek berhasil dimuat!\n\n📄 Judul: %1\n📚 Bab: %2")
        .arg(title)
        .arg(count);
}

// GoogleTest builds a new fixture for each test, so no window, script or project object in `app`
// carries over. The tests share one order: queue the expected dialogs with their answers, trigger
// the action, then read the records. The queue has to be filled first because the dialogs come up
// while trigger() is still running.
class ActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.start();
        app.window->show();
    }
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing widget is
    // reported by name with EXPECT_TRUE and the null pointer is still handed back.
    template <class T>
    T* w(const char* name) {
        T* widget = app.find<T>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // QAction::trigger() emits its signal synchronously, which is why the tests can check the
    // outcome on the very next line.
    void trigger(const char* action) { app.find<QAction>(QString::fromLatin1(action))->trigger(); }
    EbookGenerator& generator() { return app.services->ebook_generator; }
    // Needs at least one record. Tests that go on to index records or rely on their number assert
    // the size first.
    const ScriptedDialogs::Record& last() { return app.dialogs.records.back(); }
    QStringList screen() { return window_state::screen(*app.window); }

    // Loads the saved project `path` through the File menu and the browser, answering Yes.
    void load(const QString& path) {
        // The window asks only when a project is open, so the question is queued only then. This
        // must be decided before the trigger, because loading itself sets current_project.
        if (generator().current_project) app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
        app.dialogs.expect_dialog(browser::pick(path));
        app.dialogs.expect(Kind::Information);
        trigger("action_load_project");
        // An expectation left over here means a step of the load never came up, for example the
        // closing message after a failed load.
        EXPECT_TRUE(app.dialogs.all_expectations_met());
    }
    // A first book on screen: loaded, with a title picked from a titles list.
    void show_first_book() {
        // A book of three chapters, two of them with text. An ASSERT that fails in this helper
        // leaves only the helper, not the test that called it.
        ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Pertama.json"),
                                       saved_books::book(QStringLiteral("Pertama"), 3, 2)));
        load(QStringLiteral("projects/Pertama.json"));
        // The titles, the selected row, the second chapter and the progress value are all set away
        // from their starting state. A later reset, or an unwanted change, then shows up in
        // screen() or in the checks for empty widgets and a zero bar.
        w<QListWidget>("titles_list")->addItems({QStringLiteral("Judul A"), QStringLiteral("B")});
        w<QListWidget>("titles_list")->setCurrentRow(1);
        chapter_box::choose(w<QComboBox>("preview_chapter_combo"), 1);
        app.window->progress_bar->setValue(35);
        // Drops the dialogs of the load, so that a test which goes on to expect one record counts
        // only its own.
        app.dialogs.records.clear();
    }

    AppFixture app;
};

TEST_F(ActionsTest, NewProjectAsksOnlyWhenABookIsOpenAndNoChangesNothing) {
    // Right after start-up nothing is asked.
    LogLines log;
    app.dialogs.expect(Kind::Information);
    trigger("action_new_project");
    // One record means that the message was the only dialog: a question before it would have made
    // two.
    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(last().title, QStringLiteral("Proyek Baru"));
    EXPECT_EQ(last().text, QStringLiteral("Proyek baru berhasil dibuat!"));
    auto first = generator().current_project;
    // ASSERT rather than EXPECT, because the next lines dereference the project.
    ASSERT_TRUE(first);
    EXPECT_EQ(json_io::string_or(first->metadata, "idea", {}), QStringLiteral("Untitled Idea"));
    // The new project is already on disk at this point, without any save by the user.
    EXPECT_TRUE(QFile::exists(*first->project_path + QStringLiteral("/project.json")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO New project created")));

    show_first_book();
    const auto shown = generator().current_project;
    // Both snapshots are taken after the book is loaded and before the action runs, because
    // loading itself changes the screen and writes files.
    const QStringList before = screen();
    const QStringList files = window_state::disk();
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    trigger("action_new_project");
    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(last().title, QStringLiteral("Konfirmasi"));
    EXPECT_EQ(last().text, kAskNew);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(window_state::disk(), files);
    // This compares which project object is current, so replacing it with another one of equal
    // content would fail too.
    EXPECT_EQ(generator().current_project, shown);

    // Yes: everything of the old book is cleared, the buttons stay as they were.
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    trigger("action_new_project");
    EXPECT_NE(generator().current_project, shown);
    EXPECT_EQ(w<QLineEdit>("idea_input")->text(), QString());
    EXPECT_EQ(w<QListWidget>("titles_list")->count(), 0);
    EXPECT_EQ(w<QTextEdit>("niche_result")->toPlainText(), QString());
    EXPECT_EQ(w<QListWidget>("toc_list")->count(), 0);
    EXPECT_EQ(w<QComboBox>("preview_chapter_combo")->count(), 0);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QString());
    EXPECT_EQ(app.window->progress_bar->value(), 0);
    EXPECT_EQ(app.window->status_label->text(), QStringLiteral("✅ Ready"));
    // The loaded book, with three chapters and two texts, had enabled both buttons. They are still
    // expected to be enabled although the chapter lists are now empty.
    EXPECT_TRUE(w<QPushButton>("btn_generate_chapters")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("btn_compile")->isEnabled());
}

TEST_F(ActionsTest, SaveAsksForANameAndSavesUnderIt) {
    LogLines log;
    // Without a project the action ends at this warning and never gets as far as asking for a
    // name.
    app.dialogs.expect(Kind::Warning);
    trigger("action_save_project");
    EXPECT_EQ(last().title, QStringLiteral("Tidak Ada Proyek"));
    EXPECT_EQ(last().text, QStringLiteral("Tidak ada proyek aktif untuk disimpan!"));

    auto project = generator().create_new_project(QStringLiteral("Ide buku"));
    // The colon and the blanks show that the title is offered in the input field as it stands.
    // Only the name typed there is turned into a file name: "Versi A" becomes Versi_A.json.
    project->metadata["title"] = "Buku: Panduan Sukses";
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Input, QStringLiteral("Versi A"));
    app.dialogs.expect(Kind::Information);
    trigger("action_save_project");
    ASSERT_EQ(app.dialogs.records.size(), 2u);
    const auto& input = app.dialogs.records[0];
    EXPECT_EQ(input.title, QStringLiteral("Simpan Proyek"));
    EXPECT_EQ(input.text, QStringLiteral("Nama proyek:"));
    EXPECT_EQ(input.initial, QStringLiteral("Buku: Panduan Sukses"));
    EXPECT_EQ(last().title, QStringLiteral("Sukses"));
    EXPECT_EQ(last().text, QStringLiteral("✅ Proyek berhasil disimpan!\n\n📁 File: "
                                          "Versi_A.json\n📂 Lokasi: projects"));
    const auto saved = json_io::parse(read_all(QStringLiteral("projects/Versi_A.json")), nullptr);
    ASSERT_TRUE(saved);
    // The file is compared with the project in memory after the save, so anything that saving adds
    // to the metadata must be in both.
    EXPECT_EQ((*saved)["metadata"], project->metadata);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO Project saved: projects/Versi_A.json")));

    // Cancelled or empty: nothing is written and nothing is said. Blanks are a name.
    const QStringList files = window_state::disk();
    app.dialogs.records.clear();
    // An expectation without an answer stands for Cancel, while the empty QString below is an
    // empty name that was confirmed. Two triggers must leave exactly two records, so neither is
    // followed by a message.
    app.dialogs.expect(Kind::Input);
    trigger("action_save_project");
    app.dialogs.expect(Kind::Input, QString());
    trigger("action_save_project");
    EXPECT_EQ(app.dialogs.records.size(), 2u);
    EXPECT_EQ(window_state::disk(), files);
    // The three blanks leave nothing in front of the extension, so the file is called just
    // ".json". Unlike the empty name, this one does save.
    app.dialogs.expect(Kind::Input, QStringLiteral("   "));
    app.dialogs.expect(Kind::Information);
    trigger("action_save_project");
    EXPECT_TRUE(QFile::exists(QStringLiteral("projects/.json")));
    EXPECT_TRUE(last().text.contains(QStringLiteral("📁 File: .json\n")));

    // The prefill: "Untitled" without a title member, an empty field for an empty title.
    for (const auto& [title, prefill] :
         {std::pair<std::optional<std::string>, QString>{std::nullopt, QStringLiteral("Untitled")},
          {std::string(), QString()}}) {
        // The first pass removes the member and the second stores an empty string. A missing title
        // and an empty one must stay apart: only the missing one falls back to "Untitled".
        if (title) {
            project->metadata["title"] = *title;
        } else {
            project->metadata.erase("title");
        }
        // The input is cancelled each time, so the prefill is recorded without another save.
        app.dialogs.expect(Kind::Input);
        trigger("action_save_project");
        EXPECT_EQ(last().initial, prefill);
    }
}

// A name taken by a folder is said so at once: no question whose Yes could only fail.
TEST_F(ActionsTest, SavingOntoAFolderNameSaysSoAndAsksNothing) {
    auto project = generator().create_new_project(QStringLiteral("Ide buku"));
    project->metadata["title"] = "Buku Saya";
    // The path exists but is no file. A check for mere existence would take it for a saved book
    // and ask whether to replace it.
    QDir().mkpath(QStringLiteral("projects/Terhalang.json"));  // a folder where the file would go
    LogLines log;
    app.dialogs.expect(Kind::Input, QStringLiteral("Terhalang"));
    app.dialogs.expect(Kind::Warning);
    trigger("action_save_project");
    EXPECT_TRUE(app.dialogs.all_expectations_met());
    ASSERT_EQ(app.dialogs.records.size(), 2u);
    EXPECT_EQ(last().title, QStringLiteral("Nama Sudah Dipakai"));
    EXPECT_EQ(last().text, QStringLiteral("Nama ini sudah dipakai oleh sebuah folder:\n\n📁 "
                                          "projects/Terhalang.json\n\nSimpan proyek dengan nama "
                                          "lain."));
    EXPECT_TRUE(QFileInfo(QStringLiteral("projects/Terhalang.json")).isDir());
    // The refused name must not become the book's own file, since the own file is later written
    // without a question.
    EXPECT_FALSE(project->library_file);
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("INFO Project saved: projects/")));

    // Another name saves as usual.
    app.dialogs.expect(Kind::Input, QStringLiteral("Terbuka"));
    app.dialogs.expect(Kind::Information);
    trigger("action_save_project");
    EXPECT_TRUE(app.dialogs.all_expectations_met());
    // isFile() is used rather than an existence check, because a folder of that name would pass
    // the latter.
    EXPECT_TRUE(QFileInfo(QStringLiteral("projects/Terbuka.json")).isFile());
}

TEST_F(ActionsTest, AFailedSaveShowsTheLibrarysMessage) {
    // A project has to be open, or the action would stop at the warning about no active project
    // before asking for a name.
    generator().create_new_project(QStringLiteral("Ide buku"));
    // A file where the library's folder should be: no saved project can be written.
    ASSERT_TRUE(QDir(QStringLiteral("projects")).removeRecursively());
    // Opening for writing and closing leaves an empty file called "projects", so no path below it
    // can be created. Unlike removed write permissions, this also stops a privileged user.
    QFile blocker(QStringLiteral("projects"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogLines log;
    app.dialogs.expect(Kind::Input, QStringLiteral("Terhalang"));
    app.dialogs.expect(Kind::Critical);
    trigger("action_save_project");
    EXPECT_EQ(last().title, QStringLiteral("Error"));
    // Only the beginning is compared; the detail after it is left open and is printed when the
    // check fails.
    EXPECT_TRUE(
        last().text.startsWith(QStringLiteral("Gagal menyimpan proyek:\nError saving project: ")))
        << last().text.toStdString();
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("INFO Project saved: projects/")));
}

// A name that leads to another book's file asks before replacing it; the book's own file does not.
TEST_F(ActionsTest, SavingOverAnotherBooksFileAsksFirst) {
    // The other book is kept as bytes, so the comparison in the loop notices any rewrite of its
    // file, not just a change of content.
    const QByteArray other =
        json_io::dump(saved_books::book(QStringLiteral("Lain"), 2, 2), json_io::Form::Library);
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Versi_A.json"), other));
    auto project = generator().create_new_project(QStringLiteral("Ide buku"));
    project->metadata["title"] = "Buku Saya";
    const QString ask = QStringLiteral(
        "Proyek dengan nama ini sudah ada:\n\nFile: Versi_A.json\n\nTimpa proyek tersebut?");

    // The rows depend on each other: each runs on the files and the ownership left by the rows
    // before it, so they cannot be reordered freely.
    struct Case {
        const char* name;
        const char* answer;  // nullptr: no question
        bool saved;
    };
    // The first three names all lead to Versi_A.json. "No" leaves it alone twice, then "Yes" makes
    // it this book's file, so "Versi A" in the fourth row saves without a question. The last row
    // moves the book on to Versi_B.json.
    const Case cases[] = {
        {"Versi A", "no", false},   // another book's file: No keeps it and says nothing
        {"Versi_A", "no", false},   // a different name with the same safe name
        {"Versi A!", "yes", true},  // Yes replaces it; from now on it is this book's own file
        {"Versi A", nullptr, true}, {"Versi B", nullptr, true},  // a new file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.dialogs.records.clear();
        app.dialogs.expect(Kind::Input, QString::fromUtf8(c.name));
        if (c.answer) app.dialogs.expect(Kind::Question, QString::fromLatin1(c.answer));
        if (c.saved) app.dialogs.expect(Kind::Information);
        trigger("action_save_project");
        EXPECT_TRUE(app.dialogs.all_expectations_met());
        if (c.answer) {
            // Record 0 is the name input, so the question is record 1.
            EXPECT_EQ(app.dialogs.records.at(1).title, QStringLiteral("Konfirmasi Timpa"));
            EXPECT_EQ(app.dialogs.records.at(1).text, ask);
        }
        // Versi_A.json holds the other book until the first Yes, this one after it.
        EXPECT_EQ(read_all(QStringLiteral("projects/Versi_A.json")) != other, c.saved);
    }
    // Versi B is now the book's file; Versi A still holds it but is another file: asked again.
    app.dialogs.expect(Kind::Input, QStringLiteral("Versi A"));
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    trigger("action_save_project");
    EXPECT_TRUE(app.dialogs.all_expectations_met());

    // A book never saved by name owns the file of its automatic saves.
    auto fresh = generator().create_new_project(QStringLiteral("Ide lain"));
    // The automatic save gives the new book a file of its own. Typing project_name() afterwards
    // leads to that same file, so only the input and the success message are expected.
    app.services->project_manager.auto_save_project(*fresh);
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Input, fresh->project_name());
    app.dialogs.expect(Kind::Information);
    trigger("action_save_project");
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

// Ten chapters without texts, no generation_status: Step 4 only, an empty status map.
TEST_F(ActionsTest, LoadingShowsTheBookAndReportsIt) {
    Json doc = saved_books::book(QStringLiteral("Buku Sepuluh"), 10, 0);
    // With the member gone from the file, the loaded project must supply an empty object itself,
    // which is checked below.
    doc.erase("generation_status");
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Buku_Sepuluh.json"), doc));
    LogLines log;
    // Without a current project nothing is asked first.
    app.dialogs.expect_dialog(browser::pick(QStringLiteral("projects/Buku_Sepuluh.json")));
    app.dialogs.expect(Kind::Information);
    trigger("action_load_project");
    // Two records are the browser and the success message, which proves that no question came
    // first.
    ASSERT_EQ(app.dialogs.records.size(), 2u);
    EXPECT_EQ(app.dialogs.records[0].kind, Kind::Dialog);
    EXPECT_EQ(app.dialogs.records[0].title, QStringLiteral("Proyek Tersimpan"));
    EXPECT_EQ(app.dialogs.records[0].parent, app.window.get());
    EXPECT_EQ(last().title, QStringLiteral("Sukses"));
    EXPECT_EQ(last().text, loaded_text(QStringLiteral("Buku Sepuluh"), 10));
    EXPECT_TRUE(
        log.lines().contains(QStringLiteral("INFO Project loaded: projects/Buku_Sepuluh.json")));

    const auto project = generator().current_project;
    ASSERT_TRUE(project);
    // Written at once to its working folder, the book carries the time of that save.
    Json metadata = project->metadata;
    EXPECT_TRUE(metadata.contains("updated_at"));
    // The source document has no such time stamp, so it is taken out before comparing. `metadata`
    // is a copy, and the open project keeps its own.
    metadata.erase("updated_at");
    EXPECT_EQ(metadata, doc["metadata"]);
    EXPECT_EQ(project->table_of_contents, doc["table_of_contents"]);
    EXPECT_EQ(project->generation_status, Json::object());
    // Chapters that are listed but have no text allow generating them, but not compiling, and the
    // table of contents needs no new run.
    EXPECT_TRUE(w<QPushButton>("btn_generate_chapters")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("btn_compile")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("btn_generate_toc")->isEnabled());
    auto* toc = w<QListWidget>("toc_list");
    // ASSERT guards item(9), which returns null when the list has fewer than ten rows.
    ASSERT_EQ(toc->count(), 10);
    // The row is the chapter number followed by the chapter's own title, and the sample book names
    // its tenth chapter "Bab 10" as well.
    EXPECT_EQ(toc->item(9)->text(), QStringLiteral("Bab 10: Bab 10"));
    auto* combo = w<QComboBox>("preview_chapter_combo");
    EXPECT_EQ(chapter_box::count(combo), 10);
    // Loading selects the first chapter, and as it has no text the preview shows the placeholder.
    EXPECT_EQ(chapter_box::chosen(combo), 0);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(),
              QStringLiteral("(Bab ini belum digenerate)"));
    const QString niche = w<QTextEdit>("niche_result")->toPlainText();
    EXPECT_TRUE(niche.contains(QStringLiteral("Niche Utama: Niche Buku Sepuluh")))
        << niche.toStdString();
    EXPECT_TRUE(niche.contains(QStringLiteral("• Sub dua")));

    // A book with written chapters enables Compile; a book without a title says N/A.
    doc = saved_books::book(QStringLiteral("Kedua"), 2, 1);
    doc["metadata"].erase("title");
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Kedua.json"), doc));
    // A project is open by now, so load() also queues the question and answers it with Yes.
    load(QStringLiteral("projects/Kedua.json"));
    EXPECT_EQ(last().text, loaded_text(QStringLiteral("N/A"), 2));
    EXPECT_TRUE(w<QPushButton>("btn_compile")->isEnabled());
    // The sample text was made with the name "Kedua" before the title was erased from the
    // metadata, so it still carries that name while the message says N/A.
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QStringLiteral("Isi Kedua bab 1"));
}

TEST_F(ActionsTest, NoToLoadOrACancelledBrowserChangesNothing) {
    show_first_book();
    const auto shown = generator().current_project;
    const QStringList before = screen();
    const QStringList files = window_state::disk();

    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    trigger("action_load_project");
    ASSERT_EQ(app.dialogs.records.size(), 1u);
    EXPECT_EQ(last().title, QStringLiteral("Konfirmasi"));
    EXPECT_EQ(last().text, kAskLoad);

    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect_dialog(browser::cancel());
    trigger("action_load_project");
    // Accepted with nothing picked is no choice either.
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect_dialog([](QDialog& d) { d.accept(); });
    trigger("action_load_project");
    // One record for the refused question, then two for each of the two later tries, question and
    // browser: 1 + 2 + 2 = 5. A success or error message would make it more.
    EXPECT_EQ(app.dialogs.records.size(), 5u);
    EXPECT_TRUE(app.dialogs.all_expectations_met());
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(window_state::disk(), files);
    EXPECT_EQ(generator().current_project, shown);
}

// Files that were listed but cannot be loaded any more: the library's message, and the book on
// screen stays as it was, on screen and on disk.
TEST_F(ActionsTest, AFailedLoadShowsTheLibrarysMessageAndKeepsTheBook) {
    show_first_book();
    const auto shown = generator().current_project;
    // One snapshot serves all cases, because every failed load must leave the screen exactly as
    // the first book had it.
    const QStringList before = screen();
    struct Case {
        const char* name;
        std::function<void(const QString& path)> spoil;  // after the listing
        QString message;                                 // a prefix
    };
    // The bytes are captured by value because the returned function runs long after `write` has
    // returned, when a reference to its parameter would dangle.
    const auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& path) { saved_books::write(path, bytes); };
    };
    // The cases fail at different stages: text cut off in the middle of the JSON, valid JSON
    // without table_of_contents, a path with no file behind it, and a lone \xe9 byte, which is not
    // valid UTF-8.
    const Case cases[] = {
        {"rusak", write("{\"metadata\": "),
         QStringLiteral("File rusak atau bukan format JSON valid")},
        {"sebagian", write(R"({"metadata": {"title": "X"}, "saved_at": "2025-01-01T00:00:00"})"),
         QStringLiteral("Data tidak lengkap: table_of_contents tidak ada")},
        {"hilang", [](const QString& path) { QFile::remove(path); },
         QStringLiteral("File tidak ditemukan")},
        {"folder",
         [](const QString& path) {
             // The file has to go first, since mkpath() cannot create a folder where a file of
             // that name exists.
             QFile::remove(path);
             QDir().mkpath(path);
         },
         QStringLiteral("File tidak ditemukan")},
        {"latin1", write("{\"metadata\": {\"title\": \"caf\xe9\"}}"),
         QStringLiteral("Error loading project: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("projects/%1.json").arg(QLatin1String(c.name));
        ASSERT_TRUE(saved_books::write(path, saved_books::book(QStringLiteral("Rusak"), 1, 1)));
        const QStringList files = window_state::disk();
        app.dialogs.records.clear();
        app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
        // The order matters: the file is selected while it is still good, spoiled, and only then
        // loaded. Capturing by reference is fine because the dialog runs inside the trigger below,
        // while `c` and `path` are alive.
        app.dialogs.expect_dialog([&](QDialog& d) {
            browser::select(d, path);
            c.spoil(path);
            browser::click(d, "btn_load");
        });
        app.dialogs.expect(Kind::Critical);
        trigger("action_load_project");
        // The question, the browser and the error message, and nothing after them.
        ASSERT_EQ(app.dialogs.records.size(), 3u);
        EXPECT_EQ(last().title, QStringLiteral("Error"));
        EXPECT_TRUE(last().text.startsWith(QStringLiteral("Gagal memuat proyek:\n") + c.message))
            << last().text.toStdString();
        EXPECT_EQ(generator().current_project, shown);
        EXPECT_EQ(screen(), before);
        // No working folder was made for it.
        QStringList now = window_state::disk();
        // The spoiled file's own entry may have changed or vanished, so lines starting with its
        // path are dropped from both listings. Whatever else differs, such as a new working
        // folder, makes the comparison fail.
        now.removeIf([&](const QString& line) { return line.startsWith(path); });
        QStringList then = files;
        then.removeIf([&](const QString& line) { return line.startsWith(path); });
        EXPECT_EQ(now, then);
        // Depending on the case a file, an empty folder or nothing is left at the path. remove()
        // handles the first and rmdir() the second, and the call that does not apply just returns
        // false.
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

}  // namespace
