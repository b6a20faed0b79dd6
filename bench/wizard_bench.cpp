// Step 4 of the wizard for a 30-chapter table of contents, the whole window against the local fake
// service: from the click on the button to the completion box.
// - BM_Step4EventLoopGap: the longest time the GUI thread's event loop goes without running a
//   1 ms timer while the worker writes the chapters (goal: under 50 ms), with a service that
//   answers at once and one that takes 20 ms per chapter.
// - BM_Step4Overhead: the wall time of the whole run against a service that answers at once, which
//   is the application's own cost plus the local HTTP round trips (goal: under 1 s in total).
// - BM_Step4Parallel: the same run with a service that takes 200 ms per chapter and 1, 2, 4 or 8
//   chapters in flight: the wall time against the ideal ceil(30 / k) x 200 ms (goal: within 15 %
//   at k = 4) and the longest event-loop gap (goal: under 50 ms at every k).
// - BM_EnhanceEventLoopGap: the same gap while the preview enriches a 4,000-word chapter against a
//   service that answers after 2 s (goal: under 50 ms), next to step 4's figure in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/services.h"
#include "bench_main.h"
#include "support/app_fixture.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

namespace {

constexpr int kChapters = 30;

// About 2,000 words, the size of a chapter of a 60,000-word book.
QString chapter_text(int n) {
    QString text = QStringLiteral("## Bagian %1\n\n").arg(n);
    const QString sentence =
        QStringLiteral("Tanaman sayur di halaman rumah tumbuh subur bila tanahnya gembur. ");
    while (text.size() < 13000) text += sentence;
    return text;
}

// Runs the event loop with a 1 ms timer from `start` until `done` holds; the longest pause between
// two runs of the timer and the wall time.
struct LoopRun {
    double seconds = 0;
    double max_gap_ms = 0;
    bool completed = false;
};

LoopRun measure_loop(const std::function<void()>& start, const std::function<bool()>& done) {
    LoopRun run;
    QEventLoop loop;
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        run.max_gap_ms = std::max(run.max_gap_ms, since_tick.nsecsElapsed() / 1e6);
        since_tick.restart();
        if (done()) {
            run.completed = true;
            loop.quit();
        }
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a hang ends the run, not the machine
    QElapsedTimer wall;
    wall.start();
    since_tick.start();
    ticker.start();
    start();
    loop.exec();
    run.seconds = wall.nsecsElapsed() / 1e9;
    ticker.stop();
    return run;
}

// A project with a 30-chapter table of contents, then step 4 with the confirmation answered "yes",
// `parallel` chapters in flight at once.
LoopRun run_step4(int delay_ms, int parallel = 1) {
    AppFixture app;
    app.start(AppFixture::test_key,
              parallel == 1 ? Json::object() : Json{{"parallel_chapters", parallel}});
    app.window->show();
    auto project = app.services->ebook_generator.create_new_project(
        QStringLiteral("Berkebun sayur di halaman rumah"));
    Json toc = Json::array();
    for (int i = 1; i <= kChapters; ++i) {
        toc.push_back(Json{{"chapter_number", i},
                           {"chapter_title", QStringLiteral("Bab nomor %1").arg(i).toStdString()}});
    }
    project->table_of_contents = toc;
    app.dialogs.allow(UserDialogs::Kind::Information);
    emit app.window->generator_thread->generation_complete(true, QStringLiteral("toc_generated"));
    for (int i = 1; i <= kChapters; ++i) {
        FakeService::Answer answer =
            FakeService::Answer::with(200, FakeService::completion_body(chapter_text(i)));
        answer.delay_ms = delay_ms;
        app.service.push(answer);
    }
    app.dialogs.records.clear();
    app.dialogs.expect(UserDialogs::Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(UserDialogs::Kind::Information);

    auto* button = app.find<QPushButton>(QStringLiteral("btn_generate_chapters"));
    LoopRun run =
        measure_loop([&] { button->click(); }, [&] { return app.dialogs.records.size() >= 2; });
    run.completed = run.completed && app.service.request_count() == kChapters;
    return run;
}

void BM_Step4EventLoopGap(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        const LoopRun run = run_step4(int(state.range(0)));
        if (!run.completed) {
            state.SkipWithError("step 4 did not complete with 30 requests");
            return;
        }
        worst = std::max(worst, run.max_gap_ms);
        state.SetIterationTime(run.seconds);
    }
    state.counters["max_gap_ms"] = worst;
}

void BM_Step4Overhead(benchmark::State& state) {
    for (auto _ : state) {
        const LoopRun run = run_step4(0);
        if (!run.completed) {
            state.SkipWithError("step 4 did not complete with 30 requests");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}

void BM_Step4Parallel(benchmark::State& state) {
    constexpr int kLatencyMs = 200;
    const int parallel = int(state.range(0));
    double worst_gap = 0;
    double slowest = 0;
    for (auto _ : state) {
        const LoopRun run = run_step4(kLatencyMs, parallel);
        if (!run.completed) {
            state.SkipWithError("step 4 did not complete with 30 requests");
            return;
        }
        worst_gap = std::max(worst_gap, run.max_gap_ms);
        slowest = std::max(slowest, run.seconds);
        state.SetIterationTime(run.seconds);
    }
    const double ideal_ms = double((kChapters + parallel - 1) / parallel) * kLatencyMs;
    state.counters["ideal_ms"] = ideal_ms;
    state.counters["slowest_over_ideal_pct"] = (slowest * 1000.0 / ideal_ms - 1.0) * 100.0;
    state.counters["max_gap_ms"] = worst_gap;
}

// A 4,000-word chapter enriched ("expand") through the preview's Enhance button, the model
// answering after `delay_ms`; from the click to the success box.
LoopRun run_enhance(int delay_ms) {
    AppFixture app;
    app.start();
    app.window->show();
    auto project = app.services->ebook_generator.create_new_project(
        QStringLiteral("Berkebun sayur di halaman rumah"));
    project->table_of_contents =
        Json::array({Json{{"chapter_number", 1}, {"chapter_title", "Satu"}}});
    QString text;
    const QString sentence =
        QStringLiteral("Tanaman sayur di halaman rumah tumbuh subur bila tanahnya gembur. ");
    while (text.size() < 26000) text += sentence;  // about 4,000 words
    project->chapters_content = Json{{"1", text.toStdString()}};
    app.find<QPushButton>(QStringLiteral("btn_refresh_preview"))->click();
    FakeService::Answer answer =
        FakeService::Answer::with(200, FakeService::completion_body(text + text));
    answer.delay_ms = delay_ms;
    app.service.push(answer);
    app.dialogs.expect_dialog([](QDialog& d) {
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    app.dialogs.expect(UserDialogs::Kind::Information);
    auto* button = app.find<QPushButton>(QStringLiteral("btn_enhance_content"));
    LoopRun run =
        measure_loop([&] { button->click(); }, [&] { return app.dialogs.records.size() >= 2; });
    run.completed = run.completed && app.service.request_count() == 1;
    return run;
}

void BM_EnhanceEventLoopGap(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        const LoopRun run = run_enhance(int(state.range(0)));
        if (!run.completed) {
            state.SkipWithError("the enrichment did not complete");
            return;
        }
        worst = std::max(worst, run.max_gap_ms);
        state.SetIterationTime(run.seconds);
    }
    state.counters["max_gap_ms"] = worst;
}

BENCHMARK(BM_EnhanceEventLoopGap)
    ->ArgName("delay_ms")
    ->Arg(2000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step4EventLoopGap)
    ->ArgName("delay_ms")
    ->Arg(0)
    ->Arg(20)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step4Overhead)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step4Parallel)
    ->ArgName("k")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
