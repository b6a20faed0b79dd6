// Files of the project record and the library on the fixture book (30 chapters, about 60,000
// words):
//   - the working file rewritten after each chapter of step 4, with 1, 15 and 30 chapters written
//     (goal: under 20 ms per save, the last one included);
//   - listing a library of 500 saved projects, once of bare projects (metadata and table of
//     contents) and once of whole books (goal: under 0.5 s per listing);
//   - the same libraries opened in the project browser: the dialog built, filled, shown and laid
//     out on the offscreen platform (goal: under 0.5 s).
// The log is left unconfigured, so the "Project saved" line costs nothing here.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>

#include "bench_main.h"
#include "modules/generation/ebook_generator.h"
#include "modules/workspace/project_manager.h"
#include "support/book_fixture.h"
#include "support/temp_workdir.h"
#include "ui/project_dialog.h"
#include "ui/qt_user_dialogs.h"

namespace {

constexpr int kLibrarySize = 500;

// A wizard project of the fixture book with its first `written` chapters stored.
EbookProject book_project(int written) {
    static const BookContent book = book_fixture::make_book();
    EbookProject project(QStringLiteral("output/ebook_20250101_093000"));
    project.metadata["title"] = json_io::sstr(book.title);
    project.metadata["idea"] = "Buku tentang bisnis online untuk pemula";
    project.metadata["niche"] = "Digital Marketing";
    project.metadata["num_chapters"] = book.chapters.size();
    for (const auto& chapter : book.chapters) {
        project.table_of_contents.push_back(Json{{"chapter_number", chapter.number},
                                                 {"chapter_title", json_io::sstr(chapter.title)}});
    }
    for (int i = 0; i < written && i < static_cast<int>(book.chapters.size()); ++i) {
        const auto& chapter = book.chapters[static_cast<size_t>(i)];
        project.chapters_content[std::to_string(chapter.number)] = json_io::sstr(chapter.text);
    }
    project.generation_status["toc_generated"] = true;
    project.generation_status["current_chapter"] = written;
    project.generation_status["total_chapters"] = book.chapters.size();
    return project;
}

void BM_SaveWorkingFile(benchmark::State& state) {
    TempWorkdir dir;
    EbookProject project = book_project(static_cast<int>(state.range(0)));
    project.save_project();
    for (auto _ : state) {
        if (!project.save_project()) state.SkipWithError("save failed");
    }
    state.counters["file_kb"] =
        static_cast<double>(
            QFileInfo(QStringLiteral("output/ebook_20250101_093000/project.json")).size()) /
        1024.0;
}

// A library of kLibrarySize saved copies of the fixture book with `written` chapters; false when
// a save failed.
bool fill_library(ProjectManager& library, int written) {
    const EbookProject project = book_project(written);
    for (int i = 0; i < kLibrarySize; ++i) {
        if (!library.save_project(project, QStringLiteral("Buku %1").arg(i)).success) return false;
    }
    return true;
}

void run_listing(benchmark::State& state, int written) {
    TempWorkdir dir;
    ProjectManager library;
    if (!fill_library(library, written)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        const auto entries = library.get_all_projects();
        if (entries.size() != kLibrarySize) state.SkipWithError("listing incomplete");
        benchmark::DoNotOptimize(entries.data());
    }
}

// What the user waits for after Load Project: the browser reads the library, fills its list and
// appears. Nothing in it asks a question, so the real dialogs are never shown.
void run_browser(benchmark::State& state, int written) {
    TempWorkdir dir;
    ProjectManager library;
    QtUserDialogs dialogs;
    if (!fill_library(library, written)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        ProjectDialog browser(library, dialogs);
        browser.show();
        QCoreApplication::processEvents();
        if (browser.project_list->count() != kLibrarySize) state.SkipWithError("list incomplete");
    }
}

void BM_ListLibraryBareProjects(benchmark::State& state) { run_listing(state, 0); }
void BM_ListLibraryWholeBooks(benchmark::State& state) {
    run_listing(state, book_fixture::kChapters);
}
void BM_BrowserBareProjects(benchmark::State& state) { run_browser(state, 0); }
void BM_BrowserWholeBooks(benchmark::State& state) { run_browser(state, book_fixture::kChapters); }

BENCHMARK(BM_SaveWorkingFile)->Arg(1)->Arg(15)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLibraryBareProjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLibraryWholeBooks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserBareProjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserWholeBooks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
