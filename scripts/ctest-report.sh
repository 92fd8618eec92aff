#!/usr/bin/env bash
# Runs ctest with the given arguments; when a test fails, the failing tests
# are run once more on their own and what each reported (its first failure
# lines, sanitizer reports included) is printed last, so that the end of a
# long log says what went wrong. The exit code is ctest's first one.
set -uo pipefail
build="$1"
shift
ctest --test-dir "$build" --output-on-failure "$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo
  echo "==== the failing tests, run again on their own ===="
  ctest --test-dir "$build" --rerun-failed --output-on-failure "$@" 2>&1 \
    | grep -v '^QStandardPaths' \
    | grep -E -A14 'Failure$|Failure:|\*\*\*Failed|\*\*\*Exception|ERROR: (Address|Leak)Sanitizer|runtime error:|Timeout' \
    | cut -c1-300 | head -n 120
  # The test server's own words, when the caller names its logs.
  IFS=':' read -r -a logs <<<"${ZELKAF_SERVER_LOGS:-}"
  for log in "${logs[@]}"; do
    if [ -s "$log" ]; then
      echo "==== the end of $(basename "$log") ===="
      tail -n 12 "$log" | cut -c1-200
    fi
  done
  echo "==== end of the failing tests (exit code $rc) ===="
fi
exit "$rc"
