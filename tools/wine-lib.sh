# Shell functions to run the Windows test executables under wine.
# Source this file; it uses WINEPREFIX and DISPLAY.
#
# Every Windows program, 64-bit or 32-bit, is started through nf_wine
# (tools/wine64: Wine's 64-bit loader), never through the `wine` wrapper,
# which picks the 32-bit loader once Debian's 32-bit Wine is installed and
# then fails for every program on a kernel without 32-bit support.

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
NF_WINE64=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine64
# The 32-bit loader the 64-bit one hands 32-bit programs to.
NF_WINE32_LOADER=${NF_WINE32_LOADER:-/usr/lib/wine/wine}

nf_wine() { "$NF_WINE64" "$@"; }

# Runs a command with its output in a temporary file and prints that output
# afterwards; returns the command's exit code. (Not a pipe: Wine's services,
# started by the first program of a prefix, keep its output open as long as
# the server runs.)
nf_capture() {
  local log code=0
  log=$(mktemp /tmp/nf-wine-out.XXXXXX)
  "$@" </dev/null >"$log" 2>&1 8>&- 9>&- || code=$?
  cat "$log"
  rm -f "$log"
  return $code
}

# Runs one Wine step; when it fails, says which step and Wine's last error
# output in one line and returns 1 (under set -e the script stops there).
#   nf_wine_step "what it is" command [args...]
nf_wine_step() {
  local what=$1 out code=0
  shift
  out=$(nf_capture "$@") || code=$?
  if [ "$code" != 0 ]; then
    local last
    last=$(printf '%s\n' "$out" | grep -v '^[[:space:]]*$' | tail -n 3 | tr '\n' ' ')
    echo "Wine step failed: $what (exit code $code): ${last:-no output}" >&2
    return 1
  fi
}

# Creates and configures a prefix (Windows 10, font replacements, visual
# styles off, no X11 window decoration) unless it is already prepared.
wine_prefix_prepare() {
  local dir=$1
  export WINEPREFIX=$dir
  [ -f "$dir/.nf-prepared" ] && return 0
  mkdir -p "$dir"
  nf_wine_step "preparing the Wine prefix $dir (wineboot -i)" nf_wine wineboot -i || return 1
  local reg=(
    "HKCU\\Software\\Wine|Version|win10"
    "HKCU\\Software\\Wine\\Fonts\\Replacements|Microsoft Sans Serif|Liberation Sans"
    "HKCU\\Software\\Wine\\Fonts\\Replacements|Tahoma|Liberation Sans"
    "HKCU\\Software\\Wine\\Fonts\\Replacements|Arial|Liberation Sans"
    "HKCU\\Software\\Wine\\Fonts\\Replacements|Segoe UI|Liberation Sans"
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager|ThemeActive|0"
    "HKCU\\Software\\Wine\\X11 Driver|Decorated|N"
    "HKCU\\Software\\Wine\\X11 Driver|Managed|N"
  )
  local r key name value
  for r in "${reg[@]}"; do
    IFS='|' read -r key name value <<<"$r"
    nf_wine_step "setting $key\\$name in the Wine prefix" nf_wine reg add "$key" /v "$name" /t REG_SZ /d "$value" /f || return 1
  done
  nf_wine_step "waiting for the Wine server of the prefix" wineserver -w || return 1
  touch "$dir/.nf-prepared"
}

# Starts Xvfb on a free display when none is set; sets NF_XVFB_PID.
# An optional argument gives the screen (default 1920x1080x24).
xvfb_start() {
  NF_XVFB_PID=
  [ -n "${DISPLAY:-}" ] && return 0
  local n screen=${1:-1920x1080x24}
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp </dev/null >/dev/null 2>&1 8>&- 9>&- &
    NF_XVFB_PID=$!
    sleep 0.5
    if kill -0 "$NF_XVFB_PID" 2>/dev/null; then export DISPLAY=":$n"; return 0; fi
  done
  echo "cannot start Xvfb" >&2
  return 1
}

# A persistent wineserver with its streams detached, and one warm-up call:
# without them every captured wine run waits ~3 s for wine's services.
wine_server_start() {
  setsid wineserver -p </dev/null >/dev/null 2>&1 8>&- 9>&- &
  nf_wine_step "starting the Wine server and its services (cmd /c exit)" nf_wine cmd /c exit
}

wine_server_stop() {
  wineserver -k >/dev/null 2>&1 || true
}

# ---------------------------------------------------------------- 32-bit
# Whether 32-bit programs run here is decided in two steps. nf_probe_32bit_kernel
# runs a tiny i386 Linux program (exit code 7) before anything 32-bit is
# installed or built; nf_probe_32bit_wine runs the 32-bit loader and the
# prefix's 32-bit command interpreter afterwards. Each sets NF_CAN_RUN_32BIT
# to 1 or 0 and, on 0, NF_NO32_REASON to what failed with the system's own
# words. NF_PROBE32_PROGRAM replaces the i386 program (the set-up's own tests).
nf_probe_32bit_kernel() {
  NF_CAN_RUN_32BIT=1 NF_NO32_REASON=
  local probe=${NF_PROBE32_PROGRAM:-} made=
  if [ -z "$probe" ]; then
    probe=$(mktemp /tmp/nf-probe32.XXXXXX)
    made=$probe
    # ELF header and one loadable segment at 0x08048000; the code is
    # mov ebx, 7; mov eax, 1 (exit); int 0x80.
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'\
'\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000'\
'\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000'\
'\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010'\
'\140\000\000\000\140\000\000\000\005\000\000\000\000\020\000\000'\
'\273\007\000\000\000\270\001\000\000\000\315\200' > "$probe"
    chmod +x "$probe"
  fi
  local out code=0
  out=$(nf_capture "$probe") || code=$?
  [ -n "$made" ] && rm -f "$made"
  if [ "$code" != 7 ]; then
    NF_CAN_RUN_32BIT=0
    NF_NO32_REASON="a 32-bit Linux program does not run on this kernel (exit code $code${out:+: $(printf '%s' "$out" | tail -n 1)})"
  fi
}

nf_probe_32bit_wine() {
  NF_CAN_RUN_32BIT=1 NF_NO32_REASON=
  local out code=0
  out=$(nf_capture "$NF_WINE32_LOADER" --version) || code=$?
  if [ "$code" != 0 ]; then
    NF_CAN_RUN_32BIT=0
    NF_NO32_REASON="Wine's 32-bit loader $NF_WINE32_LOADER does not run (exit code $code${out:+: $(printf '%s' "$out" | tail -n 1)})"
    return 0
  fi
  code=0
  out=$(nf_capture nf_wine "$WINEPREFIX/drive_c/windows/syswow64/cmd.exe" /c exit 7) || code=$?
  if [ "$code" != 7 ]; then
    NF_CAN_RUN_32BIT=0
    NF_NO32_REASON="the prefix's 32-bit cmd.exe /c exit 7 gave exit code $code${out:+: $(printf '%s' "$out" | tail -n 1)}"
  fi
}

# The framed message of a run without 32-bit programs.
nf_say_no_32bit() {
  {
    echo "################################################################"
    echo "# 32-BIT WINDOWS PROGRAMS DO NOT RUN HERE:"
    echo "# $NF_NO32_REASON"
    echo "# BUILT: the i686 tree with its import check and the shipped"
    echo "# 32-bit installer Ketterlin.exe (checked against its x86_64 twin)."
    echo "# NOT RUN: the i686 setup tests and the 32-bit installer's"
    echo "# end-to-end test (the x86_64 twin Ketterlin64.exe takes its place)."
    echo "# Everything else runs."
    echo "################################################################"
  } >&2
}
