#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Extra arguments go to ctest
# (for example: -L unit, or -R Fmt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DZELVO_WERROR=ON
# Where the build's time went, for people to read (no limit is checked).
bash scripts/build-times.sh build || true
cd build
exec ../scripts/with-display.sh ctest --output-on-failure -j"$(nproc)" "$@"
