#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Compiler cache hits across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLIRAVON_WERROR="$werror"
cmake --build build -j "$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"

# The window, its worker thread and the request abort under ThreadSanitizer: a second,
# instrumented build of the test programs that run threads (ccache keeps repeated runs short).
# Qt, libc and libcurl are not instrumented: their own allocations and reference counts are left out
# (ignore_noninstrumented_modules), their locks still count. die_after_fork=0: the GUI test reads
# the compiled books back through QProcess, whose child only execs the reader.
# LIRAVON_TSAN=0 skips this part.
if [ "${LIRAVON_TSAN:-1}" = "1" ]; then
  cd ..
  tsan_tests=(wizard_flow_test main_window_test chat_client_test ai_engine_test enhance_flow_test
    stop_test)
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
