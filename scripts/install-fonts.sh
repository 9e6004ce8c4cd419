#!/usr/bin/env bash
# Puts the app's three font families into data/fonts/<family>/, each with its licence:
#   Sora      variable, "wght" axis             @fontsource-variable/sora
#   Fraunces  variable, "wght" and "opsz" axes  @fontsource-variable/fraunces
#   SpaceMono regular (and bold)                @fontsource/space-mono
# Debian 12 has neither Fraunces nor Space Mono, and its fonts-sora is static (no "wght" axis, no weight 500), so
# all three come from their npm packages (font files only). The packages ship WOFF2, which Pango 1.50 refuses to
# load (it skips .woff/.woff2 files), so each file is unpacked to TrueType with Debian's woff2_decompress; the
# axes are kept.
# Idempotent and offline-safe: a family whose pinned version is already in place is not fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=data/fonts

# family folder | package@version | files to take from package/files/ (each NAME.woff2 becomes NAME.ttf)
fonts=(
  "sora|@fontsource-variable/sora@5.3.0|sora-latin-wght-normal sora-latin-ext-wght-normal"
  "fraunces|@fontsource-variable/fraunces@5.3.0|fraunces-latin-opsz-normal fraunces-latin-ext-opsz-normal fraunces-vietnamese-opsz-normal"
  "space-mono|@fontsource/space-mono@5.3.0|space-mono-latin-400-normal space-mono-latin-ext-400-normal space-mono-latin-700-normal space-mono-latin-ext-700-normal"
)

present() {  # folder, package, files
  [[ -f $1/.package && $(cat "$1/.package") == "$2" && -f $1/LICENSE ]] || return 1
  local f
  for f in $3; do [[ -s $1/$f.ttf ]] || return 1; done
}

tmp=
cleanup() { if [[ -n $tmp ]]; then rm -rf "$tmp"; fi; }
trap cleanup EXIT

for entry in "${fonts[@]}"; do
  IFS='|' read -r folder package files <<<"$entry"
  target=$dest/$folder
  present "$target" "$package" "$files" && continue
  for tool in npm woff2_decompress; do
    if ! command -v $tool >/dev/null; then
      echo "fonts: $tool is needed to fetch $package (scripts/install-deps.sh installs it)" >&2
      exit 1
    fi
  done
  [[ -n $tmp ]] || tmp=$(mktemp -d)
  echo "fonts: fetching $package"
  rm -rf "$tmp/pack" && mkdir -p "$tmp/pack"
  tarball=$(cd "$tmp/pack" && npm pack --silent "$package" | tail -n 1)
  tar -xzf "$tmp/pack/$tarball" -C "$tmp/pack"
  rm -rf "$target.new" && mkdir -p "$target.new"
  for f in $files; do
    cp "$tmp/pack/package/files/$f.woff2" "$target.new/"
    woff2_decompress "$target.new/$f.woff2" >/dev/null
    rm "$target.new/$f.woff2"
  done
  cp "$tmp/pack/package/LICENSE" "$target.new/LICENSE"
  echo "$package" >"$target.new/.package"
  rm -rf "$target" && mv "$target.new" "$target"
done
