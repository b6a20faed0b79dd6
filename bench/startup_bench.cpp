// Start-up to a shown main window in an empty working folder: services, folders, settings file,
// log, window with its four pages and the start-up checks, with the connectivity probe answered by
// a local server. Goal: a median under 300 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "app/run_app.h"
#include "bench_main.h"
#include "platform/json_io.h"
#include "platform/logging.h"
#include "platform/user_dialogs.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"
#include "ui/main_window.h"

namespace {

// Start-up with a well-formed key and a reachable probe shows no box; anything else is a fault.
class NoDialogs : public UserDialogs {
  public:
    void information(QObject*, const QString&, const QString&) override { unexpected(); }
    void warning(QObject*, const QString&, const QString&) override { unexpected(); }
    void critical(QObject*, const QString&, const QString&) override { unexpected(); }
    void about(QObject*, const QString&, const QString&) override { unexpected(); }
    // The answer only lets the caller carry on, since the call itself has already marked the run
    // as failed.
    bool question(QObject*, const QString&, const QString&) override {
        unexpected();
        return true;
    }
    std::optional<QString> get_text(QObject*, const QString&, const QString&,
                                    const QString&) override {
        unexpected();
        return std::nullopt;
    }
    std::optional<QString> get_secret(QObject*, const QString&, const QString&) override {
        unexpected();
        return std::nullopt;
    }
    std::optional<QString> get_item(QObject*, const QString&, const QString&, const QStringList&,
                                    int) override {
        unexpected();
        return std::nullopt;
    }
    std::optional<int> choose_version(QObject*, const QString&, const QString&, const QStringList&,
                                      int) override {
        unexpected();
        return std::nullopt;
    }
    QString save_file_name(QObject*, const QString&, const QString&, const QString&) override {
        unexpected();
        return {};
    }
    QString open_file_name(QObject*, const QString&, const QString&, const QString&) override {
        unexpected();
        return {};
    }
    void open_folder(const QString&) override { unexpected(); }
    bool run_dialog(QObject*) override {
        unexpected();
        return false;
    }
    // Nothing clears this once it is set. Each iteration builds its own object, so a box in one
    // start-up does not count against the next.
    bool failed = false;

  private:
    // It records and returns instead of stopping the program, so run_app can still end normally
    // before the benchmark loop reads the flag.
    void unexpected() { failed = true; }
};

// Searches Qt's own list of top-level widgets, because run_app gives back only an exit code. The
// result is null until the window counts as visible, which in Qt means shown, not necessarily
// painted. The caller does not own it.
MainWindow* shown_main_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

void BM_StartupToShownWindow(benchmark::State& state) {
    // One server lives across the iterations, so starting it is not part of any measured time.
    FakeService probe;
    for (auto _ : state) {
        TempWorkdir workdir;
        QDir().mkpath(QStringLiteral("config"));
        const Json settings = {{"connectivity_probe_url", json_io::sstr(probe.base_url())}};
        json_io::write_file(QStringLiteral("config/settings.json"),
                            json_io::dump(settings, json_io::Form::Settings), nullptr);
        MemoryCredentialStore credentials;
        credentials.entries[QStringLiteral("openai_api_key")] =
            QStringLiteral("sk-bench-0123456789abcdefghij");
        NoDialogs dialogs;
        logging::reset();

        QElapsedTimer clock;
        // Stays at -1 if run_app returns before the poll finds a window, which the check after the
        // run turns into an error.
        qint64 shown_ns = -1;
        // Polls from inside the event loop: the first pass after the window is shown stops the
        // clock and closes the window, which ends run_app.
        std::function<void()> poll = [&] {
            if (MainWindow* window = shown_main_window()) {
                // The time is taken before the close, so shutting down is not counted.
                shown_ns = clock.nsecsElapsed();
                window->close();
            } else {
                // Queues another pass instead of looping here, which would block the event loop
                // and the start-up work that runs in it.
                QTimer::singleShot(0, poll);
            }
        };
        // Only queued here: it fires once events are processed, which happens inside run_app.
        QTimer::singleShot(0, poll);
        int argc = 1;
        char name[] = "liravon";
        char* argv[] = {name, nullptr};
        // Started last, so that preparing the folder, settings and credentials is not measured.
        clock.start();
        const int code = run_app(argc, argv, credentials, dialogs);
        logging::reset();
        if (code != 0 || shown_ns < 0 || dialogs.failed) {
            state.SkipWithError("start-up did not reach a shown window without boxes");
            // SkipWithError does not leave the loop by itself; without the break, a shown_ns of -1
            // would be recorded as a time.
            break;
        }
        // Manual time is given in seconds: 250,000,000 ns becomes 0.25, reported as 250 ms.
        state.SetIterationTime(double(shown_ns) / 1e9);
    }
}
BENCHMARK(BM_StartupToShownWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
        // Holds one value per repetition, each the mean of five start-ups, so this is the lowest
        // mean and not the fastest single start.
        return *std::min_element(v.begin(), v.end());
    });

}  // namespace

int main(int argc, char** argv) { return run_benchmarks<QApplication>(argc, argv); }
