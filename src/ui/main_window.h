#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "platform/chat_client.h"
#include "platform/json_io.h"

struct Services;
class EbookProject;
class UserDialogs;
class GeneratorThread;
class QCloseEvent;
class QLabel;
class QLayout;
class QVBoxLayout;
class QProgressBar;
class QTabWidget;
class QLineEdit;
class QSpinBox;
class QListWidget;
class QTextEdit;
class QTimer;
class QPushButton;
class QCheckBox;
class QComboBox;
class QStackedWidget;
class QMenu;
class BackgroundCall;
class EbookProject;
struct EnhanceOutcome;
namespace model_list {
struct Result;
}
struct ToolOutcome;
class SummaryMap;

// The main window. One class because its operations are shared across pages; its code is split
// into main_window_<page or concern>.cpp files, marked by the section comments below.
class PriceEntry;
namespace cost {
struct Price;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(Services& services, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    std::unique_ptr<GeneratorThread> generator_thread;
    // The short model calls of the preview (and its tools), off the GUI thread.
    std::unique_ptr<BackgroundCall> model_call;
    // The Settings tab's request for the service's model list; it owns no project.
    std::unique_ptr<BackgroundCall> model_list_call;
    QProgressBar* progress_bar = nullptr;
    // Beside the progress bar; enabled only while a task or model call that talks to the model
    // runs.
    QPushButton* btn_stop = nullptr;
    QLabel* status_label = nullptr;
    QTabWidget* tabs = nullptr;

    // The rich text that shows a project's niche analysis (wizard, and after loading a project).
    static QString _niche_summary(const Json& metadata);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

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
    // One handler per successful completion message of the worker (ui/worker_tasks.h).
    void _on_titles_generated();
    void _on_niche_analyzed();
    void _on_toc_generated();
    void _on_chapters_generated();
    void _on_ebook_compiled(const QString& path);
    void _on_chapter_regenerated(qint64 number);
    // A task whose results are in memory while the working file could not be written.
    void _on_not_saved(const QString& text);
    // Saves the current project into the library, as the wizard's milestones and edits do.
    void _auto_save_current_project();
    void _on_titles_received(const QStringList& titles);
    void _on_new_project();
    void _on_save_project();
    void _on_load_project();
    // Shows a loaded project in the wizard and the preview (main_window_projects.cpp).
    void _update_ui_from_project(const EbookProject& project);
    // wizard members: begin
    void _on_generate_titles();
    void _on_select_title();
    void _on_generate_toc();
    void _on_generate_chapters();
    void _on_compile_ebook();
    void _enable_all_buttons();
    void _fill_toc_list();

    QLineEdit* idea_input = nullptr;
    QSpinBox* num_titles_spin = nullptr;
    QPushButton* btn_generate_titles = nullptr;
    QListWidget* titles_list = nullptr;
    QPushButton* btn_select_title = nullptr;
    QTextEdit* niche_result = nullptr;
    QSpinBox* num_chapters_spin = nullptr;
    QPushButton* btn_generate_toc = nullptr;
    QListWidget* toc_list = nullptr;
    QCheckBox* checkbox_add_tables = nullptr;
    QCheckBox* checkbox_add_quotes = nullptr;
    QPushButton* btn_generate_chapters = nullptr;
    QComboBox* format_combo = nullptr;
    QPushButton* btn_compile = nullptr;
    // wizard members: end

    // ---- the worker and the project it owns (main_window_wizard.cpp)
    // From a task's start until its completion has been handled the worker owns the current
    // project; so does a model call of the preview from its start until its result is applied.
    // Hand the worker tasks only through _start_task, and begin every action that writes,
    // replaces or reads the project with _warn_if_task_running (it shows "Proses Berjalan" and
    // returns true when the action must not go on). Pass reading_only for actions that only read:
    // those may run beside a compilation, which only reads, and beside a model call, which works
    // on copies and writes the project only on this thread when it ends.
    void _start_task(const QString& task_name, const QVariantMap& params);
    bool _warn_if_task_running(bool reading_only = false);
    bool _project_busy() const;
    bool task_active_ = false;
    QString active_task_;
    bool closing_ = false;  // the window has accepted its close: results of a task are dropped

    // ---- Stop (main_window.cpp): ends the running task or model call at its request in flight.
    // Each task gets a cancel token of its own, so stopping one leaves the next untouched.
    void _on_stop();
    void _update_stop_button();
    // What the window shows once a task it stopped has ended.
    void _report_stopped(const QString& message);
    CancelToken task_cancel_;

    // ---- preview (main_window_preview.cpp)
    QWidget* _create_preview_tab();
    void _refresh_preview();
    // preview members: begin
    void _on_preview_chapter_changed();
    // The line under the text view: the shown chapter's words and the book's (word_stats).
    void _show_word_counts();
    // Puts a chapter's text into the text view (display only; see the .cpp): as plain text, or,
    // with the book view on and a chapter `written`, the way the book prints it.
    void _show_in_preview(const QString& text, bool written = true);
    // The book view (`preview_as_book`): the chapter rendered from its Markdown, read-only.
    QCheckBox* preview_book_view = nullptr;
    void _on_preview_mode_changed(bool as_book);
    // While a project with a title is open and the chapter box is empty, the book's cover stands
    // in the text view's place.
    void _update_preview_cover();
    QStackedWidget* preview_stack_ = nullptr;
    QLabel* preview_cover = nullptr;
    QString preview_cover_drawn_for_;  // the title and niche the shown cover was drawn for
    QLabel* preview_word_count = nullptr;
    int _chapter_token_budget() const;
    // "Bab {n}: {title}" for each chapter entry, in order (entries without a number are left out).
    static QStringList _chapter_labels(const Json& table_of_contents);
    // The preview's label of a chapter: "Bab {n}: {title}", with " ✂ terpotong" when its text was
    // cut at the token limit. Each item of the box keeps the bare title as its data.
    static QString _preview_label(const EbookProject& project, qint64 number, const QString& title);
    // Renews the shown chapter's label after its text or its mark changed.
    void _update_preview_label();
    QComboBox* preview_chapter_combo = nullptr;
    QTextEdit* preview_text = nullptr;
    // The page's layout; the row of chapter actions goes last.
    QVBoxLayout* preview_layout_ = nullptr;
    // The chapter box's index whose chapter the text view shows: a choice refused while a task
    // runs goes back to it, so the box and the view never disagree.
    int preview_shown_index_ = -1;

    // The chapter being written, shown as its streamed text arrives (main_window_live_chapter.cpp).
    // On while step 4 or a regeneration runs with `stream_replies` on; the text view then shows
    // the chapter chosen in the box from what the task has written and what it is writing.
    void _start_live_chapter(const QString& task_name);
    // Ends the live view; the chosen chapter is shown as stored.
    void _stop_live_chapter();
    // The timer's tick: follows the chapter written last unless the user chose one, then redraws
    // when anything changed.
    void _on_live_chapter_tick();
    // Shows the chosen chapter; `force` redraws it whole.
    void _show_live_chapter(bool force);
    QTimer* live_timer_ = nullptr;
    bool live_active_ = false;
    bool live_follow_ = true;    // the box follows the chapter written last
    Json live_chapters_before_;  // the chapters as they were when the task started
    struct LiveShown {
        qint64 number = 0;  // 0: nothing of the live view shown yet
        quint64 round = 0;
        qsizetype length = -1;      // the streamed text's length shown; -1: a placeholder
        qsizetype tail_length = 0;  // of its last line, which must stay short enough to lay out
        int seconds = -1;           // of the thinking note shown
        quint64 changes = 0;
    } live_shown_;
    // preview members: end

    // ---- the preview's chapter actions (main_window_actions.cpp)
    // actions members: begin
    void _create_preview_actions();
    void _on_edit_current_chapter();
    void _on_regenerate_current_chapter();
    // "⏩ Lanjutkan": one model call that goes on with the chosen chapter where its text stops.
    void _on_continue_current_chapter();
    void _on_enhance_content();
    void _on_quick_improve();
    void _on_export_to_txt();
    QMenu* tools_menu = nullptr;  // the "🔧 Tools ▼" button's menu
    // The chapter an action works on, read by the common start of the chapter actions.
    struct ChapterPick {
        std::shared_ptr<EbookProject> project;
        qint64 number = 0;
        QString title;
        QString text;
    };
    enum class PickCheck { LabelOnly, Entry, EntryAndText };
    std::optional<ChapterPick> _pick_chapter(const QString& no_chapter_text, PickCheck check);
    // Runs a model call off the GUI thread under the wait cursor and the busy indicator, with
    // `status` on the status line: `work` runs on the call's thread and returns what to do with
    // its result here; that runs after the cursor and the progress bar are back, unless the
    // window is closing.
    void _run_model_call(const QString& status,
                         std::function<std::function<void()>(const CancelToken&)> work);
    // Stores a new text of the chapter in the project it was read from, rewrites the working file
    // and shows the text when the preview still shows that chapter. False, with *error, when the
    // working file of a project that has one could not be written: the text lives in memory.
    // `cut` sets the chapter's cut mark with the text; nullopt keeps the mark as it is.
    bool _store_chapter_text(const ChapterPick& pick, const QString& text, QString* error,
                             std::optional<bool> cut = std::nullopt);
    void _report_model_failure(const QString& action, const ChapterPick& pick,
                               const EnhanceOutcome& outcome);
    int busy_saved_progress_ = 0;
    // actions members: end

    // ---- the Tools menu and its result dialogs (main_window_tools.cpp: the entries and their
    // model calls; main_window_tool_results.cpp: the result dialogs and their buttons)
    // tools members: begin
    void _create_tools_menu();
    void _on_generate_summary();
    void _on_translate_chapter();
    void _on_generate_all_summaries();
    void _on_generate_marketing();
    void _on_generate_intro_conclusion();
    // The tools read copies of the project, so they may run beside a compilation; there is one
    // model call at a time. Shows "Proses Berjalan" and returns true when a tool must not start.
    bool _warn_if_tool_busy();
    // As _run_model_call, for work that may post progress to this thread on the way. A call
    // stopped by Stop says so and shows nothing of its result, unless `reports_own_stop` (all
    // summaries, which shows the summaries made before the stop).
    using ToolWork = std::function<std::function<void()>(
        const CancelToken&, const std::function<void(std::function<void()>)>& post)>;
    void _run_tool_call(const QString& status, ToolWork work, bool reports_own_stop = false);
    // "k of n" in the progress bar while all summaries are made; the Cancel button beside it.
    void _show_summaries_progress(int done, int total);
    QPushButton* _summaries_cancel_button();
    // What came back, shown in the result dialogs (a failure in a warning instead).
    void _show_chapter_summary(const ChapterPick& pick, const std::optional<QString>& summary,
                               const ToolOutcome& outcome);
    void _show_translation(const ChapterPick& pick, const QString& language,
                           const std::optional<QString>& translation, const ToolOutcome& outcome);
    // `notice`: what ended the run early, when only the user can mend it (shown with a failure).
    void _show_all_summaries(const QString& project_name, const SummaryMap& summaries, bool stopped,
                             int cut_off, const QString& notice);
    void _show_marketing(const QString& project_name, const std::optional<QString>& copy,
                         const ToolOutcome& outcome);
    void _show_intro_conclusion(const QString& project_name,
                                const std::optional<QString>& introduction,
                                const ToolOutcome& introduction_outcome,
                                const std::optional<QString>& conclusion,
                                const ToolOutcome& conclusion_outcome);
    // The result dialogs' buttons; each returns true when the text is now kept somewhere.
    bool _copy_to_clipboard(const QString& text);
    bool _append_summary_to_chapter(const ChapterPick& pick, const QString& summary);
    bool _save_summaries_to_file(const QString& project_name, const QString& text);
    bool _save_translated_chapter(const QString& project_name, qint64 chapter_number,
                                  const QString& language, const QString& text);
    bool _save_marketing_to_file(const QString& project_name, const QString& text);
    bool _save_intro_conclusion_to_file(const QString& project_name, const QString& text);
    bool _save_text_file(const QString& caption, const QString& suggested_name,
                         const QString& saved_text, const QString& log_text, const QString& text);
    QPushButton* btn_cancel_summaries = nullptr;
    // Set by the Cancel button: the summaries run ends after the chapter in hand.
    CancelToken summaries_stop_;
    int tools_saved_progress_ = 0;
    QString tools_saved_format_;
    // tools members: end

    // ---- settings tab (main_window_settings.cpp)
    QWidget* _create_settings_tab();
    // settings members: begin
    void _on_toggle_api_key_visibility(int state);
    void _on_save_settings();
    QLineEdit* api_key_input = nullptr;
    QCheckBox* checkbox_show_key = nullptr;
    QLineEdit* api_base_url_input = nullptr;
    // A key goes only where it was given (main_window_service_key.cpp): the key field always shows
    // the key stored for the host in the address field, and a typed key is stored for the address
    // saved with it. api_key_entry_ is the credential-store entry whose key the field was filled
    // from.
    QLabel* api_key_label = nullptr;
    QString api_key_entry_;
    void _on_api_base_url_edited();
    // Fills the key field with the key of the host at base_url when the field belongs to another
    // host (what was typed for that one is dropped), and names the host beside the field.
    void _bind_key_field(const QString& base_url);
    void _show_key_owner(const QString& base_url);
    // Stores the key field's key (trimmed) for the address being saved; a service elsewhere that
    // has none is asked for first.
    void _store_service_key(const QString& base_url);
    // Checks the service address and the model name before anything is stored; false (after a
    // warning box) when one is refused.
    bool _check_service_fields(QString* base_url, QString* model);
    QComboBox* model_combo = nullptr;
    QSpinBox* tokens_spin = nullptr;
    QSpinBox* temp_spin = nullptr;
    QComboBox* style_combo = nullptr;
    QCheckBox* checkbox_auto_save = nullptr;
    // Replies come as a stream; the preview shows the chapter as it is written (`stream_replies`).
    QCheckBox* checkbox_stream_replies = nullptr;
    // Chapters step 4 writes at once (`parallel_chapters`).
    QSpinBox* parallel_spin = nullptr;
    // Tokens added for a model that spends hidden reasoning tokens (`reasoning_allowance`).
    QSpinBox* reasoning_spin = nullptr;
    // Fills the model box with the models the saved service lists, asked off the GUI thread.
    void _on_fetch_models();
    void _show_fetched_models(const QString& base_url, const model_list::Result& result);
    QPushButton* btn_fetch_models = nullptr;
    // The book's language and the cover in the PDF and DOCX (main_window_book_settings.cpp).
    void _create_book_settings(QVBoxLayout* layout);
    void _save_book_settings();
    QComboBox* book_language_combo = nullptr;
    QCheckBox* checkbox_cover_in_book = nullptr;
    QCheckBox* checkbox_auto_continue = nullptr;
    QCheckBox* checkbox_chapter_context = nullptr;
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
    // What the last run of step 4 left: chapters written and the book's words.
    QLabel* last_run_label = nullptr;
    void _show_last_run();
    // Prices of models outside the fixed table (main_window_prices.cpp): one row under the status
    // check for the configured model, one in the estimator for the model typed there.
    PriceEntry* status_price_entry = nullptr;
    PriceEntry* cost_price_entry = nullptr;
    void _refresh_price_entries();
    void _on_save_price(const PriceEntry& entry);
    // monitor members: end
};
