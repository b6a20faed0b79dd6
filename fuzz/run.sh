#!/usr/bin/env bash
# A fuzzing campaign: builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in
# build-fuzz/ and fuzzes them one after another, each for the given number of seconds of wall
# time, at normal priority. Each target starts from its corpus in fuzz/corpus/<target>/ and grows a
# working corpus in build-fuzz/corpus/<target>/, kept between campaigns. A finding ends that
# target's turn (the next target goes on) and is saved in build-fuzz/findings/<target>/. The PDF
# target is fuzzed from a build without AddressSanitizer (see without_asan below).
# Per target it prints executions per second (and per second of processor time, what an idle core
# would give), edges covered (libFuzzer's cov), the time run and the findings, and writes the same
# table, in Markdown, to build-fuzz/campaign.md. Logs of the last campaign: build-fuzz/logs/.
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

# Fuzzed without AddressSanitizer, from a second build: Qt's PDF engine takes two 10 MB buffers per
# page, which AddressSanitizer maps and poisons afresh, most of a PDF run's time. What such a
# target's corpus has grown to is then run once more under AddressSanitizer: every input that
# reached new code is checked for memory errors too.
without_asan=" pdf "

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-fuzz"
build_fast="$root/build-fuzz-ubsan"
configure() { # folder, sanitizers
  local flags="-fsanitize=fuzzer-no-link,$2 -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DLIRAVON_BUILD_TESTS=OFF -DLIRAVON_BUILD_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$2" >/dev/null
}
configure "$build" address,undefined
cmake --build "$build" -j 2 --target "${targets[@]/#/fuzz_}"
fast=()
for t in "${targets[@]}"; do
  if [[ "$without_asan" == *" $t "* ]]; then fast+=("fuzz_$t"); fi
done
if [ ${#fast[@]} -gt 0 ]; then
  configure "$build_fast" undefined
  cmake --build "$build_fast" -j 2 --target "${fast[@]}"
fi

mkdir -p "$build/logs"
# Page faults are most of a run's cost here: shadow memory is cleared in place instead of handed
# back to the system and faulted in again (clear_shadow_mmap_threshold), and freed memory waits in
# a quarantine of 32 MB, not 256, before it is reused: enough to catch a use after free within a
# run. Leaks are not looked for (Qt's caches look like them), so libFuzzer need not run an input
# twice to count its allocations (-detect_leaks=0).
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:quarantine_size_mb=32"
ASAN_OPTIONS+=":clear_shadow_mmap_threshold=1073741824"
export QT_QPA_PLATFORM=offscreen
table="$build/campaign.md"
{
  echo "Campaign of $(date -u '+%Y-%m-%d %H:%M UTC'), ${seconds} s per target, $(nproc) cores," \
    "load average before it: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  echo
  echo "| target | exec/s | runs/CPU s | edges (cov) | time run | runs | findings |"
  echo "|---|---:|---:|---:|---:|---:|---|"
} >"$table"
printf '%-22s %8s %10s %8s %9s %10s  %s\n' target exec/s runs/CPU-s cov time runs findings
for t in "${targets[@]}"; do
  # The writers' books are bounded by their input: a smaller one keeps them at many runs a second
  # (the PDF's layout is bounded by the target's budget as well).
  case "$t" in pdf | docx | epub) max_len=4096 ;; *) max_len=65536 ;; esac
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  log="$build/logs/$t.log"
  before="$(find "$build/findings/$t" -type f | wc -l)"
  start="$(date +%s)"
  status=0
  # libFuzzer stops itself after max_total_time of wall time; the outer limit ends a run that hangs
  # outside its reach (loading the corpus, an input past -timeout).
  binary="$build/fuzz/fuzz_$t"
  if [[ "$without_asan" == *" $t "* ]]; then binary="$build_fast/fuzz/fuzz_$t"; fi
  /usr/bin/time -o "$build/logs/$t.cpu" -f '%U %S' \
    timeout -s INT -k 30 $((seconds + 120)) "$binary" "$build/corpus/$t" \
    "$root/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -max_len="$max_len" -detect_leaks=0 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" >"$log" 2>&1 || status=$?
  elapsed=$(($(date +%s) - start))
  if [[ "$without_asan" == *" $t "* ]] && [ "$status" -eq 0 ]; then
    "$build/fuzz/fuzz_$t" "$build/corpus/$t" -runs=0 -detect_leaks=0 -close_fd_mask=3 \
      -artifact_prefix="$build/findings/$t/" >"$build/logs/$t-asan.log" 2>&1 || status=$?
  fi
  execs="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  cov="$(grep -oE ' cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || true)"
  # Runs per second of processor time: what an idle core would give, on a machine others share.
  per_cpu="$(awk -v runs="${runs:-0}" '{ cpu = $1 + $2; if (cpu > 0) printf "%d", runs / cpu }' \
    "$build/logs/$t.cpu" 2>/dev/null || true)"
  found=$(($(find "$build/findings/$t" -type f | wc -l) - before))
  verdict="none"
  if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
    verdict="$found (exit $status), see build-fuzz/findings/$t/ and build-fuzz/logs/$t*.log"
  fi
  printf '%-22s %8s %10s %8s %8ss %10s  %s\n' "fuzz_$t" "${execs:-?}" "${per_cpu:-?}" \
    "${cov:-?}" "$elapsed" "${runs:-?}" "$verdict"
  echo "| $t | ${execs:-?} | ${per_cpu:-?} | ${cov:-?} | ${elapsed} s | ${runs:-?} | $verdict |" \
    >>"$table"
done
echo "Table written to $table"
