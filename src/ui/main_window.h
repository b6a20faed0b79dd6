#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

struct Services;
class UserDialogs;
class GeneratorThread;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QTabWidget;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class QCheckBox;
class QComboBox;

// The main window. One class because its operations are shared across pages; one .cpp per page:
// main_window.cpp (frame, menu, about, close), main_window_wizard.cpp, main_window_preview.cpp,
// main_window_settings.cpp, main_window_monitor.cpp, main_window_checks.cpp (start-up warnings,
// Validate API Key).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Services& services, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    std::unique_ptr<GeneratorThread> generator_thread;
    QProgressBar* progress_bar = nullptr;
    QLabel* status_label = nullptr;
    QTabWidget* tabs = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Services& services_;
    UserDialogs& dialogs_;

    // ---- frame (main_window.cpp)
    void _setup_ui();
    void _create_menu_bar();
    void _on_about();

    // ---- start-up warnings and Validate API Key (main_window_checks.cpp)
    void _check_startup_validation();
    void _on_validate_api_key();

    // ---- wizard (main_window_wizard.cpp)
    QWidget* _create_wizard_tab();
    void _on_progress_update(const QString& message, int percent);
    void _on_generation_complete(bool success, const QString& message);
    void _on_titles_received(const QStringList& titles);
    void _on_new_project();
    void _on_save_project();
    void _on_load_project();
    // wizard members: begin
    // wizard members: end

    // ---- preview (main_window_preview.cpp)
    QWidget* _create_preview_tab();
    void _refresh_preview();
    // preview members: begin
    // preview members: end

    // ---- settings tab (main_window_settings.cpp)
    QWidget* _create_settings_tab();
    // settings members: begin
    void _on_toggle_api_key_visibility(int state);
    void _on_save_settings();
    QLineEdit* api_key_input = nullptr;
    QCheckBox* checkbox_show_key = nullptr;
    QComboBox* model_combo = nullptr;
    QSpinBox* tokens_spin = nullptr;
    QSpinBox* temp_spin = nullptr;
    QComboBox* style_combo = nullptr;
    QCheckBox* checkbox_auto_save = nullptr;
    // settings members: end

    // ---- API monitor tab (main_window_monitor.cpp)
    QWidget* _create_monitor_tab();
    // monitor members: begin
    void _on_check_api_status();
    void _on_calculate_cost();
    QLabel* api_status_label = nullptr;
    QTextEdit* api_details_text = nullptr;
    QSpinBox* cost_chapters_spin = nullptr;
    QSpinBox* cost_tokens_spin = nullptr;
    QComboBox* cost_model_combo = nullptr;
    QTextEdit* cost_result_text = nullptr;
    // monitor members: end
};
