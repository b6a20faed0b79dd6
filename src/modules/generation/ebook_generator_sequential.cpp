// Step 4 with one chapter in flight at a time: the walk of the table of contents in order, each
// chapter saved right after it is written.
#include <QString>

#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"

using project_sections::chapter_title;
using project_sections::ensure_object;
using project_sections::has_text;

namespace {

bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

}  // namespace

EbookGenerator::WalkEnd EbookGenerator::step4_one_by_one(EbookProject& p, const Json& entries,
                                                         const QString& style,
                                                         const ChapterCallback& progress_callback,
                                                         bool add_tables, bool add_quotes,
                                                         const CancelToken& cancel) {
    const int n = static_cast<int>(entries.size());
    // After an abort (closing the window) every further request fails at once: the walk ends
    // with one line instead of a failure for each chapter left. Every chapter written so far is
    // in the working file already.
    const auto stop_after_abort = [n](int position) {
        logging::warning(QStringLiteral("Step 4 stopped at chapter %1 of %2: the requests were "
                                        "aborted")
                             .arg(position)
                             .arg(n));
        return WalkEnd::Aborted;
    };
    // Stopped: the walk ends at once; the chapter in flight stays unwritten, even when its reply
    // got here first, and every chapter written before it is saved already.
    const auto stop_at = [&](int i) {
        if (!stopped(cancel)) return false;
        logging::info(QStringLiteral("Chapter generation stopped at chapter %1/%2").arg(i).arg(n));
        return true;
    };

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
        if (engine_.abort_requested()) return stop_after_abort(i);
        if (stop_at(i)) return WalkEnd::Stopped;

        ensure_object(p.generation_status, "generation_status");
        p.generation_status["current_chapter"] = i;
        if (progress_callback) progress_callback(i, n, title);
        if (progress_callback_) {
            const int percent =
                static_cast<int>(static_cast<double>(i) / static_cast<double>(n) * 100.0);
            progress_callback_(
                QStringLiteral("Generating chapter %1/%2: %3").arg(i).arg(n).arg(title), percent);
        }

        Json chapter_info = Json::object();
        chapter_info["chapter_number"] = *number;
        chapter_info["chapter_title"] = json_io::sstr(title);
        RequestSignals seen;
        auto text = engine_.generate_chapter_content(chapter_info, style, add_tables, add_quotes,
                                                     cancel, &seen);
        const bool aborted = engine_.abort_requested();
        if (!aborted && stop_at(i)) return WalkEnd::Stopped;
        if (text && !text->isEmpty()) {
            ensure_object(p.chapters_content, "chapters_content");
            p.chapters_content[json_io::sstr(key)] = json_io::sstr(*text);
            p.save_project();
            logging::info(QStringLiteral("Generated chapter %1: %2").arg(i).arg(title));
        } else if (!aborted) {
            logging::error(QStringLiteral("Failed to generate chapter %1").arg(i));
            // A missing model, or a budget the model spends on thinking alone, fails every chapter
            // alike: the walk ends here, with what the user must change.
            if (const QString notice = seen.notice(); !notice.isEmpty()) {
                p.save_project();
                throw PipelineError(notice.toStdString());
            }
        }
        if (aborted) return stop_after_abort(i);
    }
    return WalkEnd::Finished;
}
