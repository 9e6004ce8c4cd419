#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the standard library's assertions on; then,
# for a whole run, runs the core tests (unit and integration) again under the address and undefined-behaviour
# sanitizers (scripts/sanitize.sh). Extra arguments go to ctest (for example: -L unit, or -R Fmt) and skip the
# sanitizer run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DZELVO_WERROR=ON -DZELVO_ASSERTIONS=ON
# Where the build's time went, for people to read (no limit is checked).
bash scripts/build-times.sh build || true
status=0
(cd build && ../scripts/with-display.sh ctest --output-on-failure -j"$(nproc)" "$@") || status=$?
if [ $# -eq 0 ]; then
  started=$(date +%s)
  bash scripts/sanitize.sh || status=$?
  echo "sanitizer run: $(( $(date +%s) - started )) s"
fi
exit "$status"
