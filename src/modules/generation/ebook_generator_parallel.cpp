// Step 4 with several chapters in flight at once. Each chapter's request is the one a single
// chapter sends; only this thread stores the replies and rewrites the working file, so every write
// holds a whole project, and the chapters keep the table's order in the file whatever order they
// come back in.
#include <QString>
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "modules/generation/ai_engine.h"
#include "modules/generation/book_usage.h"
#include "modules/generation/chapter_request_pool.h"
#include "modules/generation/concurrency_limit.h"
#include "modules/generation/ebook_generator.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"

using project_sections::chapter_title;
using project_sections::ensure_object;
using project_sections::has_text;
using project_sections::store_in_table_order;

namespace {

// How soon Stop and a closing window are noticed between two replies.
constexpr std::chrono::milliseconds kPollInterval{50};

struct Job {
    int position = 0;  // 1-based place in the table of contents
    qint64 number = 0;
    std::string key;
    QString title;
    int rate_limit_rounds = 0;  // times the rate limit turned it away in this run
};

bool stopped(const CancelToken& cancel) { return cancel && cancel->load(); }

}  // namespace

EbookGenerator::WalkEnd EbookGenerator::step4_in_parallel(EbookProject& p, const Json& entries,
                                                          const QString& style, int parallel,
                                                          const ChapterCallback& progress_callback,
                                                          bool add_tables, bool add_quotes,
                                                          const CancelToken& cancel) {
    const int n = static_cast<int>(entries.size());
    std::deque<Job> pending;
    std::set<int> unsettled;  // positions of the run's chapters not yet written or failed
    std::unordered_map<std::string, int> position_of;
    // Chapters of the table that need no request (more) in this run; the progress counts them.
    int settled = 0;
    for (int i = 1; i <= n; ++i) {
        const Json& entry = entries[static_cast<size_t>(i - 1)];
        const auto number = chapter_number_of(entry);
        if (!number) {
            logging::error(
                QStringLiteral("Chapter %1 has no valid chapter_number; skipped").arg(i));
            ++settled;
            continue;
        }
        const QString key = QString::number(*number);
        // A number the table names twice is written once, under its first entry.
        if (!position_of.emplace(json_io::sstr(key), i).second ||
            has_text(p.chapters_content, key)) {
            ++settled;
            continue;
        }
        pending.push_back({i, *number, json_io::sstr(key), chapter_title(entry), 0});
        unsettled.insert(i);
    }

    logging::info(QStringLiteral("Writing up to %1 chapters at once").arg(parallel));
    if (with_context_) {
        // The chapter before may still be in flight: the context carries the book's title and
        // contents, not the previous chapter's summary.
        logging::info(QStringLiteral("Chapter context without the previous chapter's summary: "
                                     "%1 chapters in flight at once")
                          .arg(parallel));
    }
    ConcurrencyLimit limit(parallel);
    std::map<int, Job> in_flight;            // by position
    std::map<std::size_t, int> seen_limits;  // 429s already counted, by request
    ChapterRequestPool pool;
    const std::shared_ptr<const WaitClock> clock = engine_.clock();
    // No request starts before this moment of the clock: the service asked us to wait.
    double paused_until = 0;
    int countdown_shown = -1;
    // The line that says how many chapters are being written is due once requests go out: at the
    // start, and again after a wait for the rate limit.
    bool announce = true;

    const auto percent_done = [&] {
        return static_cast<int>(static_cast<double>(settled) / static_cast<double>(n) * 100.0);
    };
    const auto note_rate_limits = [&](std::size_t request, int hits) {
        int& seen = seen_limits[request];
        if (hits <= seen) return;
        seen = hits;
        if (limit.on_rate_limited(request, pool.started()))
            logging::warning(
                QStringLiteral("Rate limited (HTTP 429): chapters in flight now at most %1")
                    .arg(limit.current()));
    };
    // What a request spent is its chapter's, whatever became of it.
    const auto spend_of = [&](const ChapterRequestPool::Outcome& outcome) {
        const auto job = in_flight.find(outcome.position);
        spend(p,
              job == in_flight.end() ? std::nullopt
                                     : std::optional<QString>(json_io::qstr(job->second.key)),
              outcome.usage);
    };
    // Into memory only; save() writes the working file.
    const auto put = [&](const Job& job, const ChapterRequestPool::Outcome& outcome) {
        ensure_object(p.chapters_content, "chapters_content");
        store_in_table_order(p.chapters_content, job.key, json_io::sstr(*outcome.text),
                             position_of);
        // Cut at the token limit, or a stream that broke off: kept (it is paid for, and often
        // nearly whole) but marked.
        p.set_chapter_cut(json_io::qstr(job.key),
                          outcome.broke_off || outcome.added_nothing ||
                              outcome.finish_reason == QLatin1String("length"));
        p.set_chapter_options(json_io::qstr(job.key), {add_tables, add_quotes});
        chapters_in_flight_->stored(job.number, *outcome.text);
        ensure_object(p.generation_status, "generation_status");
        p.generation_status["current_chapter"] = job.position;
    };
    // A chapter counts as written once the working file holds it. When the file cannot be
    // written, every request still out is stopped, what came back meanwhile joins the others in
    // memory, and step 4 ends.
    const auto save = [&](const std::vector<Job>& written) {
        QString error;
        if (!p.save_project(&error)) {
            for (const auto& outcome : pool.cancel_all()) {
                spend_of(outcome);
                const auto job = in_flight.find(outcome.position);
                if (job != in_flight.end() && outcome.text && !outcome.text->isEmpty())
                    put(job->second, outcome);
            }
            in_flight.clear();
            throw WorkingFileNotSaved(error);
        }
        for (const Job& job : written) {
            unsettled.erase(job.position);
            logging::info(
                QStringLiteral("Generated chapter %1: %2").arg(job.position).arg(job.title));
        }
    };
    // The progress counts finished chapters and names the one that just finished: several are in
    // flight, so the count, the bar and the named chapter agree only on what is done.
    const auto report = [&](const Job& job) {
        ++settled;
        unsettled.erase(job.position);
        if (progress_callback) progress_callback(settled, n, job.title);
        if (progress_callback_) {
            progress_callback_(
                QStringLiteral("Generating chapter %1/%2: %3").arg(settled).arg(n).arg(job.title),
                percent_done());
        }
    };
    // Where a stop leaves the walk: the first chapter of the run neither written nor failed.
    const auto first_open_position = [&] { return unsettled.empty() ? n : *unsettled.begin(); };
    // Every reply that came back whole is kept, also one that came while the others were stopped.
    const auto keep_whole_replies = [&](const std::deque<ChapterRequestPool::Outcome>& finished) {
        std::vector<Job> written;
        for (const auto& outcome : finished) {
            spend_of(outcome);
            const auto job = in_flight.find(outcome.position);
            if (job == in_flight.end() || !outcome.text || outcome.text->isEmpty()) continue;
            put(job->second, outcome);
            written.push_back(job->second);
        }
        in_flight.clear();
        if (!written.empty()) save(written);
    };

    for (;;) {
        if (engine_.abort_requested() || stopped(cancel)) {
            // Closing the window raises the Stop token and then aborts the engine: once every
            // request has ended, the abort decides.
            keep_whole_replies(pool.cancel_all());
            const int at = first_open_position();
            if (engine_.abort_requested()) {
                logging::warning(QStringLiteral("Step 4 stopped at chapter %1 of %2: the requests "
                                                "were aborted")
                                     .arg(at)
                                     .arg(n));
                return WalkEnd::Aborted;
            }
            logging::info(
                QStringLiteral("Chapter generation stopped at chapter %1/%2").arg(at).arg(n));
            return WalkEnd::Stopped;
        }
        pool.for_each_in_flight([&](std::size_t request, int, const RequestSignals& seen) {
            note_rate_limits(request, seen.rate_limited.load());
        });
        const double now = clock->now();
        if (now < paused_until && !pending.empty()) {
            report_rate_limit_countdown(paused_until - now, percent_done(), countdown_shown);
            if (pool.in_flight() == 0) {
                // Nothing to hear from meanwhile: wait for the next second of the countdown.
                const auto halt = [&] { return engine_.abort_requested() || stopped(cancel); };
                clock->wait(std::min(paused_until - now, 1.0), halt);
                continue;
            }
        } else {
            countdown_shown = -1;
            while (static_cast<int>(pool.in_flight()) < limit.current() && !pending.empty()) {
                Job job = std::move(pending.front());
                pending.pop_front();
                Json chapter_info = Json::object();
                chapter_info["chapter_number"] = job.number;
                chapter_info["chapter_title"] = json_io::sstr(job.title);
                const QString context = context_for(p, entries, job.position, false, cancel);
                pool.start(job.position, [this, chapter_info, style, add_tables, add_quotes,
                                          context, number = job.number](const CancelToken& token,
                                                                        RequestSignals& seen) {
                    // This thread's requests: their usage goes back with the reply.
                    book_usage::Scope spent;
                    chapters_in_flight_->watch(number, seen);
                    AIEngine::ChapterReply reply = write_whole_chapter(
                        chapter_info, style, add_tables, add_quotes, context, token, &seen);
                    chapters_in_flight_->end(number);
                    return ChapterRequestPool::Reply{
                        std::move(reply.text), std::move(reply.finish_reason), reply.broke_off,
                        reply.added_nothing, spent.usage()};
                });
                in_flight.emplace(job.position, std::move(job));
            }
            if (announce && pool.in_flight() > 0) {
                announce = false;
                if (progress_callback_) {
                    // With the context on, the window says what it lacks with several chapters
                    // in flight.
                    progress_callback_(
                        QStringLiteral("%1 dari %2 bab, %3 sedang ditulis")
                                .arg(settled)
                                .arg(n)
                                .arg(pool.in_flight()) +
                            (with_context_ ? QStringLiteral(" (konteks antarbab tanpa "
                                                            "ringkasan bab sebelumnya)")
                                           : QString()),
                        percent_done());
                }
            }
        }
        if (pool.in_flight() == 0 && pending.empty()) break;

        const auto outcome = pool.next(kPollInterval);
        if (!outcome) continue;
        spend_of(*outcome);
        const auto found = in_flight.find(outcome->position);
        if (found == in_flight.end()) continue;
        Job job = std::move(found->second);
        in_flight.erase(found);
        note_rate_limits(outcome->request, outcome->rate_limited);
        const bool has_reply = outcome->text && !outcome->text->isEmpty();
        if (has_reply) {
            put(job, *outcome);
            save({job});
        }
        // Stopped or aborted: the next turn ends the walk.
        if (engine_.abort_requested() || stopped(cancel)) continue;
        if (has_reply) {
            if (limit.on_success(outcome->request, pool.started()))
                logging::info(QStringLiteral("Chapters in flight back up to at most %1")
                                  .arg(limit.current()));
        } else if (outcome->ran_out_on_rate_limit && !outcome->quota_exhausted &&
                   job.rate_limit_rounds < kRateLimitRounds) {
            // The key's limit, not the chapter: try it again after the others, once the service's
            // wait has passed.
            ++job.rate_limit_rounds;
            const double wait = rate_limit_wait_seconds(outcome->retry_after_ms);
            paused_until = std::max(paused_until, clock->now() + wait);
            announce = true;
            log_rate_limit_round(job.position, wait, job.rate_limit_rounds);
            pending.push_back(std::move(job));
            continue;
        } else {
            logging::error(QStringLiteral("Failed to generate chapter %1").arg(job.position));
            RequestSignals why;
            why.set_notice(outcome->notice);
            why.set_cause(outcome->cause);
            note_failure(job.number, why);
        }
        // A chapter that came back is kept and step 4 goes on, whatever a continuation of it met
        // afterwards (as with one chapter in flight): the next request meets it, if it lasts.
        if (!has_reply && outcome->quota_exhausted) {
            // An empty account fails every request alike: stop them all now, not one by one.
            logging::error(QStringLiteral("Step 4 stopped at chapter %1 of %2: the API key has no "
                                          "quota left (insufficient_quota)")
                               .arg(job.position)
                               .arg(n));
            keep_whole_replies(pool.cancel_all());
            for (const Job& left : pending)
                if (!failure_causes_.count(left.number))
                    failure_causes_[left.number] = outcome->cause;
            return WalkEnd::Finished;
        }
        if (!has_reply && !outcome->notice.isEmpty()) {
            // A missing model, or a budget the model spends on thinking alone, fails every
            // chapter alike: stop them all now, with what the user must change.
            keep_whole_replies(pool.cancel_all());
            p.save_project();
            throw PipelineError(outcome->notice.toStdString());
        }
        report(job);
    }
    return WalkEnd::Finished;
}
