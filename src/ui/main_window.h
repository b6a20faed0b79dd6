#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

struct PageContext;
struct Services;
class BackgroundCall;
class GeneratorThread;
class MonitorPage;
class PreviewPage;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class SettingsPage;
class UserDialogs;
class WizardPage;

// The main window: the frame (menu bar, header, tabs, Stop, progress bar, status line, About,
// close) over four pages, each a class of its own in ui/pages/. The frame owns the worker and
// hands its completions to the pages; the pages reach the services, the dialogs and the task
// runner through one PageContext, and one another only through signals the frame connects.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(Services& services, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    std::unique_ptr<GeneratorThread> generator_thread;
    // The short model calls of the preview (and its tools), off the GUI thread.
    std::unique_ptr<BackgroundCall> model_call;
    QProgressBar* progress_bar = nullptr;
    // Beside the progress bar; enabled only while a task or model call that talks to the model
    // runs.
    QPushButton* btn_stop = nullptr;
    QLabel* status_label = nullptr;
    QTabWidget* tabs = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // What the pages share; the task runner (a child of the window) is reached through it.
    std::unique_ptr<PageContext> context_;
    WizardPage* wizard_page_ = nullptr;
    PreviewPage* preview_page_ = nullptr;
    SettingsPage* settings_page_ = nullptr;
    MonitorPage* monitor_page_ = nullptr;

    // ---- frame (main_window.cpp)
    void _setup_ui();
    void _create_menu_bar();
    void _on_about();

    // ---- start-up warnings and Validate API Key (main_window_checks.cpp)
    void _check_startup_validation();
    void _on_validate_api_key();

    // ---- the pages (main_window_pages.cpp): each builder creates its page, and the worker's
    // completions go to the page whose step or action started the task.
    QWidget* _create_wizard_tab();
    QWidget* _create_preview_tab();
    QWidget* _create_settings_tab();
    QWidget* _create_monitor_tab();
    void _on_progress_update(const QString& message, int percent);
    void _on_generation_complete(bool success, const QString& message);
    // A task whose results are in memory while the working file could not be written.
    void _on_not_saved(const QString& text);

    // ---- Stop (main_window.cpp): ends the running task or model call at its request in flight.
    void _on_stop();
    void _update_stop_button();
};
