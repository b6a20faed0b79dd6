#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Formatting first: it takes a second and a badly formatted change fails before any build.
bash scripts/check-format.sh
# Compiler cache hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# The suite's own build is instrumented with AddressSanitizer and UBSan: one build, every test and
# every corpus of fuzz/ under both, for about the time an uninstrumented run took. (ThreadSanitizer
# cannot share a build with them; it has its own below.) Undefined behaviour and memory errors stop
# the test that meets them. Leaks are reported too, with the few that Qt's platform and font
# libraries keep for the life of the process suppressed in tests/lsan.supp.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIRAVON_WERROR="$werror" \
  -DLIRAVON_SANITIZE=ON
cmake --build build -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"

# The detectors themselves: a read past a heap buffer and a signed overflow must still be reported.
for probe in "ASAN:AddressSanitizer: heap-buffer-overflow" "UBSAN:runtime error: signed integer overflow"; do
  var="LIRAVON_${probe%%:*}_PROBE"
  probe_log="sanitizer-probe-${probe%%:*}.log"
  if env "$var=1" QT_QPA_PLATFORM=offscreen tests/sanitizer_probe_test >"$probe_log" 2>&1 ||
      ! grep -q "${probe#*:}" "$probe_log"; then
    echo "The sanitizers missed the planted fault (see build/$probe_log)" >&2
    exit 1
  fi
done
echo "AddressSanitizer and UBSan: all clean; the planted faults were reported"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# The window, its worker thread and the request abort under ThreadSanitizer: a second,
# instrumented build of the test programs that run threads (ccache keeps repeated runs short).
# Qt, libc and libcurl are not instrumented: their own allocations and reference counts are left out
# (ignore_noninstrumented_modules), their locks still count. die_after_fork=0: the GUI test reads
# the compiled books back through QProcess, whose child only execs the reader.
# LIRAVON_TSAN=0 skips this part.
if [ "${LIRAVON_TSAN:-1}" = "1" ]; then
  cd ..
  tsan_tests=(wizard_flow_test main_window_test chat_client_test ai_engine_test enhance_flow_test
    tools_flow_test stop_test parallel_chapters_test wizard_sharing_test streamed_chapter_test
    pdf_book_test)
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLIRAVON_BUILD_TESTS=ON \
    -DLIRAVON_WERROR="$werror" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
  cmake --build build-tsan -j "$(nproc)" --target "${tsan_tests[@]}"
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 \
ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp"
  export QT_QPA_PLATFORM=offscreen LIRAVON_SOURCE_DIR="$PWD"
  for t in "${tsan_tests[@]}"; do
    echo "ThreadSanitizer: $t"
    "build-tsan/tests/$t"
  done
  # The detector itself: with these options it must still report the window reading the project
  # while the worker writes it.
  probe_log=build-tsan/race-probe.log
  if LIRAVON_RACE_PROBE=1 build-tsan/tests/wizard_flow_test --gtest_filter='*RaceProbe*' \
      >"$probe_log" 2>&1 || ! grep -q "WARNING: ThreadSanitizer: data race" "$probe_log"; then
    echo "ThreadSanitizer missed the planted race (see $probe_log)" >&2
    exit 1
  fi
  echo "ThreadSanitizer: all clean; the planted race was reported"
fi
