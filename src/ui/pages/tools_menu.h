#pragma once

#include <QMenu>
#include <QString>
#include <functional>
#include <optional>

#include "platform/chat_client.h"
#include "ui/pages/chapter_pick.h"

struct PageContext;
struct ToolOutcome;
class QPushButton;
class SummaryMap;

// The preview's Tools menu and its result dialogs (tools_menu.cpp: the entries and their model
// calls; tool_results.cpp: the result dialogs and their buttons). A summary or a translation of
// the chosen chapter, summaries of every chapter, marketing copy, an introduction with a
// conclusion.
class ToolsMenu : public QMenu {
    Q_OBJECT
  public:
    ToolsMenu(PageContext& context, ChapterSource& chapters);

  signals:
    // "📖 Masukkan ke buku" stored an introduction or a conclusion in the current project.
    void book_matter_changed();

  private:
    using PickCheck = ChapterSource::PickCheck;

    void _create_tools_menu();
    void _on_generate_summary();
    void _on_translate_chapter();
    void _on_generate_all_summaries();
    void _on_generate_marketing();
    void _on_generate_intro_conclusion();
    // The tools read copies of the project, so they may run beside a compilation; there is one
    // model call at a time. Shows "Proses Berjalan" and returns true when a tool must not start.
    bool _warn_if_tool_busy();
    // Runs a model call under the wait cursor and the busy indicator, for work that may post
    // progress to this thread on the way. A call stopped by Stop says so and shows nothing of its
    // result, unless `reports_own_stop` (all summaries, which shows the summaries made before the
    // stop).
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
                             int cut_off, const QString& notice, const QString& cause);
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
    // Stores the dialog's introduction and conclusion (as its headings divide the text; a dialog
    // of one of them holds only that one) in the current project, compiled before chapter 1 and
    // after the last chapter.
    bool _put_into_book(const QString& text, bool has_intro, bool has_conclusion);
    bool _save_text_file(const QString& caption, const QString& suggested_name,
                         const QString& saved_text, const QString& log_text, const QString& text);

    PageContext& context_;
    ChapterSource& chapters_;
    QPushButton* btn_cancel_summaries = nullptr;
    // Set by the Cancel button: the summaries run ends after the chapter in hand.
    CancelToken summaries_stop_;
    int tools_saved_progress_ = 0;
    QString tools_saved_format_;
};
