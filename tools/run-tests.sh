#!/usr/bin/env bash
# Runs the built test trees under Wine in a private, freshly prepared 64-bit
# (WoW64) prefix on a private Xvfb display (or $DISPLAY when set):
#   tools/run-tests.sh [ctest arguments...]
# runs every test of build/x86_64 and, where 32-bit programs run, of
# build/i686 (NF_TEST_X86_64 and NF_TEST_I686 name other trees; an empty
# NF_TEST_I686 runs none). tools/test.sh calls it after building.
#
# Whether 32-bit programs run is decided once here, after the prefix is
# prepared (the 32-bit loader runs, and the prefix's 32-bit cmd.exe returns
# the code it is given), unless NF_CAN_RUN_32BIT=0 says already that they do
# not (with NF_NO32_REASON). Where they do not, a framed message gives the
# reason and the i686 tests and the 32-bit installer's end-to-end test are
# skipped (the x86_64 twin package is tested end to end instead); the exit
# code is then that of the x86_64 tests alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
x64=${NF_TEST_X86_64-$root/build/x86_64}
i686=${NF_TEST_I686-$root/build/i686}

. "$root/tools/wine-lib.sh"
prefix=$(mktemp -d /tmp/nf-wine.XXXXXX)
cleanup() {
  wine_server_stop
  if [ -n "${NF_XVFB_PID:-}" ]; then kill "$NF_XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT
xvfb_start
wine_prefix_prepare "$prefix"
wine_server_start

if [ "${NF_CAN_RUN_32BIT:-1}" = 1 ]; then
  nf_probe_32bit_wine
elif [ -z "${NF_NO32_REASON:-}" ]; then
  NF_NO32_REASON="32-bit programs were found not to run before the build"
fi
export NF_CAN_RUN_32BIT NF_NO32_REASON

rc=0
ctest --test-dir "$x64" --output-on-failure -j "$jobs" "$@" || rc=$?
# The setup program's tests on its 32-bit build, in the same prefix and display.
if [ "$NF_CAN_RUN_32BIT" = 1 ] && [ -n "$i686" ]; then
  ctest --test-dir "$i686" --output-on-failure -j "$jobs" "$@" || rc=$?
fi
if [ "$NF_CAN_RUN_32BIT" = 0 ]; then nf_say_no_32bit; fi
exit $rc
