#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

// Every log record ("LEVEL message") written while it lives; the worker logs from its own thread,
// so the records are kept under a lock.
class LogLines {
  public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines() const;

  private:
    mutable std::mutex mutex_;
    QStringList lines_;
    int id_ = 0;
};

namespace log_capture_detail {
// Configures the log to logs/app.log of the current folder and observes it; returns the observer.
int start_file_log(std::function<void(const QString&)> sink);
// Stops observing and resets the log.
void stop_file_log(int id);
}  // namespace log_capture_detail

// Every log record written while it lives, as "LEVEL - message" (std::string or QString); the log
// itself goes to logs/app.log of the current folder and is reset when the capture ends.
template <class Line = std::string>
struct LogFileCapture {
    LogFileCapture() {
        id = log_capture_detail::start_file_log([this](const QString& line) {
            if constexpr (std::is_same_v<Line, QString>) {
                lines.push_back(line);
            } else {
                lines.push_back(line.toStdString());
            }
        });
    }
    ~LogFileCapture() { log_capture_detail::stop_file_log(id); }
    LogFileCapture(const LogFileCapture&) = delete;
    LogFileCapture& operator=(const LogFileCapture&) = delete;

    std::vector<Line> lines;
    int id = 0;
};
