#include "ui/task_runner.h"

#include <QWidget>

#include "platform/user_dialogs.h"
#include "ui/background_call.h"
#include "ui/generator_thread.h"
#include "ui/worker_tasks.h"

TaskRunner::TaskRunner(GeneratorThread& thread, BackgroundCall& model_call, UserDialogs& dialogs,
                       QWidget* window, QObject* parent)
    : QObject(parent),
      thread_(thread),
      model_call_(model_call),
      dialogs_(dialogs),
      window_(window) {}

bool TaskRunner::project_busy() const { return task_active_ || model_call_.running(); }

bool TaskRunner::warn_if_running(bool reading_only) {
    if (!project_busy()) return false;
    // A compilation only reads the project; a model call works on copies and writes only on this
    // thread when it ends: reading beside either is safe.
    if (reading_only && (!task_active_ || active_task_ == worker_task::compile_ebook)) {
        return false;
    }
    dialogs_.warning(window_, QStringLiteral("Proses Berjalan"),
                     QStringLiteral("Masih ada proses yang berjalan. Tunggu hingga selesai."));
    return true;
}

void TaskRunner::start(const QString& task_name, const QVariantMap& params) {
    if (project_busy()) return;  // one task or model call at a time
    // The previous task has sent its completion and may still be writing its last log line; the
    // start must not be lost to that moment.
    if (thread_.isRunning()) thread_.wait();
    task_cancel_ = make_cancel_token();
    thread_.set_task(task_name, params, task_cancel_);
    emit task_starting(task_name);
    task_active_ = true;
    active_task_ = task_name;
    thread_.start();
    emit state_changed();
}

QString TaskRunner::finish() {
    const QString finished_task = active_task_;
    task_active_ = false;
    active_task_.clear();
    return finished_task;
}

bool TaskRunner::stop() {
    if (!task_active_ || !task_cancel_) return false;
    task_cancel_->store(true);
    return true;
}

bool TaskRunner::stoppable() const {
    return task_active_ && active_task_ != worker_task::compile_ebook &&
           !(task_cancel_ && task_cancel_->load());
}

void TaskRunner::cancel() {
    if (task_cancel_) task_cancel_->store(true);
}
