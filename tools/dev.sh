#!/usr/bin/env bash
# Developer shortcuts with a build folder per developer and one shared wine
# prefix and Xvfb display.
#   tools/dev.sh build <name> [targets...]   x86_64 build in build/dev-<name>
#   tools/dev.sh build32 <name> [targets...] i686 setup-variant build in build/dev32-<name>
#                                            (its ketterlin_package takes build/dev-<name>'s archive)
#   tools/dev.sh run <name> <exe> [args...]  runs tests/*/<exe>.exe or bench/<exe>.exe under wine
#   tools/dev.sh ctest <name> [ctest args...] runs ctest in build/dev-<name> under wine
#   tools/dev.sh ctest32 <name> [ctest args...] the same for build/dev32-<name> (the setup tests, 32-bit)
# NF_DEV_SHARED names the folder of the prefix and display (default /tmp/nf-dev),
# so developers whose tests send real input can each have a desktop of their own.
# Builds go through ccache when it is installed, so several work trees share
# their object files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:?usage: dev.sh build|build32|run <name> ...}
name=${2:?name}
shift 2

configure() {  # dir arch [options]
  local dir=$1 arch=$2; shift 2
  local deps
  deps=$("$root/tools/deps.sh" --print 2>/dev/null) || { "$root/tools/deps.sh"; deps=$("$root/tools/deps.sh" --print); }
  if [ ! -f "$dir/build.ninja" ]; then
    local launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
      -DNF_DEPS_PREFIX="$deps/$arch" "$@" >/dev/null
  elif ! grep -qxF "NF_DEPS_PREFIX:PATH=$deps/$arch" "$dir/CMakeCache.txt"; then
    # The library set-up changed (a new cache key): the tree takes the new build.
    cmake -DNF_DEPS_PREFIX="$deps/$arch" "$dir" >/dev/null
  fi
}

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

# True when an X server answers on the display (its lock file alone may be stale).
x_display_alive() {
  local n=${1#:}
  [ -e "/tmp/.X$n-lock" ] && kill -0 "$(tr -d ' ' < "/tmp/.X$n-lock")" 2>/dev/null
}

# Shared prefix and display for every developer's runs.
wine_env() {
  . "$root/tools/wine-lib.sh"
  shared=${NF_DEV_SHARED:-/tmp/nf-dev}
  mkdir -p "$shared"
  (
    flock 8
    wine_prefix_prepare "$shared/prefix"
    if ! { [ -f "$shared/display" ] && x_display_alive "$(cat "$shared/display")"; }; then
      # A stale lock of a display that died would keep us from starting one.
      [ -f "$shared/display" ] && rm -f "/tmp/.X$(cut -c2- "$shared/display")-lock"
      # The shared display lives in a session of its own, so it outlives the
      # shell (and process group) that happened to start it.
      local n
      for n in $(seq 160 199); do
        [ -e "/tmp/.X$n-lock" ] && continue
        setsid Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp </dev/null >/dev/null 2>&1 8>&- 9>&- &
        sleep 0.5
        if [ -e "/tmp/.X$n-lock" ]; then echo ":$n" > "$shared/display"; break; fi
      done
    fi
    if ! { [ -f "$shared/wineserver.pid" ] && kill -0 "$(cat "$shared/wineserver.pid")" 2>/dev/null; }; then
      # The desktop started with the server takes its screen size from this
      # display (without one, wine's desktop is 1024x768).
      export DISPLAY=$(cat "$shared/display")
      wine_server_start
      pgrep -n -f "wineserver -p" > "$shared/wineserver.pid" || true
    fi
  ) 8>"$shared/lock"
  export WINEPREFIX=$shared/prefix
  export DISPLAY=$(cat "$shared/display")
}

case $cmd in
  build)
    dir=$root/build/dev-$name
    configure "$dir" x86_64
    ninja -C "$dir" "$@"
    ;;
  build32)
    dir=$root/build/dev32-$name
    configure "$dir" i686 -DNF_SETUP_ONLY=ON -DNF_BUILD_BENCH=OFF \
      -DNF_PRODUCT_ARCHIVE="$root/build/dev-$name/package/product.7z"
    ninja -C "$dir" "$@"
    ;;
  run)
    dir=$root/build/dev-$name
    exe=${1:?exe}; shift
    path=$(ls "$dir"/tests/*/"$exe".exe "$dir"/bench/"$exe".exe "$dir"/"$exe".exe 2>/dev/null | head -1 || true)
    [ -n "$path" ] || { echo "no $exe.exe under $dir" >&2; exit 1; }
    wine_env
    cd "$(dirname "$path")"
    exec "$NF_WINE64" "$path" "$@"
    ;;
  ctest)
    wine_env
    exec ctest --test-dir "$root/build/dev-$name" --output-on-failure "$@"
    ;;
  ctest32)
    wine_env
    exec ctest --test-dir "$root/build/dev32-$name" --output-on-failure "$@"
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
