#!/usr/bin/env bash
# Runs the shipped installer's end-to-end test in a fresh WoW64 prefix of its
# own (Windows 10, as tools/wine-lib.sh prepares it) on the caller's display:
#   run_e2e.sh <shipped Ketterlin.exe> <program folder> <its file list> <package_e2e.exe>
# Exit 77 (skipped) where 32-bit programs cannot run.
set -euo pipefail
package=$1 folder=$2 files=$3 test=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${NF_CAN_RUN_32BIT:-1}" = 0 ]; then
  echo "SKIPPED: 32-bit Windows programs do not run here" >&2
  exit 77
fi
if [ ! -f "$package" ]; then
  echo "no shipped package at $package: build it with tools/package.sh" >&2
  exit 1
fi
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
code=0
wine "$prefix/drive_c/windows/syswow64/cmd.exe" /c exit 7 </dev/null >/dev/null 2>&1 || code=$?
if [ "$code" != 7 ]; then
  echo "SKIPPED: a 32-bit program does not run in the fresh prefix (exit $code)" >&2
  exit 77
fi
cd "$(dirname "$test")"
NF_E2E_PACKAGE="Z:$package" NF_E2E_PROGRAM_FOLDER="Z:$folder" NF_E2E_PROGRAM_FILES="Z:$files" wine "$test" --gtest_color=no
