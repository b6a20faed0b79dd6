// Step 4 with several chapters in flight at once. Each chapter's request is the one a single
// chapter sends; only this thread stores the replies and rewrites the working file, so every write
// holds a whole project, and the chapters keep the table's order in the file whatever order they
// come back in.
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "modules/generation/ai_engine.h"
#include "modules/generation/chapter_request_pool.h"
#include "modules/generation/concurrency_limit.h"
#include "modules/generation/ebook_generator.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"

using project_sections::chapter_title;
using project_sections::ensure_object;
using project_sections::has_text;

namespace {

// How soon Stop and a closing window are noticed between two replies.
constexpr std::chrono::milliseconds kPollInterval{50};

struct Job {
    int position = 0;  // 1-based place in the table of contents
    qint64 number = 0;
    std::string key;
    QString title;
};

// Stores `text` under `key` so that the table's chapters stand in the table's order: before the
// first chapter that comes later in the table. Members the table does not name stay where they
// are; an existing member (an empty text) is replaced in place.
void store_in_table_order(Json& chapters, const std::string& key, std::string text,
                          const std::unordered_map<std::string, int>& position_of) {
    if (const auto it = chapters.find(key); it != chapters.end()) {
        *it = std::move(text);
        return;
    }
    const int mine = position_of.at(key);
    const auto later = [&](const std::string& other) {
        const auto it = position_of.find(other);
        return it != position_of.end() && it->second > mine;
    };
    bool any_later = false;
    for (auto it = chapters.begin(); it != chapters.end() && !any_later; ++it)
        any_later = later(it.key());
    if (!any_later) {
        chapters[key] = std::move(text);
        return;
    }
    Json ordered = Json::object();
    bool placed = false;
    for (auto it = chapters.begin(); it != chapters.end(); ++it) {
        if (!placed && later(it.key())) {
            ordered[key] = std::move(text);
            placed = true;
        }
        ordered[it.key()] = std::move(it.value());
    }
    chapters = std::move(ordered);
}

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
        pending.push_back({i, *number, json_io::sstr(key), chapter_title(entry)});
        unsettled.insert(i);
    }

    logging::info(QStringLiteral("Writing up to %1 chapters at once").arg(parallel));
    ConcurrencyLimit limit(parallel);
    std::map<int, Job> in_flight;            // by position
    std::map<std::size_t, int> seen_limits;  // 429s already counted, by request
    ChapterRequestPool pool;

    const auto note_rate_limits = [&](std::size_t request, int hits) {
        int& seen = seen_limits[request];
        if (hits <= seen) return;
        seen = hits;
        if (limit.on_rate_limited(request, pool.started()))
            logging::warning(
                QStringLiteral("Rate limited (HTTP 429): chapters in flight now at most %1")
                    .arg(limit.current()));
    };
    const auto store = [&](const Job& job, const QString& text) {
        ensure_object(p.chapters_content, "chapters_content");
        store_in_table_order(p.chapters_content, job.key, json_io::sstr(text), position_of);
        ensure_object(p.generation_status, "generation_status");
        p.generation_status["current_chapter"] = job.position;
        p.save_project();
        unsettled.erase(job.position);
        logging::info(QStringLiteral("Generated chapter %1: %2").arg(job.position).arg(job.title));
    };
    // The progress counts finished chapters and names the one that just finished: several are in
    // flight, so the count, the bar and the named chapter agree only on what is done.
    const auto report = [&](const Job& job) {
        ++settled;
        unsettled.erase(job.position);
        if (progress_callback) progress_callback(settled, n, job.title);
        if (progress_callback_) {
            const int percent =
                static_cast<int>(static_cast<double>(settled) / static_cast<double>(n) * 100.0);
            progress_callback_(
                QStringLiteral("Generating chapter %1/%2: %3").arg(settled).arg(n).arg(job.title),
                percent);
        }
    };
    // Where a stop leaves the walk: the first chapter of the run neither written nor failed.
    const auto first_open_position = [&] { return unsettled.empty() ? n : *unsettled.begin(); };
    // Replies that came back whole before everything was stopped are kept.
    const auto keep_whole_replies = [&](const std::deque<ChapterRequestPool::Outcome>& finished) {
        for (const auto& outcome : finished) {
            const auto job = in_flight.find(outcome.position);
            if (job != in_flight.end() && outcome.text && !outcome.text->isEmpty())
                store(job->second, *outcome.text);
        }
        in_flight.clear();
    };

    for (;;) {
        if (engine_.abort_requested() || stopped(cancel)) {
            const int at = first_open_position();
            // Closing the window raises the Stop token and then aborts the engine: once every
            // request has ended, the abort decides.
            const auto finished = pool.cancel_all();
            if (engine_.abort_requested()) {
                keep_whole_replies(finished);
                logging::warning(QStringLiteral("Step 4 stopped at chapter %1 of %2: the requests "
                                                "were aborted")
                                     .arg(at)
                                     .arg(n));
                return WalkEnd::Aborted;
            }
            // As with one chapter at a time, a reply not yet stored stays unwritten.
            logging::info(
                QStringLiteral("Chapter generation stopped at chapter %1/%2").arg(at).arg(n));
            return WalkEnd::Stopped;
        }
        pool.for_each_in_flight([&](std::size_t request, int, const RequestSignals& seen) {
            note_rate_limits(request, seen.rate_limited.load());
        });
        while (static_cast<int>(pool.in_flight()) < limit.current() && !pending.empty()) {
            Job job = std::move(pending.front());
            pending.pop_front();
            Json chapter_info = Json::object();
            chapter_info["chapter_number"] = job.number;
            chapter_info["chapter_title"] = json_io::sstr(job.title);
            pool.start(job.position, [this, chapter_info, style, add_tables, add_quotes](
                                         const CancelToken& token, RequestSignals& seen) {
                return engine_.generate_chapter_content(chapter_info, style, add_tables, add_quotes,
                                                        token, &seen);
            });
            in_flight.emplace(job.position, std::move(job));
        }
        if (pool.in_flight() == 0) break;

        const auto outcome = pool.next(kPollInterval);
        if (!outcome) continue;
        const auto found = in_flight.find(outcome->position);
        if (found == in_flight.end()) continue;
        const Job job = std::move(found->second);
        in_flight.erase(found);
        note_rate_limits(outcome->request, outcome->rate_limited);
        const bool has_reply = outcome->text && !outcome->text->isEmpty();
        if (engine_.abort_requested()) {
            if (has_reply) store(job, *outcome->text);
            continue;
        }
        if (stopped(cancel)) continue;
        if (has_reply) {
            store(job, *outcome->text);
            if (limit.on_success(outcome->request, pool.started()))
                logging::info(QStringLiteral("Chapters in flight back up to at most %1")
                                  .arg(limit.current()));
        } else {
            logging::error(QStringLiteral("Failed to generate chapter %1").arg(job.position));
        }
        if (outcome->quota_exhausted) {
            // An empty account fails every request alike: stop them all now, not one by one.
            logging::error(QStringLiteral("Step 4 stopped at chapter %1 of %2: the API key has no "
                                          "quota left (insufficient_quota)")
                               .arg(job.position)
                               .arg(n));
            keep_whole_replies(pool.cancel_all());
            return WalkEnd::Finished;
        }
        if (!outcome->notice.isEmpty()) {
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
