#!/usr/bin/env bash
# Puts the app's three font families into data/fonts/<family>/, each with its licence:
#   Sora      variable, "wght" axis             @fontsource-variable/sora
#   Fraunces  variable, "wght" and "opsz" axes  @fontsource-variable/fraunces
#   SpaceMono regular (and bold)                @fontsource/space-mono
# Debian 12 has neither Fraunces nor Space Mono, and its fonts-sora is static (no "wght" axis, no weight 500), so
# all three come from their npm packages (font files only). FreeType reads the WOFF2 files directly.
# Idempotent and offline-safe: a family whose pinned version is already in place is not fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=data/fonts

# family folder | package@version | files to keep from package/files/
fonts=(
  "sora|@fontsource-variable/sora@5.3.0|sora-latin-wght-normal.woff2 sora-latin-ext-wght-normal.woff2"
  "fraunces|@fontsource-variable/fraunces@5.3.0|fraunces-latin-opsz-normal.woff2 fraunces-latin-ext-opsz-normal.woff2 fraunces-vietnamese-opsz-normal.woff2"
  "space-mono|@fontsource/space-mono@5.3.0|space-mono-latin-400-normal.woff2 space-mono-latin-ext-400-normal.woff2 space-mono-latin-700-normal.woff2 space-mono-latin-ext-700-normal.woff2"
)

present() {  # folder, package, files
  [[ -f $1/.package && $(cat "$1/.package") == "$2" && -f $1/LICENSE ]] || return 1
  local f
  for f in $3; do [[ -s $1/$f ]] || return 1; done
}

tmp=
cleanup() { [[ -n $tmp ]] && rm -rf "$tmp"; }
trap cleanup EXIT

for entry in "${fonts[@]}"; do
  IFS='|' read -r folder package files <<<"$entry"
  target=$dest/$folder
  present "$target" "$package" "$files" && continue
  if ! command -v npm >/dev/null; then
    echo "fonts: npm is needed to fetch $package (install Debian's npm package)" >&2
    exit 1
  fi
  [[ -n $tmp ]] || tmp=$(mktemp -d)
  echo "fonts: fetching $package"
  rm -rf "$tmp/pack" && mkdir -p "$tmp/pack"
  tarball=$(cd "$tmp/pack" && npm pack --silent "$package" | tail -n 1)
  tar -xzf "$tmp/pack/$tarball" -C "$tmp/pack"
  rm -rf "$target.new" && mkdir -p "$target.new"
  for f in $files; do cp "$tmp/pack/package/files/$f" "$target.new/"; done
  cp "$tmp/pack/package/LICENSE" "$target.new/LICENSE"
  echo "$package" >"$target.new/.package"
  rm -rf "$target" && mv "$target.new" "$target"
done
