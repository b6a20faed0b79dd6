// Generate ALL Summaries for the 30-chapter fixture book (about 60,000 words, one chapter empty),
// the whole window against the local fake service answering at once: from the menu entry to the
// result dialog.
// - run_ms: the whole run; round_trips_ms: the same summary requests sent one after another
//   straight through the engine, with nothing of the window around them; own_ms, the difference,
//   is what the program adds (goal: under 0.5 s).
// - max_gap_ms: the longest time the GUI thread's event loop went without running a 1 ms timer
//   during the run (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "app/services.h"
#include "bench_main.h"
#include "support/app_fixture.h"
#include "support/book_fixture.h"
#include "ui/main_window.h"

namespace {

// About 250 words, the size of a summary in the asked-for format.
QString summary_text() {
    QString text = QStringLiteral("**KEY TAKEAWAYS:**\n");
    const QString line =
        QStringLiteral("- Menulis setiap hari membangun kebiasaan yang konsisten dan produktif.\n");
    while (text.size() < 1600) text += line;
    return text;
}

struct Run {
    double run_ms = 0;
    double round_trips_ms = 0;
    double max_gap_ms = 0;
    int requests = 0;
    bool completed = false;
};

Run run_all_summaries() {
    AppFixture app;
    app.start();
    app.window->show();
    const BookContent book = book_fixture::make_book();
    auto project = app.services->ebook_generator.create_new_project(QStringLiteral("Menulis"));
    project->metadata["title"] = book.title.toStdString();
    project->table_of_contents = Json::array();
    project->chapters_content = Json::object();
    for (const BookChapter& chapter : book.chapters) {
        project->table_of_contents.push_back(Json{{"chapter_number", chapter.number},
                                                  {"chapter_title", chapter.title.toStdString()}});
        project->chapters_content[std::to_string(chapter.number)] = chapter.text.toStdString();
    }
    app.service.set_default_text(summary_text());
    // The window's first paint belongs to showing it, not to the run.
    spin_until([] { return false; }, 300);

    Run run;
    QEventLoop loop;
    app.dialogs.expect(UserDialogs::Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect_dialog([&](QDialog&) {
        run.completed = true;
        loop.quit();
    });
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        run.max_gap_ms = std::max(run.max_gap_ms, since_tick.nsecsElapsed() / 1e6);
        since_tick.restart();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);  // a hang ends the run, not the machine

    auto* action = app.find<QAction>(QStringLiteral("action_generate_all_summaries"));
    QElapsedTimer wall;
    wall.start();
    since_tick.start();
    ticker.start();
    action->trigger();
    loop.exec();
    run.run_ms = wall.nsecsElapsed() / 1e6;
    ticker.stop();
    run.requests = int(app.service.request_count());

    // The same requests, bare: the round trips the run cannot do without.
    std::vector<std::string> prompts;
    for (const auto& request : app.service.requests()) {
        prompts.push_back(request.json["messages"][0]["content"].get<std::string>());
    }
    wall.restart();
    for (const std::string& prompt : prompts) {
        app.services->ai_engine.complete(QString::fromStdString(prompt), 800, 0.5);
    }
    run.round_trips_ms = wall.nsecsElapsed() / 1e6;
    return run;
}

void BM_AllSummaries(benchmark::State& state) {
    double worst_gap = 0;
    double own = 0;
    double trips = 0;
    int n = 0;
    for (auto _ : state) {
        const Run run = run_all_summaries();
        if (!run.completed || run.requests != book_fixture::kChapters - 1) {
            state.SkipWithError("the summaries did not complete with 29 requests");
            return;
        }
        worst_gap = std::max(worst_gap, run.max_gap_ms);
        own += run.run_ms - run.round_trips_ms;
        trips += run.round_trips_ms;
        ++n;
        state.SetIterationTime(run.run_ms / 1000);
    }
    state.counters["max_gap_ms"] = worst_gap;
    state.counters["run_ms"] = (own + trips) / n;
    state.counters["round_trips_ms"] = trips / n;
    state.counters["own_ms"] = own / n;
}

BENCHMARK(BM_AllSummaries)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
