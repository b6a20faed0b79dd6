/*
 * Gives each test its own started and visible window, plus short ways to act on it and compare the
 * outcome. A test typically scripts answers on the fixture's dialogs, acts through a widget looked
 * up by object name, waits until enough boxes are recorded, and then compares the records with the
 * expected boxes. Projects are made through the generator held by the same fixture's services.
 */
#pragma once

// The wizard's tests share this: the whole window on a fake service, with helpers to find its
// widgets, read what the dialogs recorded and hand the window a worker's completion.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextEdit>
#include <functional>

#include "app/services.h"
#include "modules/generation/ai_parsers.h"
#include "platform/logging.h"
#include "support/app_fixture.h"
#include "support/book_readback.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one; inside wizard_fixture it would not be found.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace wizard_fixture {

using Kind = UserDialogs::Kind;

inline const QString kConfirmChapters = QStringLiteral(
    "Proses ini akan memakan waktu lama (5-30 menit).\n\n"
    "Pastikan:\n"
    "✅ Koneksi internet stabil\n"
    "✅ API key memiliki saldo cukup\n"
    "✅ Laptop tidak sleep mode\n\n"
    "Lanjutkan?");

// The same five buttons whose enabled state window_state::screen() lists.
inline constexpr const char* kStepButtons[] = {"btn_generate_titles", "btn_select_title",
                                               "btn_generate_toc", "btn_generate_chapters",
                                               "btn_compile"};

struct Box {
    Kind kind;
    QString title;
    QString text;
};

inline std::string describe(const std::vector<ScriptedDialogs::Record>& records) {
    std::string out;
    for (const auto& r : records) {
        // The kind is printed as its enum number, so a failure message has to be read against the
        // order of UserDialogs::Kind.
        out += std::to_string(int(r.kind)) + " [" + r.title.toStdString() + "] " +
               r.text.toStdString() + "\n";
    }
    return out;
}

inline void expect_boxes(const ScriptedDialogs& dialogs, const std::vector<Box>& boxes) {
    // A different count ends this function before the loop can index past the records. ASSERT_EQ
    // returns from this helper only, so the calling test goes on.
    ASSERT_EQ(dialogs.records.size(), boxes.size()) << describe(dialogs.records);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialogs.records[i].kind, boxes[i].kind);
        EXPECT_EQ(dialogs.records[i].title, boxes[i].title);
        EXPECT_EQ(dialogs.records[i].text, boxes[i].text);
    }
}

inline Json read_json(const QString& path) {
    auto doc = json_io::parse(read_all(path), nullptr);
    // Content that does not parse gives a null Json and no test failure; the caller's own checks
    // have to notice it.
    return doc ? *doc : Json();
}

// The one file matching the pattern in a folder (empty when there is not exactly one).
inline QString only_file(const QString& folder, const QString& pattern) {
    const QStringList files = QDir(folder).entryList({pattern}, QDir::Files);
    return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
}

class WizardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.start();
        app.window->show();
    }
    template <class T>
    T* w(const char* name) {
        // A wrong name or type is reported with the name, and the test continues with a null
        // pointer.
        T* widget = app.find<T>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QPushButton* button(const char* name) { return w<QPushButton>(name); }
    QString status() { return app.window->status_label->text(); }
    int progress() { return app.window->progress_bar->value(); }
    bool wait_for_boxes(size_t count) {
        // Returns once at least count boxes exist; expect_boxes() afterwards catches any surplus.
        return spin_until([&] { return app.dialogs.records.size() >= count; });
    }
    EbookGenerator& generator() { return app.services->ebook_generator; }
    // A new current project whose table of contents lists the first n of "Satu", "Dua", "Tiga".
    std::shared_ptr<EbookProject> project_with_chapters(int n) {
        auto project = generator().create_new_project(QStringLiteral("Ide yang cukup panjang"));
        const char* const names[] = {"Satu", "Dua", "Tiga"};
        project->table_of_contents = Json::array();
        // n may be at most 3, the size of names. For n = 2 the entries are chapter 1 "Satu" and
        // chapter 2 "Dua".
        for (int i = 0; i < n; ++i) {
            project->table_of_contents.push_back(
                Json{{"chapter_number", i + 1}, {"chapter_title", names[i]}});
        }
        return project;
    }
    void complete(bool success, const QString& message) {
        // Emits the worker's own signal, so the window's reaction can be tested without running a
        // generation.
        emit app.window->generator_thread->generation_complete(success, message);
    }

    AppFixture app;
};

}  // namespace wizard_fixture
