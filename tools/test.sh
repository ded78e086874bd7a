#!/usr/bin/env bash
# The whole check on a fresh Debian 12 machine: installs what is missing
# (32-bit wine included), cross-builds the third-party libraries (cached),
# builds everything for x86_64 and i686 with the installer packages
# (tools/package.sh), and runs every test executable of both trees under
# wine in a private WoW64 prefix on a private Xvfb display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
start=$(date +%s)

"$root/tools/deps.sh"

# 32-bit Windows programs (the shipped installer, the setup tests' i686 build)
# need Debian's 32-bit wine beside the 64-bit one.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  echo "installing wine32:i386" >&2
  { $sudo dpkg --add-architecture i386 && $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wine32:i386 >&2; } ||
    echo "WARNING: wine32:i386 could not be installed" >&2
fi

# Both trees and the installer packages (build/package); the trees are
# configured there, then built whole here.
"$root/tools/package.sh"
cmake --build "$root/build/x86_64" -j "$jobs"
cmake --build "$root/build/i686" -j "$jobs"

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

# Once: does a 32-bit program run here? (The 32-bit command interpreter of
# the WoW64 prefix exits with the code it is given.)
can32=0
code=0
wine "$WINEPREFIX/drive_c/windows/syswow64/cmd.exe" /c exit 7 </dev/null >/dev/null 2>&1 || code=$?
[ "$code" = 7 ] && can32=1
if [ "$can32" = 0 ]; then
  {
    echo "################################################################"
    echo "# 32-BIT WINDOWS PROGRAMS DO NOT RUN HERE (test exit code $code)."
    echo "# SKIPPED: the i686 setup tests and the end-to-end test of the"
    echo "# shipped installer. Everything else runs."
    echo "################################################################"
  } >&2
fi
export NF_CAN_RUN_32BIT=$can32

rc=0
ctest --test-dir "$root/build/x86_64" --output-on-failure -j "$jobs" || rc=$?
# The setup program's tests on its 32-bit build, in the same prefix and display.
if [ "$can32" = 1 ]; then
  ctest --test-dir "$root/build/i686" --output-on-failure -j "$jobs" || rc=$?
fi
# The set-up's own handling of replaced, corrupted and unpatchable sources.
bash "$root/tests/tools/deps_fallback_test.sh" || rc=1
echo "total time $(( $(date +%s) - start )) s"
exit $rc
