/*
 * Supplies predictable chapters for a fake text service and checks that they reach the saved file
 * intact. Everything depends on chapter_text(): an answer carries the text for a chapter number,
 * and chapters_on_disk() compares each saved text with the same formula, so a mixed-up or altered
 * chapter fails the test. RateLimitedKey adds a limit on accepted requests in a sliding 60-second
 * window, measured on the clock it is given.
 */
#include "support/step4_book.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "support/temp_workdir.h"

namespace step4_book {

QString chapter_text(qint64 n) {
    return QStringLiteral("## Bab %1\n\nIsi bab nomor %1, utuh. ✍️").arg(n);
}

Json table_of(int chapters) {
    Json toc = Json::array();
    for (int n = 1; n <= chapters; ++n)
        toc.push_back(Json{{"chapter_number", n},
                           {"chapter_title", QStringLiteral("Judul bab %1").arg(n).toStdString()}});
    return toc;
}

qint64 chapter_of(const FakeService::Request& request) {
    static const QRegularExpression chapter(QStringLiteral("BAB (\\d+):"));
    // A body that is not an object is replaced by null, because value() throws on other types.
    const Json& messages =
        request.json.is_object() ? request.json.value("messages", Json()) : Json();
    if (!messages.is_array() || messages.empty()) return 0;
    // The number is read from the last message: "BAB 12:" gives 12, and 0 means no chapter was
    // found.
    const auto m = chapter.match(json_io::qstr(messages.back().value("content", "")));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

FakeService::Answer chapter_answer(qint64 n, int extra_delay_ms) {
    FakeService::Answer answer =
        FakeService::Answer::with(200, FakeService::completion_body(chapter_text(n)));
    answer.delay_ms = extra_delay_ms;
    return answer;
}

FakeService::Answer error_answer(int status, const std::string& message, const std::string& type,
                                 const std::string& code) {
    return FakeService::Answer::with(
        status,
        Json{{"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", code}}}}
            .dump());
}

FakeService::Answer rate_limited(long long retry_after_s) {
    FakeService::Answer answer =
        error_answer(429, "Rate limit reached for nova-chat-1 on requests per min (RPM): Limit 3.",
                     "requests", "rate_limit_exceeded");
    answer.headers.emplace_back("retry-after", std::to_string(retry_after_s));
    return answer;
}

std::vector<qint64> chapters_on_disk(const QString& path) {
    QString error;
    const auto doc = json_io::parse(read_all(path), &error);
    EXPECT_TRUE(doc && doc->is_object()) << error.toStdString();
    if (!doc || !doc->is_object()) return {};
    for (const char* section :
         {"metadata", "table_of_contents", "chapters_content", "generation_status"})
        EXPECT_TRUE(doc->contains(section)) << section;
    std::vector<qint64> numbers;
    const Json chapters = doc->value("chapters_content", Json::object());
    for (const auto& [key, text] : chapters.items()) {
        const qint64 n = QString::fromStdString(key).toLongLong();
        // A wrong text fails the test, yet the number is still returned, so callers can check the
        // set of chapters separately.
        EXPECT_EQ(text, chapter_text(n).toStdString()) << "chapter " << n;
        numbers.push_back(n);
    }
    return numbers;
}

std::vector<qint64> one_to(int n) {
    std::vector<qint64> all;
    for (int i = 1; i <= n; ++i) all.push_back(i);
    return all;
}

RateLimitedKey::RateLimitedKey(const WaitClock& clock, int per_minute)
    : clock_(clock), per_minute_(per_minute) {}

FakeService::Answer RateLimitedKey::answer(const FakeService::Request& request) {
    std::lock_guard lock(mutex_);
    const double now = clock_.now();
    // An entry exactly 60 seconds old has expired: one accepted at 0 no longer counts at 60.
    std::erase_if(accepted_at_, [now](double at) { return at <= now - 60.0; });
    if (static_cast<int>(accepted_at_.size()) >= per_minute_) {
        ++refused_;
        const double oldest = *std::min_element(accepted_at_.begin(), accepted_at_.end());
        // With a limit of 3 and requests accepted at 0, 10 and 20, one at 30.5 is told to wait
        // ceil(0 + 60 - 30.5) = 30 seconds. Refused requests are not stored, so they do not
        // prolong the wait.
        return rate_limited(std::max<long long>(1, std::llround(std::ceil(oldest + 60.0 - now))));
    }
    accepted_at_.push_back(now);
    ++accepted_;
    return chapter_answer(chapter_of(request));
}

int RateLimitedKey::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

int RateLimitedKey::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace step4_book
