#!/usr/bin/env bash
# The test run on a machine whose 32-bit Wine loader cannot run (as on a
# kernel without 32-bit support): a stand-in loader fails with the exec-format
# error, and tools/run-tests.sh must still prepare its prefix, run a 64-bit
# test executable, say in its framed message why the 32-bit part is not run
# and that the i686 tree and the 32-bit installer were built all the same,
# skip the i686 tests and end with exit code 0. Also: the kernel probe's
# verdict and reason, and a failing Wine step named in one line. (That the
# shipped package is built everywhere is checked by package_check.)
# Uses the built x86_64 tree (build/x86_64, or NF_TEST_X86_64).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
x64=${NF_TEST_X86_64:-$root/build/x86_64}
T=$(mktemp -d /tmp/nf-no32-test.XXXXXX)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
passed=0

# A loader that fails as the 32-bit one does where the kernel refuses it.
cat > "$T/wine32" <<'STANDIN'
#!/bin/sh
echo "$0: cannot execute binary file: Exec format error" >&2
exit 126
STANDIN
chmod +x "$T/wine32"

# ---- the kernel probe
(
  . "$root/tools/wine-lib.sh"
  NF_PROBE32_PROGRAM=$T/wine32 nf_probe_32bit_kernel
  [ "$NF_CAN_RUN_32BIT" = 0 ] || fail "the kernel probe took a failing program for a working one"
  case $NF_NO32_REASON in *"Exec format error"*) ;; *) fail "the kernel probe's reason: $NF_NO32_REASON" ;; esac
  printf '#!/bin/sh\nexit 7\n' > "$T/ok32"; chmod +x "$T/ok32"
  NF_PROBE32_PROGRAM=$T/ok32 nf_probe_32bit_kernel
  [ "$NF_CAN_RUN_32BIT" = 1 ] || fail "the kernel probe refused a program that returns 7"
) || exit 1
passed=$((passed + 1))

# ---- a failing Wine step says which step and what Wine said, in one line
out=$( (
  . "$root/tools/wine-lib.sh"
  printf '#!/bin/sh\necho "wine: could not load kernel32.dll, status c0000135" >&2\nexit 3\n' > "$T/badwine"
  chmod +x "$T/badwine"
  NF_WINE64_LOADER=$T/badwine wine_prefix_prepare "$T/prefix-bad"
) 2>&1) && fail "a failing wineboot was not reported as a failure"
case $out in
  *"Wine step failed: preparing the Wine prefix"*"exit code 3"*"c0000135"*) ;;
  *) fail "the failing step's message: $out" ;;
esac
passed=$((passed + 1))

# ---- the whole test run with the 32-bit loader failing
test_name=$(ctest --test-dir "$x64" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: *//p' | grep -m1 -x 'test_foundation_inifile' || true)
[ -n "$test_name" ] || fail "no foundation test in $x64 (build it first)"
code=0
# Output into a file: Wine's services keep a pipe open while its server runs.
env -u DISPLAY NF_CAN_RUN_32BIT= NF_WINE32_LOADER="$T/wine32" NF_TEST_X86_64="$x64" \
  NF_TEST_I686="$T/no-such-i686-tree" "$root/tools/run-tests.sh" -R "^$test_name\$" >"$T/run.log" 2>&1 </dev/null || code=$?
out=$(cat "$T/run.log")
# Shown only when something is wrong, so that the run's own test summary
# stays the last one in the output.
trap 'rc=$?; [ "$rc" = 0 ] || { echo "--- tools/run-tests.sh said:"; tail -n 20 "$T/run.log"; } >&2; rm -rf "$T"' EXIT
[ "$code" = 0 ] || fail "tools/run-tests.sh ended with $code although the 64-bit test passed"
case $out in *"100% tests passed, 0 tests failed out of 1"*) ;; *) fail "the 64-bit test did not run and pass" ;; esac
case $out in *"32-BIT WINDOWS PROGRAMS DO NOT RUN HERE"*) ;; *) fail "no framed message" ;; esac
case $out in *"$T/wine32"*"Exec format error"*) ;; *) fail "the framed message does not give the loader's error" ;; esac
case $out in *"BUILT: the i686 tree"*"Ketterlin.exe"*"NOT RUN: the i686 setup tests"*) ;;
  *) fail "the framed message does not say what was built and what was not run" ;; esac
case $out in *"Wine step failed"*) fail "a Wine step failed" ;; esac
case $out in *no-such-i686-tree*) fail "the i686 tests were tried" ;; esac
passed=$((passed + 1))

echo "no-32-bit set-up test passed ($passed checks)"
