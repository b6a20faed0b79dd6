#!/usr/bin/env bash
# A fuzzing campaign: builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in
# build-fuzz/ and fuzzes them one after another, each for the given number of seconds, at the
# lowest priority. Each target starts from its corpus in fuzz/corpus/<target>/ and grows a working
# corpus in build-fuzz/corpus/<target>/, kept between campaigns. A finding ends that target's turn
# (the next target goes on) and is saved in build-fuzz/findings/<target>/. Logs:
# build-fuzz/logs/<target>.log; one summary line per target on standard output.
#
#   bash fuzz/run.sh SECONDS_PER_TARGET [TARGET...]     (targets: the names in fuzz/targets/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: fuzz/run.sh SECONDS_PER_TARGET [TARGET...]}"
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DLIRAVON_BUILD_TESTS=OFF -DLIRAVON_BUILD_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
nice -n 19 cmake --build "$build" -j 2 --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/logs"
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export QT_QPA_PLATFORM=offscreen
for t in "${targets[@]}"; do
  # The writers lay out whole books: smaller inputs keep them at a useful number of runs.
  case "$t" in pdf | docx) max_len=16384 ;; *) max_len=65536 ;; esac
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  log="$build/logs/$t.log"
  echo "fuzz_$t: ${seconds}s"
  status=0
  # The time-out is wall time, which a busy machine stretches at this priority; the writers' own
  # check of processor time is the tighter bound.
  nice -n 19 "$build/fuzz/fuzz_$t" "$build/corpus/$t" "$root/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=300 -rss_limit_mb=4096 -max_len="$max_len" \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    >>"$log" 2>&1 || status=$?
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)"
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)"
  verdict="no finding"
  [ "$status" -eq 0 ] || verdict="FINDING (exit $status), see $build/findings/$t/"
  echo "fuzz_$t: ${runs:-?} runs, ${cov:-no coverage line}, $verdict"
done
