#!/usr/bin/env bash
# The whole check on a fresh Debian 12 machine: installs what is missing,
# cross-builds the third-party libraries (cached), builds everything for
# x86_64 and i686 with the installer packages (tools/package.sh), and runs
# every test executable of both trees under Wine in a private WoW64 prefix on
# a private Xvfb display (tools/run-tests.sh).
#
# Not every machine runs 32-bit programs (a kernel without 32-bit support
# gives "Exec format error"). That is found out first, with a tiny 32-bit
# Linux program; where they cannot run, 32-bit Wine is not installed and the
# i686 tests and the 32-bit installer's end-to-end test are not run, with a
# framed message saying why. The i686 tree, its import check and the shipped
# 32-bit installer are built on every machine all the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
start=$(date +%s)

"$root/tools/deps.sh"
. "$root/tools/wine-lib.sh"

nf_probe_32bit_kernel
if [ "$NF_CAN_RUN_32BIT" = 1 ]; then
  # The shipped installer and the setup tests' i686 build run under
  # Debian's 32-bit wine beside the 64-bit one.
  if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
    sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
    echo "installing wine32:i386" >&2
    { $sudo dpkg --add-architecture i386 && $sudo apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wine32:i386 >&2; } ||
      echo "WARNING: wine32:i386 could not be installed" >&2
  fi
else
  nf_say_no_32bit
fi
export NF_CAN_RUN_32BIT NF_NO32_REASON

# Both trees and the installer packages (build/package); the trees are
# configured there, then built whole here.
"$root/tools/package.sh"
cmake --build "$root/build/x86_64" -j "$jobs"
cmake --build "$root/build/i686" -j "$jobs"
i686=
if [ "$NF_CAN_RUN_32BIT" = 1 ]; then i686=$root/build/i686; fi

rc=0
NF_TEST_I686=$i686 "$root/tools/run-tests.sh" || rc=$?
# The set-up's own handling of replaced, corrupted and unpatchable sources,
# and of a machine whose 32-bit loader cannot run.
bash "$root/tests/tools/deps_fallback_test.sh" || rc=1
bash "$root/tests/tools/no32bit_test.sh" || rc=1
echo "total time $(( $(date +%s) - start )) s"
exit $rc
