#!/usr/bin/env bash
# The whole check on a fresh Debian 12 machine: installs what is missing,
# cross-builds the third-party libraries (cached), builds everything for
# x86_64 and i686, and runs every test executable under wine in a private
# prefix on a private Xvfb display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
start=$(date +%s)

"$root/tools/deps.sh"
deps=$("$root/tools/deps.sh" --print)

build() {  # folder arch [cmake options]
  local dir=$1 arch=$2; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DNF_DEPS_PREFIX="$deps/$arch" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
build "$root/build/x86_64" x86_64
build "$root/build/i686" i686 -DNF_SETUP_ONLY=ON -DNF_BUILD_TESTS=OFF -DNF_BUILD_BENCH=OFF

. "$root/tools/wine-lib.sh"
prefix=$(mktemp -d /tmp/nf-wine.XXXXXX)
cleanup() {
  wine_server_stop
  [ -n "${NF_XVFB_PID:-}" ] && kill "$NF_XVFB_PID" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
xvfb_start
wine_prefix_prepare "$prefix"
wine_server_start

rc=0
ctest --test-dir "$root/build/x86_64" --output-on-failure -j "$jobs" || rc=$?
# The set-up's own handling of replaced, corrupted and unpatchable sources.
bash "$root/tests/tools/deps_fallback_test.sh" || rc=1
echo "total time $(( $(date +%s) - start )) s"
exit $rc
