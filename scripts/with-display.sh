#!/usr/bin/env bash
# Runs a command on a private Xvfb display (1920x1200, 24 bit) inside its own D-Bus session, so tests with real
# windows behave the same on a desktop, over SSH and in CI. The screen is larger than the app's 1360x900 window:
# a screenshot reads the screen, and what lies past its edge reads back black. Keys do not repeat: a test's key
# held across a slow step of a loaded machine would.
set -euo pipefail
export NO_AT_BRIDGE=1  # no accessibility bus chatter in test logs
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp -r" "$@"
