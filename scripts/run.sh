#!/usr/bin/env bash
# Installs what is missing, builds, starts the local service double (fakecloud) and runs the app against it.
# With no display (SSH, CI) the app runs on a private Xvfb and a screenshot lands in build/screenshots/run.png.
# Set ZELVO_API_ORIGIN yourself to run against another service instead of the double.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/install-desktop-entry.sh

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

fakecloud=build/tests/fakecloud/fakecloud
if [[ -z "${ZELVO_API_ORIGIN:-}" && -x $fakecloud ]]; then
  envfile=$(mktemp)
  "$fakecloud" --env-file "$envfile" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $envfile ]] && break; sleep 0.1; done
  # shellcheck disable=SC1090
  set -a; source "$envfile"; set +a
  rm -f "$envfile"
  # The env file also points Google sign-in at the double, which plays Google with a client of its own.
  echo "fakecloud: API at ${ZELVO_API_ORIGIN:-?}; demo account: see README"
fi

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  build/desktop_runner/desktop_runner "$@"
else
  echo "no display: running on a private Xvfb; screenshot after 5 s in build/screenshots/run.png"
  mkdir -p build/screenshots
  exec scripts/with-display.sh bash -c '
    build/desktop_runner/desktop_runner "$@" & app=$!
    sleep 5
    import -window root build/screenshots/run.png && echo "screenshot: build/screenshots/run.png"
    wait $app' run "$@"
fi
