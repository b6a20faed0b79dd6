// What "Konteks antarbab" costs.
// - BM_ContextPromptSize: the text each chapter request gains for a 30-chapter table of contents
//   whose titles are long (200 characters) and a previous chapter's summary longer than its bound:
//   `added_chars`, `added_utf8_bytes` and `approx_tokens` (bytes / 4) for the last chapter (the
//   largest: it carries a summary), and the time to build it.
// - BM_Step4Context: step 4 of the wizard for 30 chapters against a service that takes 200 ms per
//   request, from the click to the completion box, with k = 1 and 4 chapters in flight and the
//   context off (0) or on (1). On at k = 1, each chapter after the first waits for one more
//   request (the summary of the chapter before, made once); at k = 4 the context adds only text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include "app/services.h"
#include "bench_main.h"
#include "modules/generation/chapter_context.h"
#include "support/app_fixture.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

namespace {

constexpr int kChapters = 30;

Json long_toc() {
    Json toc = Json::array();
    for (int i = 1; i <= kChapters; ++i) {
        QString title = QStringLiteral("Bab %1: ").arg(i);
        while (title.size() < 200) title += QStringLiteral("panduan berkebun sayur organik ");
        toc.push_back(Json{{"chapter_number", i}, {"chapter_title", title.toStdString()}});
    }
    return toc;
}

void BM_ContextPromptSize(benchmark::State& state) {
    const Json toc = long_toc();
    const QString summary =
        QStringLiteral("Ringkasan bab sebelumnya, satu kalimat yang cukup panjang. ").repeated(60);
    const chapter_context::PreviousChapter previous{kChapters - 1, QStringLiteral("Sebelumnya"),
                                                    summary};
    QString block;
    for (auto _ : state) {
        block = chapter_context::block(QStringLiteral("Buku Berkebun Sayur di Halaman Rumah"), toc,
                                       kChapters, previous);
        benchmark::DoNotOptimize(block);
    }
    const auto bytes = block.toUtf8().size();
    state.counters["added_chars"] = double(block.size());
    state.counters["added_utf8_bytes"] = double(bytes);
    state.counters["approx_tokens"] = double(bytes) / 4.0;
}

QString chapter_text(int n) {
    QString text = QStringLiteral("## Bagian %1\n\n").arg(n);
    const QString sentence =
        QStringLiteral("Tanaman sayur di halaman rumah tumbuh subur bila tanahnya gembur. ");
    while (text.size() < 13000) text += sentence;
    return text;
}

// Step 4 from the click to the completion box; nullopt when it did not complete.
std::optional<double> run_step4(int parallel, bool context) {
    constexpr int kLatencyMs = 200;
    AppFixture app;
    Json settings = Json::object();
    if (parallel > 1) settings["parallel_chapters"] = parallel;
    if (context) settings["chapter_context"] = true;
    app.start(AppFixture::test_key, settings);
    app.window->show();
    auto project = app.services->ebook_generator.create_new_project(
        QStringLiteral("Berkebun sayur di halaman rumah"));
    project->metadata["title"] = "Berkebun Sayur di Halaman Rumah";
    project->table_of_contents = long_toc();
    app.dialogs.allow(UserDialogs::Kind::Information);
    emit app.window->generator_thread->generation_complete(true, QStringLiteral("toc_generated"));
    app.service.set_latency_ms(kLatencyMs);
    app.service.set_responder([](const FakeService::Request& r) {
        const std::string prompt = r.json["messages"].back()["content"].get<std::string>();
        if (prompt.find("Generate ringkasan komprehensif") != std::string::npos)
            return QStringLiteral("KEY TAKEAWAYS: tanah gembur, air cukup, sinar matahari.");
        return chapter_text(1);
    });
    app.dialogs.records.clear();
    app.dialogs.expect(UserDialogs::Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(UserDialogs::Kind::Information);

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (app.dialogs.records.size() >= 2) loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    poll.start(1);
    app.find<QPushButton>(QStringLiteral("btn_generate_chapters"))->click();
    loop.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    if (app.dialogs.records.size() < 2 ||
        app.dialogs.records.back().title != QStringLiteral("✅ Generation Complete!"))
        return std::nullopt;
    return seconds;
}

void BM_Step4Context(benchmark::State& state) {
    for (auto _ : state) {
        const auto seconds = run_step4(int(state.range(0)), state.range(1) != 0);
        if (!seconds) {
            state.SkipWithError("step 4 did not complete");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

BENCHMARK(BM_ContextPromptSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step4Context)
    ->ArgNames({"k", "context"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
