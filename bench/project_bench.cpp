// Files of the project record and the library on the fixture book (30 chapters, about 60,000
// words):
//   - the working file rewritten after each chapter of step 4, with 1, 15 and 30 chapters written
//     (goal: under 20 ms per save, the last one included);
//   - listing a library of 500 saved projects, once of bare projects (metadata and table of
//     contents) and once of whole books (goal: under 0.5 s per listing).
// The log is left unconfigured, so the "Project saved" line costs nothing here.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "bench_main.h"
#include "modules/ebook_generator.h"
#include "modules/project_manager.h"
#include "support/book_fixture.h"
#include "support/temp_workdir.h"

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

void run_listing(benchmark::State& state, int written) {
    TempWorkdir dir;
    ProjectManager library;
    EbookProject project = book_project(written);
    for (int i = 0; i < kLibrarySize; ++i) {
        if (!library.save_project(project, QStringLiteral("Buku %1").arg(i)).success) {
            state.SkipWithError("save failed");
            return;
        }
    }
    for (auto _ : state) {
        const auto entries = library.get_all_projects();
        if (entries.size() != kLibrarySize) state.SkipWithError("listing incomplete");
        benchmark::DoNotOptimize(entries.data());
    }
}

void BM_ListLibraryBareProjects(benchmark::State& state) { run_listing(state, 0); }
void BM_ListLibraryWholeBooks(benchmark::State& state) {
    run_listing(state, book_fixture::kChapters);
}

BENCHMARK(BM_SaveWorkingFile)->Arg(1)->Arg(15)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLibraryBareProjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLibraryWholeBooks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QCoreApplication>(argc, argv); }
