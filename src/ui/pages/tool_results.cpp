// What the Tools menu's model calls bring back: a warning when no usable text came, otherwise a
// result dialog whose buttons copy the text, append a summary to its chapter, or save the text to
// a file.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <exception>

#include "app/services.h"
#include "modules/generation/chapter_versions.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/core_texts.h"
#include "ui/page_context.h"
#include "ui/pages/tools_menu.h"
#include "ui/result_dialog.h"
#include "ui/task_runner.h"

namespace {

// The bytes of what() are read as UTF-8, so letters outside ASCII survive if the exception text
// was built from UTF-8.
QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A tool's failure text, followed by what the user must change when only they can mend it.
QString failure_text(const QString& text, const QString& notice, const QString& cause = {}) {
    // A notice wins over a cause: when both are set, the cause is left out. The notice stands
    // after a blank line, while a cause alone goes on the very next line.
    if (!notice.isEmpty()) return text + QStringLiteral("\n\n") + core_texts::shown(notice);
    // Why the request failed, on the line after the tool's own text.
    return cause.isEmpty() ? text : text + QLatin1Char('\n') + core_texts::shown(cause);
}

// One of two calls failed: its failure and cause first, then what is shown all the same.
QString half_failure_text(const QString& failed, const QString& kept, const ToolOutcome& outcome) {
    // A notice comes last, after the line about what was kept, so that the step the user has to
    // take ends the message. A cause instead follows directly on the failure it explains, and the
    // kept part closes the text. With both set, the cause is dropped, as in failure_text.
    if (!outcome.notice.isEmpty())
        return failed + QStringLiteral("\n\n") + kept + QStringLiteral("\n\n") +
               core_texts::shown(outcome.notice);
    const QString head = outcome.cause.isEmpty()
                             ? failed
                             : failed + QLatin1Char('\n') + core_texts::shown(outcome.cause);
    return head + QStringLiteral("\n\n") + kept;
}

// A reply cut at the token limit is shown all the same (it was paid for), marked in the title.
QString titled(const QString& title, bool cut_off) {
    // The mark goes behind the whole title: "Summary - Bab 3" becomes "Summary - Bab 3
    // (terpotong)".
    return cut_off ? title + ToolsMenu::tr(" (terpotong)") : title;
}

// The callers build this text once and use it twice, before the dialog runs and after it, so both
// settings of the status line read the same. `what` is expected in translated form.
QString cut_off_status(const QString& what) {
    return ToolsMenu::tr("⚠️ %1 terpotong di batas token: teks di dialog tidak lengkap.")
        .arg(what);
}

// The text with the platform's line ends.
QByteArray file_bytes(QString text) {
#ifdef Q_OS_WIN
    // On Windows each line feed becomes two characters, so "a\nb" grows from three to four before
    // it is encoded. Texts in the dialogs and the project keep the bare line feed; the change is
    // made here, on the way to the file.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
    return text.toUtf8();
}

// The label arrives as an untranslated literal, marked with QT_TRANSLATE_NOOP at the call so that
// the translation tools find it, and is translated here. The copy method is passed in as a member
// pointer by ToolsMenu itself, because this free function would have no access to it if it is
// private.
ResultDialog::Button copy_button(const char* text, ToolsMenu* window,
                                 bool (ToolsMenu::*copy)(const QString&)) {
    return {ToolsMenu::tr(text), QStringLiteral("btn_copy"),
            [window, copy](const QString& current) { return (window->*copy)(current); }};
}

}  // namespace

// ---- the result dialogs

void ToolsMenu::_show_chapter_summary(const ChapterPick& pick,
                                      const std::optional<QString>& summary,
                                      const ToolOutcome& outcome) {
    // Both tests are needed: the text must exist and the outcome must call it usable. The
    // dereference of `summary` further down relies on this return.
    if (!summary || !outcome.usable) {
        context_.dialogs.warning(
            context_.window, tr("Error"),
            failure_text(tr("Gagal generate summary!"), outcome.notice, outcome.cause));
        // The status line is left alone on purpose: _run_tool_call finds its starting text still
        // there after this method returns and replaces it with the error mark. A new failure path
        // that writes its own status turns that off.
        return;
    }
    // Built before the dialog because it is needed on both sides of run_dialog: the warning is
    // already on the status line while the user reads the text, and is written again afterwards in
    // place of the success message.
    const QString cut_status = cut_off_status(tr("Summary Bab %1").arg(pick.number));
    if (outcome.cut_off()) context_.status_label->setText(cut_status);
    ResultDialog dialog(
        titled(tr("Summary - Bab %1").arg(pick.number), outcome.cut_off()), QSize(600, 400),
        *summary,
        {copy_button(QT_TRANSLATE_NOOP("ToolsMenu", "📋 Copy to Clipboard"), this,
                     &ToolsMenu::_copy_to_clipboard),
         {tr("➕ Append to Chapter"), QStringLiteral("btn_append"),
          [this, pick](const QString& text) { return _append_summary_to_chapter(pick, text); }}},
        context_.dialogs, context_.window);
    context_.dialogs.run_dialog(&dialog);
    context_.status_label->setText(outcome.cut_off() ? cut_status : tr("✅ Summary generated!"));
    logging::info(QStringLiteral("Summary generated for chapter %1").arg(pick.number));
}

// The same course as for a summary, but nothing is written to the project: despite the button's
// label, the save button leads to _save_translated_chapter, which writes a text file.
void ToolsMenu::_show_translation(const ChapterPick& pick, const QString& language,
                                  const std::optional<QString>& translation,
                                  const ToolOutcome& outcome) {
    if (!translation || !outcome.usable) {
        context_.dialogs.warning(
            context_.window, tr("Error"),
            failure_text(tr("Gagal translate!"), outcome.notice, outcome.cause));
        return;
    }
    const QString cut_status = cut_off_status(tr("Terjemahan Bab %1").arg(pick.number));
    if (outcome.cut_off()) context_.status_label->setText(cut_status);
    // The name is read before the dialog runs and captured by value, so the suggested file name
    // belongs to the project the chapter was picked from.
    const QString name = pick.project->project_name();
    // Number and language go into one arg() call, which fills both places in a single pass; text
    // inside an argument is not searched for further place markers.
    ResultDialog dialog(
        titled(tr("Translated - Bab %1 (%2)").arg(QString::number(pick.number), language),
               outcome.cut_off()),
        QSize(700, 500), *translation,
        {{tr("💾 Save as New Chapter"), QStringLiteral("btn_save"),
          [this, name, pick, language](const QString& text) {
              return _save_translated_chapter(name, pick.number, language, text);
          }},
         copy_button(QT_TRANSLATE_NOOP("ToolsMenu", "📋 Copy"), this,
                     &ToolsMenu::_copy_to_clipboard)},
        context_.dialogs, context_.window);
    context_.dialogs.run_dialog(&dialog);
    context_.status_label->setText(outcome.cut_off() ? cut_status : tr("✅ Translation complete!"));
    logging::info(
        QStringLiteral("Chapter %1 translated to %2").arg(QString::number(pick.number), language));
}

// Takes a partial result as a success: whatever non-blank summaries exist are shown, whether the
// run ended by itself or was stopped. `cut_off` is a number of summaries here, not a flag, and
// `notice` and `cause` are used when there is nothing to show.
void ToolsMenu::_show_all_summaries(const QString& project_name, const SummaryMap& summaries,
                                    bool stopped, int cut_off, const QString& notice,
                                    const QString& cause) {
    // A summary of white space alone is no summary.
    QString body;
    // Counts the summaries that are shown, not the entries of the map. With texts for chapters 1
    // and 3 and a blank one for chapter 2, count is 2 and the headings read BAB 1 and BAB 3:
    // chapters keep their own numbers.
    int count = 0;
    for (const auto& [number, summary] : summaries.entries()) {
        if (summary.trimmed().isEmpty()) continue;
        ++count;
        body += tr("=== BAB %1 ===\n").arg(number) + summary + QStringLiteral("\n\n");
    }
    if (count == 0) {
        // Stopping before the first summary is the user's choice and not an error, so it gets a
        // status line and no warning dialog. Writing the status also keeps _run_tool_call from
        // putting its error mark there.
        if (stopped) {
            context_.status_label->setText(
                tr("⏹️ Generate all summaries dihentikan; belum ada summary."));
            return;
        }
        context_.dialogs.warning(context_.window, tr("Error"),
                                 failure_text(tr("Gagal generate summaries!"), notice, cause));
        return;
    }
    // Nothing is stored in the project: the text says where the summaries are.
    const QString text =
        tr("✅ Berhasil generate %1 summaries!\n\n").arg(count) +
        tr("Summary hanya ada di dialog ini; simpan ke file agar tidak hilang.\n\n") + body;
    // With 2 cut replies among 5 summaries the inserted text is "2 dari 5 summary". It is built in
    // every case but used only when cut_off is above zero.
    const QString cut_status = cut_off_status(tr("%1 dari %2 summary").arg(cut_off).arg(count));
    if (cut_off > 0) context_.status_label->setText(cut_status);
    ResultDialog dialog(titled(tr("All Summaries"), cut_off > 0), QSize(700, 500), text,
                        {{tr("💾 Save to File"), QStringLiteral("btn_save"),
                          [this, project_name](const QString& current) {
                              return _save_summaries_to_file(project_name, current);
                          }}},
                        context_.dialogs, context_.window);
    context_.dialogs.run_dialog(&dialog);
    // The order of the tests sets the priority: a run that was both stopped and has cut summaries
    // reports the cut, since incomplete text matters more to the reader than the early end.
    if (cut_off > 0) {
        context_.status_label->setText(cut_status);
    } else if (stopped) {
        context_.status_label->setText(
            tr("⏹️ Dihentikan: %1 summaries sudah dibuat.").arg(count));
    } else {
        context_.status_label->setText(tr("✅ All summaries generated!"));
    }
    logging::info(QStringLiteral("Generated summaries for %1 chapters").arg(count));
}

void ToolsMenu::_show_marketing(const QString& project_name, const std::optional<QString>& copy,
                                const ToolOutcome& outcome) {
    // As in the other result methods, a reply marked unusable is treated like no reply at all,
    // even when text is present. The dialog below dereferences `copy` and depends on this check.
    if (!copy || !outcome.usable) {
        context_.dialogs.warning(
            context_.window, tr("Error"),
            failure_text(tr("Gagal generate marketing copy!"), outcome.notice, outcome.cause));
        return;
    }
    const QString cut_status = cut_off_status(tr("Marketing copy"));
    if (outcome.cut_off()) context_.status_label->setText(cut_status);
    ResultDialog dialog(titled(tr("Marketing Copy"), outcome.cut_off()), QSize(800, 600), *copy,
                        {{tr("💾 Save to File"), QStringLiteral("btn_save"),
                          [this, project_name](const QString& text) {
                              // The project name was captured when the tool was started and
                              // travels by value into the button, so saving does not look at
                              // whichever project is current by then.
                              return _save_marketing_to_file(project_name, text);
                          }},
                         copy_button(QT_TRANSLATE_NOOP("ToolsMenu", "📋 Copy All"), this,
                                     &ToolsMenu::_copy_to_clipboard)},
                        context_.dialogs, context_.window);
    context_.dialogs.run_dialog(&dialog);
    context_.status_label->setText(outcome.cut_off() ? cut_status
                                                     : tr("✅ Marketing copy generated!"));
    logging::info(QStringLiteral("Marketing copy generated"));
}

void ToolsMenu::_show_intro_conclusion(const QString& project_name,
                                       const std::optional<QString>& introduction,
                                       const ToolOutcome& introduction_outcome,
                                       const std::optional<QString>& conclusion,
                                       const ToolOutcome& conclusion_outcome) {
    // Each half is judged by its own outcome. These two flags steer everything below: which
    // headings are written, which failure is named, whether the cut mark applies, and how
    // _put_into_book reads a text without headings.
    const bool has_intro = introduction && introduction_outcome.usable;
    const bool has_conclusion = conclusion && conclusion_outcome.usable;
    if (!has_intro && !has_conclusion) {
        // Notice and cause are chosen separately, the introduction's first, so they can come from
        // different halves. If the introduction has just a cause and the conclusion just a notice,
        // failure_text receives both and shows the notice.
        const QString& notice = introduction_outcome.notice.isEmpty() ? conclusion_outcome.notice
                                                                      : introduction_outcome.notice;
        const QString& cause = introduction_outcome.cause.isEmpty() ? conclusion_outcome.cause
                                                                    : introduction_outcome.cause;
        context_.dialogs.warning(
            context_.window, tr("Error"),
            failure_text(tr("Gagal generate intro & conclusion!"), notice, cause));
        return;
    }
    // One of the two came back: it was paid for, so it is shown under its own heading and the
    // warning names the one that failed.
    QString text;
    // The final status and the log line are chosen together with the text but used after the
    // dialog closes, which keeps the three cases in one place.
    QString done_status;
    QString done_log;
    if (has_intro && has_conclusion) {
        // These headings must stay equal to kIntroductionHeading and kConclusionHeading, character
        // for character: _put_into_book searches the dialog's text for them to split it again.
        text = QStringLiteral("=== INTRODUCTION ===\n\n") + *introduction +
               QStringLiteral("\n\n\n=== CONCLUSION ===\n\n") + *conclusion;
        done_status = tr("✅ Intro & Conclusion generated!");
        done_log = tr("Intro & Conclusion generated");
    } else if (has_intro) {
        context_.dialogs.warning(
            context_.window, tr("Error"),
            half_failure_text(tr("Gagal generate conclusion!"),
                              tr("Introduction yang berhasil tetap ditampilkan."),
                              conclusion_outcome));
        text = QStringLiteral("=== INTRODUCTION ===\n\n") + *introduction;
        done_status = tr("⚠️ Introduction generated; conclusion gagal!");
        done_log = tr("Introduction generated; conclusion failed");
    } else {
        context_.dialogs.warning(
            context_.window, tr("Error"),
            half_failure_text(tr("Gagal generate introduction!"),
                              tr("Conclusion yang berhasil tetap ditampilkan."),
                              introduction_outcome));
        text = QStringLiteral("=== CONCLUSION ===\n\n") + *conclusion;
        done_status = tr("⚠️ Conclusion generated; introduction gagal!");
        done_log = tr("Conclusion generated; introduction failed");
    }
    // A half counts as cut only if it is shown. A failed half that also hit the token limit does
    // not mark the dialog, because none of its text is there.
    const bool cut_off = (has_intro && introduction_outcome.cut_off()) ||
                         (has_conclusion && conclusion_outcome.cut_off());
    const QString cut_status = cut_off_status(tr("Intro & Conclusion"));
    if (cut_off) context_.status_label->setText(cut_status);
    ResultDialog dialog(titled(tr("Introduction & Conclusion"), cut_off), QSize(800, 600), text,
                        {{tr("💾 Save to File"), QStringLiteral("btn_save"),
                          [this, project_name](const QString& current) {
                              return _save_intro_conclusion_to_file(project_name, current);
                          }},
                         copy_button(QT_TRANSLATE_NOOP("ToolsMenu", "📋 Copy All"), this,
                                     &ToolsMenu::_copy_to_clipboard),
                         {tr("📖 Masukkan ke buku"), QStringLiteral("btn_put_into_book"),
                          [this, has_intro, has_conclusion](const QString& current) {
                              // The button hands over the text as it stands in the dialog, edits
                              // included. The two flags say what was there at the start, which the
                              // edited text may no longer show.
                              return _put_into_book(current, has_intro, has_conclusion);
                          }}},
                        context_.dialogs, context_.window);
    context_.dialogs.run_dialog(&dialog);
    // The cut warning replaces done_status here, even when one half failed; that failure has by
    // then been told in its own warning dialog.
    context_.status_label->setText(cut_off ? cut_status : done_status);
    logging::info(done_log);
}

// ---- the buttons

bool ToolsMenu::_copy_to_clipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    context_.dialogs.information(context_.window, tr("Copied"), tr("✅ Text copied to clipboard!"));
    return true;
}

// Adds the summary to the end of the chapter's text in the project and stores it through the
// chapter source. False means that nothing was confirmed as appended, because a task is running or
// an exception came; a work file that could not be written still gives true.
bool ToolsMenu::_append_summary_to_chapter(const ChapterPick& pick, const QString& summary) {
    // Appending writes the project, so it waits for any task, a compilation included.
    if (context_.tasks.warn_if_running()) return false;
    try {
        // The text is read from the project at the moment of the click, not from pick.text, which
        // was taken before the model call and may be older. A chapter without an entry counts as
        // empty. The temporary std::string lives to the end of the full expression, so the pointer
        // from c_str() holds during the call.
        const QString current = json_io::string_or(pick.project->chapters_content,
                                                   std::to_string(pick.number).c_str(), QString());
        // The line of 50 signs is set above and below the title. No earlier summary is looked for,
        // so a second append adds a second block below the first.
        const QString rule(50, QLatin1Char('='));
        const QString text = current + QStringLiteral("\n\n") + rule + tr("\nCHAPTER SUMMARY\n") +
                             rule + QStringLiteral("\n\n") + summary;
        QString error;
        // Storing under the summary cause tells this change apart from other reasons for a new
        // chapter text. A false result is reported as a file problem only: the chapter in memory
        // already holds the new text.
        if (chapters_._store_chapter_text(pick, text, chapter_versions::cause::summary, &error)) {
            context_.dialogs.information(context_.window, tr("Success"),
                                         tr("✅ Summary appended to Bab %1!").arg(pick.number));
        } else {
            context_.dialogs.warning(context_.window, tr("File Tidak Tersimpan"),
                                     tr("Summary ditambahkan ke Bab %1 di memori, tetapi file "
                                        "kerja tidak bisa ditulis:\n%2\n\nSimpan proyek lewat "
                                        "File › Save Project agar perubahan tidak hilang.")
                                         .arg(pick.number)
                                         .arg(error));
        }
        logging::info(QStringLiteral("Summary appended to chapter %1").arg(pick.number));
        return true;
    } catch (const std::exception& e) {
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error appending summary: %1").arg(error_text(e)));
        return false;
    }
}

namespace {

// The two headings are the dialog text's structure, read back by "Masukkan ke buku": never
// translated.
const QString kIntroductionHeading = QStringLiteral("=== INTRODUCTION ===");
// The same literals are written out in _show_intro_conclusion. Changing one without the other
// would leave section() with no heading to find.
const QString kConclusionHeading = QStringLiteral("=== CONCLUSION ===");

// The text after `heading` up to `next` (or the end), trimmed; nullopt when the heading is absent.
std::optional<QString> section(const QString& text, const QString& heading, const QString& next) {
    // Worked through for "=== INTRODUCTION ===\n\nHello\n\n\n=== CONCLUSION ===\n\nBye": the first
    // heading is at 0 and 20 characters long, the next one starts at 30, so the ten characters
    // between them are taken and trimmed to "Hello".
    const qsizetype at = text.indexOf(heading);
    if (at < 0) return std::nullopt;
    const qsizetype from = at + heading.size();
    // The search starts behind the heading, so a `next` that stands earlier in the text is
    // ignored. This lets the user swap the two sections: the one now last simply runs to the end.
    qsizetype to = text.indexOf(next, from);
    if (to < 0) to = text.size();
    return text.mid(from, to - from).trimmed();
}

}  // namespace

// Splits the dialog's text at its headings and stores the parts as the book's introduction and
// conclusion. It returns true once something has been stored in memory, even if the work file
// could not be written; false leaves the project untouched.
bool ToolsMenu::_put_into_book(const QString& text, bool has_intro, bool has_conclusion) {
    // Storing writes the project, so it waits for any task, a compilation included.
    if (context_.tasks.warn_if_running()) return false;
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) {
        context_.dialogs.warning(context_.window, tr("Tidak Ada Proyek"),
                                 tr("Tidak ada proyek aktif!"));
        return false;
    }
    std::optional<QString> introduction = section(text, kIntroductionHeading, kConclusionHeading);
    std::optional<QString> conclusion = section(text, kConclusionHeading, kIntroductionHeading);
    // A dialog of one of the two whose heading the user removed holds only that one.
    if (!introduction && !conclusion && has_intro != has_conclusion) {
        (has_intro ? introduction : conclusion) = text.trimmed();
    }
    // A heading with nothing under it is treated like a missing heading. The refusal needs both
    // parts to be without text; one filled part is enough to go on.
    if ((!introduction || introduction->isEmpty()) && (!conclusion || conclusion->isEmpty())) {
        context_.dialogs.warning(
            context_.window, tr("Error"),
            tr("Tidak ada teks untuk dimasukkan ke buku.\n\nPendahuluan ditulis di bawah "
               "\"%1\" dan penutup di bawah \"%2\".")
                .arg(kIntroductionHeading, kConclusionHeading));
        return false;
    }
    // Collects the names of the parts really stored, for the messages and the log: with both
    // present they read "Pendahuluan & Penutup".
    QStringList stored;
    // An empty part is skipped and not stored as empty text, so emptying one section in the dialog
    // leaves what the book already has for it.
    if (introduction && !introduction->isEmpty()) {
        project->set_introduction(*introduction);
        stored << tr("Pendahuluan");
    }
    if (conclusion && !conclusion->isEmpty()) {
        project->set_conclusion(*conclusion);
        stored << tr("Penutup");
    }
    QString error;
    // A project that has no path yet is not reported as a failed save, as there is no work file
    // the user would expect to be up to date. save_project is called first in any case; the path
    // is looked at only when it returns false.
    const bool saved = project->save_project(&error) || !project->project_path;
    context_.auto_save_current_project();
    // Emitted after both setters, so a listener that reads the book now finds the two new texts
    // together, and also when the save failed, since the project in memory has changed all the
    // same.
    emit book_matter_changed();
    const QString what = stored.join(QStringLiteral(" & "));
    if (saved) {
        context_.dialogs.information(
            context_.window, tr("Sukses"),
            tr("✅ %1 dimasukkan ke buku: dicetak sebelum Bab 1 dan sesudah bab terakhir, dan "
               "bisa dibaca serta diedit di Preview.")
                .arg(what));
    } else {
        context_.dialogs.warning(
            context_.window, tr("File Tidak Tersimpan"),
            tr("%1 dimasukkan ke buku di memori, tetapi file kerja tidak bisa ditulis:\n%2\n\n"
               "Simpan proyek lewat File › Save Project agar perubahan tidak hilang.")
                .arg(what, error));
    }
    logging::info(QStringLiteral("Put into the book: %1").arg(what));
    return true;
}

bool ToolsMenu::_save_summaries_to_file(const QString& project_name, const QString& text) {
    // The two messages are passed with their %1 still open; _save_text_file fills in the path the
    // user chose. The summaries' file name is built from the project name alone.
    return _save_text_file(tr("Save Summaries"), project_name + QStringLiteral("_summaries.txt"),
                           tr("✅ Summaries saved to:\n%1"), tr("Summaries saved to: %1"), text);
}

bool ToolsMenu::_save_translated_chapter(const QString& project_name, qint64 chapter_number,
                                         const QString& language, const QString& text) {
    // Project name, number and language are filled in together, so a percent sign with a digit in
    // a project name stays as it is. Project "Kopi", chapter 3 and English give
    // "Kopi_chapter_3_English.txt".
    return _save_text_file(tr("Save Translated Chapter"),
                           QStringLiteral("%1_chapter_%2_%3.txt")
                               .arg(project_name, QString::number(chapter_number), language),
                           tr("✅ Translated chapter saved to:\n%1"),
                           tr("Translated chapter saved: %1"), text);
}

bool ToolsMenu::_save_marketing_to_file(const QString& project_name, const QString& text) {
    return _save_text_file(
        tr("Save Marketing Copy"), project_name + QStringLiteral("_marketing.txt"),
        tr("✅ Marketing copy saved to:\n%1"), tr("Marketing copy saved: %1"), text);
}

bool ToolsMenu::_save_intro_conclusion_to_file(const QString& project_name, const QString& text) {
    return _save_text_file(
        tr("Save Intro & Conclusion"), project_name + QStringLiteral("_intro_conclusion.txt"),
        tr("✅ Intro & Conclusion saved to:\n%1"), tr("Intro & Conclusion saved: %1"), text);
}

// The common end of all four save buttons: ask for a path, write, tell the user, log. `saved_text`
// and `log_text` must each hold a %1 for the path. True is returned only after the file has been
// written.
bool ToolsMenu::_save_text_file(const QString& caption, const QString& suggested_name,
                                const QString& saved_text, const QString& log_text,
                                const QString& text) {
    const QString path = context_.dialogs.save_file_name(context_.window, caption, suggested_name,
                                                         tr("Text Files (*.txt)"));
    // No path means no file was chosen; this ends without a message, unlike a failed write, though
    // both return false.
    if (path.isEmpty()) return false;
    QString error;
    // Written whole through a temporary file: a failed write leaves an existing file as it was.
    if (!json_io::write_file(path, file_bytes(text), &error)) {
        context_.dialogs.critical(context_.window, tr("Error"),
                                  tr("Error saving file: %1").arg(error));
        return false;
    }
    context_.dialogs.information(context_.window, tr("Saved"), saved_text.arg(path));
    logging::info(log_text.arg(path));
    return true;
}
