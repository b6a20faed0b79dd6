#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "platform/chat_client.h"

class BackgroundCall;
class GeneratorThread;
class UserDialogs;
class QWidget;

// Hands the worker its tasks and keeps who owns the current project. From a task's start until its
// completion has been handled the worker owns it; so does a model call of the preview from its
// start until its result is applied. Hand the worker tasks only through start(), and begin every
// action that writes, replaces or reads the project with warn_if_running (it shows "Proses
// Berjalan" and returns true when the action must not go on). Pass reading_only for actions that
// only read: those may run beside a compilation, which only reads, and beside a model call, which
// works on copies and writes the project only on this thread when it ends.
class TaskRunner : public QObject {
    Q_OBJECT
  public:
    TaskRunner(GeneratorThread& thread, BackgroundCall& model_call, UserDialogs& dialogs,
               QWidget* window, QObject* parent = nullptr);

    void start(const QString& task_name, const QVariantMap& params);
    bool warn_if_running(bool reading_only = false);
    bool project_busy() const;
    bool active() const { return task_active_; }
    const QString& active_task() const { return active_task_; }
    // The task no longer touches the project; returns the name of the task that ended.
    QString finish();

    // Stop: each task gets a cancel token of its own, so stopping one leaves the next untouched.
    // True when a running task was asked to stop.
    bool stop();
    // Whether Stop may end the running task: a compilation never asks the model and cannot be
    // stopped part-way; a stop asked for once is not asked again.
    bool stoppable() const;
    // Asks the running task to end at its request in flight (closing the window).
    void cancel();

  signals:
    // Just before the worker starts, while the project may still be read here.
    void task_starting(const QString& task_name);
    // A task started or ended, or was asked to stop.
    void state_changed();

  private:
    GeneratorThread& thread_;
    BackgroundCall& model_call_;
    UserDialogs& dialogs_;
    QWidget* window_;
    bool task_active_ = false;
    QString active_task_;
    CancelToken task_cancel_;
};
