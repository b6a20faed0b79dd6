// Step 4 of the wizard for a 30-chapter table of contents, the whole window against the local fake
// service: from the click on the button to the completion box.
// - BM_Step4EventLoopGap: the longest time the GUI thread's event loop goes without running a
//   1 ms timer while the worker writes the chapters (goal: under 50 ms), with a service that
//   answers at once and one that takes 20 ms per chapter.
// - BM_Step4Overhead: the wall time of the whole run against a service that answers at once, which
//   is the application's own cost plus the local HTTP round trips (goal: under 1 s in total).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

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

struct Step4Run {
    double seconds = 0;     // click to completion box
    double max_gap_ms = 0;  // longest pause between two runs of the 1 ms timer
    bool completed = false;
};

// A project with a 30-chapter table of contents, then step 4 with the confirmation answered "yes".
Step4Run run_step4(int delay_ms) {
    AppFixture app;
    app.start();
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

    Step4Run run;
    QEventLoop loop;
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        run.max_gap_ms = std::max(run.max_gap_ms, since_tick.nsecsElapsed() / 1e6);
        since_tick.restart();
        if (app.dialogs.records.size() >= 2) {
            run.completed = true;
            loop.quit();
        }
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a hang ends the run, not the machine

    auto* button = app.find<QPushButton>(QStringLiteral("btn_generate_chapters"));
    QElapsedTimer wall;
    wall.start();
    since_tick.start();
    ticker.start();
    button->click();
    loop.exec();
    run.seconds = wall.nsecsElapsed() / 1e9;
    ticker.stop();
    run.completed = run.completed && app.service.request_count() == kChapters;
    return run;
}

void BM_Step4EventLoopGap(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        const Step4Run run = run_step4(int(state.range(0)));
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
        const Step4Run run = run_step4(0);
        if (!run.completed) {
            state.SkipWithError("step 4 did not complete with 30 requests");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
}

BENCHMARK(BM_Step4EventLoopGap)
    ->ArgName("delay_ms")
    ->Arg(0)
    ->Arg(20)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step4Overhead)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
