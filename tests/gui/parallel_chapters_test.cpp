// Step 4 with several chapters in flight: every chapter written, each write of the working file a
// whole project in table order, fewer in flight after a 429, everything stopped at once by an empty
// account, by Stop and by closing the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <set>

#include "app/services.h"
#include "modules/generation/concurrency_limit.h"
#include "platform/logging.h"
#include "support/app_fixture.h"
#include "support/chapter_box.h"
#include "support/engine_fixture.h"
#include "support/step4_book.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace step4_book;

constexpr int kChapters = 30;

Json read_json(const QString& path) { return Json::parse(read_all(path).toStdString()); }

// ---------------------------------------------------------------------------------------------

TEST(ConcurrencyLimit, HalvesOncePerBurstAndClimbsBackOnePerWindow) {
    ConcurrencyLimit limit(4);
    EXPECT_EQ(limit.current(), 4);
    // Requests 0-3 in flight; two of them meet a 429: one halving for the burst.
    EXPECT_TRUE(limit.on_rate_limited(2, 4));
    EXPECT_FALSE(limit.on_rate_limited(3, 4));
    EXPECT_EQ(limit.current(), 2);
    // Successes of requests started before the decrease do not count towards the increase.
    EXPECT_FALSE(limit.on_success(0, 4));
    EXPECT_FALSE(limit.on_success(1, 4));
    // Two successes under a limit of two: three.
    EXPECT_FALSE(limit.on_success(4, 6));
    EXPECT_TRUE(limit.on_success(5, 6));
    EXPECT_EQ(limit.current(), 3);
    // A 429 of a request started under the new limit halves again, never below one.
    EXPECT_TRUE(limit.on_rate_limited(6, 9));
    EXPECT_EQ(limit.current(), 1);
    EXPECT_FALSE(limit.on_rate_limited(9, 10));
    EXPECT_EQ(limit.current(), 1);
    // Back up one per window of successes, never past the ceiling.
    std::size_t next = 10;
    const auto succeed = [&] {
        ++next;  // requests 0 to next - 1 have started
        return limit.on_success(next - 1, next);
    };
    // A limit of L needs L successes to become L + 1.
    for (int expected : {2, 3, 4}) {
        for (int i = 0; i < expected - 2; ++i) EXPECT_FALSE(succeed());
        EXPECT_TRUE(succeed());
        EXPECT_EQ(limit.current(), expected);
    }
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(succeed());
    EXPECT_EQ(limit.current(), 4);
    EXPECT_EQ(ConcurrencyLimit(0).current(), 1);
}

// ---------------------------------------------------------------------------------------------
// The pipeline against the fake service, four chapters at once, each reply after 500 ms.

class ParallelStep4Test : public EngineTest {
  protected:
    void SetUp() override {
        start(Json{{"parallel_chapters", 4}}, true);
        fake.set_latency_ms(500);
    }

    std::shared_ptr<EbookProject> new_project(int chapters = kChapters) {
        auto project = generator->create_new_project(QStringLiteral("Ide buku paralel"));
        project->table_of_contents = table_of(chapters);
        project->save_project();
        log.lines.clear();
        return project;
    }

    static QString working_file(const EbookProject& project) {
        return *project.project_path + QStringLiteral("/project.json");
    }

    // The request bodies for each chapter, in the order they arrived.
    std::vector<std::pair<qint64, std::string>> chapter_requests() const {
        std::vector<std::pair<qint64, std::string>> out;
        for (const auto& r : fake.step_requests()) out.emplace_back(chapter_of(r), r.body);
        return out;
    }

    // Log lines containing `part`.
    std::vector<std::string> lines_with(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& line : log.lines)
            if (line.find(part) != std::string::npos) out.push_back(line);
        return out;
    }
};

TEST_F(ParallelStep4Test, EveryChapterIsWrittenAndEachWriteHoldsAWholeProjectInTableOrder) {
    // What one chapter at a time sends, for comparison (no latency: only the bodies matter).
    fake.set_latency_ms(0);
    settings->set(QStringLiteral("parallel_chapters"), 1);
    fake.set_answerer([](const FakeService::Request& r) { return chapter_answer(chapter_of(r)); });
    new_project();
    ASSERT_TRUE(generator->step4_generate_content());
    std::multiset<std::string> one_at_a_time;
    for (const auto& [n, body] : chapter_requests()) one_at_a_time.insert(body);
    ASSERT_EQ(one_at_a_time.size(), size_t(kChapters));
    fake.clear_requests();

    // Four at once; every fifth chapter takes longer, so replies overtake each other.
    fake.set_latency_ms(500);
    settings->set(QStringLiteral("parallel_chapters"), 4);
    fake.set_answerer([](const FakeService::Request& r) {
        const qint64 n = chapter_of(r);
        return chapter_answer(n, n % 5 == 1 ? 700 : 0);
    });
    fake.reset_peak_in_flight();
    auto project = new_project();
    std::vector<qint64> written;
    std::vector<std::vector<qint64>> files;
    const int observer = logging::add_observer([&](logging::Level, const QString& message) {
        static const QRegularExpression generated(QStringLiteral("^Generated chapter (\\d+): "));
        const auto m = generated.match(message);
        if (!m.hasMatch()) return;
        written.push_back(m.captured(1).toLongLong());
        files.push_back(chapters_on_disk(working_file(*project)));
    });
    std::vector<std::pair<QString, int>> progress;
    generator->set_progress_callback(
        [&](const QString& message, int percent) { progress.emplace_back(message, percent); });
    const bool finished = generator->step4_generate_content();
    logging::remove_observer(observer);

    EXPECT_TRUE(finished);
    EXPECT_EQ(fake.peak_in_flight(), 4);
    // Each chapter asked once, with exactly the request one chapter at a time sends.
    std::multiset<std::string> bodies;
    for (const auto& [n, body] : chapter_requests()) bodies.insert(body);
    EXPECT_EQ(bodies, one_at_a_time);

    // Replies came out of table order, yet after every write the file held a whole project whose
    // chapters were exactly those written so far, in table order.
    ASSERT_EQ(written.size(), size_t(kChapters));
    EXPECT_FALSE(std::is_sorted(written.begin(), written.end()));
    std::vector<qint64> so_far;
    for (size_t i = 0; i < files.size(); ++i) {
        so_far.push_back(written[i]);
        std::sort(so_far.begin(), so_far.end());
        EXPECT_EQ(files[i], so_far) << "after write " << i + 1;
    }
    EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(kChapters));
    EXPECT_EQ(read_json(working_file(*project))["generation_status"]["content_generated"], true);

    // From the first moment the progress says how many are being written; then it counts
    // finished chapters, names the one just written, and only rises.
    ASSERT_EQ(progress.size(), size_t(kChapters + 1));
    EXPECT_EQ(progress[0], std::make_pair(QStringLiteral("0 dari 30 bab, 4 sedang ditulis"), 0));
    for (int i = 1; i <= kChapters; ++i) {
        const auto& [message, percent] = progress[size_t(i)];
        EXPECT_EQ(message, QStringLiteral("Generating chapter %1/%2: Judul bab %3")
                               .arg(i)
                               .arg(kChapters)
                               .arg(written[size_t(i - 1)]));
        EXPECT_EQ(percent, int(double(i) / kChapters * 100.0));
    }
    EXPECT_EQ(progress.back().second, 100);
}

TEST_F(ParallelStep4Test, AfterARateLimitBurstFewerAreInFlightAndEveryChapterIsStillWritten) {
    // Chapters 9 to 12 meet a 429 on their first request; the client retries them after 200 ms.
    const std::set<qint64> burst = {9, 10, 11, 12};
    std::mutex mutex;
    std::set<qint64> asked;
    fake.set_answerer([&](const FakeService::Request& r) {
        const qint64 n = chapter_of(r);
        std::lock_guard lock(mutex);
        if (burst.count(n) && asked.insert(n).second) {
            auto answer = error_answer(
                429, "Rate limit reached for gpt-4o-mini on requests per min (RPM): Limit 3.",
                "requests", "rate_limit_exceeded");
            answer.headers.emplace_back("retry-after-ms", "200");
            return answer;
        }
        return chapter_answer(n);
    });
    auto project = new_project();
    EXPECT_TRUE(generator->step4_generate_content());
    EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(kChapters));

    // The concurrency the service saw: before the burst, and for the first new chapters after it.
    const auto requests = fake.step_requests();
    int before = 0;
    int after = 0;
    int after_count = 0;
    int rate_limited = 0;
    bool burst_seen = false;
    std::set<qint64> seen;
    for (const auto& r : requests) {
        const qint64 n = chapter_of(r);
        const bool first = seen.insert(n).second;
        if (burst.count(n)) {
            burst_seen = true;
            rate_limited += first;
        } else if (!burst_seen) {
            before = std::max(before, r.in_flight);
        } else if (first && n > 12 && after_count < 3) {
            after = std::max(after, r.in_flight);
            ++after_count;
        }
    }
    EXPECT_EQ(rate_limited, 4);
    EXPECT_EQ(requests.size(), size_t(kChapters + 4));  // each burst chapter asked twice
    EXPECT_EQ(before, 4);
    EXPECT_EQ(after_count, 3);
    EXPECT_LE(after, 3);
    EXPECT_LT(after, before);
    EXPECT_THAT(log.lines,
                Contains("WARNING - Rate limited (HTTP 429): chapters in flight now at most 2"));
    EXPECT_THAT(log.lines, Not(Contains(HasSubstr("Failed to generate chapter"))));
}

TEST_F(ParallelStep4Test, AnEmptyAccountStopsEveryRequestAtOnceAndKeepsWhatWasWritten) {
    fake.set_answerer([](const FakeService::Request& r) {
        const qint64 n = chapter_of(r);
        if (n != 7) return chapter_answer(n);
        return error_answer(429,
                            "You exceeded your current quota, please check your plan and billing "
                            "details.",
                            "insufficient_quota", "insufficient_quota");
    });
    auto project = new_project();
    EXPECT_FALSE(generator->step4_generate_content());

    // Chapter 7 goes out once 1 to 3 are back; 4 may come back before or after its answer. Those
    // in flight beside it were cut off, not waited for (their replies would have come 500 ms
    // later and been kept), and nothing more was asked.
    const std::vector<qint64> kept = chapters_on_disk(working_file(*project));
    EXPECT_TRUE(kept == one_to(3) || kept == one_to(4)) << kept.size();
    EXPECT_EQ(lines_with("INFO - Generated chapter").size(), kept.size());
    std::set<qint64> asked;
    for (const auto& [n, body] : chapter_requests()) EXPECT_TRUE(asked.insert(n).second) << n;
    EXPECT_LE(*asked.rbegin(), 8);
    EXPECT_TRUE(asked.count(7));
    // Every other request the service saw was cut off (one started last may have been stopped
    // before it was even sent).
    const auto aborted = lines_with("Request was aborted.");
    EXPECT_GE(aborted.size(), asked.size() - 1 - kept.size());
    EXPECT_LE(aborted.size(), 4u);
    EXPECT_EQ(lines_with("Failed to generate chapter"),
              std::vector<std::string>{"ERROR - Failed to generate chapter 7"});
    EXPECT_THAT(log.lines, Contains("ERROR - Step 4 stopped at chapter 7 of 30: the API key has no "
                                    "quota left (insufficient_quota)"));
    EXPECT_EQ(
        log.lines.back(),
        QStringLiteral("ERROR - %1 of 30 chapters failed").arg(30 - kept.size()).toStdString());
    EXPECT_EQ(read_json(working_file(*project))["generation_status"]["content_generated"], false);

    // Another run writes only the chapters still missing.
    fake.clear_requests();
    fake.set_answerer([](const FakeService::Request& r) { return chapter_answer(chapter_of(r)); });
    fake.set_latency_ms(0);
    EXPECT_TRUE(generator->step4_generate_content());
    EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(kChapters));
    EXPECT_EQ(fake.step_request_count(), kChapters - kept.size());
}

// Stop keeps every reply that has arrived, also those the walk had not stored yet: here the walk is
// held while it reports chapter 1, replies 2 to 4 come in meanwhile, and then Stop is pressed.
TEST_F(ParallelStep4Test, StopKeepsEveryReplyThatHasArrived) {
    fake.set_latency_ms(0);
    fake.set_answerer([](const FakeService::Request& r) {
        const qint64 n = chapter_of(r);
        return chapter_answer(n, n == 1 ? 0 : 200);
    });
    auto project = new_project(10);
    const CancelToken cancel = make_cancel_token();
    const auto hold_then_stop = [&](int written, int, const QString&) {
        if (written != 1) return;
        // Replies 2 to 4 come 200 ms after chapter 1's: give them time to be read whole.
        QThread::msleep(1200);
        cancel->store(true);
    };
    EXPECT_FALSE(generator->step4_generate_content(hold_then_stop, false, false, cancel));
    EXPECT_EQ(fake.step_request_count(), 4u);
    EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(4));
    EXPECT_EQ(lines_with("INFO - Generated chapter").size(), 4u);
    EXPECT_THAT(log.lines, Contains("INFO - Chapter generation stopped at chapter 5/10"));
}

// A chapter text stored earlier stays where it is; a chapter the table does not name stays too,
// and a failed chapter is reported as with one at a time while the others are kept.
TEST_F(ParallelStep4Test, SkipsWrittenChaptersKeepsStrangersAndReportsAFailedChapter) {
    fake.set_latency_ms(50);
    fake.set_answerer([](const FakeService::Request& r) {
        const qint64 n = chapter_of(r);
        if (n == 3) return error_answer(400, "Bad request", "invalid_request_error", "");
        return chapter_answer(n);
    });
    auto project = new_project(6);
    project->chapters_content = Json{{"99", "Bab lama dari daftar isi sebelumnya."},
                                     {"2", ""},
                                     {"5", chapter_text(5).toStdString()}};
    project->save_project();
    log.lines.clear();
    EXPECT_FALSE(generator->step4_generate_content());

    std::vector<std::string> keys;
    const Json chapters = read_json(working_file(*project))["chapters_content"];
    for (const auto& [key, text] : chapters.items()) keys.push_back(key);
    // "2" was there (empty) and is filled in place; 1 goes before it, 4 before 5, 6 at the end;
    // "99" stays first.
    EXPECT_EQ(keys, (std::vector<std::string>{"99", "1", "2", "4", "5", "6"}));
    EXPECT_EQ(read_json(working_file(*project))["chapters_content"]["2"],
              chapter_text(2).toStdString());
    EXPECT_EQ(fake.step_request_count(), 5u);  // 1, 2, 3, 4, 6
    EXPECT_EQ(lines_with("Failed to generate chapter"),
              std::vector<std::string>{"ERROR - Failed to generate chapter 3"});
    EXPECT_EQ(log.lines.back(), "ERROR - 1 of 6 chapters failed");
}

// ---------------------------------------------------------------------------------------------
// The window: Stop and closing during a run with four chapters at once.

class ParallelWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.start(AppFixture::test_key, Json{{"parallel_chapters", 4}});
        app.window->show();
        project = app.services->ebook_generator.create_new_project(QStringLiteral("Ide panjang"));
        project->table_of_contents = table_of(10);
        project->save_project();
        // Chapters 1 to 3 come at once, every other one never: Stop or close must cut them off.
        app.service.set_answerer([](const FakeService::Request& r) {
            const qint64 n = chapter_of(r);
            return chapter_answer(n, n <= 3 ? 0 : 120000);
        });
        auto* start = app.find<QPushButton>(QStringLiteral("btn_generate_chapters"));
        start->setEnabled(true);
        app.dialogs.expect(UserDialogs::Kind::Question, QStringLiteral("yes"));
        start->click();
        // Four at once: 1-4 first, then 5-7 as 1-3 come back; 4-7 then hang.
        ASSERT_TRUE(spin_until([&] { return app.service.step_request_count() == 7; }));
        ASSERT_TRUE(spin_until([&] { return app.service.peak_in_flight() == 4; }));
    }

    QString working_file() const {
        return *project->project_path + QStringLiteral("/project.json");
    }

    AppFixture app;
    std::shared_ptr<EbookProject> project;
};

TEST_F(ParallelWindowTest, StopCutsOffEveryRequestInFlightAndKeepsTheWrittenChapters) {
    ASSERT_TRUE(spin_until([&] { return chapters_on_disk(working_file()).size() == 3; }));
    auto* stop = app.find<QPushButton>(QStringLiteral("btn_stop"));
    ASSERT_TRUE(stop->isEnabled());
    app.dialogs.expect(UserDialogs::Kind::Information);
    stop->click();
    // Well before any hanging reply: the requests were cut off, not waited for.
    ASSERT_TRUE(spin_until([&] { return app.dialogs.records.size() == 2; }, 20000));
    EXPECT_EQ(app.dialogs.records.back().text,
              QStringLiteral("Dihentikan: 3 dari 10 bab sudah ditulis."));
    EXPECT_EQ(chapters_on_disk(working_file()), one_to(3));
    EXPECT_EQ(app.service.step_request_count(), 7u);
    EXPECT_FALSE(app.window->generator_thread->isRunning());
    // The preview lists the whole book and shows the three chapters that came.
    auto* combo = app.find<QComboBox>(QStringLiteral("preview_chapter_combo"));
    auto* view = app.find<QTextEdit>(QStringLiteral("preview_text"));
    ASSERT_EQ(chapter_box::count(combo), 10);
    for (int i = 0; i < 4; ++i) {
        chapter_box::choose(combo, i);
        EXPECT_EQ(view->toPlainText(),
                  i < 3 ? chapter_text(i + 1) : QStringLiteral("(Bab ini belum digenerate)"));
    }
}

TEST_F(ParallelWindowTest, ClosingCutsOffEveryRequestInFlightAndKeepsTheWrittenChapters) {
    ASSERT_TRUE(spin_until([&] { return chapters_on_disk(working_file()).size() == 3; }));
    app.dialogs.expect(UserDialogs::Kind::Question, QStringLiteral("yes"));
    app.window->close();
    EXPECT_FALSE(app.window->generator_thread->isRunning());
    EXPECT_EQ(chapters_on_disk(working_file()), one_to(3));
    EXPECT_EQ(app.service.step_request_count(), 7u);
    const QString log = QString::fromUtf8(read_all(QStringLiteral("logs/app.log")));
    EXPECT_EQ(log.count(QStringLiteral("Request was aborted.")), 4) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        " - WARNING - Step 4 stopped at chapter 4 of 10: the requests were aborted\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral(" - INFO - Application closed\n")));
}

}  // namespace
