#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into a second build tree (./build-asan; no
# benchmarks, no fuzz targets) and runs the whole test suite there. Any
# sanitizer report fails the test it happened in. The Firebird server of the
# server-mode tests is taken from the environment, as for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SANITIZE_BUILD_DIR:-build-asan}"
# The tests' own code is built without the sanitizers in either tree (see
# tests/CMakeLists.txt): this tree links the tests' archives of the plain
# tree ./build, which is brought up to date first, and compiles only the
# program.
bash scripts/build.sh
sanitizers="-fsanitize=address,undefined"
# -O1 -g1: the usual optimisation for AddressSanitizer, and line tables only,
# which keeps the second build cheap.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DZELKAF_BUILD_TESTS=ON -DZELKAF_BUILD_BENCH=OFF \
  -DZELKAF_TEST_OBJECTS_FROM="$PWD/build" >/dev/null
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --build "$build" -j"$jobs"

# Allocation stacks are taken with the fast unwinder, which follows frame
# pointers: Qt and the Firebird client library are built without them, so a
# stack stops at their first frame. The few tests whose leak suppressions name
# frames deeper in Qt take the slow unwinder (DEEP_STACKS in
# tests/CMakeLists.txt); for every test it would cost more than the rest of the
# run together (the password digests alone allocate on each of their
# iterations).
# intercept_tls_get_addr=0: this runtime misreads the dynamic TLS blocks of
# libraries loaded late (the database engine loads some on first use), and its
# leak checker then crashes at exit ("Tracer caught signal 11").
export ASAN_OPTIONS="fast_unwind_on_malloc=1:malloc_context_size=10:detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
bash scripts/ctest-report.sh "$build" -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 900
