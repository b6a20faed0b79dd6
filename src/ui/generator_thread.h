#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <utility>

#include "platform/chat_client.h"
#include "ui/thread_handoff.h"

class AIEngine;
class EbookGenerator;

// Runs the long operations (titles, niche analysis, table of contents, all chapters, compilation,
// regeneration of one chapter) off the GUI thread, one task at a time. It never touches a widget:
// every result reaches the window through the three signals, queued in emission order.
class GeneratorThread : public QThread {
    Q_OBJECT
  public:
    GeneratorThread(EbookGenerator& generator, AIEngine& engine, QObject* parent = nullptr);
    // Waits for a running task to end; the owner aborts the engine's requests first when it must
    // not wait for the model.
    ~GeneratorThread() override;

    // Stores the task for the next start() and logs "Task set: {task_name}". A running task keeps
    // the name, parameters and cancel token it began with. Raising `cancel` stops that task alone
    // at its request in flight (the window's Stop); the next task runs with a token of its own.
    void set_task(const QString& task_name, const QVariantMap& params = {},
                  const CancelToken& cancel = {});
    QString task() const;
    QVariantMap params() const;

    // A task ended by its cancel token completes with (false, a text beginning "Dihentikan:").
    static bool is_stop_message(const QString& message);

    // Forwards a progress report of the pipeline as progress_update; runs on the worker thread.
    void _on_progress(const QString& message, int percentage);

  signals:
    void progress_update(const QString& message, int percent);
    void generation_complete(bool success, const QString& message);
    void titles_generated(const QStringList& titles);

  protected:
    void run() override;

  private:
    // Emits one of the signals above (see ui/thread_handoff.h for why it is not a bare emit).
    template <typename... Params, typename... Args>
    void _send(void (GeneratorThread::*signal)(Params...), Args&&... args) {
        thread_handoff::sending();
        (this->*signal)(std::forward<Args>(args)...);
    }

    void _task_generate_titles(const QVariantMap& params, const CancelToken& cancel);
    void _task_analyze_niche(const QVariantMap& params, const CancelToken& cancel);
    void _task_generate_toc(const QVariantMap& params, const CancelToken& cancel);
    void _task_generate_all_chapters(const QVariantMap& params, const CancelToken& cancel);
    void _task_compile_ebook(const QVariantMap& params);
    void _task_regenerate_chapter(const QVariantMap& params, const CancelToken& cancel);

    EbookGenerator& generator_;
    AIEngine& engine_;
    mutable QMutex mutex_;  // guards task_ and params_ between set_task and run
    QString task_;
    QVariantMap params_;
    CancelToken cancel_;
};
