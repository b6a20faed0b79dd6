#pragma once

#include <QString>
#include <functional>

// The one log of the process. Before configure(): WARNING and ERROR go to standard error as the
// bare message text, INFO goes nowhere. After: "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message\n" to
// logs/app.log (appended, UTF-8) and to standard error. Thread-safe.
namespace logging {

enum class Level { Info, Warning, Error };

// Opens the log file for appending. Returns false with *error set when it cannot be opened.
bool configure(const QString& file_path, QString* error);
// Closes the file and returns to the unconfigured state (tests).
void reset();

void info(const QString& message);
void warning(const QString& message);
void error(const QString& message);

// Observers see every record that is written (after configure) or printed bare (before), with the
// level and the message text. Tests use it to assert log lines; returns an id for remove_observer.
using Observer = std::function<void(Level, const QString&)>;
int add_observer(Observer observer);
void remove_observer(int id);

QString level_name(Level level);

}  // namespace logging
