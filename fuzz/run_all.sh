#!/usr/bin/env bash
# Runs every fuzz target of the `fuzz` preset for SECONDS seconds on JOBS
# cores each (libFuzzer's fork mode), then prints one table: target,
# executions, exec/s, coverage (edges), crashes.
#
#   fuzz/run_all.sh [SECONDS] [JOBS]        (make fuzz FUZZ_SECONDS=N)
#
# Target t_fuzz reads its committed seeds in fuzz/corpus/t/ and never writes
# there: the inputs it finds go to build/fuzz/corpus/t/, its crash, leak,
# timeout and out-of-memory inputs to build/fuzz/crashes/t/, its log to
# build/fuzz/logs/t_fuzz.log. A crash input becomes a committed seed only
# once its fault is mended (fuzz/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${2:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/logs
rows=()
for bin in build/fuzz/fuzz/*_fuzz; do
  [[ -x $bin ]] || continue
  target=$(basename "$bin")
  name=${target%_fuzz}
  log=build/fuzz/logs/$target.log
  mkdir -p "build/fuzz/corpus/$name" "build/fuzz/crashes/$name"
  corpora=("build/fuzz/corpus/$name")
  [[ -d fuzz/corpus/$name ]] && corpora+=("fuzz/corpus/$name")
  echo "fuzz: $target, $seconds s on $jobs cores"
  # Fork mode goes on past crashes, so that one run counts all of them.
  "$bin" "${corpora[@]}" -fork="$jobs" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="build/fuzz/crashes/$name/" >"$log" 2>&1 || true
  # The last status line of the fork server:
  #   #<runs>: cov: <edges> ft: <features> corp: <n> exec/s <e> oom/timeout/crash: <a>/<b>/<c> ...
  status=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1 || true)
  if [[ -z $status ]]; then
    rows+=("$target|-|-|-|no status (see $log)")
    continue
  fi
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
  cov=$(sed -E 's/.* cov: ([0-9]+) .*/\1/' <<<"$status")
  rate=$(sed -E 's/.* exec\/s:? ([0-9]+) .*/\1/' <<<"$status")
  faults=$(sed -E 's/.* oom\/timeout\/crash: ([0-9]+\/[0-9]+\/[0-9]+) .*/\1/' <<<"$status")
  IFS=/ read -r ooms timeouts crashes <<<"$faults"
  found=$crashes
  if (( ooms + timeouts > 0 )); then found="$crashes (+$ooms oom, $timeouts timeout)"; fi
  rows+=("$target|$runs|$rate|$cov|$found")
done

echo
printf '%-22s %14s %10s %9s  %s\n' target executions exec/s coverage crashes
for row in "${rows[@]}"; do
  IFS='|' read -r target runs rate cov found <<<"$row"
  printf '%-22s %14s %10s %9s  %s\n' "$target" "$runs" "$rate" "$cov" "$found"
done
echo "(load average: $(cut -d' ' -f1-3 /proc/loadavg); inputs that fail: build/fuzz/crashes/)"
