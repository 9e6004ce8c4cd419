#!/usr/bin/env bash
# Builds the core tests (unit and integration) under AddressSanitizer and UndefinedBehaviorSanitizer, with the
# standard library's assertions, into ./build-sanitize and runs them. Extra arguments go to ctest, which then runs
# the chosen tests one process each. Warnings are the main build's to judge: the sanitizers change what the
# compiler can prove, not what the code says.
#
# --core: a shorter pass for a machine where the whole one does not fit CI's time: the unit tests, and of the
# integration tests only those of the app state, the service client and streaming (their folders below), the only
# ones it compiles.
# --unit: the shortest, for a machine where the core pass does not fit either: the unit tests alone (no integration
# tests, no double to build).
set -euo pipefail
cd "$(dirname "$0")/.."
folders=""
targets=(unit_tests integration_tests fakecloud)
labels="unit|integration"
if [[ ${1:-} == --core ]]; then
  shift
  folders="api;state;stream;gateway;realtime;webrtc;media"
  echo "sanitize: the core pass (unit tests; integration tests of the state, service client and streaming)"
elif [[ ${1:-} == --unit ]]; then
  shift
  targets=(unit_tests)
  labels="unit"
  echo "sanitize: the unit pass (unit tests only)"
else
  echo "sanitize: the whole pass (unit and integration tests)"
fi
# -O1 with line tables: about a third of the optimised build's compile time, and what the sanitizers are made for.
cmake -S . -B build-sanitize -G Ninja -DZELVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" \
  -DZELVO_INTEGRATION_FOLDERS="$folders" >/dev/null
# The integration tests also start the double as a program of its own.
cmake --build build-sanitize --target "${targets[@]}"
cd build-sanitize
# GLib, GStreamer and fontconfig keep process-wide caches until exit: leaks are not what this run looks for. Any
# other finding ends the test that made it.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(nproc)
if (($# > 0)); then
  exec ../scripts/with-display.sh ctest --output-on-failure -j"$jobs" -L "$labels" "$@"
fi

# A process takes about two seconds to start under the sanitizers, which for a unit test is most of its run. The
# unit tests keep nothing between tests, so they run as a few processes of many tests each.
echo "sanitize: the unit tests in $jobs processes"
pids=()
for ((shard = 0; shard < jobs; shard++)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard ./tests/unit_tests --gtest_brief=1 >"unit-shard-$shard.log" 2>&1 &
  pids+=($!)
done
failed=0
for shard in "${!pids[@]}"; do
  if ! wait "${pids[$shard]}"; then
    failed=1
    cat "unit-shard-$shard.log"
  fi
done
# The integration tests share a double, a clock and stores per process: one process each, as in the main run.
if [[ ${targets[*]} == *integration_tests* ]]; then
  echo "sanitize: the integration tests"
  ../scripts/with-display.sh ctest --output-on-failure -j"$jobs" -L integration || failed=1
fi
if ((failed)); then
  echo "sanitize: failed" >&2
  exit 1
fi
echo "sanitize: passed"
