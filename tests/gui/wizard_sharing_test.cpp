// The wizard while a task owns the project: the window's actions only warn, and closing the window
// stops the task.

#include "support/chapter_box.h"
#include "support/wizard_fixture.h"

using namespace wizard_fixture;

namespace {

// While step 4 runs, every wizard, preview and File-menu action that would touch the project only
// warns: no widget, status, progress or button changes, the project stays, and the task finishes
// as if nothing had been pressed.
TEST_F(WizardTest, ActionsDuringATaskOnlyWarnAndTheTaskFinishesNormally) {
    auto project = project_with_chapters(3);
    app.dialogs.expect(Kind::Critical);
    complete(false, QStringLiteral("Error: sebelumnya"));  // every step button enabled
    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("chapter_regenerated:1"));  // fills the chapter box
    auto* titles = w<QListWidget>("titles_list");
    titles->addItem(QStringLiteral("Judul Lama"));
    titles->setCurrentRow(0);
    auto* idea = w<QLineEdit>("idea_input");
    idea->setText(QStringLiteral("Ide lain yang juga panjang"));
    auto* combo = w<QComboBox>("preview_chapter_combo");
    auto* view = w<QTextEdit>("preview_text");

    app.service.reply_text(QStringLiteral("Bab satu."));
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(QStringLiteral("Bab dua.")));
    slow.delay_ms = 1500;
    app.service.push(slow);
    app.service.reply_text(QStringLiteral("Bab tiga."));
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(spin_until([&] { return app.service.step_request_count() == 2; }));

    // Nothing below lets the event loop run, so the task's reports cannot change the screen.
    const QString status_before = status();
    const int progress_before = progress();
    const QString view_before = view->toPlainText();
    std::vector<bool> enabled_before;
    for (const char* name : kStepButtons) enabled_before.push_back(button(name)->isEnabled());
    const int presses = 8;
    for (int i = 0; i < presses; ++i) app.dialogs.expect(Kind::Warning);
    button("btn_generate_titles")->click();
    button("btn_select_title")->click();
    button("btn_generate_toc")->click();
    button("btn_compile")->click();
    chapter_box::choose(combo, 2);
    for (const char* name : {"action_new_project", "action_save_project", "action_load_project"}) {
        app.find<QAction>(QString::fromLatin1(name))->trigger();
    }

    const Box busy{Kind::Warning, QStringLiteral("Proses Berjalan"),
                   QStringLiteral("Masih ada proses yang berjalan. Tunggu hingga selesai.")};
    std::vector<Box> boxes = {{Kind::Question, QStringLiteral("Konfirmasi"), kConfirmChapters}};
    boxes.insert(boxes.end(), presses, busy);
    expect_boxes(app.dialogs, boxes);
    EXPECT_EQ(status(), status_before);
    EXPECT_EQ(progress(), progress_before);
    for (size_t i = 0; i < enabled_before.size(); ++i) {
        EXPECT_EQ(button(kStepButtons[i])->isEnabled(), enabled_before[i]) << kStepButtons[i];
    }
    EXPECT_EQ(chapter_box::chosen(combo), 0);
    EXPECT_EQ(view->toPlainText(), view_before);
    EXPECT_EQ(idea->text(), QStringLiteral("Ide lain yang juga panjang"));
    EXPECT_EQ(titles->count(), 1);
    EXPECT_EQ(generator().current_project, project);

    app.dialogs.expect(Kind::Information);
    ASSERT_TRUE(wait_for_boxes(presses + 2));
    EXPECT_EQ(app.dialogs.records.back().title, QStringLiteral("✅ Generation Complete!"));
    EXPECT_EQ(app.service.step_request_count(), 3u);
    EXPECT_EQ(status(), QStringLiteral("✅ Semua bab berhasil ditulis!"));
    EXPECT_EQ(progress(), 100);
    EXPECT_EQ(project->chapters_content,
              (Json{{"1", "Bab satu."}, {"2", "Bab dua."}, {"3", "Bab tiga."}}));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Bab satu."));
    // Once the task is done the box works again.
    chapter_box::choose(combo, 2);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Bab tiga."));
}

// While a task owns the project the window refuses to touch it; closing stops the task at its
// request in flight and keeps what it saved.
TEST_F(WizardTest, DuringATaskTheProjectIsLeftAloneAndClosingStopsTheTask) {
    auto project = project_with_chapters(3);
    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("toc_generated"));
    ASSERT_TRUE(button("btn_generate_chapters")->isEnabled());

    app.service.reply_text(QStringLiteral("Bab satu selesai."));
    FakeService::Answer slow = FakeService::Answer::with(
        200, FakeService::completion_body(QStringLiteral("Bab dua terlambat.")));
    slow.delay_ms = 120000;
    app.service.push(slow);
    const QString working_file = *project->project_path + QStringLiteral("/project.json");
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(spin_until([&] { return app.service.step_request_count() == 2; }));
    EXPECT_EQ(read_json(working_file)["chapters_content"]["1"], "Bab satu selesai.");

    app.dialogs.records.clear();
    w<QLineEdit>("idea_input")->setText(QStringLiteral("Ide lain yang juga panjang"));
    for (int i = 0; i < 3; ++i) app.dialogs.expect(Kind::Warning);
    button("btn_generate_titles")->click();
    button("btn_generate_toc")->click();
    app.find<QAction>(QStringLiteral("action_new_project"))->trigger();
    EXPECT_EQ(generator().current_project, project);
    const Box busy{Kind::Warning, QStringLiteral("Proses Berjalan"),
                   QStringLiteral("Masih ada proses yang berjalan. Tunggu hingga selesai.")};
    expect_boxes(app.dialogs, {busy, busy, busy});

    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.window->close();
    EXPECT_FALSE(app.window->isVisible());
    EXPECT_FALSE(app.window->generator_thread->isRunning());
    // The aborted task's late completion shows nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.dialogs.records.size(), 4u) << describe(app.dialogs.records);
    EXPECT_EQ(app.dialogs.records.back().title, QStringLiteral("Konfirmasi Exit"));
    const Json kept = read_json(working_file);
    EXPECT_EQ(kept["chapters_content"]["1"], "Bab satu selesai.");
    EXPECT_FALSE(kept["chapters_content"].contains("2"));
    // The walk ended at the aborted chapter with one line, asked for nothing more, and the log
    // ends with the closing line.
    EXPECT_EQ(app.service.step_request_count(), 2u);
    const QString log = QString::fromUtf8(read_all(QStringLiteral("logs/app.log")));
    EXPECT_TRUE(log.endsWith(QStringLiteral(" - INFO - Application closed\n")))
        << log.toStdString();
    const QString after_abort = log.mid(log.indexOf(QStringLiteral("Request was aborted")));
    EXPECT_EQ(after_abort.count(QLatin1Char('\n')), 3) << after_abort.toStdString();
    EXPECT_TRUE(after_abort.contains(QStringLiteral(
        " - WARNING - Step 4 stopped at chapter 2 of 3: the requests were aborted\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("Failed to generate chapter")));
}

}  // namespace
