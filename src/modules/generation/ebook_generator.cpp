/*
 * Takes a book project from an idea to a finished ebook through titles, niche analysis, table of
 * contents, chapters and a compiled file. The steps work on `current_project`, so one must be
 * created, opened or loaded first; chapters need a table of contents, and compiling needs both.
 * `run_step` wraps each step, so failures are logged and thrown in one form. The first three steps
 * ask the engine, check the outcome and only then record usage, set a status flag and save. The
 * chapter step hands the writing to one of two walks, then judges success by the text stored in
 * the project. Compiling builds the book's content once and passes it to the renderer for the
 * chosen format.
 */
#include "modules/generation/ebook_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "modules/book_output/book_renderers.h"
#include "modules/content_tools/ebook_tools.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/book_language.h"
#include "modules/generation/chapter_context.h"
#include "modules/generation/project_book.h"
#include "modules/generation/project_sections.h"
#include "platform/folders.h"
#include "platform/logging.h"
#include "platform/text_utils.h"

using project_sections::chapter_title;
using project_sections::ensure_object;
using project_sections::has_text;
using project_sections::stored_text;
using project_sections::text_member;

namespace {

// Adds a slash only when the folder lacks one, so "output" and "output/" both give "output/a" for
// the name "a". An empty folder would give "/a", a path at the root.
QString join_path(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The book title: the metadata title, or "Untitled Ebook" when the key is absent.
QString book_title(const EbookProject& project) {
    return text_member(project.metadata, "title", QStringLiteral("Untitled Ebook"));
}

// The entries of a table of contents; a non-list counts as empty.
const Json& entries_of(const Json& toc) {
    // Static because the function returns a reference: the empty list must outlive the call. In
    // the other case the reference is to the argument itself, so the caller has to keep `toc`
    // alive while using the result.
    static const Json empty = Json::array();
    return toc.is_array() ? toc : empty;
}

// Runs one step body with the pipeline's error convention: log "Error in step{N}: ..." and throw.
template <typename F>
auto run_step(int n, F&& body) -> decltype(body()) {
    // The order of the handlers matters. `StepStopped` derives from `PipelineError`, which derives
    // from `std::exception`, so the narrowest comes first; otherwise a stop by the user would be
    // logged as an error.
    try {
        return body();
    } catch (const StepStopped&) {
        logging::info(QStringLiteral("Step%1 stopped").arg(n));
        throw;
    } catch (const PipelineError& e) {
        logging::error(QStringLiteral("Error in step%1: %2").arg(n).arg(e.text()));
        // A bare rethrow keeps the exact type, so a caller can still tell `WorkingFileNotSaved`
        // from a plain `PipelineError`.
        throw;
    } catch (const std::exception& e) {
        QString message = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error in step%1: %2").arg(n).arg(message));
        // Errors from elsewhere, such as the JSON library, leave as `PipelineError` with the same
        // text, so callers have one type to catch.
        throw PipelineError(e.what());
    }
}

[[noreturn]] void fail(const char* message) { throw PipelineError(message); }

// A failure only the user can mend (a missing model, a budget spent on hidden reasoning) is
// reported as what to change; any other keeps the step's own message, with the cause of a failed
// request on the line after it.
[[noreturn]] void fail_with(const RequestSignals& seen, const char* message) {
    // The notice wins over the cause, and the step's own message is left out when there is one.
    // With only a cause, the user sees two lines, for example "Gagal generate TOC" and the cause
    // below it.
    const QString notice = seen.notice();
    if (!notice.isEmpty()) throw PipelineError(notice.toStdString());
    const QString cause = seen.cause();
    if (!cause.isEmpty())
        throw PipelineError((QString::fromUtf8(message) + QLatin1Char('\n') + cause).toStdString());
    fail(message);
}

// An empty token means the step cannot be stopped, so it counts as not stopped and is not
// dereferenced.
bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// EbookGenerator

EbookGenerator::EbookGenerator(Settings& settings, AIEngine& engine)
    : settings_(settings), engine_(engine) {
    // `claim_working_folder` creates a single folder level and cannot make a missing parent, so
    // the output folder has to be there before any project is made.
    folders::ensure_folder(output_dir);
}

std::shared_ptr<EbookProject> EbookGenerator::create_new_project(
    const std::optional<QString>& idea) {
    try {
        // A missing idea and one of blanks only both become "Untitled Idea". Any other idea is
        // kept as typed, with its outer spaces, because the trimmed copy serves only the test.
        QString stored_idea =
            (!idea || idea->trimmed().isEmpty()) ? QStringLiteral("Untitled Idea") : *idea;
        auto project = std::make_shared<EbookProject>(claim_working_folder());
        current_project = project;
        project->metadata["idea"] = json_io::sstr(stored_idea);
        // A new book starts with the settings' author and language; a book in the default
        // language records none and is written as before.
        project->set_author(settings_.value(setting::default_author));
        if (const QString language = settings_.book_language();
            language != QLatin1String(setting::book_language.fallback))
            project->set_language(language);
        project->save_project();
        logging::info(QStringLiteral("New project created: %1 (Idea: %2)")
                          .arg(project->project_name(), stored_idea));
        return project;
    } catch (const std::exception& e) {
        logging::error(
            QStringLiteral("Error creating project: %1").arg(QString::fromUtf8(e.what())));
        throw PipelineError(e.what());
    }
}

QString EbookGenerator::claim_working_folder() const {
    // Two projects made within one second must not share a working folder: claim the folder by
    // creating it, and take the next free suffix when it already exists.
    const QString base = QStringLiteral("ebook_") + text::compact_format(text::now());
    QString name = base;
    // Starts at 2 because the plain name counts as the first: projects made in the same second get
    // `base`, `base_2`, `base_3` and so on.
    for (int n = 2;; ++n) {
        const QString candidate = join_path(output_dir, name);
        if (!QFileInfo::exists(candidate)) {
            // If `mkdir` fails but the folder now exists, someone else created it between the
            // check above and this call, so the loop goes on to the next suffix. Creating the
            // folder is what makes the claim, not the check before it.
            if (QDir().mkdir(candidate) || !QFileInfo::exists(candidate))
                return candidate;  // claimed, or not creatable at all: the save reports that
        }
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    }
}

std::shared_ptr<EbookProject> EbookGenerator::open_saved_project(Json document,
                                                                 const QString& library_file) {
    // Built whole before it becomes current, so a failure leaves the current project in place.
    auto project = std::make_shared<EbookProject>(claim_working_folder());
    project->set_from_document(std::move(document));
    project->library_file = library_file;
    current_project = project;
    // A folder that cannot be written is logged by the save; the book stays current regardless.
    project->save_project();
    return project;
}

// Failures do not throw here, unlike in `create_new_project`: a load that reports false and one
// that throws both come back as a null pointer, which the caller must test.
std::shared_ptr<EbookProject> EbookGenerator::load_project(const QString& project_path) {
    try {
        auto project = std::make_shared<EbookProject>(project_path);
        current_project = project;
        if (!project->load_project()) return nullptr;
        logging::info(QStringLiteral("Project loaded: %1").arg(project_path));
        return project;
    } catch (const std::exception& e) {
        logging::error(
            QStringLiteral("Error loading project: %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

// Returns the titles without storing them in the project; only the usage and the status flag are
// saved. The chosen title enters the project through `step2_set_title_and_analyze`.
QStringList EbookGenerator::step1_generate_titles(int num_titles, const CancelToken& cancel) {
    return run_step(1, [&] {
        if (!current_project) fail("No active project");
        auto& p = *current_project;
        // A hand-edited null, false or zero is no idea either, not the text "null" to send.
        if (!p.metadata.is_object() || !json_io::truthy(p.metadata.value("idea", Json())))
            fail("Idea tidak ada");
        const QString idea = text_member(p.metadata, "idea", QString());
        RequestSignals seen;
        QStringList titles;
        // Counted with the result: a step that fails stores nothing.
        book_usage::Usage spent_usage;
        {
            book_usage::Scope spent;
            titles = engine_.generate_titles(idea, num_titles, cancel, &seen, language_of(p));
            // The sum is copied out while `spent` still exists, since the scope object is gone
            // after the closing brace and the usage is recorded only once the result has been
            // accepted.
            spent_usage = spent.usage();
        }
        // Tested before the empty list: a stopped request may also bring no titles, and that must
        // end as a stop, not as a failed generation.
        if (stopped(cancel)) throw StepStopped();
        if (titles.isEmpty()) fail_with(seen, "Gagal generate titles");
        book_usage::add(p, book_usage::step::titles, std::nullopt, spent_usage);
        ensure_object(p.generation_status, "generation_status");
        p.generation_status["titles_generated"] = true;
        p.save_project();
        logging::info(QStringLiteral("Generated %1 titles").arg(titles.size()));
        return titles;
    });
}

Json EbookGenerator::step2_set_title_and_analyze(const QString& title, const CancelToken& cancel) {
    return run_step(2, [&] {
        if (!current_project) fail("No active project");
        auto& p = *current_project;
        // Must come before the title is looked up and written, because assigning by key to a JSON
        // value that is neither an object nor null throws.
        ensure_object(p.metadata, "metadata");
        const auto old_title = p.metadata.find("title");
        // An optional holding JSON keeps "no title key" apart from "title is null", so the undo
        // below can restore either state exactly. The value is copied because the next statement
        // overwrites it.
        const std::optional<Json> previous_title =
            old_title == p.metadata.end() ? std::nullopt : std::optional<Json>(*old_title);
        p.metadata["title"] = json_io::sstr(title);

        RequestSignals seen;
        Json result;
        book_usage::Usage spent_usage;
        {
            book_usage::Scope spent;
            result = engine_.analyze_niche(title, cancel, &seen, language_of(p));
            spent_usage = spent.usage();
        }
        // A stopped analysis, or one only the user can mend, gives only the fallback record: the
        // project stays as it was.
        const QString notice = seen.notice();
        if (stopped(cancel) || !notice.isEmpty()) {
            // When there was no title before, the key is erased rather than blanked, so
            // `book_title` still falls back to "Untitled Ebook" for this project.
            if (previous_title)
                p.metadata["title"] = *previous_title;
            else
                p.metadata.erase("title");
            if (stopped(cancel)) throw StepStopped();
            throw PipelineError(notice.toStdString());
        }
        // A text reply is taken as the target audience, an object is used as it is, and anything
        // else leaves `info` empty for the defaults below. A failed request without a notice
        // therefore does not end the step by itself.
        Json info = Json::object();
        if (result.is_string()) {
            info["niche"] = "General";
            info["sub_niches"] = Json::array();
            info["target_audience"] = result;
            info["seo_keywords"] = Json::array();
        } else if (result.is_object()) {
            info = result;
        }
        // Fills only absent keys; one that is present keeps its value, even null. A reply of
        // {"niche": "Cooking"} gains empty lists for `sub_niches` and `seo_keywords`, and "General
        // audience" as its audience.
        if (!info.contains("niche")) info["niche"] = "General";
        if (!info.contains("sub_niches")) info["sub_niches"] = Json::array();
        if (!info.contains("target_audience")) info["target_audience"] = "General audience";
        if (!info.contains("seo_keywords")) info["seo_keywords"] = Json::array();

        // Copies every key of the reply, including ones not named above, and replaces metadata of
        // the same name. Metadata keys the reply lacks stay as they were.
        for (auto it = info.begin(); it != info.end(); ++it) p.metadata[it.key()] = it.value();
        // Written after the merge, so a `writing_style` key in the reply cannot override the
        // setting. Step 4 reads the style from here, so a later change of the setting does not
        // reach this book until this step runs again.
        p.metadata["writing_style"] = json_io::sstr(settings_.value(setting::writing_style));

        book_usage::add(p, book_usage::step::niche, std::nullopt, spent_usage);
        ensure_object(p.generation_status, "generation_status");
        p.generation_status["niche_analyzed"] = true;
        p.save_project();
        logging::info(QStringLiteral("Niche analyzed for: %1").arg(title));
        return info;
    });
}

Json EbookGenerator::step3_generate_toc(int num_chapters, const CancelToken& cancel) {
    return run_step(3, [&] {
        if (!current_project) fail("No active project");
        auto& p = *current_project;
        const QString title = text_member(p.metadata, "title", QString());
        // Only the niche and the audience are passed on to the engine; the sub-niches and keywords
        // found in step 2 stay in the metadata.
        Json niche_info = Json::object();
        niche_info["niche"] = json_io::sstr(text_member(p.metadata, "niche", QString()));
        niche_info["target_audience"] =
            json_io::sstr(text_member(p.metadata, "target_audience", QString()));

        RequestSignals seen;
        Json toc;
        book_usage::Usage spent_usage;
        {
            book_usage::Scope spent;
            toc = engine_.generate_table_of_contents(title, niche_info, num_chapters, cancel, &seen,
                                                     language_of(p));
            spent_usage = spent.usage();
        }
        if (stopped(cancel)) throw StepStopped();
        // A reply that is not a list is treated like an empty one. Nothing has been assigned yet
        // at this point, so a table from an earlier run survives the failure.
        if (!toc.is_array() || toc.empty()) fail_with(seen, "Gagal generate TOC");

        p.table_of_contents = toc;
        book_usage::add(p, book_usage::step::toc, std::nullopt, spent_usage);
        // Both counters take the number of entries received, not the number asked for: if 10
        // chapters were requested and 8 came back, `num_chapters` and `total_chapters` are both 8.
        const auto count = static_cast<long long>(toc.size());
        ensure_object(p.metadata, "metadata");
        p.metadata["num_chapters"] = count;
        ensure_object(p.generation_status, "generation_status");
        p.generation_status["total_chapters"] = count;
        p.generation_status["toc_generated"] = true;
        p.save_project();
        logging::info(QStringLiteral("Generated TOC with %1 chapters").arg(count));
        return toc;
    });
}

bool EbookGenerator::step4_generate_content(const ChapterCallback& progress_callback,
                                            bool add_tables, bool add_quotes,
                                            const CancelToken& cancel) {
    return run_step(4, [&] {
        if (!current_project) fail("No active project");
        auto& p = *current_project;
        if (!p.table_of_contents.is_array() || p.table_of_contents.empty())
            fail("TOC belum di-generate");

        const QString style =
            text_member(p.metadata, "writing_style", QStringLiteral("professional"));
        // Walk a copy: the table cannot change under us, and entries are read by value.
        const Json entries = p.table_of_contents;
        const int n = static_cast<int>(entries.size());

        // Cleared before the model check, which can throw, so that a run ended there does not show
        // the missing chapters of the run before it.
        failure_causes_.clear();
        missing_chapters_.clear();
        check_model_before_step4(cancel);
        const int parallel = settings_.parallel_chapters();
        // These options are read once into members before the walk starts, so all chapters of one
        // run are written under the same rules even if a setting changes meanwhile.
        auto_continue_ = settings_.value(setting::auto_continue_cut_chapters);
        with_context_ = settings_.value(setting::chapter_context);
        language_ = project_language(p, settings_);
        chapters_in_flight_->clear();
        last_step4_usage_ = {};
        // A limit of 1 or less takes the sequential walk. Both walks report how they ended in the
        // same terms, so the handling below does not depend on which one ran.
        const WalkEnd end = parallel > 1
                                ? step4_in_parallel(p, entries, style, parallel, progress_callback,
                                                    add_tables, add_quotes, cancel)
                                : step4_one_by_one(p, entries, style, progress_callback, add_tables,
                                                   add_quotes, cancel);
        // An aborted run returns without saving here, while a stopped one first writes the working
        // file so that the chapters already received are on disk. Neither builds the list of
        // missing chapters.
        if (end == WalkEnd::Aborted) return false;
        if (end == WalkEnd::Stopped) {
            save_or_throw(p);
            return false;
        }

        // A run that leaves chapters without text is not a success.
        int missing = 0;
        int position = 0;
        for (const auto& entry : entries) {
            ++position;
            const auto number = chapter_number_of(entry);
            // Success is judged by the text in the project, not by what this run did, so a chapter
            // that already had text counts as present. With entries numbered 1, 2 and one without
            // a valid number, and text only for 1, two are missing and the log says "2 of 3
            // chapters failed".
            if (!number || !has_text(p.chapters_content, QString::number(*number))) {
                ++missing;
                MissingChapter chapter;
                // The position is the 1-based place in the table and is always known. The number
                // comes from the entry and is 0 when it is not valid, so only the position
                // identifies such a chapter.
                chapter.position = position;
                chapter.number = number.value_or(0);
                chapter.title = chapter_title(entry);
                const auto cause = number ? failure_causes_.find(*number) : failure_causes_.end();
                // Reasons are tried in order: an invalid number, then the cause noted for that
                // number during this run, and last that the run ended before the chapter. The
                // lookup is skipped without a number, as there is no key to search by.
                chapter.why =
                    !number ? QCoreApplication::translate("EbookGenerator", "nomor bab tidak valid")
                    : cause != failure_causes_.end()
                        ? cause->second
                        : QCoreApplication::translate(
                              "EbookGenerator", "belum ditulis: Step 4 berhenti sebelum bab ini");
                missing_chapters_.push_back(std::move(chapter));
            }
        }
        if (missing > 0) {
            save_or_throw(p);
            logging::error(QStringLiteral("%1 of %2 chapters failed").arg(missing).arg(n));
            return false;
        }
        ensure_object(p.generation_status, "generation_status");
        // Set only when no entry lacks text, and before the save so that the flag reaches the file
        // together with the chapters.
        p.generation_status["content_generated"] = true;
        save_or_throw(p);
        logging::info(QStringLiteral("All chapters generated successfully"));
        return true;
    });
}

// Keeps two sums in step: the project's, filed under the chapter when a key is given, and the one
// for this run, which step 4 resets at its start. Adding usage to only one of them would make the
// two disagree.
void EbookGenerator::spend(EbookProject& p, const std::optional<QString>& chapter_key,
                           const book_usage::Usage& usage) {
    book_usage::add(p, book_usage::step::chapters, chapter_key, usage);
    last_step4_usage_ += usage;
}

void EbookGenerator::set_progress_callback(ProgressCallback callback) {
    progress_callback_ = std::move(callback);
}

// Chapters are stored under their number as decimal text, so chapter 3 is looked up as "3". The
// result is also empty when no project is current.
std::optional<QString> EbookGenerator::get_chapter_content(qint64 chapter_number) const {
    if (!current_project) return std::nullopt;
    return stored_text(current_project->chapters_content, QString::number(chapter_number));
}

std::optional<Json> EbookGenerator::get_project_summary() const {
    if (!current_project) return std::nullopt;
    const auto& p = *current_project;
    Json summary = Json::object();
    summary["title"] = json_io::sstr(text_member(p.metadata, "title", QString()));
    summary["niche"] = json_io::sstr(text_member(p.metadata, "niche", QString()));
    // Counted from the table itself rather than read from the `num_chapters` metadata, so it holds
    // even if the two differ; a table that is not a list counts as 0.
    summary["num_chapters"] = p.table_of_contents.is_array() ? p.table_of_contents.size() : 0;
    summary["status"] = p.generation_status;
    return summary;
}

// ---------------------------------------------------------------------------------------------
// Compilation and the book text

namespace {

// File systems refuse a name longer than 255 bytes, so a long title is cut, in whole characters,
// until the name fits; otherwise a book with a long title could never be compiled.
QString fitted_file_name(const QString& safe_title, const QString& tail) {
    constexpr qsizetype kMaxNameBytes = 255;
    // The limit is in bytes of UTF-8, not characters, and the tail is reserved first so that the
    // time stamp and extension are never cut. With a 20-byte tail 235 bytes remain, enough for 78
    // characters of three bytes each (234).
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < safe_title.size()) {
        // A character outside the basic plane takes two UTF-16 units and must be measured and kept
        // as a pair; cutting between them would leave half a character in the name.
        const qsizetype length =
            safe_title[end].isHighSurrogate() && end + 1 < safe_title.size() ? 2 : 1;
        const qsizetype more = QStringView(safe_title).mid(end, length).toUtf8().size();
        if (bytes + more > room) break;
        bytes += more;
        end += length;
    }
    return safe_title.left(end) + tail;
}

}  // namespace

QString EbookGenerator::step5_compile_ebook(const QString& output_format) {
    return run_step(5, [&] {
        if (!current_project) fail("No active project");
        const auto& p = *current_project;
        if (!p.table_of_contents.is_array() || p.table_of_contents.empty())
            fail("TOC belum di-generate");
        if (!json_io::truthy(p.chapters_content)) fail("Chapters belum di-generate");
        // Emptied before compiling, so a compilation that fails later does not leave the previous
        // one's labels to be read as its own.
        compiled_left_out_.clear();

        const QString safe_title = text::safe_name(book_title(p));
        const QString stamp = text::compact_format(text::now());
        QString extension;
        // The match is exact and case-sensitive: "pdf" is accepted, "PDF" is not. An unknown
        // format ends the step here, before a path is built or a renderer runs.
        if (output_format == QLatin1String("pdf"))
            extension = QStringLiteral(".pdf");
        else if (output_format == QLatin1String("docx"))
            extension = QStringLiteral(".docx");
        else if (output_format == QLatin1String("epub"))
            extension = QStringLiteral(".epub");
        else
            throw PipelineError(
                QStringLiteral("Unsupported format: %1").arg(output_format).toStdString());

        const QString path = QDir::toNativeSeparators(
            join_path(output_dir, fitted_file_name(safe_title, u'_' + stamp + extension)));
        if (extension == QLatin1String(".pdf"))
            _compile_to_pdf(path);
        else if (extension == QLatin1String(".docx"))
            _compile_to_docx(path);
        else
            _compile_to_epub(path);
        if (!compiled_left_out_.isEmpty())
            logging::warning(QStringLiteral("Belum ditulis, tidak dimasukkan: %1")
                                 .arg(compiled_left_out_.join(QStringLiteral(", "))));
        logging::info(QStringLiteral("Ebook compiled to: %1").arg(path));
        return path;
    });
}

namespace {

using Renderer = bool (*)(const BookContent&, const QString&, QString*);

// Writes the book; *left_out gets the labels of the chapters it left out.
void compile_with(Renderer render, const std::shared_ptr<EbookProject>& project,
                  const Settings& settings, const QString& output_path, QStringList* left_out) {
    if (!project) throw PipelineError("No active project");
    // The renderer and the list of left-out chapters use this same content, so the labels reported
    // match the book that was written. When rendering fails, `left_out` is not touched.
    const BookContent book = book_content(*project, settings);
    QString error;
    if (!render(book, output_path, &error)) throw PipelineError(error.toStdString());
    *left_out = chapters_left_out(book);
}

}  // namespace

void EbookGenerator::_compile_to_pdf(const QString& output_path) {
    compile_with(render_pdf, current_project, settings_, output_path, &compiled_left_out_);
}

void EbookGenerator::_compile_to_docx(const QString& output_path) {
    compile_with(render_docx, current_project, settings_, output_path, &compiled_left_out_);
}

void EbookGenerator::_compile_to_epub(const QString& output_path) {
    compile_with(render_epub, current_project, settings_, output_path, &compiled_left_out_);
}

// Returns an empty string when there is no project or no table. Otherwise each entry of the table
// appears in order, with a placeholder where its text is missing or empty, so gaps stay visible.
QString EbookGenerator::get_all_chapters_text() const {
    if (!current_project) return QString();
    const auto& p = *current_project;
    const Json& entries = entries_of(p.table_of_contents);
    if (entries.empty()) return QString();

    const QString title = book_title(p);
    QString out = title + QLatin1Char('\n');
    // The underline is as long as the title in code points, not UTF-16 units: a title made of one
    // emoji is two units long but gets a single "=".
    out += QString(text::code_point_count(title), QLatin1Char('=')) + QStringLiteral("\n\n");
    const QString rule(50, QLatin1Char('='));
    for (const auto& entry : entries) {
        const auto number = chapter_number_of(entry);
        // An entry without a valid number is still listed, as "BAB ?", and always gets the
        // placeholder because its text cannot be looked up.
        const QString shown_number = number ? QString::number(*number) : QStringLiteral("?");
        out += QStringLiteral("\n\nBAB %1: %2\n").arg(shown_number, chapter_title(entry));
        out += rule + QStringLiteral("\n\n");
        std::optional<QString> body;
        if (number) body = stored_text(p.chapters_content, QString::number(*number));
        if (body && !body->isEmpty())
            out += *body + QLatin1Char('\n');
        else
            out += QStringLiteral("(Chapter belum di-generate)\n");
    }
    return out;
}
