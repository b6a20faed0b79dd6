#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "platform/chat_client.h"
#include "platform/json_io.h"
#include "ui/pages/chapter_pick.h"

struct PageContext;
struct EnhanceOutcome;
class EbookProject;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;
class ToolsMenu;

// The Preview tab: the chosen chapter's text (plain or as the book prints it), its word counts, the
// book's cover while no chapter can be chosen, the chapter being written as it streams in, and the
// row of chapter actions with the Tools menu.
class PreviewPage : public QWidget, public ChapterSource {
    Q_OBJECT
  public:
    explicit PreviewPage(PageContext& context, QWidget* parent = nullptr);
    ~PreviewPage() override;

    void _refresh_preview();
    // A new or another book: its chapters, nothing of the one before.
    void show_new_book();
    // File › New Project: the chapter box and the view emptied.
    void clear_book();
    // While a project with a title is open and the chapter box is empty, the book's cover stands
    // in the text view's place.
    void _update_preview_cover();
    // The worker regenerated a chapter of the preview.
    void _on_chapter_regenerated(qint64 number);

    // The chapter being written, shown as its streamed text arrives (preview_live_chapter.cpp).
    // On while step 4 or a regeneration runs with `stream_replies` on; the text view then shows
    // the chapter chosen in the box from what the task has written and what it is writing.
    void _start_live_chapter(const QString& task_name);
    // Ends the live view; the chosen chapter is shown as stored.
    void _stop_live_chapter();

    std::optional<ChapterPick> _pick_chapter(const QString& no_chapter_text,
                                             PickCheck check) override;
    bool _store_chapter_text(const ChapterPick& pick, const QString& text, QString* error,
                             std::optional<bool> cut = std::nullopt) override;

  private:
    PageContext& context_;

    // ---- the book's introduction and conclusion in the chapter box (preview_matter.cpp):
    // "Pendahuluan" first and "Penutup" last when the book has them, read and edited there; an
    // edit that empties one takes it out of the book.
    enum class Matter { None = 0, Introduction = 1, Conclusion = 2 };
    static constexpr int kMatterRole = Qt::UserRole + 1;
    Matter _current_matter() const;
    static QString _matter_name(Matter matter);
    static QString _matter_text(const EbookProject& project, Matter matter);
    // Adds the book's matter around the chapters already in the box.
    void _add_matter_items(const EbookProject& project);
    void _show_matter(Matter matter);
    void _edit_matter(Matter matter);
    // After the Tools menu put matter into the book: the box lists it.
    void _on_book_matter_changed();

    void _on_preview_chapter_changed();
    // The line under the text view: the shown chapter's words and the book's (word_stats).
    void _show_word_counts();
    // Puts a chapter's text into the text view (display only; see the .cpp): as plain text, or,
    // with the book view on and a chapter `written`, the way the book prints it.
    void _show_in_preview(const QString& text, bool written = true);
    // The book view (`preview_as_book`): the chapter rendered from its Markdown, read-only.
    QCheckBox* preview_book_view = nullptr;
    void _on_preview_mode_changed(bool as_book);
    QStackedWidget* preview_stack_ = nullptr;
    QLabel* preview_cover = nullptr;
    QString preview_cover_drawn_for_;  // the title and niche the shown cover was drawn for
    QLabel* preview_word_count = nullptr;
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

    // ---- the chapter actions (preview_actions.cpp)
    void _create_preview_actions();
    void _on_edit_current_chapter();
    void _on_regenerate_current_chapter();
    // "⏩ Lanjutkan": one model call that goes on with the chosen chapter where its text stops.
    void _on_continue_current_chapter();
    void _on_enhance_content();
    void _on_quick_improve();
    void _on_export_to_txt();
    // The "🔧 Tools ▼" button's menu.
    ToolsMenu* tools_menu_ = nullptr;
    // Runs a model call off the GUI thread under the wait cursor and the busy indicator, with
    // `status` on the status line: `work` runs on the call's thread and returns what to do with
    // its result here; that runs after the cursor and the progress bar are back, unless the
    // window is closing.
    void _run_model_call(const QString& status,
                         std::function<std::function<void()>(const CancelToken&)> work);
    void _report_model_failure(const QString& action, const ChapterPick& pick,
                               const EnhanceOutcome& outcome);
    int busy_saved_progress_ = 0;
};
