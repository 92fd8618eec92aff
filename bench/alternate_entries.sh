#!/usr/bin/env bash
# Runs two builds of bench_posting back to back, each ten-line benchmark in
# turn, at 100 and at 1,000 entries a run (ZELKAF_BENCH_ITERATIONS), ROUNDS
# times, the order of the builds changing each round, on one core
# (ALTERNATE_CPU, 5 when not set). Two runs of one benchmark follow each
# other within seconds, so that both see the machine alike.
# bench/alternate_entries.py TAG OUT parts the cost of an entry (what a
# 1,000-entry run adds over a 100-entry run) from what a connection pays
# once at its first entries (statements prepared, routines and tables read
# into the attachment).
# Usage: [ALTERNATE_CPU=N] alternate_entries.sh TAG ROUNDS BASE_BENCH_POSTING NEW_BENCH_POSTING [OUT]
set -euo pipefail
tag=$1; rounds=$2; base=$3; new=$4; out=${5:-runs}
mkdir -p "$out" /dev/shm/alternate-base /dev/shm/alternate-new
for r in $(seq 1 "$rounds"); do
  echo "$(date +%T) round $r load $(cut -d' ' -f1-3 /proc/loadavg)" >> "$out/$tag.load"
  if [ $((r % 2)) -eq 1 ]; then order="base new"; else order="new base"; fi
  for b in ProtocolTenLines ProtocolTenAccounts ProtocolTenPrivate; do
    for t in $order; do
      if [ "$t" = base ]; then bin=$base; else bin=$new; fi
      for n in 100 1000; do
        ZELKAF_BENCH_DIR=/dev/shm/alternate-$t ZELKAF_BENCH_ITERATIONS=$n taskset -c "${ALTERNATE_CPU:-5}" "$bin" \
          --benchmark_filter="$b/" --benchmark_out="$out/$tag-$r-$b-$t-$n.json" --benchmark_out_format=json \
          > /dev/null 2>&1
      done
    done
  done
done
