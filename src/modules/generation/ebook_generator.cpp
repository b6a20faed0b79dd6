#include "modules/generation/ebook_generator.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "config/settings.h"
#include "modules/book_output/book_renderers.h"
#include "modules/generation/ai_engine.h"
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

const char* const kWorkingFileName = "project.json";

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
    static const Json empty = Json::array();
    return toc.is_array() ? toc : empty;
}

Json default_metadata() {
    Json m = Json::object();
    m["title"] = "";
    m["idea"] = "";
    m["niche"] = "";
    m["sub_niches"] = Json::array();
    m["target_audience"] = "";
    m["seo_keywords"] = Json::array();
    m["writing_style"] = "professional";
    m["num_chapters"] = 10;
    m["created_at"] = json_io::sstr(text::iso_format(text::now()));
    m["updated_at"] = json_io::sstr(text::iso_format(text::now()));
    return m;
}

Json default_status() {
    Json s = Json::object();
    s["titles_generated"] = false;
    s["niche_analyzed"] = false;
    s["toc_generated"] = false;
    s["content_generated"] = false;
    s["current_chapter"] = 0;
    s["total_chapters"] = 0;
    return s;
}

// Runs one step body with the pipeline's error convention: log "Error in step{N}: ..." and throw.
template <typename F>
auto run_step(int n, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const StepStopped&) {
        logging::info(QStringLiteral("Step%1 stopped").arg(n));
        throw;
    } catch (const PipelineError& e) {
        logging::error(QStringLiteral("Error in step%1: %2").arg(n).arg(e.text()));
        throw;
    } catch (const std::exception& e) {
        QString message = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error in step%1: %2").arg(n).arg(message));
        throw PipelineError(e.what());
    }
}

[[noreturn]] void fail(const char* message) { throw PipelineError(message); }

bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

}  // namespace

std::optional<qint64> chapter_number_of(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto it = entry.find("chapter_number");
    if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() &&
        it->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return it->get<qint64>();
}

// ---------------------------------------------------------------------------------------------
// EbookProject

EbookProject::EbookProject(std::optional<QString> path)
    : metadata(default_metadata()), generation_status(default_status()) {
    if (path && !path->isEmpty()) project_path = *path;
}

QString EbookProject::project_name() const {
    if (project_path) {
        QString p = *project_path;
        while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
        return QFileInfo(p).fileName();
    }
    if (metadata.is_object()) {
        auto it = metadata.find("title");
        if (it != metadata.end() && json_io::truthy(*it)) {
            QString title =
                it->is_string() ? json_io::qstr(it->get<std::string>()) : json_io::qstr(it->dump());
            QString safe = text::safe_name(title);
            return safe.isEmpty() ? QStringLiteral("untitled") : safe;
        }
    }
    return QStringLiteral("untitled_project");
}

Json EbookProject::to_document() const {
    Json doc = Json::object();
    doc["metadata"] = metadata;
    doc["table_of_contents"] = table_of_contents;
    doc["chapters_content"] = chapters_content;
    doc["generation_status"] = generation_status;
    return doc;
}

void EbookProject::set_from_document(Json document) {
    auto take = [&](const char* key, Json empty) {
        auto it = document.find(key);
        return it == document.end() ? empty : std::move(*it);
    };
    metadata = take("metadata", Json::object());
    table_of_contents = take("table_of_contents", Json::array());
    chapters_content = take("chapters_content", Json::object());
    generation_status = take("generation_status", Json::object());
}

bool EbookProject::save_project(QString* error_out) {
    if (!project_path) {
        logging::error(QStringLiteral("Project path tidak ada"));
        if (error_out) *error_out = QStringLiteral("Project path tidak ada");
        return false;
    }
    try {
        const QString folder = *project_path;
        if (!QDir().mkpath(folder))
            throw std::runtime_error(
                QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
        // A hand-edited metadata that is not a map is written back as it is, without a stamp.
        if (metadata.is_object() || metadata.is_null())
            metadata["updated_at"] = json_io::sstr(text::iso_format(text::now()));
        QString error;
        if (!json_io::write_file(join_path(folder, QString::fromLatin1(kWorkingFileName)),
                                 json_io::dump(to_document(), json_io::Form::WorkingFile), &error))
            throw std::runtime_error(error.toStdString());
        logging::info(QStringLiteral("Project saved: %1").arg(folder));
        return true;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error saving project: %1").arg(error));
        if (error_out) *error_out = error;
        return false;
    }
}

bool EbookProject::load_project() {
    if (!project_path) return false;
    const QString file = join_path(*project_path, QString::fromLatin1(kWorkingFileName));
    if (!QFileInfo::exists(file)) {
        logging::error(QStringLiteral("Project file tidak ada: %1").arg(file));
        return false;
    }
    try {
        QString error;
        auto bytes = json_io::read_file(file, &error);
        if (!bytes) throw std::runtime_error(error.toStdString());
        auto doc = json_io::parse(*bytes, &error);
        if (!doc) throw std::runtime_error(error.toStdString());
        if (!doc->is_object())
            throw std::runtime_error("the file's top-level value is not a JSON object");
        set_from_document(std::move(*doc));
        logging::info(QStringLiteral("Project loaded: %1").arg(*project_path));
        return true;
    } catch (const std::exception& e) {
        logging::error(
            QStringLiteral("Error loading project: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// EbookGenerator

EbookGenerator::EbookGenerator(Settings& settings, AIEngine& engine)
    : settings_(settings), engine_(engine) {
    folders::ensure_folder(output_dir);
}

std::shared_ptr<EbookProject> EbookGenerator::create_new_project(
    const std::optional<QString>& idea) {
    try {
        QString stored_idea =
            (!idea || idea->trimmed().isEmpty()) ? QStringLiteral("Untitled Idea") : *idea;
        auto project = std::make_shared<EbookProject>(claim_working_folder());
        current_project = project;
        project->metadata["idea"] = json_io::sstr(stored_idea);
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
    for (int n = 2;; ++n) {
        const QString candidate = join_path(output_dir, name);
        if (!QFileInfo::exists(candidate)) {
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

QStringList EbookGenerator::step1_generate_titles(int num_titles, const CancelToken& cancel) {
    return run_step(1, [&] {
        if (!current_project) fail("No active project");
        auto& p = *current_project;
        // A hand-edited null, false or zero is no idea either, not the text "null" to send.
        if (!p.metadata.is_object() || !json_io::truthy(p.metadata.value("idea", Json())))
            fail("Idea tidak ada");
        const QString idea = text_member(p.metadata, "idea", QString());
        QStringList titles = engine_.generate_titles(idea, num_titles, cancel);
        if (stopped(cancel)) throw StepStopped();
        if (titles.isEmpty()) fail("Gagal generate titles");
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
        ensure_object(p.metadata, "metadata");
        const auto old_title = p.metadata.find("title");
        const std::optional<Json> previous_title =
            old_title == p.metadata.end() ? std::nullopt : std::optional<Json>(*old_title);
        p.metadata["title"] = json_io::sstr(title);

        Json result = engine_.analyze_niche(title, cancel);
        if (stopped(cancel)) {
            // A stopped analysis gives only the fallback record: the project stays as it was.
            if (previous_title)
                p.metadata["title"] = *previous_title;
            else
                p.metadata.erase("title");
            throw StepStopped();
        }
        Json info = Json::object();
        if (result.is_string()) {
            info["niche"] = "General";
            info["sub_niches"] = Json::array();
            info["target_audience"] = result;
            info["seo_keywords"] = Json::array();
        } else if (result.is_object()) {
            info = result;
        }
        if (!info.contains("niche")) info["niche"] = "General";
        if (!info.contains("sub_niches")) info["sub_niches"] = Json::array();
        if (!info.contains("target_audience")) info["target_audience"] = "General audience";
        if (!info.contains("seo_keywords")) info["seo_keywords"] = Json::array();

        for (auto it = info.begin(); it != info.end(); ++it) p.metadata[it.key()] = it.value();
        p.metadata["writing_style"] = json_io::sstr(settings_.value(setting::writing_style));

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
        Json niche_info = Json::object();
        niche_info["niche"] = json_io::sstr(text_member(p.metadata, "niche", QString()));
        niche_info["target_audience"] =
            json_io::sstr(text_member(p.metadata, "target_audience", QString()));

        Json toc = engine_.generate_table_of_contents(title, niche_info, num_chapters, cancel);
        if (stopped(cancel)) throw StepStopped();
        if (!toc.is_array() || toc.empty()) fail("Gagal generate TOC");

        p.table_of_contents = toc;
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

        // After an abort (closing the window) every further request fails at once: the walk ends
        // with one line instead of a failure for each chapter left. Every chapter written so far
        // is in the working file already.
        const auto stop_after_abort = [](int position, int total) {
            logging::warning(QStringLiteral("Step 4 stopped at chapter %1 of %2: the requests were "
                                            "aborted")
                                 .arg(position)
                                 .arg(total));
            return false;
        };
        const QString style =
            text_member(p.metadata, "writing_style", QStringLiteral("professional"));
        // Walk a copy: the table cannot change under us, and entries are read by value.
        const Json entries = p.table_of_contents;
        const int n = static_cast<int>(entries.size());
        // Stopped: the walk ends at once; the chapter in flight stays unwritten, even when its
        // reply got here first, and every chapter written before it is saved already.
        bool was_stopped = false;
        const auto stop_at = [&](int i) {
            if (!stopped(cancel)) return false;
            logging::info(
                QStringLiteral("Chapter generation stopped at chapter %1/%2").arg(i).arg(n));
            was_stopped = true;
            return true;
        };

        const int parallel = settings_.parallel_chapters();
        if (parallel > 1) {
            switch (step4_in_parallel(p, entries, style, parallel, progress_callback, add_tables,
                                      add_quotes, cancel)) {
                case ParallelEnd::Aborted:
                    return false;
                case ParallelEnd::Stopped:
                    was_stopped = true;
                    break;
                case ParallelEnd::Finished:
                    break;
            }
        } else {
            for (int i = 1; i <= n; ++i) {
                const Json& entry = entries[static_cast<size_t>(i - 1)];
                const auto number = chapter_number_of(entry);
                const QString title = chapter_title(entry);
                if (!number) {
                    logging::error(
                        QStringLiteral("Chapter %1 has no valid chapter_number; skipped").arg(i));
                    continue;
                }
                const QString key = QString::number(*number);
                if (has_text(p.chapters_content, key)) continue;
                if (engine_.abort_requested()) return stop_after_abort(i, n);
                if (stop_at(i)) break;

                ensure_object(p.generation_status, "generation_status");
                p.generation_status["current_chapter"] = i;
                if (progress_callback) progress_callback(i, n, title);
                if (progress_callback_) {
                    const int percent =
                        static_cast<int>(static_cast<double>(i) / static_cast<double>(n) * 100.0);
                    progress_callback_(
                        QStringLiteral("Generating chapter %1/%2: %3").arg(i).arg(n).arg(title),
                        percent);
                }

                Json chapter_info = Json::object();
                chapter_info["chapter_number"] = *number;
                chapter_info["chapter_title"] = json_io::sstr(title);
                auto text = engine_.generate_chapter_content(chapter_info, style, add_tables,
                                                             add_quotes, cancel);
                const bool aborted = engine_.abort_requested();
                if (!aborted && stop_at(i)) break;
                if (text && !text->isEmpty()) {
                    ensure_object(p.chapters_content, "chapters_content");
                    p.chapters_content[json_io::sstr(key)] = json_io::sstr(*text);
                    p.save_project();
                    logging::info(QStringLiteral("Generated chapter %1: %2").arg(i).arg(title));
                } else if (!aborted) {
                    logging::error(QStringLiteral("Failed to generate chapter %1").arg(i));
                }
                if (aborted) return stop_after_abort(i, n);
            }
        }

        if (was_stopped) {
            p.save_project();
            return false;
        }

        // A run that leaves chapters without text is not a success.
        int missing = 0;
        for (const auto& entry : entries) {
            const auto number = chapter_number_of(entry);
            if (!number || !has_text(p.chapters_content, QString::number(*number))) ++missing;
        }
        if (missing > 0) {
            p.save_project();
            logging::error(QStringLiteral("%1 of %2 chapters failed").arg(missing).arg(n));
            return false;
        }
        ensure_object(p.generation_status, "generation_status");
        p.generation_status["content_generated"] = true;
        p.save_project();
        logging::info(QStringLiteral("All chapters generated successfully"));
        return true;
    });
}

void EbookGenerator::set_progress_callback(ProgressCallback callback) {
    progress_callback_ = std::move(callback);
}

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
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < safe_title.size()) {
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

        const QString safe_title = text::safe_name(book_title(p));
        const QString stamp = text::compact_format(text::now());
        QString extension;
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
        logging::info(QStringLiteral("Ebook compiled to: %1").arg(path));
        return path;
    });
}

namespace {

BookContent book_content(const EbookProject& p, const Settings& settings) {
    BookContent book;
    book.language = settings.book_language();
    book.cover_first = settings.value(setting::cover_in_pdf_docx);
    book.title = book_title(p);
    book.niche = text_member(p.metadata, "niche", QString());
    book.target_audience = text_member(p.metadata, "target_audience", QString());
    // Neither changes over the project's life; a hand-made file without them falls back to the
    // title.
    const QString created_at = text_member(p.metadata, "created_at", QString());
    const QString idea = text_member(p.metadata, "idea", QString());
    if (!created_at.isEmpty() || !idea.isEmpty())
        book.identity = created_at + QLatin1Char('\n') + idea;
    for (const auto& entry : entries_of(p.table_of_contents)) {
        BookChapter chapter;
        const auto number = chapter_number_of(entry);
        chapter.number = number ? *number : 0;
        chapter.title = chapter_title(entry);
        if (number)
            chapter.text =
                stored_text(p.chapters_content, QString::number(*number)).value_or(QString());
        book.chapters.push_back(std::move(chapter));
    }
    return book;
}

using Renderer = bool (*)(const BookContent&, const QString&, QString*);

void compile_with(Renderer render, const std::shared_ptr<EbookProject>& project,
                  const Settings& settings, const QString& output_path) {
    if (!project) throw PipelineError("No active project");
    QString error;
    if (!render(book_content(*project, settings), output_path, &error))
        throw PipelineError(error.toStdString());
}

}  // namespace

void EbookGenerator::_compile_to_pdf(const QString& output_path) {
    compile_with(render_pdf, current_project, settings_, output_path);
}

void EbookGenerator::_compile_to_docx(const QString& output_path) {
    compile_with(render_docx, current_project, settings_, output_path);
}

void EbookGenerator::_compile_to_epub(const QString& output_path) {
    compile_with(render_epub, current_project, settings_, output_path);
}

QString EbookGenerator::get_all_chapters_text() const {
    if (!current_project) return QString();
    const auto& p = *current_project;
    const Json& entries = entries_of(p.table_of_contents);
    if (entries.empty()) return QString();

    const QString title = book_title(p);
    QString out = title + QLatin1Char('\n');
    out += QString(text::code_point_count(title), QLatin1Char('=')) + QStringLiteral("\n\n");
    const QString rule(50, QLatin1Char('='));
    for (const auto& entry : entries) {
        const auto number = chapter_number_of(entry);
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
