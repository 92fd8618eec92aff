#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
bash scripts/ctest-report.sh build -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 600
