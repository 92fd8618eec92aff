#!/usr/bin/env bash
# Runs two builds of bench_posting in turn, ROUNDS times each (A B A B ...),
# the ten-line benchmarks only (ten lines on two accounts or on ten, public or private), each on a RAM disk folder of its own; each
# run's medians (the process's CPU time and wall time, µs an entry) go to
# OUT/<tag>-<round>-<base|new>.json, the load at each start to OUT/<tag>.load.
# bench/alternate_summary.py TAG OUT prints the rounds and their ratios.
# With ALTERNATE_CPU set (a core's number), both builds run on that core
# alone, every thread of theirs: on a shared machine whose other work comes
# and goes, the rounds then agree within a few per cent.
# Usage: [ALTERNATE_CPU=N] alternate.sh TAG ROUNDS BASE_BENCH_POSTING NEW_BENCH_POSTING [OUT]
set -euo pipefail
tag=$1; rounds=$2; base=$3; new=$4; out=${5:-runs}
mkdir -p "$out" /dev/shm/alternate-base /dev/shm/alternate-new
pin=()
if [ -n "${ALTERNATE_CPU:-}" ]; then pin=(taskset -c "$ALTERNATE_CPU"); fi
for r in $(seq 1 "$rounds"); do
  for t in base new; do
    if [ "$t" = base ]; then bin=$base; else bin=$new; fi
    echo "$(date +%T) round $r $t load $(cut -d' ' -f1-3 /proc/loadavg)" >> "$out/$tag.load"
    ZELKAF_BENCH_DIR=/dev/shm/alternate-$t "${pin[@]}" "$bin" --benchmark_filter="TenLines|TenAccounts|TenPrivate" \
      --benchmark_out="$out/$tag-$r-$t.json" --benchmark_out_format=json > /dev/null 2>&1
  done
done
