// A book loaded from the library: where its work goes, what the window shows of it, and the whole
// way of coming back to a book across a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>

#include "app/services.h"
#include "platform/logging.h"
#include "support/app_fixture.h"
#include "support/chapter_box.h"
#include "support/project_browser.h"
#include "support/saved_books.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
namespace browser = project_browser;

Json read_json(const QString& path) {
    auto doc = json_io::parse(read_all(path), nullptr);
    return doc ? *doc : Json();
}

QStringList items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

class LoadedTest : public ::testing::Test {
  protected:
    void SetUp() override { start(); }
    void start() {
        app.start();
        app.window->show();
    }
    template <class T>
    T* w(const char* name) {
        T* widget = app.find<T>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    void trigger(const char* action) { app.find<QAction>(QString::fromLatin1(action))->trigger(); }
    EbookGenerator& generator() { return app.services->ebook_generator; }
    QStringList library_files() {
        return QDir(QStringLiteral("projects"))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    void load(const QString& path) {
        if (generator().current_project) app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
        app.dialogs.expect_dialog(browser::pick(path));
        app.dialogs.expect(Kind::Information);
        trigger("action_load_project");
        EXPECT_TRUE(app.dialogs.all_expectations_met());
    }
    void save_as(const QString& name) {
        app.dialogs.expect(Kind::Input, name);
        app.dialogs.expect(Kind::Information);
        trigger("action_save_project");
        EXPECT_TRUE(app.dialogs.all_expectations_met());
    }
    // The window's handling of a regenerated chapter, which saves the book into the library.
    void regenerated(int chapter) {
        app.dialogs.expect(Kind::Information);
        emit app.window->generator_thread->generation_complete(
            true, QStringLiteral("chapter_regenerated:%1").arg(chapter));
        EXPECT_TRUE(app.dialogs.all_expectations_met());
    }
    bool wait_for_boxes(size_t count) {
        return spin_until([&] { return app.dialogs.records.size() >= count; });
    }

    AppFixture app;
};

// The book's later work is kept in a working folder of its own; the library file stays as it was.
TEST_F(LoadedTest, ALoadedBookGetsAWorkingFolderOfItsOwn) {
    const QString path = QStringLiteral("projects/Versi_A.json");
    const Json doc = saved_books::book(QStringLiteral("Buku"), 3, 1);
    ASSERT_TRUE(saved_books::write(path, doc));
    const QByteArray library_bytes = read_all(path);

    load(path);
    const auto first = generator().current_project;
    ASSERT_TRUE(first && first->project_path);
    const QRegularExpression folder_rule(
        QStringLiteral("^output/ebook_[0-9]{8}_[0-9]{6}(_[0-9]+)?$"));
    EXPECT_TRUE(folder_rule.match(*first->project_path).hasMatch())
        << first->project_path->toStdString();
    const QString working_file = *first->project_path + QStringLiteral("/project.json");
    Json working = read_json(working_file);
    EXPECT_EQ(working["table_of_contents"], doc["table_of_contents"]);
    EXPECT_EQ(working["chapters_content"], doc["chapters_content"]);
    EXPECT_EQ(working["generation_status"], doc["generation_status"]);
    EXPECT_EQ(working["metadata"]["title"], "Buku");
    EXPECT_EQ(read_all(path), library_bytes);

    // Work on it is saved like any project's.
    first->chapters_content["2"] = "Bab dua ditulis";
    EXPECT_TRUE(first->save_project());
    EXPECT_EQ(read_json(working_file)["chapters_content"]["2"], "Bab dua ditulis");

    // Loading it again gives another folder (a suffix within the same second); the first stays.
    load(path);
    const auto second = generator().current_project;
    ASSERT_TRUE(second && second->project_path);
    EXPECT_NE(*second->project_path, *first->project_path);
    EXPECT_TRUE(folder_rule.match(*second->project_path).hasMatch());
    EXPECT_EQ(read_json(working_file)["chapters_content"]["2"], "Bab dua ditulis");
    EXPECT_FALSE(
        read_json(*second->project_path + QStringLiteral("/project.json"))["chapters_content"]
            .contains("2"));
}

// Two books with one title: each keeps to its own library file.
TEST_F(LoadedTest, AutomaticSavesGoToTheBooksOwnFile) {
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Judul.json"),
                                   saved_books::book(QStringLiteral("Judul"), 2, 2)));
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Versi_A.json"),
                                   saved_books::book(QStringLiteral("Judul"), 3, 1)));
    const QByteArray other_book = read_all(QStringLiteral("projects/Judul.json"));

    load(QStringLiteral("projects/Versi_A.json"));
    const auto project = generator().current_project;
    project->chapters_content["2"] = "Bab dua ditulis";
    regenerated(2);
    EXPECT_EQ(read_json(QStringLiteral("projects/Versi_A.json"))["chapters_content"]["2"],
              "Bab dua ditulis");
    EXPECT_EQ(read_all(QStringLiteral("projects/Judul.json")), other_book);
    EXPECT_EQ(library_files(),
              (QStringList{QStringLiteral("Judul.json"), QStringLiteral("Versi_A.json")}));

    // Saved under another name, the book follows its new file.
    save_as(QStringLiteral("Versi B"));
    project->chapters_content["3"] = "Bab tiga ditulis";
    regenerated(3);
    EXPECT_EQ(read_json(QStringLiteral("projects/Versi_B.json"))["chapters_content"]["3"],
              "Bab tiga ditulis");
    EXPECT_FALSE(
        read_json(QStringLiteral("projects/Versi_A.json"))["chapters_content"].contains("3"));
    EXPECT_EQ(read_all(QStringLiteral("projects/Judul.json")), other_book);

    // Its file deleted in the browser, the book does not bring it back: it is saved as a book
    // without a file of its own is, under its working folder's name.
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect_dialog([](QDialog& d) {
        browser::select(d, QStringLiteral("projects/Versi_B.json"));
        browser::click(d, "btn_delete");
        browser::click(d, "btn_cancel");
    });
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    trigger("action_load_project");
    EXPECT_EQ(generator().current_project, project);
    regenerated(3);
    EXPECT_FALSE(QFile::exists(QStringLiteral("projects/Versi_B.json")));
    EXPECT_TRUE(QFile::exists(QStringLiteral("projects/%1.json").arg(project->project_name())));
    EXPECT_EQ(read_all(QStringLiteral("projects/Judul.json")), other_book);
}

// The loaded book replaces every trace of the previous one in the wizard and the preview.
TEST_F(LoadedTest, NothingOfThePreviousBookStaysOnScreen) {
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Pertama.json"),
                                   saved_books::book(QStringLiteral("Pertama"), 3, 3)));
    Json second = saved_books::book(QStringLiteral("Kedua"), 0, 0, false);
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Kedua.json"), second));
    load(QStringLiteral("projects/Pertama.json"));
    w<QListWidget>("titles_list")->addItems({QStringLiteral("Judul Lama"), QStringLiteral("Lain")});
    w<QListWidget>("titles_list")->setCurrentRow(0);
    chapter_box::choose(w<QComboBox>("preview_chapter_combo"), 2);
    ASSERT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QStringLiteral("Isi Pertama bab 3"));
    ASSERT_FALSE(w<QTextEdit>("niche_result")->toPlainText().isEmpty());

    load(QStringLiteral("projects/Kedua.json"));
    EXPECT_EQ(w<QLineEdit>("idea_input")->text(), QStringLiteral("Ide Kedua"));
    EXPECT_EQ(w<QListWidget>("titles_list")->count(), 0);
    EXPECT_EQ(w<QTextEdit>("niche_result")->toPlainText(), QString());
    EXPECT_EQ(w<QListWidget>("toc_list")->count(), 0);
    EXPECT_EQ(w<QComboBox>("preview_chapter_combo")->count(), 0);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QString());
    // Nothing is left to pick that would retitle the loaded book.
    w<QPushButton>("btn_select_title")->setEnabled(true);
    app.dialogs.expect(Kind::Warning);
    w<QPushButton>("btn_select_title")->click();
    EXPECT_EQ(app.dialogs.records.back().title, QStringLiteral("Tidak Ada Pilihan"));
    EXPECT_EQ(json_io::string_or(generator().current_project->metadata, "title", {}),
              QStringLiteral("Kedua"));
}

// Entries edited by hand: a missing title shows empty, an entry without a usable chapter number is
// left out of both lists, and sections of the wrong type load without an error.
TEST_F(LoadedTest, HandEditedTablesOfContents) {
    Json doc = saved_books::book(QStringLiteral("Tangan 50%1"), 0, 0);
    doc["table_of_contents"] = Json::parse(R"([
        {"chapter_number": 1},
        {"chapter_title": "Tanpa nomor"},
        {"chapter_number": "3", "chapter_title": "Nomor teks"},
        {"chapter_number": 2.5, "chapter_title": "Pecahan"},
        {"chapter_number": 4, "chapter_title": 7},
        "bukan objek",
        {"chapter_number": 99999999999999999999, "chapter_title": "Terlalu besar"},
        {"chapter_number": 5, "chapter_title": "Lima"}
    ])");
    doc["chapters_content"] = {{"5", "Isi lima"}, {"1", "Isi satu"}};
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Tangan.json"), doc));
    load(QStringLiteral("projects/Tangan.json"));
    EXPECT_EQ(app.dialogs.records.back().text,
              QStringLiteral("✅ Proyek berhasil dimuat!\n\n📄 Judul: Tangan 50%1\n📚 Bab: 8"));
    const QStringList labels = {QStringLiteral("Bab 1: "), QStringLiteral("Bab 4: "),
                                QStringLiteral("Bab 5: Lima")};
    EXPECT_EQ(items(w<QListWidget>("toc_list")), labels);
    EXPECT_EQ(chapter_box::entries(w<QComboBox>("preview_chapter_combo")), labels);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QStringLiteral("Isi satu"));
    chapter_box::choose(w<QComboBox>("preview_chapter_combo"), 2);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QStringLiteral("Isi lima"));

    const Json odd = Json::parse(
        R"({"metadata": {"idea": ["bukan teks"]}, "table_of_contents": {"a": 1},
            "chapters_content": [], "generation_status": 3})");
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Aneh.json"), odd));
    load(QStringLiteral("projects/Aneh.json"));
    EXPECT_EQ(app.dialogs.records.back().text,
              QStringLiteral("✅ Proyek berhasil dimuat!\n\n📄 Judul: N/A\n📚 Bab: 0"));
    EXPECT_EQ(w<QListWidget>("toc_list")->count(), 0);
    EXPECT_EQ(w<QLineEdit>("idea_input")->text(), QString());
    EXPECT_EQ(generator().current_project->generation_status, 3);
}

// The way a person comes back to a book: write it, save it as "Versi A", start another, load
// "Versi A", let step 4 write what is missing, close, start again and load it: every chapter is
// there, in the working folder and in "Versi A".
TEST_F(LoadedTest, WriteSaveNewLoadFinishCloseRestartLoad) {
    // Write a book of three chapters whose second one the model leaves empty: step 4 reports it.
    w<QLineEdit>("idea_input")->setText(QStringLiteral("Berkebun sayur di halaman rumah"));
    app.service.reply_text(QStringLiteral("Kebun Mini\nKebun Besar"));
    app.dialogs.expect(Kind::Information);
    w<QPushButton>("btn_generate_titles")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    w<QListWidget>("titles_list")->setCurrentRow(0);
    app.service.reply_text(QStringLiteral("NICHE UTAMA: Berkebun\n\nTARGET AUDIENCE: Pemula."));
    w<QPushButton>("btn_select_title")->click();
    ASSERT_TRUE(spin_until([&] { return w<QPushButton>("btn_generate_toc")->isEnabled(); }));
    app.service.reply_text(QStringLiteral("Bab 1: Tanah\nBab 2: Bibit\nBab 3: Panen"));
    app.dialogs.expect(Kind::Information);
    w<QPushButton>("btn_generate_toc")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    app.service.reply_text(QStringLiteral("Isi bab tanah."));
    app.service.reply_text(QString());
    app.service.reply_text(QStringLiteral("Isi bab panen."));
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Critical);
    w<QPushButton>("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_boxes(4));
    ASSERT_EQ(generator().current_project->chapters_content.size(), 2u);

    save_as(QStringLiteral("Versi A"));
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    trigger("action_new_project");

    // Load it and let step 4 write the missing chapter; nothing else is asked of the model.
    load(QStringLiteral("projects/Versi_A.json"));
    EXPECT_EQ(app.dialogs.records.back().text,
              QStringLiteral("✅ Proyek berhasil dimuat!\n\n📄 Judul: Kebun Mini\n📚 Bab: 3"));
    const QString working_folder = *generator().current_project->project_path;
    app.service.clear_requests();
    app.service.reply_text(QStringLiteral("Isi bab bibit."));
    const size_t boxes = app.dialogs.records.size();
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    w<QPushButton>("btn_generate_chapters")->click();
    ASSERT_TRUE(wait_for_boxes(boxes + 2));
    EXPECT_EQ(app.service.request_count(), 1u);

    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.window->close();
    ASSERT_FALSE(app.window->isVisible());

    // Start again in the same folder and load "Versi A".
    app.window.reset();
    app.services.reset();
    logging::reset();
    start();
    load(QStringLiteral("projects/Versi_A.json"));
    const Json all = {{"1", "Isi bab tanah."}, {"3", "Isi bab panen."}, {"2", "Isi bab bibit."}};
    EXPECT_EQ(generator().current_project->chapters_content, all);
    EXPECT_EQ(read_json(working_folder + QStringLiteral("/project.json"))["chapters_content"], all);
    EXPECT_EQ(read_json(QStringLiteral("projects/Versi_A.json"))["chapters_content"], all);
    EXPECT_EQ(chapter_box::entries(w<QComboBox>("preview_chapter_combo")),
              (QStringList{QStringLiteral("Bab 1: Tanah"), QStringLiteral("Bab 2: Bibit"),
                           QStringLiteral("Bab 3: Panen")}));
    chapter_box::choose(w<QComboBox>("preview_chapter_combo"), 1);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), QStringLiteral("Isi bab bibit."));
    EXPECT_TRUE(w<QPushButton>("btn_compile")->isEnabled());
}

}  // namespace
