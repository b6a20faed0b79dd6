#pragma once

// A book for step 4 against the fake service: chapter texts the service writes and the tests can
// check to the last character, the chapter a request asks for, the service's refusals, and what
// a working file on disk holds.

#include <QString>
#include <mutex>
#include <string>
#include <vector>

#include "platform/json_io.h"
#include "platform/wait_clock.h"
#include "support/fake_service.h"

namespace step4_book {

QString chapter_text(qint64 n);
// Chapters 1 to `chapters`, titled "Judul bab {n}".
Json table_of(int chapters);
// The chapter a chapter request asks for; 0 for any other request.
qint64 chapter_of(const FakeService::Request& request);
FakeService::Answer chapter_answer(qint64 n, int extra_delay_ms = 0);
FakeService::Answer error_answer(int status, const std::string& message, const std::string& type,
                                 const std::string& code);
// 429 rate_limit_exceeded asking to wait `retry_after_s` seconds (Retry-After).
FakeService::Answer rate_limited(long long retry_after_s);
// The chapter numbers of a working file's chapters_content, in the file's order; fails the test
// when the file is not a whole project or a text is not the one the service sent.
std::vector<qint64> chapters_on_disk(const QString& path);
std::vector<qint64> one_to(int n);

// A key limited to `per_minute` chat requests in any 60 seconds of `clock`, as the service counts
// them: a request over the limit gets 429 with Retry-After saying when the oldest counted request
// leaves the window; the others get their chapter.
class RateLimitedKey {
  public:
    RateLimitedKey(const WaitClock& clock, int per_minute);
    FakeService::Answer answer(const FakeService::Request& request);
    // Requests answered with their chapter, and refused, since it was made.
    int accepted() const;
    int refused() const;

  private:
    const WaitClock& clock_;
    const int per_minute_;
    mutable std::mutex mutex_;
    std::vector<double> accepted_at_;  // within the last 60 s
    int accepted_ = 0;
    int refused_ = 0;
};

}  // namespace step4_book
