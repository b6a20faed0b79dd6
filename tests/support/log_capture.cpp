/*
 * Feeds log records to tests through logging observers, either into a list kept under a mutex or,
 * once a log file is configured, to a sink supplied by the caller.
 */
#include "support/log_capture.h"

#include <QDir>

#include "platform/logging.h"

LogLines::LogLines() {
    id_ = logging::add_observer([this](logging::Level level, const QString& message) {
        std::lock_guard lock(mutex_);
        lines_ << logging::level_name(level) + QStringLiteral(" ") + message;
    });
}

// The observer captures `this`, so it has to be removed before the members it writes to are
// destroyed.
LogLines::~LogLines() { logging::remove_observer(id_); }

QStringList LogLines::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

namespace log_capture_detail {

int start_file_log(std::function<void(const QString&)> sink) {
    QDir().mkpath(QStringLiteral("logs"));
    QString error;
    logging::configure(QStringLiteral("logs/app.log"), &error);
    return logging::add_observer(
        [sink = std::move(sink)](logging::Level level, const QString& message) {
            sink(logging::level_name(level) + QStringLiteral(" - ") + message);
        });
}

void stop_file_log(int id) {
    logging::remove_observer(id);
    logging::reset();
}

}  // namespace log_capture_detail
