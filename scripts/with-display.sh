#!/usr/bin/env bash
# Runs a command on a private Xvfb display (1280x1024, 24 bit) inside its own D-Bus session, so tests with real
# windows behave the same on a desktop, over SSH and in CI.
set -euo pipefail
export NO_AT_BRIDGE=1  # no accessibility bus chatter in test logs
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
