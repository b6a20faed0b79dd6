// Step 4 against a service that rate-limits: a chapter whose retries ran out on 429 goes back in
// the queue and is written after the others once the service's wait has passed, with a countdown
// on the status line; only after three such rounds is it failed. The engine's clock runs fast, so
// minutes of waiting take moments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "support/engine_fixture.h"
#include "support/step4_book.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace step4_book;

class RateLimitTest : public EngineTest {
  protected:
    void start_with(int parallel, double speed) {
        generator.reset();
        engine.reset();
        start(Json{{"parallel_chapters", parallel}}, true);
        clock = std::make_shared<const WaitClock>(speed);
        engine->set_clock(clock);
        generator->set_progress_callback([this](const QString& message, int percent) {
            std::lock_guard lock(mutex);
            progress.emplace_back(message, percent);
        });
    }

    std::shared_ptr<EbookProject> new_project(int chapters) {
        auto project = generator->create_new_project(QStringLiteral("Ide buku yang dibatasi"));
        project->table_of_contents = table_of(chapters);
        project->save_project();
        log.lines.clear();
        return project;
    }

    static QString working_file(const EbookProject& project) {
        return *project.project_path + QStringLiteral("/project.json");
    }

    // The seconds of every countdown report, in order.
    std::vector<int> countdown() const {
        static const QRegularExpression waiting(QStringLiteral("^Menunggu batas laju: (\\d+) s$"));
        std::vector<int> seconds;
        for (const auto& [message, percent] : progress) {
            const auto m = waiting.match(message);
            if (m.hasMatch()) seconds.push_back(m.captured(1).toInt());
        }
        return seconds;
    }

    // The chapter counts of the progress reports at k > 1 ("Generating chapter {k}/{n}") never
    // go back, nor does the bar.
    void expect_progress_never_goes_back() const {
        static const QRegularExpression counted(QStringLiteral("^Generating chapter (\\d+)/"));
        int count = 0;
        int percent = 0;
        for (const auto& [message, p] : progress) {
            EXPECT_GE(p, percent) << message.toStdString();
            percent = p;
            const auto m = counted.match(message);
            if (!m.hasMatch()) continue;
            EXPECT_GE(m.captured(1).toInt(), count) << message.toStdString();
            count = m.captured(1).toInt();
        }
    }

    std::shared_ptr<const WaitClock> clock;
    std::mutex mutex;
    std::vector<std::pair<QString, int>> progress;
};

TEST_F(RateLimitTest, AKeyOfThreeRequestsAMinuteFinishesTwelveChaptersAtFourInFlight) {
    start_with(4, 100.0);
    RateLimitedKey key(*clock, 3);
    fake.set_answerer([&key](const FakeService::Request& r) { return key.answer(r); });
    auto project = new_project(12);

    const double began = clock->now();
    EXPECT_TRUE(generator->step4_generate_content());
    EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(12));
    EXPECT_EQ(key.accepted(), 12);
    EXPECT_GT(key.refused(), 0);
    // Twelve chapters at three a minute: the last could not start before three minutes.
    EXPECT_GE(clock->now() - began, 180.0);
    EXPECT_THAT(log.lines, Not(Contains(HasSubstr("Failed to generate chapter"))));
    EXPECT_EQ(log.lines.back(), "INFO - All chapters generated successfully");
    expect_progress_never_goes_back();
    EXPECT_EQ(progress.front().first, QStringLiteral("0 dari 12 bab, 4 sedang ditulis"));
}

// A service that answers 429 to every chapter's first request and to the client's two retries,
// asking for the same wait each time: every chapter goes back in the queue once, is asked again
// no sooner than the service said, and is written in table order; one at a time or four at once,
// whether the wait is one the client honours between its own retries (20 s) or one it leaves to
// step 4 (150 s).
TEST_F(RateLimitTest, ChaptersTurnedAwayAreAskedAgainAfterTheWaitAndWrittenInTableOrder) {
    struct Case {
        int parallel;
        long long retry_after_s;
    };
    for (const Case c : {Case{1, 20}, Case{4, 20}, Case{1, 150}, Case{4, 150}}) {
        SCOPED_TRACE(testing::Message()
                     << "k = " << c.parallel << ", Retry-After " << c.retry_after_s << " s");
        progress.clear();
        start_with(c.parallel, 1000.0);
        fake.clear_requests();
        std::mutex asked_mutex;
        std::map<qint64, std::vector<double>> asked_at;  // by chapter, on the clock
        fake.set_answerer([&](const FakeService::Request& r) {
            const qint64 n = chapter_of(r);
            std::lock_guard lock(asked_mutex);
            asked_at[n].push_back(clock->now());
            if (asked_at[n].size() <= 3) return rate_limited(c.retry_after_s);
            return chapter_answer(n);
        });
        auto project = new_project(6);
        EXPECT_TRUE(generator->step4_generate_content());
        EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(6));
        for (const auto& [n, times] : asked_at) {
            ASSERT_EQ(times.size(), 4u) << "chapter " << n;
            EXPECT_GE(times[3] - times[2], double(c.retry_after_s)) << "chapter " << n;
            EXPECT_THAT(log.lines, Contains(QStringLiteral("WARNING - Chapter %1 rate limited "
                                                           "(HTTP 429): tried again after the "
                                                           "others in %2 s (round 1 of 3)")
                                                .arg(n)
                                                .arg(c.retry_after_s)
                                                .toStdString()));
        }
        EXPECT_EQ(asked_at.size(), 6u);
        EXPECT_THAT(log.lines, Not(Contains(HasSubstr("Failed to generate chapter"))));
        // The status line counted the waits down, never from more than the service asked.
        const std::vector<int> seconds = countdown();
        ASSERT_FALSE(seconds.empty());
        for (const int s : seconds) EXPECT_TRUE(s >= 1 && s <= c.retry_after_s) << s;
        if (c.parallel > 1) expect_progress_never_goes_back();
    }
}

// A chapter the service never lets through is failed after three rounds, the others are written,
// and a wait of an hour is cut to ten minutes.
TEST_F(RateLimitTest, AChapterIsFailedAfterThreeRoundsAndNoWaitIsLongerThanTenMinutes) {
    for (const int parallel : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "k = " << parallel);
        progress.clear();
        start_with(parallel, 2000.0);
        fake.clear_requests();
        fake.set_answerer([](const FakeService::Request& r) {
            const qint64 n = chapter_of(r);
            return n == 2 ? rate_limited(3600) : chapter_answer(n);
        });
        auto project = new_project(4);
        EXPECT_FALSE(generator->step4_generate_content());
        EXPECT_EQ(chapters_on_disk(working_file(*project)), (std::vector<qint64>{1, 3, 4}));
        std::map<qint64, int> asked;
        for (const auto& r : fake.step_requests()) ++asked[chapter_of(r)];
        // Three tries (the client's two retries) in each of four rounds.
        EXPECT_EQ(asked, (std::map<qint64, int>{{1, 1}, {2, 12}, {3, 1}, {4, 1}}));
        for (int round = 1; round <= 3; ++round) {
            EXPECT_THAT(log.lines, Contains(QStringLiteral("WARNING - Chapter 2 rate limited "
                                                           "(HTTP 429): tried again after the "
                                                           "others in 600 s (round %1 of 3)")
                                                .arg(round)
                                                .toStdString()));
        }
        EXPECT_THAT(log.lines, Contains("ERROR - Failed to generate chapter 2"));
        // Ten minutes (read a moment later), not the hour asked for.
        const std::vector<int> seconds = countdown();
        ASSERT_FALSE(seconds.empty());
        const int longest = *std::max_element(seconds.begin(), seconds.end());
        EXPECT_LE(longest, 600);
        EXPECT_GE(longest, 500);
    }
}

// An empty account is no rate limit: nothing is tried again.
TEST_F(RateLimitTest, AnEmptyAccountIsNotTriedAgain) {
    for (const int parallel : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "k = " << parallel);
        start_with(parallel, 2000.0);
        fake.clear_requests();
        fake.set_answerer([](const FakeService::Request& r) {
            const qint64 n = chapter_of(r);
            if (n != 2) return chapter_answer(n);
            return error_answer(429, "You exceeded your current quota.", "insufficient_quota",
                                "insufficient_quota");
        });
        new_project(2);
        EXPECT_FALSE(generator->step4_generate_content());
        std::map<qint64, int> asked;
        for (const auto& r : fake.step_requests()) ++asked[chapter_of(r)];
        EXPECT_EQ(asked[2], 1);
        EXPECT_THAT(log.lines, Not(Contains(HasSubstr("tried again after the others"))));
    }
}

}  // namespace
