// Our book writers against the usual general-purpose tools, on the fixture book (30 chapters,
// about 60,000 words), side by side in one run:
//   DOCX: ours  vs  pandoc -f markdown -t docx on the same Markdown
//   EPUB: ours  vs  pandoc -f markdown -t epub on the same Markdown
//   PDF:  ours on all cores  vs  LibreOffice headless converting pandoc's DOCX of the same
//         Markdown to PDF
// Each contender runs as its own process, timed from start to exit, and reports its peak
// resident memory (wait4 ru_maxrss, the largest process of its tree). Ours also run in-process
// to show the cost of the writing alone. Install the tools with scripts/setup-bench.sh.
// With --baseline=PATH (this benchmark built from an earlier commit; LIRAVON_BASELINE_RENDER when
// the option is not given), that build's DOCX and EPUB run in the same session too, and its PDF on
// one core beside ours on the same core, so a speed-up over it is measured side by side.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "modules/book_output/book_renderers.h"
#include "support/book_fixture.h"

extern char** environ;

namespace {

struct Figures {
    double seconds = 0;  // mean wall time per run
    double peak_mb = 0;  // largest peak resident memory seen
    bool ok = true;
};

std::map<std::string, Figures>& results() {
    static std::map<std::string, Figures> r;
    return r;
}

QTemporaryDir* work = nullptr;
std::string self_path;
std::string baseline_path;

QString in_work(const char* name) { return work->filePath(QString::fromUtf8(name)); }

// Runs a program to its end; false when it cannot start or fails. *peak_kb gets its tree's peak
// resident memory.
bool spawn_and_wait(const std::vector<std::string>& argv, long* peak_kb) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return false;
    *peak_kb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The contenders are started by a small process forked before this one grows. A child's peak
// (ru_maxrss) is never below that of the process it was started from, since the exec keeps the
// peak of the address space it replaces: started from here, after the fixture and the in-process
// runs, every child would report at least this process's peak instead of its own.
int launcher_requests = -1;
int launcher_replies = -1;

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A request: the number of arguments, then each one's length and bytes. A reply: whether the
// program succeeded, then its peak in KB.
void serve_launches(int requests, int replies) {
    for (;;) {
        uint32_t count = 0;
        if (!read_all(requests, &count, sizeof count)) _exit(0);
        std::vector<std::string> argv(count);
        for (std::string& arg : argv) {
            uint32_t length = 0;
            if (!read_all(requests, &length, sizeof length)) _exit(1);
            arg.resize(length);
            if (!read_all(requests, arg.data(), length)) _exit(1);
        }
        long peak = 0;
        const int32_t ok = !argv.empty() && spawn_and_wait(argv, &peak);
        const int64_t kb = peak;
        if (!write_all(replies, &ok, sizeof ok) || !write_all(replies, &kb, sizeof kb)) _exit(1);
    }
}

void start_launcher() {
    int requests[2], replies[2];
    if (pipe(requests) != 0) return;
    if (pipe(replies) != 0) {
        close(requests[0]);
        close(requests[1]);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(requests[1]);
        close(replies[0]);
        serve_launches(requests[0], replies[1]);
    }
    close(requests[0]);
    close(replies[1]);
    if (pid < 0) {
        close(requests[1]);
        close(replies[0]);
        return;
    }
    launcher_requests = requests[1];
    launcher_replies = replies[0];
}

// Runs a program to its end through the launcher (here when it could not start); false when the
// program cannot start or fails. *peak_kb gets its tree's peak resident memory.
bool run(const std::vector<std::string>& argv, long* peak_kb) {
    if (launcher_requests < 0) return spawn_and_wait(argv, peak_kb);
    bool sent = write_all(launcher_requests, std::array{uint32_t(argv.size())}.data(), 4);
    for (const std::string& arg : argv) {
        sent = sent && write_all(launcher_requests, std::array{uint32_t(arg.size())}.data(), 4) &&
               write_all(launcher_requests, arg.data(), arg.size());
    }
    int32_t ok = 0;
    int64_t kb = 0;
    if (!sent || !read_all(launcher_replies, &ok, sizeof ok) ||
        !read_all(launcher_replies, &kb, sizeof kb))
        return false;
    *peak_kb = long(kb);
    return ok != 0;
}

void measure(benchmark::State& state, const std::string& name,
             const std::vector<std::string>& argv) {
    long peak = 0;
    double total = 0;
    int runs = 0;
    Figures& figures = results()[name];
    for (auto _ : state) {
        long kb = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run(argv, &kb);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!ok) {
            figures.ok = false;
            state.SkipWithError("the program failed or is not installed");
            break;
        }
        peak = std::max(peak, kb);
        total += seconds;
        ++runs;
    }
    if (runs > 0) {
        figures.seconds = total / runs;
        figures.peak_mb = peak / 1024.0;
        state.counters["peak_MB"] = figures.peak_mb;
    }
}

void BM_Docx_Ours(benchmark::State& state) {
    measure(state, "docx_ours",
            {self_path, "--render", "docx", in_work("ours.docx").toStdString()});
}

void BM_Docx_Pandoc(benchmark::State& state) {
    measure(state, "docx_pandoc",
            {"pandoc", "-f", "markdown", "-t", "docx", "-o", in_work("pandoc.docx").toStdString(),
             in_work("book.md").toStdString()});
}

void BM_Epub_Ours(benchmark::State& state) {
    measure(state, "epub_ours",
            {self_path, "--render", "epub", in_work("ours.epub").toStdString()});
}

void BM_Epub_Pandoc(benchmark::State& state) {
    measure(state, "epub_pandoc",
            {"pandoc", "-f", "markdown", "-t", "epub", "-o", in_work("pandoc.epub").toStdString(),
             in_work("book.md").toStdString()});
}

void BM_Docx_Baseline(benchmark::State& state) {
    measure(state, "docx_baseline",
            {baseline_path, "--render", "docx", in_work("baseline.docx").toStdString()});
}

void BM_Epub_Baseline(benchmark::State& state) {
    measure(state, "epub_baseline",
            {baseline_path, "--render", "epub", in_work("baseline.epub").toStdString()});
}

void BM_Pdf_Ours(benchmark::State& state) {
    measure(state, "pdf_ours", {self_path, "--render", "pdf", in_work("ours.pdf").toStdString()});
}

// One core: the first this process may run on, for the child and everything it starts.
std::string one_core() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) return std::to_string(cpu);
        }
    }
    return "0";
}

void BM_Pdf_Ours_OneCore(benchmark::State& state) {
    measure(state, "pdf_ours_one_core",
            {"taskset", "-c", one_core(), self_path, "--render", "pdf",
             in_work("ours1.pdf").toStdString()});
}

void BM_Pdf_Baseline_OneCore(benchmark::State& state) {
    measure(state, "pdf_baseline_one_core",
            {"taskset", "-c", one_core(), baseline_path, "--render", "pdf",
             in_work("baseline.pdf").toStdString()});
}

void BM_Pdf_LibreOffice(benchmark::State& state) {
    measure(state, "pdf_libreoffice",
            {"soffice", "-env:UserInstallation=file://" + in_work("lo-profile").toStdString(),
             "--headless", "--convert-to", "pdf", "--outdir", in_work("lo").toStdString(),
             in_work("input.docx").toStdString()});
}

// The writing alone, without starting a process.
void BM_Docx_Ours_InProcess(benchmark::State& state) {
    const BookContent book = book_fixture::make_book();
    for (auto _ : state) {
        QString error;
        if (!render_docx(book, in_work("inproc.docx"), &error)) state.SkipWithError("failed");
    }
}

void BM_Epub_Ours_InProcess(benchmark::State& state) {
    const BookContent book = book_fixture::make_book();
    for (auto _ : state) {
        QString error;
        if (!render_epub(book, in_work("inproc.epub"), &error)) state.SkipWithError("failed");
    }
}

void BM_Pdf_Ours_InProcess(benchmark::State& state) {
    const BookContent book = book_fixture::make_book();
    for (auto _ : state) {
        QString error;
        if (!render_pdf(book, in_work("inproc.pdf"), &error)) state.SkipWithError("failed");
    }
}

BENCHMARK(BM_Docx_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Docx_Pandoc)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Epub_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Epub_Pandoc)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_LibreOffice)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_Ours_OneCore)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Docx_Ours_InProcess)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Epub_Ours_InProcess)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf_Ours_InProcess)->Iterations(3)->Unit(benchmark::kMillisecond);

void summary() {
    auto& r = results();
    // memory_share > 0: ours must peak under that share of theirs; otherwise under 200 MB.
    auto line = [&](const char* what, const std::string& ours, const std::string& theirs,
                    double goal, double memory_share = 0) {
        if (!r.count(theirs)) return;
        const Figures& a = r[ours];
        const Figures& b = r[theirs];
        if (!a.ok || !b.ok || a.seconds <= 0 || b.seconds <= 0) {
            std::printf("%s: not measured (a tool failed or is missing)\n", what);
            return;
        }
        const double speedup = b.seconds / a.seconds;
        const double memory_limit = memory_share > 0 ? b.peak_mb * memory_share : 200;
        std::printf(
            "%s: ours %.0f ms, %.0f MB peak | theirs %.0f ms, %.0f MB peak | %.2fx faster "
            "(goal %.1fx: %s), %.2f of their memory (goal < %.0f MB: %s)\n",
            what, a.seconds * 1000, a.peak_mb, b.seconds * 1000, b.peak_mb, speedup, goal,
            speedup >= goal ? "met" : "MISSED", a.peak_mb / b.peak_mb, memory_limit,
            a.peak_mb < memory_limit ? "met" : "MISSED");
    };
    std::printf("\n");
    line("DOCX vs pandoc", "docx_ours", "docx_pandoc", 20);
    line("EPUB vs pandoc", "epub_ours", "epub_pandoc", 10, 1.0 / 3);
    line("PDF vs LibreOffice", "pdf_ours", "pdf_libreoffice", 8);
    // Against the earlier build: at least as fast, and no more than half again its memory; the PDF
    // on one core each, so the figure is the writer's and not the machine's spare cores.
    line("DOCX vs baseline", "docx_ours", "docx_baseline", 1, 1.5);
    line("EPUB vs baseline", "epub_ours", "epub_baseline", 1.8, 1.5);
    line("PDF on one core vs baseline", "pdf_ours_one_core", "pdf_baseline_one_core", 2, 1.5);
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode: write one book and exit; the parent measures this process.
    if (argc == 4 && std::string(argv[1]) == "--render") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const BookContent book = book_fixture::make_book();
        const QString path = QString::fromLocal8Bit(argv[3]);
        const std::string format = argv[2];
        QString error;
        const bool ok = format == "pdf"    ? render_pdf(book, path, &error)
                        : format == "docx" ? render_docx(book, path, &error)
                                           : render_epub(book, path, &error);
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(error));
        return ok ? 0 : 1;
    }

    start_launcher();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    self_path = QCoreApplication::applicationFilePath().toStdString();
    QTemporaryDir dir;
    work = &dir;
    QDir(dir.path()).mkpath(QStringLiteral("lo"));

    const BookContent book = book_fixture::make_book();
    QFile md(in_work("book.md"));
    if (!md.open(QIODevice::WriteOnly)) return 1;
    md.write(book_fixture::as_markdown(book).toUtf8());
    md.close();
    // LibreOffice converts the DOCX a general converter makes of the same Markdown.
    long made = 0;
    if (!run({"pandoc", "-f", "markdown", "-t", "docx", "-o", in_work("input.docx").toStdString(),
              in_work("book.md").toStdString()},
             &made))
        std::fprintf(stderr, "pandoc could not make the DOCX LibreOffice converts\n");
    std::printf("fixture: %d chapters, %d words\n", static_cast<int>(book.chapters.size()),
                book_fixture::word_count(book));
    // LibreOffice builds its profile on the first start; keep that out of the figures.
    long ignored = 0;
    run({"soffice", "-env:UserInstallation=file://" + in_work("lo-profile").toStdString(),
         "--headless", "--convert-to", "pdf", "--outdir", in_work("lo").toStdString(),
         in_work("input.docx").toStdString()},
        &ignored);

    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--baseline="))
            baseline_path = arg.substr(11);
        else
            args.push_back(argv[i]);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    if (baseline_path.empty())
        baseline_path = qEnvironmentVariable("LIRAVON_BASELINE_RENDER").toStdString();
    if (!baseline_path.empty()) {
        benchmark::RegisterBenchmark("BM_Docx_Baseline", BM_Docx_Baseline)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Epub_Baseline", BM_Epub_Baseline)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Pdf_Baseline_OneCore", BM_Pdf_Baseline_OneCore)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    work = nullptr;
    return 0;
}
