// Streamed replies (`stream_replies` on), against the local fake service.
// - BM_StreamedChapterEventLoopGap: the whole window while regenerating one 4,000-word chapter
//   that streams at 50 chunks a second, the preview showing it grow: the longest time the GUI
//   thread's event loop goes without running a 1 ms timer (goal: under 50 ms). The chunk size is
//   the argument: 100 code points (about 260 chunks, 5 s) by default; 25 (about 1,050 chunks,
//   21 s) for a run nearer one token per chunk.
// - BM_ClientStreamedChapter / BM_ClientWholeChapter: one 4,000-word chapter through the chat
//   client as about 4,400 events sent as fast as the service can (each piece handed to the
//   engine's ChaptersInFlight, as step 4 does), next to the same reply sent whole. The difference
//   over the chunk count (`overhead_us_per_chunk`) is what reading a stream adds per chunk, the
//   fake service's own writing of the events included (goal: well under 1 ms against the 20 ms
//   between two chunks of a real service).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/services.h"
#include "bench_main.h"
#include "modules/generation/chapters_in_flight.h"
#include "platform/chat_client.h"
#include "support/app_fixture.h"
#include "ui/main_window.h"

namespace {

// About 4,000 words.
QString chapter_text() {
    QString text = QStringLiteral("## Bab 1\n\n");
    const QString sentence =
        QStringLiteral("Tanaman sayur di halaman rumah tumbuh subur bila tanahnya gembur. ");
    for (int i = 0; text.size() < 26000; ++i)
        text += sentence + (i % 6 == 5 ? QStringLiteral("\n\n") : QString());
    return text;
}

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
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);  // a hang ends the run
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

void BM_StreamedChapterEventLoopGap(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        AppFixture app;
        app.start(AppFixture::test_key, Json{{"stream_replies", true}});
        app.window->show();
        auto project = app.services->ebook_generator.create_new_project(
            QStringLiteral("Berkebun sayur di halaman rumah"));
        project->table_of_contents =
            Json::array({Json{{"chapter_number", 1}, {"chapter_title", "Bab nomor 1"}}});
        project->chapters_content = Json{{"1", "Teks lama."}};
        project->save_project();
        auto* combo = app.find<QComboBox>(QStringLiteral("preview_chapter_combo"));
        combo->addItem(QStringLiteral("Bab 1: Bab nomor 1"));
        app.service.set_streaming(FakeService::Streaming{50, int(state.range(0)), 0, -1, 0});
        app.service.set_default_text(chapter_text());
        app.dialogs.expect(UserDialogs::Kind::Question, QStringLiteral("yes"));
        app.dialogs.expect(UserDialogs::Kind::Information);
        auto* regenerate = app.find<QPushButton>(QStringLiteral("btn_regenerate_chapter"));
        const size_t before = app.dialogs.records.size();
        const LoopRun run = measure_loop([&] { regenerate->click(); },
                                         [&] { return app.dialogs.records.size() >= before + 2; });
        if (!run.completed ||
            app.services->ebook_generator.get_chapter_content(1) != chapter_text()) {
            state.SkipWithError("the regeneration did not complete with the whole chapter");
            return;
        }
        worst = std::max(worst, run.max_gap_ms);
        state.SetIterationTime(run.seconds);
    }
    state.counters["max_gap_ms"] = worst;
}

struct ClientRun {
    FakeService service;
    std::unique_ptr<ChatClient> client;
    ChatRequest request;
    ChaptersInFlight shown;
    int chunks = 0;

    explicit ClientRun(bool stream) {
        ChatClientOptions options;
        options.base_url = service.base_url();
        client = std::make_unique<ChatClient>(QString(), options);
        request.model = QStringLiteral("nova-chat-1");
        request.messages.push_back({QStringLiteral("user"), QStringLiteral("Tulis bab 1")});
        request.max_tokens = 8000;
        request.temperature = 0.7;
        request.stream = stream;
        constexpr int kTextPerChunk = 6;  // about one token
        service.set_streaming(FakeService::Streaming{0, kTextPerChunk, 0, -1, 0});
        service.set_default_text(chapter_text());
        chunks = int(
            FakeService::stream_events(FakeService::completion_body(chapter_text()), kTextPerChunk)
                .size());
    }
    bool once() {
        RequestSignals seen;
        shown.watch(1, seen);
        const ChatReply reply = client->complete(request, {}, &seen);
        shown.end(1);
        return reply.content && reply.content->size() == chapter_text().size();
    }
};

double whole_seconds = 0;

void BM_ClientWholeChapter(benchmark::State& state) {
    ClientRun run(false);
    QElapsedTimer timer;
    qint64 total_ns = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (!run.once()) {
            state.SkipWithError("the reply did not arrive whole");
            return;
        }
        total_ns += timer.nsecsElapsed();
        ++n;
    }
    whole_seconds = n ? double(total_ns) / n / 1e9 : 0;
}

void BM_ClientStreamedChapter(benchmark::State& state) {
    ClientRun run(true);
    QElapsedTimer timer;
    qint64 total_ns = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (!run.once()) {
            state.SkipWithError("the streamed reply did not arrive whole");
            return;
        }
        total_ns += timer.nsecsElapsed();
        ++n;
    }
    const double streamed = n ? double(total_ns) / n / 1e9 : 0;
    state.counters["chunks"] = run.chunks;
    state.counters["us_per_chunk"] = streamed / run.chunks * 1e6;
    if (whole_seconds > 0)
        state.counters["overhead_us_per_chunk"] = (streamed - whole_seconds) / run.chunks * 1e6;
}

}  // namespace

BENCHMARK(BM_StreamedChapterEventLoopGap)
    ->Arg(100)
    ->Arg(25)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Whole first: the streamed run compares itself with it.
BENCHMARK(BM_ClientWholeChapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientStreamedChapter)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
