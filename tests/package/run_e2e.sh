#!/usr/bin/env bash
# Runs the installer's end-to-end test in a fresh WoW64 prefix of its own
# (Windows 10, as tools/wine-lib.sh prepares it) on the caller's display:
#   run_e2e.sh <shipped Ketterlin.exe> <x86_64 twin Ketterlin64.exe> <program folder> <its file list> <package_e2e.exe>
# The shipped 32-bit package is the one tested; where 32-bit programs do not
# run (NF_CAN_RUN_32BIT=0, or the prefix's 32-bit cmd.exe fails), the x86_64
# twin with the same archive takes its place, so the installer's whole path
# is still tested. The output says which package ran.
set -euo pipefail
shipped=$1 twin=$2 folder=$3 files=$4 test=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
# The installer's shortcuts stay inside the prefix (no menu entries on this machine).
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"
. "$root/tools/wine-lib.sh"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY" >&2; exit 1; }
prefix=$(mktemp -d /tmp/nf-e2e.XXXXXX)
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
wine_prefix_prepare "$prefix"
wine_server_start

package=$shipped
why=
if [ "${NF_CAN_RUN_32BIT:-1}" = 0 ]; then
  why=${NF_NO32_REASON:-32-bit programs do not run here}
else
  NF_NO32_REASON=
  nf_probe_32bit_wine
  [ "$NF_CAN_RUN_32BIT" = 1 ] || why=$NF_NO32_REASON
fi
if [ -n "$why" ]; then
  package=$twin
  echo "PACKAGE: the x86_64 twin $(basename "$twin") in place of the 32-bit installer ($why)"
else
  echo "PACKAGE: the shipped 32-bit installer $(basename "$shipped")"
fi
if [ ! -f "$package" ]; then
  echo "no package at $package: build it with tools/package.sh" >&2
  exit 1
fi
cd "$(dirname "$test")"
NF_E2E_PACKAGE="Z:$package" NF_E2E_PROGRAM_FOLDER="Z:$folder" NF_E2E_PROGRAM_FILES="Z:$files" nf_wine "$test" --gtest_color=no
