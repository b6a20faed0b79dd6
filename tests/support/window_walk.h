#pragma once

#include <QString>
#include <QStringList>

class AppFixture;

// The window's own ways through a book, as a user walks them: Load Project in the project browser,
// a chapter shown in the preview, Export TXT and a compilation. Each step waits for what the user
// waits for (the box that ends it, a painted window) and reports how long that took. Dialogs are
// scripted as the step expects them; an unexpected one fails the running test.
namespace window_walk {

struct Step {
    bool finished = false;  // the step ended within its time
    QString box;            // the text of the box that ended it
    double seconds = 0;
};

// Load Project of a library file; `loads` says whether the file is expected to load (a
// "Sukses" box) or to be refused (an "Error" box).
Step load_project(AppFixture& app, const QString& library_file, bool loads);

// Load Project, the browser looked at and closed with Batal; `listed` gets the files it listed.
Step browse(AppFixture& app, QStringList* listed = nullptr);

// Chooses the chapter box's entry `index` after the cover (support/chapter_box.h) and paints the
// whole window on the offscreen platform.
Step show_chapter(AppFixture& app, int index);

// Turns the preview's book view on or off (showing the chosen chapter again in that view) and
// paints the whole window.
Step set_book_view(AppFixture& app, bool on);

// Export TXT into `path`.
Step export_txt(AppFixture& app, const QString& path);

// Compile with the format box set to `format`; `compiles` says whether the book is expected to be
// written (the "Sukses!" question, answered No) or refused (an "Error" box). The time limit only
// guards against a hang: a sanitized build on a busy machine lays out a 1 MB book for minutes, and
// how fast a compile is belongs to the benchmarks.
Step compile(AppFixture& app, const QString& format, bool compiles, int timeout_ms = 600000);

}  // namespace window_walk
