#!/usr/bin/env bash
# The hotkey-to-file benchmark on a screen of its own: a private Xvfb of
# 2560x1440x24 and a fresh Wine prefix (both gone afterwards), then
# bench_capture_hotkey of build/dev-<name> or of the build folder given
# (a path with a slash).
#   tools/dev.sh build <name> bench_capture_hotkey && tools/bench_hotkey.sh <name>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arg=${1:?usage: bench_hotkey.sh <name>|<build folder>}
case $arg in */*) dir=$(cd "$arg" && pwd) ;; *) dir=$root/build/dev-$arg ;; esac
exe=$dir/bench/bench_capture_hotkey.exe
[ -f "$exe" ] || { echo "no $exe: build bench_capture_hotkey first" >&2; exit 1; }

. "$root/tools/wine-lib.sh"
prefix=$(mktemp -d /tmp/nf-bench-wine.XXXXXX)
cleanup() {
  wine_server_stop
  if [ -n "${NF_XVFB_PID:-}" ]; then kill "$NF_XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT
unset DISPLAY
xvfb_start 2560x1440x24
wine_prefix_prepare "$prefix"
wine_server_start

echo "load before: $(uptime)"
cd "$(dirname "$exe")"
nf_wine "$exe"
echo "load after: $(uptime)"
