// Hostile chapter texts through the whole window: a library file holding one ordinary chapter and
// one hostile one (a 10 MB word, a 10 MB paragraph, 5,000 table columns, 50,000 table rows,
// nesting 10,000 deep, 100,000 headings, control characters), and a library file of raw invalid
// UTF-8 and NUL bytes. For each: Load Project (the library file read, the working file written),
// the hostile chapter shown in the preview and painted (as plain text, then in the book view),
// Export TXT, and compiling to DOCX, EPUB and PDF, each timed from the click to the box that ends
// it (goal: under 3 s each).
//
// Arguments of each benchmark: the input and its size in MB (default 10; LIRAVON_HOSTILE_MB sets
// another, e.g. "1,2,5,10" to see how the times grow). A step that runs past LIRAVON_HOSTILE_LIMIT
// seconds (default 300) ends the program with the figures so far; LIRAVON_HOSTILE_SKIP names
// formats left out (e.g. "pdf").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/services.h"
#include "bench_main.h"
#include "support/app_fixture.h"
#include "support/hostile_books.h"
#include "support/saved_books.h"
#include "support/window_walk.h"
#include "ui/main_window.h"

namespace {

constexpr qsizetype kMB = 1024 * 1024;

// Ends the program when one step takes longer than the limit: a step that hangs cannot be
// interrupted on the GUI thread.
class Watchdog {
  public:
    Watchdog() {
        const QByteArray limit = qgetenv("LIRAVON_HOSTILE_LIMIT");
        limit_s_ = limit.isEmpty() ? 300 : limit.toInt();
        thread_ = std::thread([this] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const auto started = started_.load();
                if (started == 0) continue;
                const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
                if ((now - started) / 1e9 > limit_s_) {
                    std::fprintf(stderr, "%s: over %d s, stopped\n", step_.load(), limit_s_);
                    std::fflush(stderr);
                    _exit(3);
                }
            }
        });
    }
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    void begin(const char* step) {
        step_ = step;
        started_ = std::chrono::steady_clock::now().time_since_epoch().count();
    }
    void end() { started_ = 0; }

  private:
    int limit_s_ = 300;
    std::atomic<bool> stop_{false};
    std::atomic<long long> started_{0};
    std::atomic<const char*> step_{""};
    std::thread thread_;
};

Watchdog* watchdog = nullptr;

void report(benchmark::State& state, const char* name, const window_walk::Step& step) {
    state.counters[name] = step.seconds;
    std::fprintf(stderr, "  %-8s %8.3f s%s\n", name, step.seconds,
                 step.finished ? "" : "  (did not finish)");
    std::fflush(stderr);
}

template <class F>
window_walk::Step timed_step(benchmark::State& state, const char* name, F&& run) {
    watchdog->begin(name);
    const window_walk::Step step = run();
    watchdog->end();
    report(state, name, step);
    return step;
}

void BM_HostileChapter(benchmark::State& state, const char* input) {
    const qsizetype bytes = state.range(0) * kMB;
    const QString text = hostile_books::chapter_text(input, bytes);
    for (auto _ : state) {
        std::fprintf(stderr, "%s, %lld MB:\n", input, static_cast<long long>(state.range(0)));
        AppFixture app;
        app.start();
        app.window->show();
        const QString library = QStringLiteral("projects/Buku_Uji.json");
        saved_books::write(library, hostile_books::saved_project_with(text));
        timed_step(state, "open", [&] { return window_walk::load_project(app, library, true); });
        timed_step(state, "preview", [&] { return window_walk::show_chapter(app, 1); });
        timed_step(state, "book", [&] { return window_walk::set_book_view(app, true); });
        window_walk::set_book_view(app, false);
        timed_step(state, "txt",
                   [&] { return window_walk::export_txt(app, QStringLiteral("buku.txt")); });
        const QByteArray skip = qgetenv("LIRAVON_HOSTILE_SKIP");
        for (const char* format : {"docx", "epub", "pdf"}) {
            if (skip.contains(format)) continue;
            timed_step(state, format, [&] {
                return window_walk::compile(app, QString::fromLatin1(format), true, 3600000);
            });
        }
    }
}

void BM_BrokenLibraryFile(benchmark::State& state) {
    const QByteArray bytes = hostile_books::broken_saved_project(state.range(0) * kMB);
    for (auto _ : state) {
        std::fprintf(stderr, "broken_file, %lld MB:\n", static_cast<long long>(state.range(0)));
        AppFixture app;
        app.start();
        app.window->show();
        const QString library = QStringLiteral("projects/Buku_Rusak.json");
        saved_books::write(library, bytes);
        // The library leaves a file it cannot read out of its list: the browser opens without it.
        timed_step(state, "list", [&] { return window_walk::browse(app); });
    }
}

std::vector<int64_t> sizes() {
    std::vector<int64_t> out;
    for (const QByteArray& part : qgetenv("LIRAVON_HOSTILE_MB").split(',')) {
        if (part.toInt() > 0) out.push_back(part.toInt());
    }
    if (out.empty()) out.push_back(10);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Watchdog dog;
    watchdog = &dog;
    for (const auto& input : hostile_books::chapter_texts(1024)) {
        auto* b = benchmark::RegisterBenchmark(
            (std::string("BM_HostileChapter/") + input.name).c_str(),
            [name = input.name](benchmark::State& state) { BM_HostileChapter(state, name); });
        for (const int64_t mb : sizes()) b->Arg(mb);
        b->Iterations(1)->Unit(benchmark::kSecond);
    }
    auto* broken = benchmark::RegisterBenchmark("BM_BrokenLibraryFile", BM_BrokenLibraryFile);
    for (const int64_t mb : sizes()) broken->Arg(mb);
    broken->Iterations(1)->Unit(benchmark::kSecond);
    return run_benchmarks<QApplication>(argc, argv);
}
