#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/json_io.h"
#include "support/app_fixture.h"
#include "support/chapter_box.h"

class EbookProject;
class QComboBox;
class QPushButton;
class QTextEdit;

// The whole window with a project of our choosing in the preview, for the tests of the chapter
// actions and the tools behind them.
namespace preview_fixture {

inline QString q(const char* utf8) { return QString::fromUtf8(utf8); }

struct Box {
    UserDialogs::Kind kind;
    QString title;
    QString text;
};

class PreviewTest : public ::testing::Test {
  protected:
    void SetUp() override;

    QPushButton* button(const char* name);
    QComboBox* combo();
    QTextEdit* view();
    QString status();
    // The box's entries after "📕 Sampul" (support/chapter_box.h), and choosing one by position.
    QStringList labels();
    void choose_entry(int position);

    // A new current project (with its working folder) whose table of contents and chapter texts
    // are the given ones; its working file is written.
    std::shared_ptr<EbookProject> make_project(
        std::initializer_list<std::pair<int, const char*>> toc,
        std::initializer_list<std::pair<const char*, const char*>> chapters);
    // Presses Refresh: the chapter box is filled anew and shows the first chapter.
    void refill();
    // Edits the chosen chapter to `text` through the Edit dialog's own widgets and saves it.
    void edit_to(const QString& text);

    // The last dialog shown, compared field by field.
    void expect_last(const Box& box);
    static Box busy_box();
    bool wait_for_records(size_t count, int timeout_ms = 30000);
    QString log_text();
    static QString working_file(const EbookProject& project);
    static QString library_file(const EbookProject& project);
    static Json read_json(const QString& path);
    // Puts a file where the project's working folder was, so the next write of it fails.
    static void block_working_folder(const EbookProject& project);

    // Starts step 4 (or a compilation) on the current project. Until release_*() lets the event
    // loop run, its completion cannot be handled, so the task owns the project in between.
    void hold_step4(EbookProject& project);
    void release_step4();
    void hold_compile();
    void release_compile();

    AppFixture app;
};

}  // namespace preview_fixture
