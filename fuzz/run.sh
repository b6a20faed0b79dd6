#!/usr/bin/env bash
# A fuzzing campaign: builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in
# build-fuzz/ and fuzzes them one after another, each for the given number of seconds of wall
# time, at normal priority. Each target starts from its corpus in fuzz/corpus/<target>/ and grows a
# working corpus in build-fuzz/corpus/<target>/, kept between campaigns. A finding ends that
# target's turn (the next target goes on) and is saved in build-fuzz/findings/<target>/.
# Per target it prints executions per second, edges covered (libFuzzer's cov), the time run and the
# findings, and writes the same table, in Markdown, to build-fuzz/campaign.md. Logs of the last
# campaign: build-fuzz/logs/<target>.log.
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
cmake --build "$build" -j 2 --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/logs"
# clear_shadow_mmap_threshold: shadow memory is cleared in place, not handed back to the system and
# faulted in again; large buffers (Qt's PDF engine takes two of 10 MB per page) otherwise cost
# thousands of page faults a run. Leaks are not looked for (Qt's caches look like them), so
# libFuzzer need not run an input twice to count its allocations (-detect_leaks=0).
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:clear_shadow_mmap_threshold=1073741824"
export QT_QPA_PLATFORM=offscreen
table="$build/campaign.md"
{
  echo "Campaign of $(date -u '+%Y-%m-%d %H:%M UTC'), ${seconds} s per target, $(nproc) cores," \
    "load average before it: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  echo
  echo "| target | exec/s | edges (cov) | time run | runs | findings |"
  echo "|---|---:|---:|---:|---:|---|"
} >"$table"
printf '%-22s %8s %8s %9s %10s  %s\n' target exec/s cov time runs findings
for t in "${targets[@]}"; do
  # The writers' books are bounded by their input: a smaller one keeps them at many runs a second
  # (the PDF's layout is bounded by the target's budget as well).
  case "$t" in pdf) max_len=4096 ;; docx | epub) max_len=16384 ;; *) max_len=65536 ;; esac
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  log="$build/logs/$t.log"
  before="$(find "$build/findings/$t" -type f | wc -l)"
  start="$(date +%s)"
  status=0
  # libFuzzer stops itself after max_total_time of wall time; the outer limit ends a run that hangs
  # outside its reach (loading the corpus, an input past -timeout).
  timeout -s INT -k 30 $((seconds + 120)) "$build/fuzz/fuzz_$t" "$build/corpus/$t" \
    "$root/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -max_len="$max_len" -detect_leaks=0 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" >"$log" 2>&1 || status=$?
  elapsed=$(($(date +%s) - start))
  execs="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  cov="$(grep -oE ' cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || true)"
  found=$(($(find "$build/findings/$t" -type f | wc -l) - before))
  verdict="none"
  if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
    verdict="$found (exit $status), see build-fuzz/findings/$t/ and build-fuzz/logs/$t.log"
  fi
  printf '%-22s %8s %8s %8ss %10s  %s\n' "fuzz_$t" "${execs:-?}" "${cov:-?}" "$elapsed" \
    "${runs:-?}" "$verdict"
  echo "| $t | ${execs:-?} | ${cov:-?} | ${elapsed} s | ${runs:-?} | $verdict |" >>"$table"
done
echo "Table written to $table"
