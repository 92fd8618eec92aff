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
for t in "${targets[@]}"; do
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  scratch="$(mktemp -d)"
  echo "== fuzz_$t for ${seconds}s"
  status=0
  log="$artifacts/$t.log"
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
    "$scratch" "tests/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  grep -E '^stat::number_of_executed_units|^Done ' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz_$t failed (exit $status); the input is in $artifacts" >&2
    exit "$status"
  fi
done
echo "fuzzing passed: ${targets[*]}"
