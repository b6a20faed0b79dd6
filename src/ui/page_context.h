#pragma once

#include <QString>
#include <functional>

#include "platform/chat_client.h"

struct Services;
class BackgroundCall;
class TaskRunner;
class UserDialogs;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QWidget;

// What the window's pages share, handed to each by the frame: the services, the dialogs, the task
// runner, the short model call and the frame's progress bar and status line. The pages reach one
// another only through signals the frame connects, never through the frame or each other.
struct PageContext {
    Services& services;
    UserDialogs& dialogs;
    // Every box's parent; its cursor shows that a model call runs.
    QWidget* window;
    TaskRunner& tasks;
    // The short model calls of the preview (and its tools), off the GUI thread.
    BackgroundCall& model_call;
    // The frame's, set once it is built (after the pages).
    QProgressBar* progress_bar = nullptr;
    QLabel* status_label = nullptr;
    // The progress bar's row (with Stop): a page's own control for a running call goes here.
    QHBoxLayout* progress_row = nullptr;
    // The window has accepted its close: results of a task or call are dropped.
    bool closing = false;

    // Starts `work` on the short call's thread with the tools' busy state (the status text unless
    // empty, the wait cursor, a busy bar, Stop) and returns at once; what `work` gives back runs
    // here when the call ends, unless the window is closing or Stop ended the request. False
    // (after the "Proses Berjalan" box) when a call is running already.
    using CheckWork = std::function<std::function<void()>(const CancelToken& cancel)>;
    bool start_check(const QString& status, CheckWork work);

    // What the window shows once a task or call it stopped has ended.
    void report_stopped(const QString& message) const;
    // Saves the current project into the library, as the wizard's milestones and edits do.
    void auto_save_current_project() const;
    // The configured token budget of one chapter.
    int chapter_token_budget() const;
};
