// The sanitizers' own checks, so that a change of build flags or options cannot silence them: a
// read past the end of a heap buffer and a signed overflow. scripts/test.sh runs each alone in the
// instrumented build with its variable set and requires the report; elsewhere they are skipped.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <climits>
#include <memory>

namespace {

TEST(SanitizerProbe, ReadPastTheEndOfAHeapBufferIsReported) {
    if (qEnvironmentVariableIntValue("LIRAVON_ASAN_PROBE") != 1)
        GTEST_SKIP() << "run by the sanitizer step of the test command";
    auto buffer = std::make_unique<char[]>(16);
    volatile int past_the_end = 16;
    volatile char read = buffer[past_the_end];
    (void)read;
}

TEST(SanitizerProbe, SignedOverflowIsReported) {
    if (qEnvironmentVariableIntValue("LIRAVON_UBSAN_PROBE") != 1)
        GTEST_SKIP() << "run by the sanitizer step of the test command";
    volatile int big = INT_MAX;
    volatile int sum = big + 1;
    (void)sum;
}

}  // namespace
