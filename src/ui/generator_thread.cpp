/*
 * Runs one named task of the ebook pipeline on the worker thread and turns its result, stop or
 * exception into signals for the window. The GUI side stores name, parameters and cancel token
 * with set_task and then starts the thread; run copies them under the mutex and dispatches on the
 * name. The task methods call the generator's steps directly and leave most exceptions to run,
 * while step 4 has handlers of its own because its failure texts carry chapter counts. Titles
 * travel in a signal of their own; other results stay in the project, and the completion carries
 * only a flag and a text.
 */
#include "ui/generator_thread.h"

#include <QMutexLocker>
#include <exception>
#include <stdexcept>
#include <utility>

#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "platform/logging.h"
#include "ui/core_texts.h"
#include "ui/worker_tasks.h"

namespace {

QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A task set without a token holds an empty one, which counts as not stopped.
bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

// The chapters of the current project's table of contents, and how many of them have no text.
std::pair<qsizetype, qsizetype> chapters_missing(const EbookGenerator& generator) {
    qsizetype total = 0;
    qsizetype missing = 0;
    // Without a project, or with a table that is not an array, the result is {0, 0}.
    if (auto project = generator.current_project;
        project && project->table_of_contents.is_array()) {
        for (const Json& entry : project->table_of_contents) {
            ++total;
            auto number = chapter_number_of(entry);
            auto text = number ? generator.get_chapter_content(*number) : std::nullopt;
            // An entry whose number cannot be read counts as missing, just like one with absent or
            // empty text. Ten entries, one without a number and two with empty text, give {10, 3}.
            if (!text || text->isEmpty()) ++missing;
        }
    }
    return {total, missing};
}

// A sentence on the chapters kept although their reply stopped short (at the token limit, or a
// stream that broke off); empty when there are none.
QString cut_chapters_note(const EbookGenerator& generator) {
    const auto project = generator.current_project;
    const int cut = project ? project->cut_chapter_count() : 0;
    // Callers append the result unconditionally, so no cut chapters must mean an empty string; the
    // text itself starts with a blank line to stand apart from the message before it.
    if (cut == 0) return QString();
    return GeneratorThread::tr("\n\n✂ %1 bab terpotong (ditandai \"✂ terpotong\" di Preview).")
        .arg(cut);
}

// Steps 1-3 store nothing when stopped.
QString stopped_nothing_stored() {
    return GeneratorThread::tr("Dihentikan: tidak ada hasil yang disimpan.");
}

}  // namespace

// Both references are kept for the thread's lifetime, and the destructor still calls the
// generator, so the generator and the engine must outlive this object.
GeneratorThread::GeneratorThread(EbookGenerator& generator, AIEngine& engine, QObject* parent)
    : QThread(parent), generator_(generator), engine_(engine) {}

GeneratorThread::~GeneratorThread() {
    // run never enters an event loop, so quit does not interrupt a task; the wait below is what
    // blocks until run has returned.
    quit();
    // Must precede clearing the callback: a task still running reads this object's members and
    // could install the callback again.
    wait();
    // The pipeline keeps its progress receiver; it must not call into a worker that is gone.
    generator_.set_progress_callback(nullptr);
}

void GeneratorThread::set_task(const QString& task_name, const QVariantMap& params,
                               const CancelToken& cancel) {
    {
        // Name, parameters and token change under one lock, so run cannot pair one task's name
        // with the parameters or token of another.
        QMutexLocker lock(&mutex_);
        task_ = task_name;
        params_ = params;
        cancel_ = cancel;
    }
    logging::info(QStringLiteral("Task set: %1").arg(task_name));
}

QString GeneratorThread::task() const {
    QMutexLocker lock(&mutex_);
    return task_;
}

QVariantMap GeneratorThread::params() const {
    QMutexLocker lock(&mutex_);
    return params_;
}

// Tells a stop from a failure by the text alone, since both complete with false. "Dihentikan: 7
// dari 10 bab sudah ditulis." matches, "Error: ..." does not. A stop text, and its translation,
// must therefore keep beginning with this prefix or its translation.
bool GeneratorThread::is_stop_message(const QString& message) {
    // The prefix as the window shows it, in its own words or translated.
    return message.startsWith(QLatin1String("Dihentikan:")) ||
           message.startsWith(tr("Dihentikan:"));
}

void GeneratorThread::_on_progress(const QString& message, int percentage) {
    _send(&GeneratorThread::progress_update, message, percentage);
}

void GeneratorThread::run() {
    // Local copies let the lock go before the long work starts; a set_task during the run changes
    // only what the next start picks up.
    QString task;
    QVariantMap params;
    CancelToken cancel;
    {
        QMutexLocker lock(&mutex_);
        task = task_;
        params = params_;
        cancel = cancel_;
    }
    logging::info(QStringLiteral("Starting task: %1").arg(task));
    try {
        // A name that matches no branch ends the run without generation_complete; the receiver
        // then has only the thread's finished signal to go by.
        if (task == worker_task::generate_titles) {
            _task_generate_titles(params, cancel);
        } else if (task == worker_task::analyze_niche) {
            _task_analyze_niche(params, cancel);
        } else if (task == worker_task::generate_toc) {
            _task_generate_toc(params, cancel);
        } else if (task == worker_task::generate_all_chapters) {
            _task_generate_all_chapters(params, cancel);
        } else if (task == worker_task::compile_ebook) {
            _task_compile_ebook(params);
        } else if (task == worker_task::regenerate_chapter) {
            _task_regenerate_chapter(params, cancel);
        }
    } catch (const StepStopped&) {
        // Handlers are tried in order, so a stop is picked out here before the general handlers
        // below can report it as an error.
        logging::info(QStringLiteral("Task %1 stopped").arg(task));
        _send(&GeneratorThread::generation_complete, false, stopped_nothing_stored());
    } catch (const std::exception& e) {
        const QString error = error_text(e);
        // The log gets the raw error text, while the user gets it passed through
        // core_texts::shown.
        logging::error(QStringLiteral("Error in task %1: %2").arg(task, error));
        _send(&GeneratorThread::generation_complete, false,
              tr("Error: %1").arg(core_texts::shown(error)));
    } catch (...) {
        // Last resort for anything not derived from std::exception: an exception must not leave
        // run, because Qt does not carry it over to the GUI thread.
        logging::error(QStringLiteral("Error in task %1: Unknown error").arg(task));
        _send(&GeneratorThread::generation_complete, false,
              tr("Error: %1").arg(tr("Unknown error")));
    }
}

void GeneratorThread::_task_generate_titles(const QVariantMap& params, const CancelToken& cancel) {
    const QString idea = params.value(QStringLiteral("idea"), QString()).toString();
    // The default 5 applies only when the key is absent; a value that is present but not
    // convertible gives 0.
    const int num_titles = params.value(QStringLiteral("num_titles"), 5).toInt();
    // A project that is already open is kept, and the idea is then not used here.
    if (!generator_.current_project) generator_.create_new_project(idea);
    const QStringList titles = generator_.step1_generate_titles(num_titles, cancel);
    // The titles go out before the completion, so the window has them by the time it learns that
    // the task is done.
    _send(&GeneratorThread::titles_generated, titles);
    _send(&GeneratorThread::generation_complete, true, completion::titles_generated);
    logging::info(QStringLiteral("Generated %1 titles").arg(titles.size()));
}

void GeneratorThread::_task_analyze_niche(const QVariantMap& params, const CancelToken& cancel) {
    const QString title = params.value(QStringLiteral("title"), QString()).toString();
    generator_.step2_set_title_and_analyze(title, cancel);
    // Reached only when the step returned normally; a stop or an error leaves by exception and is
    // reported in run.
    _send(&GeneratorThread::generation_complete, true, completion::niche_analyzed);
    logging::info(QStringLiteral("Niche analyzed"));
}

void GeneratorThread::_task_generate_toc(const QVariantMap& params, const CancelToken& cancel) {
    const int num_chapters = params.value(QStringLiteral("num_chapters"), 10).toInt();
    generator_.step3_generate_toc(num_chapters, cancel);
    _send(&GeneratorThread::generation_complete, true, completion::toc_generated);
    logging::info(QStringLiteral("TOC generated"));
}

void GeneratorThread::_task_generate_all_chapters(const QVariantMap& params,
                                                  const CancelToken& cancel) {
    try {
        const bool add_tables = params.value(QStringLiteral("add_tables"), false).toBool();
        const bool add_quotes = params.value(QStringLiteral("add_quotes"), false).toBool();
        // The callback captures this and stays installed after the task ends, until another one
        // replaces it or the destructor clears it. Reports arrive on the worker thread and leave
        // as queued signals.
        generator_.set_progress_callback(
            [this](const QString& message, int percent) { _on_progress(message, percent); });
        if (generator_.step4_generate_content(nullptr, add_tables, add_quotes, cancel)) {
            _send(&GeneratorThread::generation_complete, true, completion::chapters_generated);
            logging::info(QStringLiteral("All chapters generation completed successfully"));
            return;
        }
        // Stopped by an abort (the window is closing): step 4 has logged that; the completion
        // goes nowhere.
        if (engine_.abort_requested()) {
            _send(&GeneratorThread::generation_complete, false,
                  tr("Failed to generate chapters: the requests were aborted"));
            return;
        }
        // Step 4 reports false when some chapters are still without text; say how many, and that
        // another run writes only those.
        const auto [total, missing] = chapters_missing(generator_);
        // Step 4 returns false for a stop as well as for chapters that failed; the token tells
        // them apart. With 10 chapters and 3 missing, a stop reports 7 of 10 written, a failure 3
        // of 10 without text.
        if (stopped(cancel)) {
            _send(&GeneratorThread::generation_complete, false,
                  tr("Dihentikan: %1 dari %2 bab sudah ditulis.").arg(total - missing).arg(total) +
                      cut_chapters_note(generator_));
            logging::info(QStringLiteral("Chapter generation stopped: %1 of %2 chapters written")
                              .arg(total - missing)
                              .arg(total));
            return;
        }
        // Which chapters and why, one line each, after the run's own text.
        const QString why = generator_.missing_chapters_note(&core_texts::shown);
        // The reasons and the cut note are joined on after the numbers are filled in, so a percent
        // sign in them is not taken for a placeholder.
        _send(&GeneratorThread::generation_complete, false,
              tr("Failed to generate chapters: %1 of %2 chapters have no text yet. "
                 "Run Step 4 again to write only those.")
                      .arg(missing)
                      .arg(total) +
                  (why.isEmpty() ? QString() : QLatin1Char('\n') + why) +
                  cut_chapters_note(generator_));
        logging::error(QStringLiteral("Chapter generation failed"));
    } catch (const WorkingFileNotSaved& e) {
        logging::error(QStringLiteral("Error in _task_generate_all_chapters: %1").arg(e.text()));
        // Counted afresh from the project in memory, which may be ahead of the working file.
        const auto [total, missing] = chapters_missing(generator_);
        // One arg call fills all three places at once; chained calls would also replace a "%2"
        // that happened to occur in the error text.
        _send(&GeneratorThread::generation_complete, false,
              completion::not_saved_prefix +
                  tr("Step 4 berhenti: file kerja tidak bisa ditulis:\n%1\n\n%2 dari "
                     "%3 bab sudah ditulis dan ada di memori, tetapi file kerja "
                     "tertinggal. Simpan proyek lewat File › Save Project agar "
                     "tidak hilang.")
                      .arg(e.error(), QString::number(total - missing), QString::number(total)));
    } catch (const std::exception& e) {
        const QString error = error_text(e);
        logging::error(QStringLiteral("Error in _task_generate_all_chapters: %1").arg(error));
        _send(&GeneratorThread::generation_complete, false,
              tr("Error: %1").arg(core_texts::shown(error)));
    }
}

// Takes no cancel token, so raising one does not reach the compilation. An exception from step 5
// is reported by run.
void GeneratorThread::_task_compile_ebook(const QVariantMap& params) {
    const QString output_format =
        params.value(QStringLiteral("output_format"), QStringLiteral("pdf")).toString();
    generator_.set_progress_callback(
        [this](const QString& message, int percent) { _on_progress(message, percent); });
    const QString path = generator_.step5_compile_ebook(output_format);
    _send(&GeneratorThread::generation_complete, true, completion::ebook_compiled(path));
    logging::info(QStringLiteral("Ebook compiled"));
}

void GeneratorThread::_task_regenerate_chapter(const QVariantMap& params,
                                               const CancelToken& cancel) {
    const qint64 number = params.value(QStringLiteral("chapter_number"), 0).toLongLong();
    // 0 stands for a missing key and also results from a value that is not a number, so it cannot
    // name a chapter.
    if (number == 0) {
        _send(&GeneratorThread::generation_complete, false, tr("Chapter number not provided"));
        return;
    }
    // The task stays with the project it began on.
    std::shared_ptr<EbookProject> project = generator_.current_project;
    // Caught in run, which sends it as a failed completion.
    if (!project) throw std::runtime_error("No active project");
    // Expected failures come back as an outcome rather than an exception. Each branch below sends
    // one completion and returns, so the success at the end needs no further check.
    const EbookGenerator::Regeneration result =
        generator_.regenerate_chapter(*project, number, cancel);
    using Outcome = EbookGenerator::Regeneration::Outcome;
    if (result.outcome == Outcome::NotFound) {
        _send(&GeneratorThread::generation_complete, false, tr("Chapter %1 not found").arg(number));
        return;
    }
    if (result.outcome == Outcome::Stopped) {
        _send(&GeneratorThread::generation_complete, false,
              tr("Dihentikan: Bab %1 tidak berubah.").arg(number));
        return;
    }
    if (result.outcome == Outcome::Failed) {
        // The old text and the working file stay as they were; the user is told it failed, and
        // what to change when only they can mend it.
        const QString failed = tr("Failed to generate chapter %1").arg(number);
        // A notice takes precedence and replaces the general text. Otherwise the cause, if there
        // is one, follows on a second line: for chapter 4, "Failed to generate chapter 4" and then
        // the cause.
        _send(&GeneratorThread::generation_complete, false,
              !result.notice.isEmpty() ? tr("Error: %1").arg(core_texts::shown(result.notice))
              : result.cause.isEmpty()
                  ? failed
                  : failed + QLatin1Char('\n') + core_texts::shown(result.cause));
        return;
    }
    // Looked at only after the other outcomes are ruled out: the regeneration worked but the save
    // did not. It completes with false, and the prefix marks it as unsaved rather than failed.
    if (!result.save_error.isEmpty()) {
        // The new text is in memory; the working file still holds the old one.
        _send(&GeneratorThread::generation_complete, false,
              completion::not_saved_prefix +
                  tr("Bab %1 berhasil di-regenerate di memori, tetapi file kerja "
                     "tidak bisa ditulis:\n%2\n\nSimpan proyek lewat File › Save "
                     "Project agar perubahan tidak hilang.")
                      .arg(QString::number(number), result.save_error));
        return;
    }
    _send(&GeneratorThread::generation_complete, true, completion::chapter_regenerated(number));
    logging::info(QStringLiteral("Chapter %1 regenerated").arg(number));
}
