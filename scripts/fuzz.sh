#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz and runs each from
# its seed corpus (tests/fuzz/corpus/<name>) for a bounded time; fails on the
# first crash, sanitizer report or broken invariant. FUZZ_SECONDS sets the time
# per target (default 60). Needs clang and its runtime: scripts/deps.sh --fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
targets=(amount calculator hijri procformula)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELKAF_BUILD_TESTS=ON -DZELKAF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
# fuzz_one name: runs one target for its time; its log and any crashing input
# go to the artifacts folder.
fuzz_one() {
  local t="$1" scratch status=0
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  scratch="$(mktemp -d)"
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
    "$scratch" "tests/fuzz/corpus/$t" >"$artifacts/$t.log" 2>&1 || status=$?
  rm -rf "$scratch"
  return "$status"
}
# Each target is single-threaded: as many run at once as there are cores, each
# for its whole time on a core of its own.
parallel="${FUZZ_PARALLEL:-$(nproc)}"
failed=()
for ((i = 0; i < ${#targets[@]}; i += parallel)); do
  batch=("${targets[@]:i:parallel}")
  pids=()
  for t in "${batch[@]}"; do
    echo "== fuzz_$t for ${seconds}s"
    fuzz_one "$t" &
    pids+=("$!")
  done
  for k in "${!batch[@]}"; do
    t="${batch[$k]}"
    status=0
    wait "${pids[$k]}" || status=$?
    grep -E '^stat::number_of_executed_units|^Done ' "$artifacts/$t.log" | sed "s/^/fuzz_$t: /" || true
    if [ "$status" -ne 0 ]; then
      tail -n 60 "$artifacts/$t.log" >&2
      echo "fuzz_$t failed (exit $status); the input is in $artifacts" >&2
      failed+=("$t")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    exit 1
  fi
done
echo "fuzzing passed: ${targets[*]}"
