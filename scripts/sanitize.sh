#!/usr/bin/env bash
# Builds the core tests (unit and integration) under AddressSanitizer and UndefinedBehaviorSanitizer, with the
# standard library's assertions, into ./build-sanitize and runs them. Extra arguments go to ctest. Warnings are
# the main build's to judge: the sanitizers change what the compiler can prove, not what the code says.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O1 with line tables: about a third of the optimised build's compile time, and what the sanitizers are made for.
cmake -S . -B build-sanitize -G Ninja -DZELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-sanitize --target unit_tests integration_tests
cd build-sanitize
# GLib, GStreamer and fontconfig keep process-wide caches until exit: leaks are not what this run looks for. Any
# other finding ends the test that made it.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec ../scripts/with-display.sh ctest --output-on-failure -j"$(nproc)" -L "unit|integration" "$@"
