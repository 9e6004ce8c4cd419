#!/usr/bin/env bash
# Installs what is missing, builds everything with the standard library's assertions on and runs every test. Extra
# arguments go to ctest (for example: -L unit, or -R Fmt). The core tests under the address and undefined-behaviour
# sanitizers are a separate run (scripts/sanitize.sh), which CI makes after this one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DZELVO_WERROR=ON -DZELVO_ASSERTIONS=ON
# Where the build's time went, for people to read (no limit is checked).
bash scripts/build-times.sh build || true
cd build
# GStreamer's plugin registry is made once here: on a fresh machine, dozens of test processes starting at once
# would otherwise each scan the plugins at the same moment.
./tests/unit_tests --gtest_filter='WebRtcStats.*' >/dev/null 2>&1 || true
exec ../scripts/with-display.sh ctest --output-on-failure -j"$(nproc)" "$@"
