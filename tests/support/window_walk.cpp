/*
 * Walks the main window through loading, browsing, viewing, exporting and compiling, and times
 * each walk. A walk first queues the dialogs it will meet, in the order they appear, then triggers
 * the real action or widget. Most go through timed, which counts recorded boxes to tell when the
 * step is over; browse checks the script itself instead.
 */
#include "support/window_walk.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextEdit>

#include "app/services.h"
#include "support/app_fixture.h"
#include "support/chapter_box.h"
#include "support/project_browser.h"
#include "ui/main_window.h"

namespace window_walk {
namespace {

using Kind = UserDialogs::Kind;

// Runs `act`, then the event loop until the dialogs have recorded one box more than `before` (or
// none more when `boxes` is 0).
Step timed(AppFixture& app, size_t boxes, int timeout_ms, const std::function<void()>& act) {
    Step step;
    // Counted before `act`, which may already record boxes while it runs: from 5 records with
    // `boxes` 2, the wait ends at 7.
    const size_t before = app.dialogs.records.size();
    QElapsedTimer clock;
    clock.start();
    act();
    step.finished =
        spin_until([&] { return app.dialogs.records.size() >= before + boxes; }, timeout_ms);
    step.seconds = clock.nsecsElapsed() / 1e9;
    // After a timeout this still hands over the last box that did appear, which helps to explain
    // the failure.
    if (boxes > 0 && app.dialogs.records.size() > before)
        step.box = app.dialogs.records.back().text;
    return step;
}

}  // namespace

Step load_project(AppFixture& app, const QString& library_file, bool loads) {
    size_t boxes = 1;
    // An open project brings a confirmation first. The browser itself is recorded too, so the
    // total is 3 boxes with a project open and 2 without.
    if (app.services->ebook_generator.current_project) {
        app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
        ++boxes;
    }
    app.dialogs.expect_dialog(project_browser::pick(library_file));
    app.dialogs.expect(loads ? Kind::Information : Kind::Critical);
    boxes += 1;
    return timed(app, boxes, 60000,
                 [&] { app.find<QAction>(QStringLiteral("action_load_project"))->trigger(); });
}

Step browse(AppFixture& app, QStringList* listed) {
    if (app.services->ebook_generator.current_project)
        app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    QElapsedTimer clock;
    clock.start();
    app.dialogs.expect_dialog([listed](QDialog& dialog) {
        if (listed) *listed = project_browser::paths(dialog);
        project_browser::click(dialog, "btn_cancel");
    });
    app.find<QAction>(QStringLiteral("action_load_project"))->trigger();
    Step step;
    // Checked right after trigger(), with no wait. It looks at the whole script, so steps a test
    // queued earlier and left unused also make this false.
    step.finished = app.dialogs.all_expectations_met();
    step.seconds = clock.nsecsElapsed() / 1e9;
    return step;
}

Step show_chapter(AppFixture& app, int index) {
    return timed(app, 0, 60000, [&] {
        chapter_box::choose(app.find<QComboBox>(QStringLiteral("preview_chapter_combo")), index);
        // What the user waits for: the text view laid out and painted.
        app.window->grab();
    });
}

Step set_book_view(AppFixture& app, bool on) {
    return timed(app, 0, 60000, [&] {
        // Setting the state the box already has emits no toggled signal, so the time is then that
        // of painting alone.
        app.find<QCheckBox>(QStringLiteral("preview_book_view"))->setChecked(on);
        app.window->grab();
    });
}

Step export_txt(AppFixture& app, const QString& path) {
    app.dialogs.expect(Kind::SaveFile, path);
    app.dialogs.expect(Kind::Information);
    // The file dialog counts as the first box and the message after it as the second, whose text
    // ends up in Step::box.
    return timed(app, 2, 60000,
                 [&] { app.find<QPushButton>(QStringLiteral("btn_export_txt"))->click(); });
}

Step compile(AppFixture& app, const QString& format, bool compiles, int timeout_ms) {
    app.find<QComboBox>(QStringLiteral("format_combo"))->setCurrentText(format);
    if (compiles)
        app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    else
        app.dialogs.expect(Kind::Critical);
    // Either outcome is a single box. click() does nothing on a disabled button, in which case the
    // step runs into its time limit.
    return timed(app, 1, timeout_ms,
                 [&] { app.find<QPushButton>(QStringLiteral("btn_compile"))->click(); });
}

}  // namespace window_walk
