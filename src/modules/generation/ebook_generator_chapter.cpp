// One chapter's requests, for step 4's walks and the preview's Regenerate: the chapter with its
// continuations, and the book's context a chapter request may carry.
#include <QString>
#include <optional>

#include "config/settings.h"
#include "modules/content_tools/ebook_tools.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/book_usage.h"
#include "modules/generation/chapter_context.h"
#include "modules/generation/chapter_versions.h"
#include "modules/generation/ebook_generator.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"

using project_sections::chapter_title;
using project_sections::stored_text;
using project_sections::text_member;

namespace {

// Builds the optional context text for a chapter request, sends the request, and either continues
// a cut reply or swaps the new text into the project. Context is made in three steps: the inputs
// are read from the project, make_context turns them into text and may request a missing summary,
// and keep_made_summary stores that summary back. The step 4 walks use context_for and
// write_whole_chapter, while regenerate_chapter goes through chapter_context_for and sends a
// single request. Both routes share the engine, and a raised cancel token ends either one early.
bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

}  // namespace

AIEngine::ChapterReply EbookGenerator::write_whole_chapter(const Json& chapter_info,
                                                           const QString& style, bool add_tables,
                                                           bool add_quotes, const QString& context,
                                                           const CancelToken& cancel,
                                                           RequestSignals* seen) const {
    AIEngine::ChapterReply reply = engine_.write_chapter(
        chapter_info, style, add_tables, add_quotes, cancel, seen, context, language_);
    // With continuation switched off, or with no text to continue from, the first reply goes back
    // unchanged, including its cut mark.
    if (!auto_continue_ || !reply.text || reply.text->isEmpty()) return reply;
    // One chapter takes at most one first request plus max_auto_continuations further ones; if the
    // last is cut too, the reply returns still cut.
    for (int round = 1; round <= setting::max_auto_continuations && reply.cut(); ++round) {
        // A stop between rounds keeps the text gathered so far instead of dropping the chapter.
        if (stopped(cancel) || engine_.abort_requested()) break;
        logging::info(
            QStringLiteral("Chapter %1 was cut at the token limit: continuing (%2 of %3)")
                .arg(project_sections::text_member(chapter_info, "chapter_number", QString()))
                .arg(round)
                .arg(setting::max_auto_continuations));
        AIEngine::ChapterReply more =
            engine_.continue_chapter(chapter_info, style, *reply.text, add_tables, add_quotes,
                                     cancel, seen, context, language_);
        // A continuation that failed, or added nothing, leaves the chapter as it was, still cut.
        if (!more.text || more.added_nothing) break;
        // The reply is replaced, not appended to, so this relies on the continuation's text
        // holding the chapter from its start; the next round continues from that text.
        reply = std::move(more);
    }
    return reply;
}

// Returns an empty string when the run has no context. Otherwise the project may gain a summary
// here, but nothing is saved to disk at this point; that is left to the caller.
QString EbookGenerator::context_for(EbookProject& p, const Json& entries, int position,
                                    bool with_summary, const CancelToken& cancel) {
    if (!with_context_) return QString();
    ContextInputs inputs = context_inputs(p, entries, position, with_summary);
    // context_inputs leaves the language unset, so each caller fills it in before make_context:
    // the run's language here, the project's own for a regeneration.
    inputs.language = language_;
    const QString context = make_context(inputs, cancel);
    keep_made_summary(p, inputs);
    return context;
}

void EbookGenerator::keep_made_summary(EbookProject& p, const ContextInputs& inputs) {
    // made_summary is set only when make_context had to request one, so a summary already in the
    // project is not written again. It is stored together with the text it was made from, the same
    // pair context_inputs looks it up by.
    if (inputs.made_summary && inputs.previous_number) {
        p.set_chapter_summary(QString::number(*inputs.previous_number), inputs.previous_text,
                              *inputs.made_summary);
    }
}

EbookGenerator::ContextInputs EbookGenerator::context_inputs(const EbookProject& p,
                                                             const Json& entries, int position,
                                                             bool with_summary) {
    ContextInputs inputs;
    inputs.book_title = text_member(p.metadata, "title", QString());
    inputs.entries = entries;
    inputs.position = position;
    // Position counts from 1, so the first chapter has no chapter before it and gets title and
    // contents only.
    if (!with_summary || position <= 1) return inputs;
    // The previous entry sits two below the 1-based position: for position 3 it is index 1, the
    // table's second entry.
    const Json& entry = entries[static_cast<size_t>(position - 2)];
    inputs.previous_number = chapter_number_of(entry);
    if (!inputs.previous_number) return inputs;
    const QString key = QString::number(*inputs.previous_number);
    inputs.previous_title = chapter_title(entry);
    const std::optional<QString> text = stored_text(p.chapters_content, key);
    // A previous chapter not yet written, or blank, leaves previous_text empty, which is how
    // make_context knows there is nothing to summarise.
    if (!text || text->trimmed().isEmpty()) return inputs;
    inputs.previous_text = *text;
    inputs.summary = p.chapter_summary(key, *text);
    return inputs;
}

// Works from the inputs alone and doesn't touch the project: a new summary is handed back through
// inputs.made_summary for the caller to store.
QString EbookGenerator::make_context(ContextInputs& inputs, const CancelToken& cancel) const {
    std::optional<chapter_context::PreviousChapter> previous;
    // Non-empty previous_text implies previous_number is set, because context_inputs fills the
    // text only after checking the number; the dereferences below depend on that.
    if (!inputs.previous_text.isEmpty()) {
        std::optional<QString> summary = inputs.summary;
        if (!summary) {
            EbookTools tools(engine_);
            summary = tools.generate_chapter_summary(inputs.previous_text, inputs.previous_title,
                                                     nullptr, cancel, inputs.language);
            // A blank summary counts as a failure and isn't kept, so a later request for this
            // context can try again.
            if (summary && !summary->trimmed().isEmpty())
                inputs.made_summary = summary;
            else
                logging::warning(QStringLiteral("No summary of chapter %1: the next chapter is "
                                                "written without it")
                                     .arg(*inputs.previous_number));
        }
        if (summary && !summary->trimmed().isEmpty())
            previous = chapter_context::PreviousChapter{*inputs.previous_number,
                                                        inputs.previous_title, *summary};
    }
    return chapter_context::block(inputs.book_title, inputs.entries, inputs.position, previous,
                                  inputs.language);
}

QString EbookGenerator::chapter_context_for(EbookProject& p, qint64 number,
                                            const CancelToken& cancel) {
    std::optional<ContextInputs> inputs = chapter_context_inputs(p, number);
    if (!inputs) return QString();
    const QString context = make_context(*inputs, cancel);
    keep_made_summary(p, *inputs);
    return context;
}

std::optional<EbookGenerator::ContextInputs> EbookGenerator::chapter_context_inputs(
    const EbookProject& p, qint64 number) const {
    // Reads the setting directly instead of with_context_, which governs context_for.
    if (!settings_.value(setting::chapter_context) || !p.table_of_contents.is_array())
        return std::nullopt;
    int position = 0;
    for (const Json& entry : p.table_of_contents) {
        // Counted before the number is compared, so entries with no valid number still take up a
        // place and position matches the table.
        ++position;
        if (chapter_number_of(entry) != number) continue;
        ContextInputs inputs = context_inputs(p, p.table_of_contents, position, true);
        inputs.language = language_of(p);
        return inputs;
    }
    return std::nullopt;
}

EbookGenerator::Regeneration EbookGenerator::regenerate_chapter(EbookProject& project,
                                                                qint64 number,
                                                                const CancelToken& cancel) {
    Regeneration result;
    const Json* chapter = nullptr;
    if (project.table_of_contents.is_array()) {
        for (const Json& entry : project.table_of_contents) {
            if (chapter_number_of(entry) == number) {
                chapter = &entry;
                break;
            }
        }
    }
    if (!chapter) {
        result.outcome = Regeneration::Outcome::NotFound;
        return result;
    }
    // A copy, so the requests below don't depend on a pointer into the project, which is passed on
    // as modifiable.
    const Json entry = *chapter;
    const QString key = QString::number(number);
    const QString style =
        json_io::string_or(project.metadata, "writing_style", QStringLiteral("professional"));
    // Written again as it was written: with the same options.
    const EbookProject::ChapterOptions options = project.chapter_options(key);
    RequestSignals seen;
    AIEngine::ChapterReply reply;
    {
        // Opened before the context is built, so a summary requested for it is charged to this
        // chapter. The usage is added before the reply is judged, so stopped and failed attempts
        // count as well.
        book_usage::Scope spent;
        const QString context = chapter_context_for(project, number, cancel);
        chapters_in_flight_->watch(number, seen);
        // One request with no continuation, whatever auto_continue_ says: a reply cut at the token
        // limit is stored as it is and marked cut.
        reply = engine_.write_chapter(entry, style, options.add_tables, options.add_quotes, cancel,
                                      &seen, context, language_of(project));
        chapters_in_flight_->end(number);
        book_usage::add(project, book_usage::step::regenerate, key, spent.usage());
    }
    // A reply that broke off is no replacement for a whole chapter: the old one stays.
    const std::optional<QString> text = reply.broke_off ? std::nullopt : reply.text;
    // Tested before the empty-text case, so a stop that left no text is reported as Stopped and
    // not as a failure.
    if (stopped(cancel)) {
        // A reply that came in anyway does not replace the chapter: the user said stop.
        logging::info(QStringLiteral("Regeneration of chapter %1 stopped").arg(number));
        result.outcome = Regeneration::Outcome::Stopped;
        return result;
    }
    // The old chapter stays in place; notice and cause carry the reasons, and outcome keeps its
    // initial value.
    if (!text || text->isEmpty()) {
        logging::error(QStringLiteral("Failed to generate chapter %1").arg(number));
        result.notice = seen.notice();
        result.cause = seen.cause();
        return result;
    }
    // The new text brings its own mark: cut when this reply stopped at the token limit.
    chapter_versions::replace_text(project, number, *text, chapter_versions::cause::regenerate,
                                   reply.cut());
    chapters_in_flight_->stored(number, *text);
    // Written means the project in memory has the new text. A failed save doesn't change the
    // outcome and shows only in save_error.
    result.outcome = Regeneration::Outcome::Written;
    result.cut = reply.cut();
    if (!project.save_project(&result.save_error)) {
        logging::error(QStringLiteral("Chapter %1 regenerated in memory only: the working file "
                                      "could not be saved")
                           .arg(number));
        // Callers can tell a failed save by a non-empty save_error, so a failure without a message
        // gets a placeholder and a success clears the field.
        if (result.save_error.isEmpty()) result.save_error = QStringLiteral("unknown error");
    } else {
        result.save_error.clear();
    }
    return result;
}
