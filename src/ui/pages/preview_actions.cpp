// The row of chapter actions under the preview: edit by hand, regenerate, go on, put an earlier
// version back, enrich, polish, the Tools menu's button, export the book as text, refill the
// chapter box.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "app/services.h"
#include "modules/generation/book_usage.h"
#include "modules/generation/chapter_versions.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/background_call.h"
#include "ui/colours.h"
#include "ui/core_texts.h"
#include "ui/edit_dialog.h"
#include "ui/enhance_options_dialog.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"
#include "ui/pages/preview_page.h"
#include "ui/pages/tools_menu.h"
#include "ui/task_runner.h"
#include "ui/worker_tasks.h"

namespace {

// what() is taken as UTF-8, which matches the toStdString() used for the message thrown in
// _pick_chapter(); a chapter label with accents or emoji survives the trip.
QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The text goes through the UI text filter, as styled_button() does for the coloured ones, so both
// kinds of button in the row show their emoji alike. The button has no parent yet; it gets one
// when its row joins the page's layout.
QPushButton* plain_button(const QString& text, const char* name) {
    auto* button = new QPushButton(text::ui_text(text));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Differs from plain_button() only in its style sheet: a background, a hover colour and bold white
// text, for the two actions that should stand out in the row.
QPushButton* coloured_button(const QString& text, const char* name, const char* background,
                             const char* hover) {
    return pages::styled_button(
        text, QString::fromLatin1(name),
        QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; }\n"
                       "QPushButton:hover { background-color: %2; }")
            .arg(QLatin1String(background), QLatin1String(hover)));
}

// Whether an edited chapter still ends with the old text's last words (trailing blanks aside): an
// edit that left the ending alone has not finished a chapter the model cut off.
bool ends_alike(const QString& edited, const QString& old) {
    // Long enough that a chance match is unlikely, short enough that changes further up in the
    // chapter do not count.
    constexpr qsizetype kEnding = 100;
    // Only the old text's last 100 characters are compared. With an old text of 5000 characters, a
    // typo mended at character 300 still gives true, while one sentence added at the end gives
    // false. An old text shorter than 100 characters must be there whole, and an empty one matches
    // any edit.
    return edited.trimmed().endsWith(old.trimmed().right(kEnding));
}

// The entry of the table of contents with this number (the first one), or null.
const Json* find_entry(const EbookProject& project, qint64 number) {
    // A project without a table of contents holds no array here; that counts as "not found", the
    // same as a missing number.
    if (!project.table_of_contents.is_array()) return nullptr;
    for (const Json& entry : project.table_of_contents) {
        // Points into the project's own table of contents, so it holds only while that table is
        // left alone. Copy the entry before handing it to another thread, as the continue action
        // does.
        if (chapter_number_of(entry) == number) return &entry;
    }
    return nullptr;
}

// The book text with the platform's line ends.
QByteArray exported_text(QString text) {
#ifdef Q_OS_WIN
    // `text` is taken by value because replace() changes it in place; the caller's string stays as
    // it was. On other platforms the text keeps its plain "\n".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
    return text.toUtf8();
}

}  // namespace

// Makes the buttons and connects them, then lines them up in a separate loop. The order on screen
// is the order of the list in that loop, not the order of creation: a new button must be added
// there too, or it never reaches the page.
void PreviewPage::_create_preview_actions() {
    auto* row = new QHBoxLayout;
    auto* edit = plain_button(tr("✏️ Edit"), "btn_edit_chapter");
    connect(edit, &QPushButton::clicked, this, &PreviewPage::_on_edit_current_chapter);
    auto* regenerate = plain_button(tr("🔄 Regenerate"), "btn_regenerate_chapter");
    connect(regenerate, &QPushButton::clicked, this, &PreviewPage::_on_regenerate_current_chapter);
    auto* go_on = plain_button(tr("⏩ Lanjutkan"), "btn_continue_chapter");
    go_on->setToolTip(
        tr("Lanjutkan bab ini dari tempat teksnya berhenti (misalnya "
           "bab yang terpotong di batas token)."));
    connect(go_on, &QPushButton::clicked, this, &PreviewPage::_on_continue_current_chapter);
    auto* enhance = coloured_button(tr("🎨 Enhance"), "btn_enhance_content", colours::purple,
                                    colours::purple_dark);
    connect(enhance, &QPushButton::clicked, this, &PreviewPage::_on_enhance_content);
    auto* improve = plain_button(tr("✅ Improve"), "btn_quick_improve");
    connect(improve, &QPushButton::clicked, this, &PreviewPage::_on_quick_improve);
    auto* tools =
        coloured_button(tr("🔧 Tools ▼"), "btn_tools", colours::orange, colours::orange_dark);
    // The menu gets this page as its source of chapters, so its tools pick and store text through
    // the same _pick_chapter() and _store_chapter_text() as the buttons here.
    tools_menu_ = new ToolsMenu(context_, *this);
    // With a menu set, a click on the button opens it, which is why this button has no clicked
    // connection of its own.
    tools->setMenu(tools_menu_);
    connect(tools_menu_, &ToolsMenu::book_matter_changed, this,
            &PreviewPage::_on_book_matter_changed);
    auto* versions = plain_button(tr("↩️ Versi Sebelumnya"), "btn_restore_version");
    versions->setToolTip(
        tr("Pulihkan teks bab ini sebelum diubah (Edit, Enhance, Improve, Regenerate, "
           "Lanjutkan)."));
    connect(versions, &QPushButton::clicked, this, &PreviewPage::_on_restore_version);
    auto* export_txt = plain_button(tr("💾 Export TXT"), "btn_export_txt");
    connect(export_txt, &QPushButton::clicked, this, &PreviewPage::_on_export_to_txt);
    auto* refresh = plain_button(tr("🔄 Refresh"), "btn_refresh_preview");
    connect(refresh, &QPushButton::clicked, this, &PreviewPage::_refresh_preview);
    for (QPushButton* button :
         {edit, regenerate, go_on, versions, enhance, improve, tools, export_txt, refresh}) {
        row->addWidget(button);
    }
    // Keeps the buttons together on the left; the spare width goes to the right of them.
    row->addStretch();
    preview_layout_->addLayout(row);
}

// The common start of the chapter actions: a project, a chosen label, its number (throws when the
// label holds none), and as asked the chapter's entry (no entry: stop without a word) and text.
std::optional<ChapterPick> PreviewPage::_pick_chapter(const QString& no_chapter_text,
                                                      PickCheck check) {
    // Copied as a shared pointer and kept in the pick. The project therefore stays alive for a
    // model call that ends after the user has opened another one.
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) {
        context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                 tr("Tidak ada proyek aktif!"));
        return std::nullopt;
    }
    const QString label = preview_chapter_combo->currentText();
    // An empty box means there is no chapter to choose. The caller supplies this text, so the
    // warning names the action that was asked for.
    if (label.isEmpty()) {
        context_.dialogs.warning(context_.window, tr("Tidak Ada Bab"), no_chapter_text);
        return std::nullopt;
    }
    // Tested before the general case below because the advice differs: the cover can only be
    // looked at, while the introduction and the conclusion can also be edited. Both must be ruled
    // out before a number is read, as their labels are not chapter labels and would end in the
    // exception.
    if (_current_matter() == Matter::Cover) {
        context_.dialogs.warning(
            context_.window, tr("Tidak Ada Bab"),
            tr("%1 bukan bab: sampul hanya bisa dilihat di sini. Pilih bab untuk tindakan ini.")
                .arg(label));
        return std::nullopt;
    }
    if (_current_matter() != Matter::None) {
        context_.dialogs.warning(
            context_.window, tr("Tidak Ada Bab"),
            tr("%1 bukan bab: di sini hanya bisa dibaca dan diedit (✏️ Edit).").arg(label));
        return std::nullopt;
    }
    const auto number = pages::chapter_number_from_label(label);
    // The label is the only link between the box and the chapter. One without a number here is an
    // error in the program, not a choice of the user, so it is thrown and each action's catch
    // block reports it.
    if (!number) {
        throw std::runtime_error(QStringLiteral("the chapter label holds no chapter number: %1")
                                     .arg(label)
                                     .toStdString());
    }
    // Title and text start empty and are filled only for the stricter checks. The language is
    // settled now, so a call running later uses the one in force when the action began.
    ChapterPick pick{project, *number, QString(), QString(),
                     project_language(*project, context_.services.app_settings)};
    // The caller gets number, project and language only. Regenerate stops here on purpose: it
    // needs no old text, and an entry that is missing is reported by its worker.
    if (check == PickCheck::LabelOnly) return pick;
    const Json* entry = find_entry(*project, *number);
    if (!entry) return std::nullopt;
    // An entry without a title (a hand-edited file) counts as an empty title.
    pick.title = json_io::string_or(*entry, "chapter_title", QString());
    // A chapter not written yet becomes an empty text. PickCheck::Entry lets that pass, so it can
    // be edited from nothing; EntryAndText refuses it just below, since there is nothing to
    // continue or improve.
    pick.text = context_.services.ebook_generator.get_chapter_content(*number).value_or(QString());
    if (check == PickCheck::EntryAndText && pick.text.isEmpty()) {
        context_.dialogs.warning(context_.window, tr("Konten Kosong"),
                                 tr("Bab ini belum memiliki konten!"));
        return std::nullopt;
    }
    return pick;
}

// The shared last step of edit, continue, enhance and improve: change the project, write the
// working file, then refresh what is on screen. It works on the project in `pick`, which need not
// be the open one any more when a model call has taken its time.
bool PreviewPage::_store_chapter_text(const ChapterPick& pick, const QString& text,
                                      const char* cause, QString* error, std::optional<bool> cut) {
    EbookProject& project = *pick.project;
    // The text it replaces is kept as a version first.
    chapter_versions::replace_text(project, pick.number, text, cause, cut);
    const bool saved = project.save_project(error);
    // Both the project and the chapter must still be the ones picked. If the user went from
    // chapter 3 to chapter 5 while chapter 3 was being improved, the new text is stored in chapter
    // 3 and the preview of chapter 5 is left alone.
    if (context_.services.ebook_generator.current_project == pick.project &&
        pages::chapter_number_from_label(preview_chapter_combo->currentText()) == pick.number) {
        _update_preview_label();
        _show_in_preview(text);
    }
    // Outside the condition above, because the counts concern the book and not just the chapter on
    // view.
    _show_word_counts();
    // A project without a working folder keeps its edits in memory by design; only a failed write
    // of an existing working folder is news.
    return saved || !project.project_path;
}

// Runs `work` in the background with the window marked busy. `work` must not touch widgets or the
// project; it returns a second function that does so, and that one runs for the window once the
// busy marks are gone. It may be empty when there is nothing to apply.
void PreviewPage::_run_model_call(const QString& status,
                                  std::function<std::function<void()>(const CancelToken&)> work) {
    context_.status_label->setText(status);
    context_.window->setCursor(Qt::WaitCursor);
    // Read before the range changes, because setRange(0, 0) resets a value that lies outside the
    // new range. A bar at 40 is saved as 40, turns into the busy indicator, and returns to 40 of
    // 100 when the call ends.
    busy_saved_progress_ = context_.progress_bar->value();
    context_.progress_bar->setRange(0, 0);  // a busy indicator: the call's length is unknown
    context_.model_call.start(
        [this, work = std::move(work)](const CancelToken& cancel, const BackgroundCall::Post&) {
            // The slow part, on the call's own thread. Stopping reaches it through `cancel`, which
            // is also kept for the check made after it returns.
            std::function<void()> apply = work(cancel);
            return std::function<void()>([this, apply = std::move(apply), cancel] {
                // The busy marks are taken back first, ahead of each early return below, so
                // neither a stopped nor a failed call leaves the wait cursor behind. The range
                // goes before the value, as 40 has no place in a range from 0 to 0.
                context_.progress_bar->setRange(0, 100);
                context_.progress_bar->setValue(busy_saved_progress_);
                context_.window->setCursor(Qt::ArrowCursor);
                // The window is going away: no result is applied and no dialog opened on it.
                if (context_.closing) return;
                // Stopped: whatever came back is not applied, so nothing changed.
                if (cancel && cancel->load()) {
                    context_.report_stopped(tr("Dihentikan: tidak ada hasil yang disimpan."));
                    return;
                }
                // Everything `work` prepared takes effect here, in one step, after the checks for
                // closing and stopping.
                if (apply) apply();
            });
        });
}

// Tells the two failures of Enhance and Improve apart: no usable text at all, or a usable text
// that broke off at the token limit. The caller has already left the chapter alone; this only
// reports. `action` is put into the messages as the button's name.
void PreviewPage::_report_model_failure(const QString& action, const ChapterPick& pick,
                                        const EnhanceOutcome& outcome) {
    if (!outcome.usable) {
        context_.status_label->setText(tr("❌ %1 Bab %2 gagal!").arg(action).arg(pick.number));
        // Why the request failed, on the line after the box's own first line.
        QString head = tr("Bab %1 tidak berubah: model tidak memberi teks baru.").arg(pick.number);
        // The cause is optional. When present it takes a line of its own below the first one, and
        // the reason follows after a blank line.
        if (!outcome.cause.isEmpty()) head += QLatin1Char('\n') + core_texts::shown(outcome.cause);
        context_.dialogs.warning(context_.window, tr("%1 Gagal").arg(action),
                                 head + tr("\n\nAlasan: %1").arg(core_texts::shown(outcome.error)));
        return;
    }
    // Callers come here only with an unusable reply or one that ended for "length", so what is
    // left is the cut one. Its text is not offered: storing it would swap a whole chapter for part
    // of one.
    context_.status_label->setText(
        tr("⚠️ %1 Bab %2 terpotong di batas token!").arg(action).arg(pick.number));
    context_.dialogs.warning(context_.window, tr("Balasan Terpotong"),
                             tr("Balasan model untuk Bab %1 terpotong di batas token, jadi teks "
                                "bab tetap seperti semula.\n\nCoba lagi dengan bab yang lebih "
                                "pendek atau tipe enhancement lain.")
                                 .arg(pick.number));
}

// ---- Edit

void PreviewPage::_on_edit_current_chapter() {
    if (context_.tasks.warn_if_running()) return;
    // The introduction and the conclusion are edited here; the cover is refused as a chapter.
    if (const Matter matter = _current_matter();
        matter != Matter::None && matter != Matter::Cover) {
        _edit_matter(matter);
        return;
    }
    try {
        const auto pick = _pick_chapter(tr("Pilih bab yang ingin diedit!"), PickCheck::Entry);
        if (!pick) return;
        // A chapter not written yet opens an empty editor.
        EditDialog dialog(pick->number, pick->title, pick->text, context_.dialogs, context_.window);
        if (!context_.dialogs.run_dialog(&dialog)) return;
        const QString edited = dialog.get_edited_content();
        // The mark says where the model stopped: it stays while the chapter still ends there, and
        // goes once the user has written an ending of their own.
        const bool still_cut = pick->project->is_chapter_cut(QString::number(pick->number)) &&
                               ends_alike(edited, pick->text);
        QString error;
        if (_store_chapter_text(*pick, edited, chapter_versions::cause::edit, &error, still_cut)) {
            context_.dialogs.information(context_.window, tr("Sukses"),
                                         tr("Bab %1 berhasil diupdate!").arg(pick->number));
        } else {
            // Not an error box: the edit itself succeeded and is in the project in memory. The
            // text says so and names the way to keep it.
            context_.dialogs.warning(context_.window, tr("File Tidak Tersimpan"),
                                     tr("Bab %1 berhasil diupdate di memori, tetapi file kerja "
                                        "tidak bisa ditulis:\n%2\n\nSimpan proyek lewat File › "
                                        "Save Project agar perubahan tidak hilang.")
                                         .arg(pick->number)
                                         .arg(error));
        }
        logging::info(QStringLiteral("Chapter %1 edited manually").arg(pick->number));
        // Done in both cases, also when the working file could not be written: the change is in
        // memory and the auto-save takes it from there.
        context_.services.project_manager.auto_save_project(*pick->project);
    } catch (const std::exception& e) {
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error editing chapter: %1").arg(error_text(e)));
    }
}

// ---- Regenerate

void PreviewPage::_on_regenerate_current_chapter() {
    if (context_.tasks.warn_if_running()) return;
    try {
        const auto pick =
            _pick_chapter(tr("Pilih bab yang ingin di-regenerate!"), PickCheck::LabelOnly);
        if (!pick) return;
        const bool go_on = context_.dialogs.question(
            context_.window, tr("Konfirmasi"),
            tr("Regenerate Bab %1?\n\nKonten lama akan diganti dengan yang baru dari "
               "AI.\n\nLanjutkan?")
                .arg(pick->number));
        if (!go_on) return;
        // Set before the task starts, so that a status the task reports later is not overwritten
        // by this one.
        context_.status_label->setText(tr("🔄 Sedang regenerate Bab %1...").arg(pick->number));
        // A number without an entry is the worker's to report ("Chapter {n} not found").
        context_.tasks.start(
            worker_task::regenerate_chapter,
            {{QStringLiteral("chapter_number"), QVariant::fromValue(pick->number)}});
    } catch (const std::exception& e) {
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}

// ---- Continue

void PreviewPage::_on_continue_current_chapter() {
    if (context_.tasks.warn_if_running()) return;
    try {
        const auto pick =
            _pick_chapter(tr("Pilih bab yang ingin dilanjutkan!"), PickCheck::EntryAndText);
        if (!pick) return;
        // The dereference holds because EntryAndText has just found this entry. It is copied, not
        // pointed to: the call reads it on its own thread while the project stays with the window.
        const Json entry = *find_entry(*pick->project, pick->number);
        const QString style = json_io::string_or(pick->project->metadata, "writing_style",
                                                 QStringLiteral("professional"));
        // Gone on with as it was written: with the step-4 options kept with the chapter.
        const EbookProject::ChapterOptions options =
            pick->project->chapter_options(QString::number(pick->number));
        AIEngine& engine = context_.services.ai_engine;
        // With "Konteks antarbab" on, the book's context as the chapter was written with it: read
        // from the project here, made on the call's thread, and a summary made for it stored here.
        const EbookGenerator& generator = context_.services.ebook_generator;
        // Empty when the chapter has no context to be sent; the call then works with an empty
        // context string. The lambda below is `mutable` because make_context() gets its copy of
        // these inputs and may add to it.
        auto inputs = generator.chapter_context_inputs(*pick->project, pick->number);
        _run_model_call(
            tr("⏩ Melanjutkan Bab %1...").arg(pick->number),
            [this, &engine, &generator, pick = *pick, entry, style, options,
             inputs](const CancelToken& cancel) mutable {
                // Opened before the first request, so that a summary made by make_context() is
                // counted along with the continuation itself.
                book_usage::Scope spent;
                const QString context =
                    inputs ? generator.make_context(*inputs, cancel) : QString();
                RequestSignals seen;
                AIEngine::ChapterReply reply = engine.continue_chapter(
                    entry, style, pick.text, options.add_tables, options.add_quotes, cancel, &seen,
                    context, pick.language);
                const QString notice = seen.notice();
                // Captured by value after the requests have ended: `inputs` with whatever was
                // added on the way, and the usage as it stands now. The objects of the call's
                // thread are gone when this function runs.
                return std::function<void()>([this, pick, reply, notice, inputs,
                                              usage = spent.usage()] {
                    // Booked ahead of all tests of the reply, since requests that led to nothing
                    // usable were spent all the same. It goes to the picked project, not to the
                    // one that is open by now.
                    book_usage::add(*pick.project, book_usage::step::continuation,
                                    QString::number(pick.number), usage);
                    if (inputs) EbookGenerator::keep_made_summary(*pick.project, *inputs);
                    // Tested before the missing text, because it deserves other advice: the model
                    // did answer but had nothing to add, so the chapter can be tried again or
                    // finished by hand.
                    if (reply.added_nothing) {
                        // The chapter stays as it was, and still cut.
                        context_.status_label->setText(
                            tr("⚠️ Bab %1 tidak bertambah: masih terpotong.").arg(pick.number));
                        context_.dialogs.warning(
                            context_.window, tr("Lanjutkan Tidak Menambah Teks"),
                            tr("Lanjutan dari model tidak menambah apa pun pada Bab %1, jadi bab "
                               "tetap seperti semula dan tetap ditandai \"✂ terpotong\".\n\n"
                               "Coba ⏩ Lanjutkan sekali lagi, atau selesaikan bab lewat ✏️ "
                               "Edit.")
                                .arg(pick.number));
                        // The chapter's text is unchanged, so _store_chapter_text() and its save
                        // are not reached. Saving here puts the usage and a newly made summary
                        // into the working file.
                        pick.project->save_project();
                        return;
                    }
                    // `text` is optional and is dereferenced below, so this return has to stay
                    // ahead of the store. The notice gathered from the request's signals is shown
                    // when there is one, else a general sentence.
                    if (!reply.text) {
                        context_.status_label->setText(
                            tr("❌ Lanjutkan Bab %1 gagal!").arg(pick.number));
                        context_.dialogs.warning(
                            context_.window, tr("Lanjutkan Gagal"),
                            notice.isEmpty() ? tr("Bab %1 tidak berubah: model tidak memberi "
                                                  "lanjutan.")
                                                   .arg(pick.number)
                                             : tr("Bab %1 tidak berubah.\n\n%2")
                                                   .arg(pick.number)
                                                   .arg(core_texts::shown(notice)));
                        return;
                    }
                    // The chapter is whole once a continuation ends of itself.
                    QString error;
                    // The reply's text goes in as the chapter's whole new text; nothing is joined
                    // here. The mark follows the reply: a continuation that hit the limit again
                    // keeps the chapter cut, so the user can press the button once more, and one
                    // that ended of itself clears it.
                    const bool saved = _store_chapter_text(pick, *reply.text,
                                                           chapter_versions::cause::continuation,
                                                           &error, reply.cut());
                    context_.status_label->setText(
                        reply.cut()
                            ? tr("⚠️ Bab %1 dilanjutkan, masih terpotong.").arg(pick.number)
                            : tr("✅ Bab %1 selesai dilanjutkan!").arg(pick.number));
                    if (!saved) {
                        context_.dialogs.warning(
                            context_.window, tr("File Tidak Tersimpan"),
                            tr("Bab %1 berhasil dilanjutkan di memori, tetapi file "
                               "kerja tidak bisa ditulis:\n%2\n\nSimpan proyek lewat "
                               "File › Save Project agar perubahan tidak hilang.")
                                .arg(pick.number)
                                .arg(error));
                    }
                    logging::info(QStringLiteral("Chapter %1 continued (%2)")
                                      .arg(pick.number)
                                      .arg(reply.cut() ? QStringLiteral("still cut")
                                                       : QStringLiteral("whole")));
                    context_.services.project_manager.auto_save_project(*pick.project);
                });
            });
    } catch (const std::exception& e) {
        // _run_model_call() sets the wait cursor before the call is under way. If something throws
        // in between, the step that takes it back never runs, so it is reset here; when the cursor
        // was not changed this does no harm.
        context_.window->setCursor(Qt::ArrowCursor);
        context_.dialogs.critical(context_.window, tr("Error"), tr("Error: %1").arg(error_text(e)));
    }
}

// ---- Enhance and Improve

void PreviewPage::_on_enhance_content() {
    if (context_.tasks.warn_if_running()) return;
    try {
        const auto pick =
            _pick_chapter(tr("Pilih bab yang ingin di-enhance!"), PickCheck::EntryAndText);
        if (!pick) return;
        // The options are asked for before the busy state begins. Leaving the dialog without
        // accepting costs no request and changes nothing.
        EnhanceOptionsDialog options(context_.window);
        if (!context_.dialogs.run_dialog(&options)) return;
        const QString type = options.enhancement_type();
        ContentEnhancer& enhancer = context_.services.content_enhancer;
        _run_model_call(
            tr("🎨 Enhancing content for Bab %1...").arg(pick->number),
            [this, &enhancer, pick = *pick, type](const CancelToken& cancel) {
                // Lives for the length of the call and gathers what its requests use. The figure
                // is read into the returned function, because the scope itself ends with this
                // thread's work.
                book_usage::Scope spent;
                EnhanceOutcome outcome;
                QString result = enhancer.enhance_content(pick.text, pick.title, type, &outcome,
                                                          cancel, pick.language);
                return std::function<void()>(
                    [this, pick, type, outcome, result, usage = spent.usage()] {
                        // Comes before the test for failure, so a reply that is thrown away still
                        // counts in what the book has cost.
                        book_usage::add(*pick.project, book_usage::step::enhance,
                                        QString::number(pick.number), usage);
                        // A failed call, an empty reply or one cut at the token limit never
                        // replaces the chapter.
                        if (!outcome.usable || outcome.finish_reason == QLatin1String("length")) {
                            _report_model_failure(tr("Enhance"), pick, outcome);
                            return;
                        }
                        QString error;
                        // A whole new text that came back complete: no longer cut.
                        const bool saved = _store_chapter_text(
                            pick, result, chapter_versions::cause::enhance, &error, false);
                        // Set whether or not the file was written, because the new text is in the
                        // project either way. The dialog that follows tells the two cases apart.
                        context_.status_label->setText(
                            tr("✅ Bab %1 enhanced successfully!").arg(pick.number));
                        if (saved) {
                            context_.dialogs.information(
                                context_.window, tr("Success"),
                                tr("Bab %1 berhasil di-enhance dengan tipe: %2!\n\n"
                                   "Content sekarang lebih rich dan engaging.")
                                    .arg(pick.number)
                                    .arg(type));
                        } else {
                            context_.dialogs.warning(
                                context_.window, tr("File Tidak Tersimpan"),
                                tr("Bab %1 berhasil di-enhance di memori, tetapi file "
                                   "kerja tidak bisa ditulis:\n%2\n\nSimpan proyek lewat "
                                   "File › Save Project agar perubahan tidak hilang.")
                                    .arg(pick.number)
                                    .arg(error));
                        }
                        logging::info(QStringLiteral("Content enhanced: Bab %1, type: %2")
                                          .arg(pick.number)
                                          .arg(type));
                    });
            });
    } catch (const std::exception& e) {
        context_.window->setCursor(Qt::ArrowCursor);
        const QString error = error_text(e);
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error enhancing content:\n%1").arg(error));
        logging::error(QStringLiteral("Error in enhance content: %1").arg(error));
    }
}

// The same path as _on_enhance_content() with a fixed request: no type to choose, so a yes-or-no
// question takes the place of the options dialog. A change to how one handles failures most likely
// belongs in the other too.
void PreviewPage::_on_quick_improve() {
    if (context_.tasks.warn_if_running()) return;
    try {
        const auto pick =
            _pick_chapter(tr("Pilih bab yang ingin di-improve!"), PickCheck::EntryAndText);
        if (!pick) return;
        const bool go_on =
            context_.dialogs.question(context_.window, tr("Quick Improve"),
                                      tr("Improve readability & grammar untuk Bab %1?\n\n"
                                         "Akan memperbaiki:\n"
                                         "✅ Grammar & typos\n"
                                         "✅ Sentence structure\n"
                                         "✅ Flow & transition\n\n"
                                         "Lanjutkan?")
                                          .arg(pick->number));
        // Answered with no, the action ends before the status line, the cursor or the project has
        // been touched.
        if (!go_on) return;
        ContentEnhancer& enhancer = context_.services.content_enhancer;
        _run_model_call(
            tr("✅ Improving Bab %1...").arg(pick->number),
            [this, &enhancer, pick = *pick](const CancelToken& cancel) {
                book_usage::Scope spent;
                EnhanceOutcome outcome;
                QString result =
                    enhancer.quick_improve(pick.text, pick.title, &outcome, cancel, pick.language);
                return std::function<void()>([this, pick, outcome, result, usage = spent.usage()] {
                    book_usage::add(*pick.project, book_usage::step::improve,
                                    QString::number(pick.number), usage);
                    // The same rule as for Enhance: an unusable reply, or one that ended for
                    // "length", is reported and the chapter keeps its text and its cut mark.
                    if (!outcome.usable || outcome.finish_reason == QLatin1String("length")) {
                        _report_model_failure(tr("Improve"), pick, outcome);
                        return;
                    }
                    QString error;
                    // A whole new text that came back complete: no longer cut.
                    const bool saved = _store_chapter_text(
                        pick, result, chapter_versions::cause::improve, &error, false);
                    context_.status_label->setText(tr("✅ Bab %1 improved!").arg(pick.number));
                    if (saved) {
                        context_.dialogs.information(
                            context_.window, tr("Success"),
                            tr("Bab %1 berhasil di-improve!").arg(pick.number));
                    } else {
                        context_.dialogs.warning(
                            context_.window, tr("File Tidak Tersimpan"),
                            tr("Bab %1 berhasil di-improve di memori, tetapi file "
                               "kerja tidak bisa ditulis:\n%2\n\nSimpan proyek lewat "
                               "File › Save Project agar perubahan tidak hilang.")
                                .arg(pick.number)
                                .arg(error));
                    }
                    logging::info(QStringLiteral("Content improved: Bab %1").arg(pick.number));
                });
            });
    } catch (const std::exception& e) {
        // Covers a throw between setting the wait cursor and the start of the call. Failures of
        // the model itself do not come this way; they arrive in `outcome`.
        context_.window->setCursor(Qt::ArrowCursor);
        const QString error = error_text(e);
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error improving content:\n%1").arg(error));
        logging::error(QStringLiteral("Error in quick improve: %1").arg(error));
    }
}

// ---- Export TXT

void PreviewPage::_on_export_to_txt() {
    if (context_.tasks.warn_if_running(true)) return;
    // Takes the project directly and not through _pick_chapter(): the whole book is exported, so
    // it does not matter which chapter, or whether any, is chosen in the box.
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) {
        context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                 tr("Tidak ada proyek aktif!"));
        return;
    }
    const QString path = context_.dialogs.save_file_name(
        context_.window, tr("Simpan ke TXT"), project->project_name() + QStringLiteral(".txt"),
        tr("Text Files (*.txt)"));
    // An empty path means the dialog was cancelled, which ends the export without a message.
    if (path.isEmpty()) return;
    QString error;
    // Written whole through a temporary file: a failed write leaves an existing file as it was.
    if (!json_io::write_file(
            path, exported_text(context_.services.ebook_generator.get_all_chapters_text()),
            &error)) {
        // Logged and shown, then left before the success message; the project itself is not
        // touched by an export, so there is nothing to undo.
        logging::error(QStringLiteral("Error saving file: %1").arg(error));
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error saving file: %1").arg(error));
        return;
    }
    context_.dialogs.information(context_.window, tr("Sukses"),
                                 tr("File berhasil disimpan:\n%1").arg(path));
    logging::info(QStringLiteral("Project exported to TXT: %1").arg(path));
}
