#include "platform/logging.h"

#include <QDateTime>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace logging {
namespace {

struct State {
    // Recursive so an observer that happens to log cannot dead-lock the process.
    std::recursive_mutex mutex;
    std::unique_ptr<QFile> file;
    std::map<int, Observer> observers;
    int next_id = 1;
};

State& state() {
    static State s;
    return s;
}

void write_stderr(const QByteArray& bytes) {
#ifdef SIGPIPE
    // Standard error may be a pipe whose reader is gone; the default action of that signal would
    // end the process on the next record. A lost record is all it may cost.
    static const bool pipe_signal_ignored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipe_signal_ignored;
#endif
    // A closed or full standard error must not stop the program: the result is ignored.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void emit_record(Level level, const QString& message) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.file) {
        // Before the log is configured only warnings and errors are seen, as bare text.
        if (level == Level::Info) return;
        write_stderr(message.toUtf8() + '\n');
    } else {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
        const QByteArray line =
            (stamp + QStringLiteral(" - ") + level_name(level) + QStringLiteral(" - ") + message)
                .toUtf8() +
            '\n';
        s.file->write(line);
        s.file->flush();
        write_stderr(line);
    }
    // A copy, so an observer may add or remove observers while being called.
    const auto observers = s.observers;
    for (const auto& [id, observer] : observers) observer(level, message);
}

}  // namespace

bool configure(const QString& file_path, QString* error) {
    auto file = std::make_unique<QFile>(file_path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) *error = QStringLiteral("%1: %2").arg(file_path, file->errorString());
        return false;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.file = std::move(file);
    return true;
}

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.file.reset();
}

void info(const QString& message) { emit_record(Level::Info, message); }
void warning(const QString& message) { emit_record(Level::Warning, message); }
void error(const QString& message) { emit_record(Level::Error, message); }

int add_observer(Observer observer) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const int id = s.next_id++;
    s.observers.emplace(id, std::move(observer));
    return id;
}

void remove_observer(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.observers.erase(id);
}

QString level_name(Level level) {
    switch (level) {
        case Level::Info:
            return QStringLiteral("INFO");
        case Level::Warning:
            return QStringLiteral("WARNING");
        case Level::Error:
            return QStringLiteral("ERROR");
    }
    return QStringLiteral("INFO");
}

}  // namespace logging
