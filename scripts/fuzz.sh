#!/usr/bin/env bash
# Builds the libFuzzer drivers under AddressSanitizer and UBSan in build-fuzz/ (clang, apart from the normal build)
# and runs each for a bounded time: scripts/fuzz.sh [seconds per driver, default 60] [driver ...].
# Each starts from its seed corpus in fuzz/corpus/<driver>; what it finds new is kept in build-fuzz/corpus/<driver>.
# A crash stops that driver, leaves its input as build-fuzz/findings/<driver>/crash-…, and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
drivers=("$@")
[ ${#drivers[@]} -gt 0 ] || drivers=(realtime_event gateway_message stored_state app_link proxy_text instant view_readers
  viewer_handoff release_reader)

# clang with its fuzzing runtime, only for this build.
needed=()
command -v clang++ >/dev/null || needed+=(clang)
clang_major="$(clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
[ -n "$clang_major" ] || clang_major=14
dpkg-query -W -f='${Status}' "libclang-rt-${clang_major}-dev" 2>/dev/null | grep -q "install ok installed" ||
  needed+=("libclang-rt-${clang_major}-dev")
if [ ${#needed[@]} -gt 0 ]; then
  echo "fuzz: installing ${needed[*]}"
  apt-get install -y --no-install-recommends "${needed[@]}" >/dev/null
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZELVO_FUZZ=ON -DZELVO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
targets=()
for d in "${drivers[@]}"; do targets+=("fuzz_$d"); done
nice -n 5 ninja -C build-fuzz "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for d in "${drivers[@]}"; do
  mkdir -p "build-fuzz/corpus/$d" "build-fuzz/findings/$d"
  echo "fuzz: $d for ${seconds}s"
  if ! "build-fuzz/fuzz/fuzz_$d" -max_total_time="$seconds" -max_len=200000 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/findings/$d/" -print_final_stats=1 \
      "build-fuzz/corpus/$d" "fuzz/corpus/$d" >"build-fuzz/findings/$d/log.txt" 2>&1; then
    failed+=("$d")
    tail -40 "build-fuzz/findings/$d/log.txt"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build-fuzz/findings/$d/log.txt" | tr '\n' ' ' || true
  echo
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: found faults in: ${failed[*]} (inputs in build-fuzz/findings/)"
  exit 1
fi
echo "fuzz: nothing found"
