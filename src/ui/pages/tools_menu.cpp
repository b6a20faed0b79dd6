// The Tools menu under the preview: a summary or a translation of the chosen chapter, summaries of
// every chapter, marketing copy, an introduction with a conclusion. Each entry checks what it
// needs, asks before costly work, and runs its model calls off the GUI thread; what comes back is
// shown by tool_results.cpp.
#include "ui/pages/tools_menu.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "app/services.h"
#include "modules/generation/book_usage.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/background_call.h"
#include "ui/page_context.h"
#include "ui/task_runner.h"

namespace {

// Used for the error dialogs of the menu handlers; what() is taken as UTF-8.
QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The choices of the language chooser, English first.
const QStringList& languages() {
    // Built once, on the first call, and handed out by reference. The entries are not translated
    // because the chosen one is more than a label: it is passed on to translate_chapter and
    // becomes part of the suggested file name.
    static const QStringList list = {QStringLiteral("English"),  QStringLiteral("Spanish"),
                                     QStringLiteral("French"),   QStringLiteral("German"),
                                     QStringLiteral("Japanese"), QStringLiteral("Chinese"),
                                     QStringLiteral("Arabic")};
    return list;
}

// What the whole-project tools read, copied for the call's thread: metadata and the table of
// contents, and the chapter texts only when they are wanted.
EbookProject reading_copy(const EbookProject& project, bool with_chapters) {
    // Fields not copied here keep their defaults, so the result serves for reading by the tools
    // and not as a project to save. Marketing copy and the introduction with conclusion leave the
    // chapters out; the summaries need them.
    EbookProject copy;
    copy.metadata = project.metadata;
    copy.table_of_contents = project.table_of_contents;
    if (with_chapters) copy.chapters_content = project.chapters_content;
    return copy;
}

}  // namespace

// The window is the menu's Qt parent and so deletes it. The entries are made here, while the
// Cancel button has to wait for the progress row to exist.
ToolsMenu::ToolsMenu(PageContext& context, ChapterSource& chapters)
    : QMenu(context.window), context_(context), chapters_(chapters) {
    setObjectName(QStringLiteral("tools_menu"));
    _create_tools_menu();
}

void ToolsMenu::_create_tools_menu() {
    // Every entry is made the same way. The texts come in as literals marked by QT_TR_NOOP, since
    // the translation tools cannot find a tr() on a variable; the object names stay untranslated,
    // so an action can be looked up in any language.
    auto add = [this](const char* text, const char* name, void (ToolsMenu::*handler)()) {
        QAction* action = addAction(text::ui_text(tr(text)));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    add(QT_TR_NOOP("📝 Generate Summary"), "action_generate_summary",
        &ToolsMenu::_on_generate_summary);
    add(QT_TR_NOOP("🌍 Translate Chapter"), "action_translate_chapter",
        &ToolsMenu::_on_translate_chapter);
    // Above the line are the tools for one chosen chapter, below it those for the whole project.
    addSeparator();
    add(QT_TR_NOOP("📋 Generate ALL Summaries"), "action_generate_all_summaries",
        &ToolsMenu::_on_generate_all_summaries);
    add(QT_TR_NOOP("📢 Generate Marketing Copy"), "action_generate_marketing",
        &ToolsMenu::_on_generate_marketing);
    add(QT_TR_NOOP("📖 Generate Intro & Conclusion"), "action_generate_intro_conclusion",
        &ToolsMenu::_on_generate_intro_conclusion);
    // The Cancel button of the summaries goes beside the progress bar, which the frame makes
    // after this page: placed once the window is built, so that no run pays for a new layout.
    QTimer::singleShot(0, this, [this] { _summaries_cancel_button(); });
}

// True means the handler must give up; the user has then been told why. Each of the five handlers
// calls it first, before its questions, so nobody answers a dialog for a run that cannot start.
bool ToolsMenu::_warn_if_tool_busy() {
    // While a model call runs, nothing may start another: the check then is the writers' one.
    return context_.tasks.warn_if_running(!context_.model_call.running());
}

// Common frame of all tool calls: makes the window look busy, runs `work` on the call's thread,
// then runs the function that `work` returned back on the GUI side. So `work` must keep off the
// widgets, and what it returns may use them. With `reports_own_stop` a cancelled run still
// delivers its result, which lets the summaries finished so far be shown.
void ToolsMenu::_run_tool_call(const QString& status, ToolWork work, bool reports_own_stop) {
    context_.status_label->setText(status);
    context_.window->setCursor(Qt::WaitCursor);
    // Value and format are kept in members until restore() puts them back. One pair is enough
    // because a second model call is refused while one runs.
    tools_saved_progress_ = context_.progress_bar->value();
    tools_saved_format_ = context_.progress_bar->format();
    context_.progress_bar->setRange(0, 0);  // a busy indicator until there are steps to count
    // Shared by the two ways out, the end of a call and a refused start. The range is set before
    // the value: after summaries with a range of 0 to 7, an old value of 40 would lie outside and
    // QProgressBar would ignore it.
    auto restore = [this] {
        context_.progress_bar->setRange(0, 100);
        context_.progress_bar->setValue(tools_saved_progress_);
        context_.progress_bar->setFormat(tools_saved_format_);
        // The button may not have been made yet, and hiding it is harmless for tools that never
        // showed it.
        if (btn_cancel_summaries) btn_cancel_summaries->hide();
        context_.window->setCursor(Qt::ArrowCursor);
    };
    // What the tool spends is the book's it was started on, counted here once it has ended.
    std::shared_ptr<EbookProject> book = context_.services.ebook_generator.current_project;
    const bool started = context_.model_call.start(
        [this, restore, reports_own_stop, status, book = std::move(book), work = std::move(work)](
            const CancelToken& cancel, const BackgroundCall::Post& post) {
            // Must stand before the work, so that it covers all the model calls made in it. Its
            // total is read after the work has returned, when the closure below is built, and is
            // copied into it because the scope ends with this function.
            book_usage::Scope spent;
            std::function<void()> apply = work(cancel, post);
            return std::function<void()>([this, restore, reports_own_stop, status, cancel,
                                          apply = std::move(apply), book, usage = spent.usage()] {
                // Comes before each of the returns below, so the cursor and the bar are put back
                // whether the run succeeded, failed or was stopped.
                restore();
                // With the window closing, neither a dialog nor a status text is wanted; the
                // result is dropped, its usage count included.
                if (context_.closing) return;
                // Counted ahead of the check for a stop: an aborted run may already have used
                // tokens, and these belong to the book too. The shared pointer keeps that book
                // alive even if another project has been opened meanwhile.
                if (book) book_usage::add(*book, book_usage::step::tools, std::nullopt, usage);
                // Stopped: the request was aborted, so what came back is a failure of our
                // own making, not the model's.
                if (!reports_own_stop && cancel && cancel->load()) {
                    context_.report_stopped(tr("Dihentikan: tidak ada hasil yang disimpan."));
                    return;
                }
                // The result methods run here. They write to the status line when they have
                // something to show, and their failure paths leave it alone, which is what the
                // comparison after this call looks for.
                if (apply) apply();
                // A result that said nothing on the status line was a failure: the line no
                // longer says the tool is running.
                if (context_.status_label->text() == status)
                    context_.status_label->setText(tr("❌ Error!"));
            });
        });
    // Callers check first; a refused start must not leave the window looking busy.
    if (!started) restore();
}

// ---- the chosen chapter

void ToolsMenu::_on_generate_summary() {
    if (_warn_if_tool_busy()) return;
    try {
        // EntryAndText is asked for because the call below uses both the chapter's title and its
        // text. The string is the message for the case that no chapter is chosen.
        const auto pick = chapters_._pick_chapter(tr("Pilih bab yang ingin di-summarize!"),
                                                  PickCheck::EntryAndText);
        if (!pick) return;
        EbookTools& tools = context_.services.ebook_tools;
        // The pick is captured by value, so title, text and language stay as they were at the
        // start while the user goes on working. The outcome is a local of the call's thread and is
        // copied into the returned function together with the summary.
        _run_tool_call(tr("📝 Generating summary for Bab %1...").arg(pick->number),
                       [this, &tools, pick = *pick](const CancelToken& cancel, const auto&) {
                           ToolOutcome outcome;
                           auto summary = tools.generate_chapter_summary(
                               pick.text, pick.title, &outcome, cancel, pick.language);
                           return std::function<void()>([this, pick, summary, outcome] {
                               _show_chapter_summary(pick, summary, outcome);
                           });
                       });
    } catch (const std::exception& e) {
        // _run_tool_call may already have set the wait cursor when something throws, so it is put
        // back before the message. This block guards the handler's own steps; the work runs on
        // another thread, outside this try.
        context_.window->setCursor(Qt::ArrowCursor);
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}

void ToolsMenu::_on_translate_chapter() {
    if (_warn_if_tool_busy()) return;
    try {
        const auto pick = chapters_._pick_chapter(tr("Pilih bab yang ingin ditranslate!"),
                                                  PickCheck::EntryAndText);
        if (!pick) return;
        // The last argument is the index of the preselected entry; 0 is English as long as the
        // list keeps its order.
        const auto language = context_.dialogs.get_item(context_.window, tr("Select Language"),
                                                        tr("Translate ke bahasa:"), languages(), 0);
        // Leaving the chooser ends the handler before anything has changed in the window, so there
        // is nothing to put back.
        if (!language) return;
        EbookTools& tools = context_.services.ebook_tools;
        // Two languages are in play: `language` is the target just chosen, pick.language belongs
        // to the chapter and is passed on beside it.
        _run_tool_call(
            tr("🌍 Translating Bab %1 to %2...").arg(QString::number(pick->number), *language),
            [this, &tools, pick = *pick, language = *language](const CancelToken& cancel,
                                                               const auto&) {
                ToolOutcome outcome;
                auto translation = tools.translate_chapter(pick.text, pick.title, language,
                                                           &outcome, cancel, pick.language);
                return std::function<void()>([this, pick, language, translation, outcome] {
                    _show_translation(pick, language, translation, outcome);
                });
            });
    } catch (const std::exception& e) {
        context_.window->setCursor(Qt::ArrowCursor);
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}

// ---- the whole project

void ToolsMenu::_on_generate_all_summaries() {
    if (_warn_if_tool_busy()) return;
    try {
        // Held for the length of the handler. The run itself gets a reading copy, so the project
        // can be edited meanwhile.
        const auto project = context_.services.ebook_generator.current_project;
        if (!project) {
            context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                     tr("Tidak ada proyek aktif!"));
            return;
        }
        // A map that holds only empty texts passes: its chapters are skipped one by one.
        if (!project->chapters_content.is_object() || project->chapters_content.empty()) {
            context_.dialogs.warning(context_.window, tr("Tidak Ada Konten"),
                                     tr("Generate konten bab dulu!"));
            return;
        }
        // The number in the question is that of the table of contents, not of the chapters that
        // have text: 12 entries with 5 written chapters ask about 12. It is 0 when the contents
        // are no array.
        const size_t count =
            project->table_of_contents.is_array() ? project->table_of_contents.size() : 0;
        if (!context_.dialogs.question(context_.window, tr("Generate All Summaries"),
                                       tr("Generate summary untuk semua %1 bab?\n\n"
                                          "⏱️ Proses ini memakan waktu beberapa menit.\n"
                                          "💵 Akan menggunakan API credits.\n\n"
                                          "Lanjutkan?")
                                           .arg(count))) {
            return;
        }
        const QString name = project->project_name();
        // A fresh token for each run, so that a stop asked for in an earlier run does not end this
        // one. It is separate from the call's `cancel`: this one lets the current chapter finish,
        // the other aborts the request.
        summaries_stop_ = make_cancel_token();
        QPushButton* cancel_button = _summaries_cancel_button();
        // The click handler disables the button, so it has to be enabled again for each new run.
        // Hiding it afterwards is left to restore() in _run_tool_call.
        cancel_button->setEnabled(true);
        cancel_button->show();
        EbookTools& tools = context_.services.ebook_tools;
        _run_tool_call(
            tr("📝 Generating all summaries..."),
            [this, &tools, copy = reading_copy(*project, true), stop = summaries_stop_, name,
             language = project_language(*project, context_.services.app_settings)](
                const CancelToken& cancel, const BackgroundCall::Post& post) {
                SummariesRun run;
                // The run gets both tokens, the gentle stop from the button beside the bar and the
                // abort from the call. It also carries results back: stopped, cut_off, notice and
                // cause are read from it once the summaries have returned.
                run.stop = stop;
                run.cancel = cancel;
                // Progress is reported from the call's thread, where widgets must not be touched,
                // so the update is handed to `post` and only the two numbers travel with it.
                run.progress = [this, post](int done, int total) {
                    post([this, done, total] { _show_summaries_progress(done, total); });
                };
                SummaryMap summaries = tools.generate_all_summaries(copy, &run, language);
                // `run` is a local of the work function and is gone when this closure runs, so the
                // four fields are copied out of it now.
                return std::function<void()>([this, name, summaries, stopped = run.stopped,
                                              cut_off = run.cut_off, notice = run.notice,
                                              cause = run.cause] {
                    _show_all_summaries(name, summaries, stopped, cut_off, notice, cause);
                });
            },
            true);
    } catch (const std::exception& e) {
        context_.window->setCursor(Qt::ArrowCursor);
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}

void ToolsMenu::_show_summaries_progress(int done, int total) {
    // The first report turns the busy indicator into a counting bar; for 3 of 12 chapters it shows
    // "3 of 12". The old range and format come back through restore().
    context_.progress_bar->setRange(0, total);
    context_.progress_bar->setValue(done);
    context_.progress_bar->setFormat(QStringLiteral("%v of %m"));
}

// Beside the progress bar, hidden but while summaries run.
QPushButton* ToolsMenu::_summaries_cancel_button() {
    // Made on first use and then reused, so the timer of _create_tools_menu and the start of a run
    // can both call this in either order and still get one button.
    if (btn_cancel_summaries) return btn_cancel_summaries;
    btn_cancel_summaries = new QPushButton(text::ui_text(tr("⏹️ Cancel")));
    btn_cancel_summaries->setObjectName(QStringLiteral("btn_cancel_summaries"));
    btn_cancel_summaries->setToolTip(
        tr("Berhenti setelah bab yang sedang diringkas; summary yang sudah jadi tetap "
           "ditampilkan."));
    // Between the bar and Stop: the bar keeps its place above the status line.
    context_.progress_row->insertWidget(1, btn_cancel_summaries);
    // Hidden explicitly after it joins the row, because a layout shows a newly added widget unless
    // it has been hidden by a call.
    btn_cancel_summaries->hide();
    connect(btn_cancel_summaries, &QPushButton::clicked, this, [this] {
        // The flag is atomic and shared with the running work, which sees it between chapters; the
        // call itself is not aborted, so the summaries already made are kept.
        if (summaries_stop_) summaries_stop_->store(true);
        // One click is enough. The button stays visible but disabled until the current chapter is
        // done, with the status line telling what is being waited for.
        btn_cancel_summaries->setEnabled(false);
        context_.status_label->setText(
            tr("⏹️ Menghentikan setelah bab yang sedang diringkas..."));
    });
    return btn_cancel_summaries;
}

void ToolsMenu::_on_generate_marketing() {
    if (_warn_if_tool_busy()) return;
    try {
        const auto project = context_.services.ebook_generator.current_project;
        if (!project) {
            context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                     tr("Tidak ada proyek aktif!"));
            return;
        }
        // The table of contents is the one thing required here; chapter texts are not, and the
        // reading copy below leaves them out.
        if (!project->table_of_contents.is_array() || project->table_of_contents.empty()) {
            context_.dialogs.warning(context_.window, tr("Tidak Ada TOC"),
                                     tr("Generate daftar isi dulu!"));
            return;
        }
        if (!context_.dialogs.question(context_.window, tr("Generate Marketing Copy"),
                                       tr("Generate marketing materials untuk ebook ini?\n\n"
                                          "Akan membuat:\n"
                                          "✅ Product Description\n"
                                          "✅ Tagline\n"
                                          "✅ Bullet Points\n"
                                          "✅ Email Subject Lines\n"
                                          "✅ Social Media Posts\n\n"
                                          "Lanjutkan?"))) {
            return;
        }
        EbookTools& tools = context_.services.ebook_tools;
        // Name, copy and language are all taken now, on the GUI thread, and moved into the work by
        // value; the call's thread does not read the open project.
        _run_tool_call(
            tr("📢 Generating marketing copy..."),
            [this, &tools, copy = reading_copy(*project, false), name = project->project_name(),
             language = project_language(*project, context_.services.app_settings)](
                const CancelToken& cancel, const auto&) {
                // Filled by the tool during the call and then copied with the result into the
                // returned function, which hands both to _show_marketing.
                ToolOutcome outcome;
                auto result = tools.generate_marketing_copy(copy, &outcome, cancel, language);
                return std::function<void()>(
                    [this, name, result, outcome] { _show_marketing(name, result, outcome); });
            });
    } catch (const std::exception& e) {
        context_.window->setCursor(Qt::ArrowCursor);
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}

void ToolsMenu::_on_generate_intro_conclusion() {
    if (_warn_if_tool_busy()) return;
    try {
        const auto project = context_.services.ebook_generator.current_project;
        if (!project) {
            context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                     tr("Tidak ada proyek aktif!"));
            return;
        }
        // As for marketing copy, the table of contents is what the texts are built on, so a
        // project without one is turned away before the question is asked.
        if (!project->table_of_contents.is_array() || project->table_of_contents.empty()) {
            context_.dialogs.warning(context_.window, tr("Tidak Ada TOC"),
                                     tr("Generate daftar isi dulu!"));
            return;
        }
        if (!context_.dialogs.question(context_.window, tr("Generate Intro & Conclusion"),
                                       tr("Generate Introduction dan Conclusion untuk ebook?\n\n"
                                          "✅ Professional Introduction (400-600 words)\n"
                                          "✅ Powerful Conclusion (300-500 words)\n\n"
                                          "Lanjutkan?"))) {
            return;
        }
        EbookTools& tools = context_.services.ebook_tools;
        _run_tool_call(
            tr("📖 Generating intro & conclusion..."),
            [this, &tools, copy = reading_copy(*project, false), name = project->project_name(),
             language = project_language(*project, context_.services.app_settings)](
                const CancelToken& cancel, const auto&) {
                // Both are asked for, the conclusion even when the introduction failed.
                ToolOutcome intro_outcome;
                // Two separate outcomes, because _show_intro_conclusion judges each half alone and
                // names the one that failed. A shared one would let the second call overwrite the
                // first call's failure.
                ToolOutcome conclusion_outcome;
                // The two requests run one after the other on the same thread and share one cancel
                // token, so a single stop reaches whichever is under way.
                auto intro = tools.generate_introduction(copy, &intro_outcome, cancel, language);
                auto conclusion =
                    tools.generate_conclusion(copy, &conclusion_outcome, cancel, language);
                return std::function<void()>(
                    [this, name, intro, intro_outcome, conclusion, conclusion_outcome] {
                        _show_intro_conclusion(name, intro, intro_outcome, conclusion,
                                               conclusion_outcome);
                    });
            });
    } catch (const std::exception& e) {
        // Same clean-up as in the other handlers: the arrow cursor returns before the dialog
        // opens, in case the wait cursor had been set.
        context_.window->setCursor(Qt::ArrowCursor);
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}
