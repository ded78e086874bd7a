#!/usr/bin/env bash
# Runs the skin fuzz tests longer than CI does: the loader with the standard
# controls on a real host window, the skin zip, skin files with the stub
# controls, and markup text.
#   tools/fuzz_skin.sh [COUNT] [SEED] [NAME]
# COUNT inputs per test (default 5000), SEED of the mutations (default the
# date), NAME of the developer build to use (default "fuzz"; it is built
# first). Each test prints one "FUZZ" line; the run fails when a test fails,
# when an input took over a second or when a process peaked at 256 MiB or
# more. NF_DEV_SHARED picks the Wine prefix and display as for tools/dev.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-5000}
seed=${2:-$(date +%Y%m%d)}
name=${3:-fuzz}
tests=(test_controls_fuzz test_skin_skin_fuzz test_skin_markup_fuzz)

"$root/tools/dev.sh" build "$name" "${tests[@]}" >/dev/null
log=$(mktemp)
lines=$(mktemp)
trap 'rm -f "$log" "$lines"' EXIT
status=0
for t in "${tests[@]}"; do
  if ! NF_FUZZ_COUNT=$count NF_FUZZ_SEED=$seed "$root/tools/dev.sh" run "$name" "$t" --gtest_color=no >"$log" 2>&1; then
    echo "$t: FAILED (seed $seed)"
    grep -E 'Failure|FAILED|wine: ' "$log" | head -20 || true
    status=1
  fi
  grep '^FUZZ ' "$log" | tr -d '\r' >>"$lines" || { echo "$t: no FUZZ line"; status=1; }
done
cat "$lines"
# slowest=<ms> and peak=<MiB> of every line against the limits.
if ! awk '{
    for (i = 1; i <= NF; ++i) {
      if ($i ~ /^slowest=/) { split($i, a, "="); ms = a[2] + 0 }
      if ($i ~ /^peak=/) { split($i, b, "="); mib = b[2] + 0 }
    }
    if (ms > 1000) { print "slowest input over a second: " $0; bad = 1 }
    if (mib >= 256) { print "peak memory of 256 MiB or more: " $0; bad = 1 }
  }
  END { exit bad }' "$lines"; then
  status=1
fi
exit $status
