// Validate API Key and Check API Status against a service that takes 5 s to answer: the longest
// time the GUI thread's event loop went without running a 1 ms timer while the check ran (goal:
// under 50 ms; the check runs off the GUI thread, the window keeps painting).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "app/services.h"
#include "bench_main.h"
#include "support/app_fixture.h"
#include "ui/background_call.h"
#include "ui/main_window.h"

namespace {

constexpr int kServiceDelayMs = 5000;

// Runs `check` (which returns once the check has ended) with a 1 ms timer ticking; the longest
// gap between two ticks.
double longest_gap_ms(const std::function<void()>& check) {
    double longest = 0;
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, since_tick.nsecsElapsed() / 1e6);
        since_tick.restart();
    });
    since_tick.start();
    ticker.start();
    // Let the ticker settle first.
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    longest = 0;
    check();
    ticker.stop();
    return longest;
}

void run_check(benchmark::State& state, bool status_check) {
    AppFixture app;
    app.start(AppFixture::test_key);
    app.window->show();
    app.dialogs.allow(UserDialogs::Kind::Information);
    app.dialogs.allow(UserDialogs::Kind::Critical);
    double worst = 0;
    for (auto _ : state) {
        FakeService::Answer slow =
            FakeService::Answer::with(200, FakeService::completion_body(QStringLiteral("ok")));
        slow.delay_ms = kServiceDelayMs;
        app.service.push(slow);
        QElapsedTimer wall;
        wall.start();
        const double gap = longest_gap_ms([&] {
            if (status_check)
                app.find<QPushButton>(QStringLiteral("btn_check_api_status"))->click();
            else
                app.find<QAction>(QStringLiteral("action_validate_api_key"))->trigger();
            // The handler returns at once; the check ends when its result has been applied.
            QEventLoop wait;
            QTimer poll;
            poll.setInterval(1);
            QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
                if (!app.window->model_call->running()) wait.quit();
            });
            poll.start();
            wait.exec();
        });
        worst = std::max(worst, gap);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
    state.counters["max_gap_ms"] = worst;
}

void BM_KeyCheckEventLoopGap(benchmark::State& state) { run_check(state, false); }
void BM_StatusCheckEventLoopGap(benchmark::State& state) { run_check(state, true); }
BENCHMARK(BM_KeyCheckEventLoopGap)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusCheckEventLoopGap)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
