# Shell functions to run the Windows test executables under wine.
# Source this file; it uses WINEPREFIX and DISPLAY.

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

# Creates and configures a prefix (Windows 10, font replacements, visual
# styles off, no X11 window decoration) unless it is already prepared.
wine_prefix_prepare() {
  local dir=$1
  export WINEPREFIX=$dir
  [ -f "$dir/.nf-prepared" ] && return 0
  mkdir -p "$dir"
  wine wineboot -i </dev/null >/dev/null 2>&1 8>&- 9>&-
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
    wine reg add "$key" /v "$name" /t REG_SZ /d "$value" /f </dev/null >/dev/null 2>&1
  done
  wineserver -w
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
  wine cmd /c exit </dev/null >/dev/null 2>&1 8>&- 9>&- || true
}

wine_server_stop() {
  wineserver -k >/dev/null 2>&1 || true
}
