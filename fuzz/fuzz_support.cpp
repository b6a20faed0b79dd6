/*
 * Sets up the process a fuzz target runs in, slices its input and ends the run when something
 * breaks. The working folder and the application object are made on the first call and kept, so a
 * target can ask for both at the start of each run. Setup failures and broken properties end in
 * abort(), which skips the exit handlers, so the private folder stays behind after a crash.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/json_io.h"

namespace fuzz {
namespace {

// An empty path means that no private folder has been entered yet.
QString& workdir() {
    static QString path;
    return path;
}

void remove_workdir() {
    if (!workdir().isEmpty()) QDir(workdir()).removeRecursively();
}

// Qt keeps referring to argc and argv for as long as the application object lives, so they are
// globals and not locals of the functions below.
int g_argc = 1;
char g_arg0[] = "liravon-fuzz";
char* g_argv[] = {g_arg0, nullptr};

// A RAM folder where there is one: the readers' targets save files every run, and a save waits for
// the disk's sync (QSaveFile), which on tmpfs costs nothing.
QString base_folder() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

}  // namespace

void enter_private_workdir() {
    if (!workdir().isEmpty()) return;
    // mkdtemp writes the chosen name over the X's in place, so the pattern needs a writable buffer
    // of its own.
    QByteArray pattern = base_folder().toLocal8Bit() + "/liravon-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    workdir() = QString::fromLocal8Bit(pattern);
    if (!QDir::setCurrent(workdir())) std::abort();
    // Registered after the static path was constructed, so at exit the folder is removed before
    // that string is destroyed.
    std::atexit(remove_workdir);
}

void ensure_gui_app() {
    if (QCoreApplication::instance()) return;
    // The platform is picked while the application is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QGuiApplication(g_argc, g_argv);
    (void)app;
}

void ensure_core_app() {
    if (QCoreApplication::instance()) return;
    static auto* app = new QCoreApplication(g_argc, g_argv);
    (void)app;
}

QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString text(const uint8_t* data, size_t size) {
    return json_io::qstr(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Empty fields are kept: with ',' as separator, "a,,b" gives "a", "" and "b", and "a," gives "a"
// and "".
QStringList fields(const uint8_t* data, size_t size, char separator) {
    QStringList out;
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const char* start = begin;
    for (const char* p = begin; p != end; ++p) {
        if (*p == separator) {
            out << json_io::qstr(std::string_view(start, size_t(p - start)));
            start = p + 1;
        }
    }
    out << json_io::qstr(std::string_view(start, size_t(end - start)));
    return out;
}

void put_file(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

QByteArray get_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

namespace {

qint64 process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

}  // namespace

CpuTimer::CpuTimer() : start_(process_cpu_ms()) {}

qint64 CpuTimer::milliseconds() const { return process_cpu_ms() - start_; }

void fail(const char* file, int line, const char* condition, const std::string& note) {
    std::fprintf(stderr, "\n==== property broken at %s:%d\n==== %s\n==== %s\n", file, line,
                 condition, note.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
