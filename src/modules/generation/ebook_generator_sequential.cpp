// Step 4 with one chapter in flight at a time: the walk of the table of contents in order, each
// chapter saved right after it is written.
#include <QString>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "modules/generation/ai_engine.h"
#include "modules/generation/book_usage.h"
#include "modules/generation/ebook_generator.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"

using project_sections::chapter_title;
using project_sections::ensure_object;
using project_sections::has_text;
using project_sections::store_in_table_order;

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
    // Stopped: the walk ends at once; a reply that came back whole is kept, and every chapter
    // written before it is saved already.
    const auto stop_at = [&](int i) {
        if (!stopped(cancel)) return false;
        logging::info(QStringLiteral("Chapter generation stopped at chapter %1/%2").arg(i).arg(n));
        return true;
    };

    // Positions in table order; a chapter the rate limit turned away goes to the back.
    struct Turn {
        int position = 0;
        int rate_limit_rounds = 0;
    };
    std::deque<Turn> queue;
    for (int i = 1; i <= n; ++i) queue.push_back({i, 0});
    // Each chapter key's first place in the table: a chapter that comes round again is stored
    // among the others in table order, not after them.
    std::unordered_map<std::string, int> position_of;
    for (int i = 1; i <= n; ++i) {
        if (const auto number = chapter_number_of(entries[static_cast<size_t>(i - 1)]))
            position_of.emplace(std::to_string(*number), i);
    }
    const std::shared_ptr<const WaitClock> clock = engine_.clock();
    double paused_until = 0;  // no request before this moment of the clock
    int percent_shown = 0;    // the bar never goes back when a chapter comes round again

    while (!queue.empty()) {
        Turn turn = queue.front();
        queue.pop_front();
        const int i = turn.position;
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
        if (!wait_for_rate_limit(paused_until, percent_shown, cancel)) {
            if (engine_.abort_requested()) return stop_after_abort(i);
            stop_at(i);
            return WalkEnd::Stopped;
        }

        ensure_object(p.generation_status, "generation_status");
        p.generation_status["current_chapter"] = i;
        if (progress_callback) progress_callback(i, n, title);
        percent_shown = std::max(percent_shown, static_cast<int>(static_cast<double>(i) /
                                                                 static_cast<double>(n) * 100.0));
        if (progress_callback_) {
            progress_callback_(
                QStringLiteral("Generating chapter %1/%2: %3").arg(i).arg(n).arg(title),
                percent_shown);
        }

        Json chapter_info = Json::object();
        chapter_info["chapter_number"] = *number;
        chapter_info["chapter_title"] = json_io::sstr(title);
        RequestSignals seen;
        // What this chapter's requests spend (the previous chapter's summary included) is the
        // chapter's.
        std::optional<book_usage::Scope> spent(std::in_place);
        const auto keep_usage = [&] {
            if (spent) spend(p, key, spent->usage());
            spent.reset();
        };
        const QString context = context_for(p, entries, i, true, cancel);
        // The summary's request was stopped or aborted: no chapter request after it.
        if (engine_.abort_requested() || stopped(cancel)) keep_usage();
        if (engine_.abort_requested()) return stop_after_abort(i);
        if (stop_at(i)) return WalkEnd::Stopped;
        chapters_in_flight_->watch(*number, seen);
        const AIEngine::ChapterReply reply = write_whole_chapter(
            chapter_info, style, add_tables, add_quotes, context, cancel, &seen);
        chapters_in_flight_->end(*number);
        keep_usage();
        const std::optional<QString>& text = reply.text;
        const bool aborted = engine_.abort_requested();
        if (text && !text->isEmpty()) {
            ensure_object(p.chapters_content, "chapters_content");
            if (turn.rate_limit_rounds == 0)
                p.chapters_content[json_io::sstr(key)] = json_io::sstr(*text);
            else
                store_in_table_order(p.chapters_content, json_io::sstr(key), json_io::sstr(*text),
                                     position_of);
            // Cut at the token limit, or a stream that broke off: kept (it is paid for, and often
            // nearly whole) but marked.
            p.set_chapter_cut(key, reply.cut());
            p.set_chapter_options(key, {add_tables, add_quotes});
            chapters_in_flight_->stored(*number, *text);
            save_or_throw(p);
            logging::info(QStringLiteral("Generated chapter %1: %2").arg(i).arg(title));
        } else if (!aborted && !stopped(cancel)) {
            if (seen.ran_out_on_rate_limit.load() && turn.rate_limit_rounds < kRateLimitRounds) {
                // The key's limit, not the chapter: try it again after the others, once the
                // service's wait has passed.
                ++turn.rate_limit_rounds;
                const double wait = rate_limit_wait_seconds(seen.retry_after_ms.load());
                paused_until = std::max(paused_until, clock->now() + wait);
                log_rate_limit_round(i, wait, turn.rate_limit_rounds);
                queue.push_back(turn);
            } else {
                logging::error(QStringLiteral("Failed to generate chapter %1").arg(i));
                note_failure(*number, seen);
                // A missing model, or a budget the model spends on thinking alone, fails every
                // chapter alike: the walk ends here, with what the user must change.
                if (const QString notice = seen.notice(); !notice.isEmpty()) {
                    save_or_throw(p);
                    throw PipelineError(notice.toStdString());
                }
                // So does an empty account: no request for the chapters left.
                if (seen.quota_exhausted.load()) {
                    logging::error(QStringLiteral("Step 4 stopped at chapter %1 of %2: the API "
                                                  "key has no quota left (insufficient_quota)")
                                       .arg(i)
                                       .arg(n));
                    const QString cause = seen.cause();
                    for (const Turn& left : queue) {
                        const auto other = chapter_number_of(entries[size_t(left.position - 1)]);
                        if (other && !failure_causes_.count(*other))
                            failure_causes_[*other] = cause;
                    }
                    return WalkEnd::Finished;
                }
            }
        }
        if (aborted) return stop_after_abort(i);
        if (stop_at(i)) return WalkEnd::Stopped;
    }
    return WalkEnd::Finished;
}
