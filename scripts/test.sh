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

# The window and its worker thread under ThreadSanitizer: a second, instrumented build of just the
# two GUI test programs (ccache keeps repeated runs short). Races inside Qt, libcurl and the fake
# service's HTTP library, none of which are instrumented, are listed in tests/tsan.supp.
# Opt-in (LIRAVON_TSAN=1) until a full run on a clean machine has shown it free of false reports.
if [ "${LIRAVON_TSAN:-0}" = "1" ]; then
  cd ..
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLIRAVON_BUILD_TESTS=ON \
    -DLIRAVON_WERROR="$werror" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
  cmake --build build-tsan -j "$(nproc)" --target wizard_flow_test main_window_test
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
  for t in wizard_flow_test main_window_test; do
    QT_QPA_PLATFORM=offscreen LIRAVON_SOURCE_DIR="$PWD" "build-tsan/tests/$t"
  done
fi
