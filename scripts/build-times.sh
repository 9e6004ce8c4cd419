#!/usr/bin/env bash
# Where build time goes: the slowest translation units, the time per target and the total, from Ninja's log.
# Usage: scripts/build-times.sh [build folder (build)] [how many units to list (15)]
# Each step counts once, at its latest run. Times are wall time per step, so a loaded machine makes them longer,
# and a step that ccache served counts as what it cost: for the cost of compiling, build with CCACHE_DISABLE=1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
top=${2:-15}
log=$build/.ninja_log
if [[ ! -f $log ]]; then
  echo "build-times: no $log (build first)" >&2
  exit 1
fi

# Log lines: start-ms end-ms mtime output hash; a later line for the same output replaces an earlier one, and
# outputs the build no longer has (a removed or renamed file) are left out.
# Out: "U ms unit" per object file, "T ms units target" per target, then one "S" line with the totals.
steps=$(ninja -C "$build" -t targets all | sed 's/: [^:]*$//' | awk '
  FILENAME == "-" { live[$0] = 1; next }
  /^#/ { next }
  NF >= 5 && ($4 in live) { ms[$4] = $2 - $1 }
  END {
    for (out in ms) {
      t = ms[out]; total += t; n++
      if (out !~ /\.o$/) continue
      units++; unitTotal += t
      target = "other"; unit = out
      if (match(out, /CMakeFiles\/[^\/]+\.dir\//)) {
        target = substr(out, RSTART + 11, RLENGTH - 16); unit = substr(out, RSTART + RLENGTH)
      }
      sub(/\.o$/, "", unit)
      byTarget[target] += t; count[target]++
      printf "U %d %s: %s\n", t, target, unit
    }
    for (tg in byTarget) printf "T %d %d %s\n", byTarget[tg], count[tg], tg
    printf "S %d %d %d %d\n", n, total, units, unitTotal
  }' - "$log")

read -r _ n total units unitTotal < <(grep '^S ' <<<"$steps")
awk -v n="$n" -v t="$total" -v u="$units" -v ut="$unitTotal" 'BEGIN {
  printf "build time: %.1f s over %d steps; %d translation units %.1f s (%.1f s each on average)\n",
         t / 1000, n, u, ut / 1000, u ? ut / u / 1000 : 0 }'
echo "by target:"
grep '^T ' <<<"$steps" | sort -k2,2nr | awk '{ printf "%9.1f s %5d units  %s\n", $2 / 1000, $3, $4 }'
echo "slowest translation units:"
grep '^U ' <<<"$steps" | sort -k2,2nr | head -n "$top" | awk '{ ms = $2; $1 = $2 = ""; sub(/^ +/, ""); printf "%9.1f s  %s\n", ms / 1000, $0 }'
