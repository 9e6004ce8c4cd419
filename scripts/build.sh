#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, ccache when present). Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja "$@" >/dev/null
cmake --build build
