#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "modules/generation/ai_engine.h"
#include "modules/generation/book_usage.h"
#include "modules/generation/chapters_in_flight.h"
#include "modules/generation/ebook_project.h"
#include "platform/chat_client.h"
#include "platform/json_io.h"

class AIEngine;
class Settings;

// A failed step of the pipeline; the text is the message the user sees after "Error: ".
class PipelineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

// A step ended by its cancel token (the user pressed Stop): nothing of the step was stored.
class StepStopped : public PipelineError {
  public:
    StepStopped() : PipelineError("Dihentikan") {}
};

// The working file could not be written while step 4 (or a regeneration) had to keep it current:
// everything written so far stays in memory, the file is behind, and the step ends here.
class WorkingFileNotSaved : public PipelineError {
  public:
    explicit WorkingFileNotSaved(const QString& error)
        : PipelineError(
              QStringLiteral("The working file could not be saved: %1").arg(error).toStdString()),
          error_(error) {}
    // Why the write failed.
    QString error() const { return error_; }

  private:
    QString error_;
};

using ProgressCallback = std::function<void(const QString& message, int percent)>;
using ChapterCallback = std::function<void(int position, int total, const QString& title)>;

class EbookGenerator {
  public:
    EbookGenerator(Settings& settings, AIEngine& engine);

    std::shared_ptr<EbookProject> current_project;
    const QString output_dir = QStringLiteral("output");

    std::shared_ptr<EbookProject> create_new_project(
        const std::optional<QString>& idea = std::nullopt);
    std::shared_ptr<EbookProject> load_project(const QString& project_path);
    // Makes the saved project `document` (the library's load result) the current project, in a
    // working folder of its own made as for a new project, whose working file is written at once.
    // The project remembers `library_file`; the library file itself is not touched.
    std::shared_ptr<EbookProject> open_saved_project(Json document, const QString& library_file);

    // Steps 1-4 throw PipelineError (logged as "Error in step{N}: ..."). `cancel` (optional) stops
    // the step's request in flight: steps 1-3 then throw StepStopped and store nothing; step 4
    // ends there, keeps every chapter whose reply has arrived and returns false. Step 4 keeps up
    // to the setting `parallel_chapters` chapter requests in flight at once; a chapter turned
    // away by the rate limit is tried again after the others once the service's wait has passed
    // (kRateLimitRounds times at most). When the working file cannot be written step 4 throws
    // WorkingFileNotSaved at once, with every chapter that arrived kept in memory.
    QStringList step1_generate_titles(int num_titles = 5, const CancelToken& cancel = {});
    Json step2_set_title_and_analyze(const QString& title, const CancelToken& cancel = {});
    Json step3_generate_toc(int num_chapters = 10, const CancelToken& cancel = {});
    bool step4_generate_content(const ChapterCallback& progress_callback = nullptr,
                                bool add_tables = false, bool add_quotes = false,
                                const CancelToken& cancel = {});
    void set_progress_callback(ProgressCallback callback);

    // The chapters the last run of step 4 left without text, in table order, each with why:
    // the cause of its failed request (service_notice::failure_cause), or a note that the
    // service sent no text or that the run ended before it.
    struct MissingChapter {
        int position = 0;
        qint64 number = 0;
        QString title;
        QString why;
    };
    const std::vector<MissingChapter>& missing_chapters() const { return missing_chapters_; }
    // The same as lines for the completion message: "Bab {n}: {title} — {why}", one per chapter
    // (at most kMissingChaptersShown, then how many more); empty when none. `shown_why`, when
    // given, puts each why in the window's words (it is made in the program's own).
    QString missing_chapters_note(
        const std::function<QString(const QString&)>& shown_why = nullptr) const;
    static constexpr int kMissingChaptersShown = 10;
    // The book's context for a new text of chapter `number` of `p` (a regeneration), as step 4
    // sends it with one chapter in flight; empty with the setting "Konteks antarbab" off or a
    // number the table lacks. May make and keep the previous chapter's summary.
    QString chapter_context_for(EbookProject& p, qint64 number, const CancelToken& cancel = {});

    // The same context in two halves, for a caller whose call thread may not write the project:
    // what it is made of, read from the project (nothing with the setting off or a number the
    // table lacks), then the context made of that on any thread, which may ask the model for the
    // previous chapter's summary. A summary made so is left in `made_summary` for the caller to
    // keep in the project with keep_made_summary, on the project's thread.
    struct ContextInputs {
        QString book_title;
        Json entries;
        int position = 0;
        std::optional<qint64> previous_number;
        QString previous_title;
        QString previous_text;                // empty: no summary to make or use
        std::optional<QString> summary;       // kept with the previous chapter
        std::optional<QString> made_summary;  // made by make_context
        BookLanguage language;                // the book's: the summary's and context's
    };
    std::optional<ContextInputs> chapter_context_inputs(const EbookProject& p, qint64 number) const;
    QString make_context(ContextInputs& inputs, const CancelToken& cancel = {}) const;
    static void keep_made_summary(EbookProject& p, const ContextInputs& inputs);

    std::optional<QString> get_chapter_content(qint64 chapter_number) const;
    // The language `p` is written in (project_language with these settings).
    BookLanguage language_of(const EbookProject& p) const { return project_language(p, settings_); }

    // The chapters step 4 or a regeneration is writing, with their streamed text so far; emptied
    // when step 4 starts. Thread-safe: the window reads it while a task writes.
    ChaptersInFlight& chapters_in_flight() const { return *chapters_in_flight_; }
    std::optional<Json> get_project_summary() const;

    // What the last run of step 4 spent (its chapters, continuations and summaries), by model;
    // written by the task, read once its completion has been handled.
    const book_usage::Usage& last_step4_usage() const { return last_step4_usage_; }

    // A new text for chapter `number` of `project` (the preview's Regenerate), written as step 4
    // writes one chapter, with the options and the book's context it was written with. A new
    // text replaces the old one, which is kept as a version; the usage is counted; the working
    // file is rewritten. Runs on the task's thread; the project is the task's own.
    struct Regeneration {
        enum class Outcome { Written, NotFound, Failed, Stopped };
        Outcome outcome = Outcome::Failed;
        bool cut = false;  // the new text was cut at the token limit
        QString notice;    // why it failed, when only the user can mend it
        QString cause;     // why its request failed (service_notice::failure_cause)
        QString
            save_error;  // the new text is in memory only: the working file could not be written
    };
    Regeneration regenerate_chapter(EbookProject& project, qint64 number,
                                    const CancelToken& cancel = {});

    // Compiles the current project into output/; returns the written file's relative path.
    QString step5_compile_ebook(const QString& output_format = QStringLiteral("pdf"));
    void _compile_to_pdf(const QString& output_path);
    void _compile_to_docx(const QString& output_path);
    void _compile_to_epub(const QString& output_path);
    QString get_all_chapters_text() const;
    // The labels ("Bab 3") of the chapters the last compilation left out for want of text; set by
    // step 5 on the worker, read once its completion has been handled.
    const QStringList& compiled_left_out() const { return compiled_left_out_; }

  private:
    QStringList compiled_left_out_;
    // Step 4's helpers, shared by both walks (ebook_generator.cpp).
    // Rewrites the working file; throws WorkingFileNotSaved when it cannot.
    static void save_or_throw(EbookProject& p);
    // How long to wait before a chapter's next round after its retries ran out on 429: what the
    // service asked for, up to kLongestRateLimitWait, or kDefaultRateLimitWait when it named
    // nothing (`retry_after_ms` below zero).
    static double rate_limit_wait_seconds(long long retry_after_ms);
    static void log_rate_limit_round(int position, double wait_seconds, int round);
    // "Menunggu batas laju: {s} s" at `percent`, when the whole seconds left differ from `shown`.
    void report_rate_limit_countdown(double seconds_left, int percent, int& shown) const;
    // Waits until the engine's clock reaches `until`, counting down on the status line; false when
    // stopped or aborted first.
    bool wait_for_rate_limit(double until, int percent, const CancelToken& cancel) const;
    static constexpr int kRateLimitRounds = 3;
    static constexpr double kLongestRateLimitWait = 600;
    static constexpr double kDefaultRateLimitWait = 60;

    // One chapter of step 4: its request and, when the reply stopped at the token limit and
    // auto_continue_ is on, up to setting::max_auto_continuations continuations (each given the
    // text so far). The text is the last whole one that arrived; runs on any thread.
    AIEngine::ChapterReply write_whole_chapter(const Json& chapter_info, const QString& style,
                                               bool add_tables, bool add_quotes,
                                               const QString& context, const CancelToken& cancel,
                                               RequestSignals* seen) const;
    // The book's context for the chapter at `position` of `entries` when with_context_ is on
    // (empty when off); with `with_summary`, also the summary of the chapter before, made by the
    // chapter-summary request once and kept with that chapter in the project.
    QString context_for(EbookProject& p, const Json& entries, int position, bool with_summary,
                        const CancelToken& cancel);
    static ContextInputs context_inputs(const EbookProject& p, const Json& entries, int position,
                                        bool with_summary);
    // Adds what a chapter's requests spent to the project and to the run's sum.
    void spend(EbookProject& p, const std::optional<QString>& chapter_key,
               const book_usage::Usage& usage);
    book_usage::Usage last_step4_usage_;
    // A chapter of this run failed: why, for missing_chapters().
    void note_failure(qint64 number, const RequestSignals& seen);
    // Before any chapter request: a configured model the service no longer offers (its answer
    // said model_not_found, or its list dates the model's shut-down on a day that has passed)
    // ends step 4 with what to do. When nothing is known yet of the model at this address, the
    // service's list is asked first (on the calling thread, stopped by `cancel`).
    void check_model_before_step4(const CancelToken& cancel) const;
    std::map<qint64, QString> failure_causes_;
    std::vector<MissingChapter> missing_chapters_;
    // Read from the settings (and the project) at the start of step 4.
    bool auto_continue_ = false;
    bool with_context_ = false;
    BookLanguage language_;

    // How a walk of step 4 ended: Finished also when the account ran out of quota (the chapters
    // left without text are counted as failed); Stopped by the cancel token; Aborted by closing
    // the window.
    enum class WalkEnd { Finished, Stopped, Aborted };
    // Step 4's walk with one chapter in flight at a time.
    WalkEnd step4_one_by_one(EbookProject& p, const Json& entries, const QString& style,
                             const ChapterCallback& progress_callback, bool add_tables,
                             bool add_quotes, const CancelToken& cancel);
    // Step 4's walk with up to `parallel` chapters in flight.
    WalkEnd step4_in_parallel(EbookProject& p, const Json& entries, const QString& style,
                              int parallel, const ChapterCallback& progress_callback,
                              bool add_tables, bool add_quotes, const CancelToken& cancel);

    // output/ebook_{compact stamp}, with the next free suffix when that folder exists; created here
    // so that two projects of one second never share it.
    QString claim_working_folder() const;

    Settings& settings_;
    AIEngine& engine_;
    ProgressCallback progress_callback_;
    std::unique_ptr<ChaptersInFlight> chapters_in_flight_ = std::make_unique<ChaptersInFlight>();
};
