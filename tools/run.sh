#!/usr/bin/env bash
# Builds Nimbrafocus.exe (x86_64) with the program folder around it and
# starts it under Wine:
#
#   tools/run.sh [program arguments]
#
# The Wine prefix is kept between runs outside the clone (settings persist):
# $NF_RUN_PREFIX, default ~/.local/share/nimbrafocus/wine. Without $DISPLAY a
# private Xvfb (1920x1080x24) is started and its display number printed.
# The Xvfb started here is stopped when the program ends or on Ctrl+C; the
# Wine server ends by itself once the prefix's last program has ended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/deps.sh"
deps=$("$root/tools/deps.sh" --print)
dir=$root/build/run-x86_64
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" \
    -DNF_DEPS_PREFIX="$deps/x86_64" -DNF_BUILD_TESTS=OFF -DNF_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --target program_folder
program=$dir/Nimbrafocus/Nimbrafocus.exe

. "$root/tools/wine-lib.sh"
prefix=${NF_RUN_PREFIX:-$HOME/.local/share/nimbrafocus/wine}
mkdir -p "$prefix"

started_xvfb=
program_pid=
# Only what this run started is stopped: its program (on Ctrl+C) and its
# Xvfb. The Wine server is never killed: one this run starts lingers a
# moment after the prefix's last program ends and then exits by itself, so
# a second run (or another program of the prefix) is never cut off.
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$started_xvfb" ]; then kill "$started_xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  xvfb_start
  started_xvfb=$NF_XVFB_PID
  echo "Nimbrafocus runs on the private display $DISPLAY (Xvfb 1920x1080x24)"
fi

# The Wine server of this prefix runs when a wineserver process works in
# the folder named after the prefix's device and inode (wherever Wine keeps
# that folder).
server_running() {
  local id p
  id=server-$(stat -L -c '%d %i' "$prefix" | awk '{ printf "%x-%x", $1, $2 }')
  for p in $(pgrep '^wineserver' 2>/dev/null); do
    [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$id" ] && return 0
  done
  return 1
}
wine_prefix_prepare "$prefix"
if ! server_running; then
  setsid wineserver -p3 </dev/null >/dev/null 2>&1 8>&- 9>&- &
fi

# In the background, so that Ctrl+C reaches the trap at once.
nf_wine "$program" "$@" &
program_pid=$!
rc=0
wait "$program_pid" || rc=$?
program_pid=
exit $rc
