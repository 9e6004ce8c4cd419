#!/usr/bin/env bash
# Installs the desktop entry of the built program for the current user, with the "cloudphone" link handler, so
# the desktop groups its windows and payment and card pages can return to the app through links.
# Idempotent: the entry is rewritten only when it changed. Usage: install-desktop-entry.sh [path-to-program]
set -euo pipefail
cd "$(dirname "$0")/.."

app_id=com.zelvo.cloud
program=$(realpath -m "${1:-build/desktop_runner/desktop_runner}")
icon="$(dirname "$program")/data/zelvo-cloud.png"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$applications/$app_id.desktop"

# Exec quoting of the desktop entry format: the path in double quotes with ", `, $ and \ escaped, % doubled.
quoted=${program//\\/\\\\}
quoted=${quoted//\"/\\\"}
quoted=${quoted//\`/\\\`}
quoted=${quoted//\$/\\\$}
quoted=${quoted//%/%%}

content="[Desktop Entry]
Type=Application
Name=Zelvo Cloud
Comment=Your phones in the cloud
Exec=\"$quoted\" %u
Icon=$icon
Terminal=false
Categories=Network;
MimeType=x-scheme-handler/cloudphone;
StartupWMClass=$app_id
"

mkdir -p "$applications"
if [[ -f $entry && "$(cat "$entry"; echo x)" == "${content}x" ]]; then
  exit 0
fi
printf '%s' "$content" > "$entry.tmp"
mv "$entry.tmp" "$entry"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$applications" || true
command -v xdg-mime >/dev/null && xdg-mime default "$app_id.desktop" x-scheme-handler/cloudphone || true
echo "desktop entry: $entry"
