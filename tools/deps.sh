#!/usr/bin/env bash
# Installs the build machine's packages and cross-builds the third-party
# libraries for x86_64 and i686 into a cache outside the clone.
#
#   tools/deps.sh            prints nothing but progress; the prefixes are
#                            $DEPS_CACHE/<key>/{x86_64,i686} afterwards
#   tools/deps.sh --print    prints the key folder (for other scripts)
#
# DEPS_CACHE overrides the cache folder (default ~/.cache/nimbrafocus-deps).
# Sources come from Debian bookworm's main pool, pinned and checked by SHA-256
# (libaom and libavif, from newer suites, in tools/deps-avif.sh).
# When the archive has replaced a pinned version (a point release or a
# security update), the version it offers now is taken after apt has checked
# it against the archive's signed index, with one warning giving the new pin
# lines; the cache key follows the versions used.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${DEPS_CACHE:-$HOME/.cache/nimbrafocus-deps}
jobs=${DEPS_JOBS:-$(nproc)}
. "$here/deps-lib.sh"

# ---------------------------------------------------------------- packages
# fonts-liberation: the test prefix maps Tahoma, Arial and Segoe UI to it.
# osslsigncode, openssl: the setup tests sign packages with a certificate made at test time.
packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nasm cmake ninja-build
          googletest wine wine64 xvfb xauth fonts-liberation 7zip python3 patch xz-utils bzip2 dpkg-dev
          debian-archive-keyring ca-certificates osslsigncode openssl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing: ${missing[*]}"
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
if dpkg-query -W -f='${Status}' libz-mingw-w64-dev 2>/dev/null | grep -q 'install ok installed'; then
  log "warning: libz-mingw-w64-dev is installed; its import library is never used (zlib is linked by full path)"
fi

# ---------------------------------------------------------------- pins
# package=version  file  sha256
pins=(
  "zlib=1:1.2.13.dfsg-1|zlib_1.2.13.dfsg.orig.tar.bz2|71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "libjpeg-turbo=1:2.1.5-2|libjpeg-turbo_2.1.5.orig.tar.gz|254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c"
  "libjpeg-turbo=1:2.1.5-2|libjpeg-turbo_2.1.5-2.debian.tar.xz|cdb2433c2f7101345c1ffa14efb943787c675b86354691a32490845fe4bc9237"
  "libpng1.6=1.6.39-2+deb12u5|libpng1.6_1.6.39.orig.tar.gz|a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441"
  "libpng1.6=1.6.39-2+deb12u5|libpng1.6_1.6.39-2+deb12u5.debian.tar.xz|ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82"
  "libimagequant=2.17.0-1|libimagequant_2.17.0.orig.tar.gz|9f6cc50182be4d2ece75118aa0b0fd3e9bbad06e94fd6b9eb3a4c08129c2dd26"
  "jxrlib=1.2~git20170615.f752187-5|jxrlib_1.2~git20170615.f752187.orig.tar.xz|3e3c9d3752b0bbf018ed9ce01b43dcd4be866521dc2370dc9221520b5bd440d4"
  "7zip=22.01+really26.01+dfsg-0+deb12u1|7zip_22.01+really26.01+dfsg.orig.tar.xz|ae0caa31cd8b95b25ede66e048781a268748f8342fbdf273ba9d91f7b4468022"
  "wxwidgets3.2=3.2.2+dfsg-2|wxwidgets3.2_3.2.2+dfsg.orig.tar.xz|e825125ac61f68548a3faae0fd5b3fc5377c0538961f02ac7cc2f0eae4e4f3e4"
)

# Packages whose debian tarball is used (patch series); the others need only
# their upstream tarball.
DEPS_WITH_DEBIAN="libjpeg-turbo libpng1.6"

# ---------------------------------------------------------------- cache key
# From the versions actually used: a build of replaced sources gets a key of
# its own, and the pinned key then points to it ($cache/<key>.moved).
resolved=("${pins[@]}")
key_input() {
  printf '%s\n' "${resolved[@]}"
  # The package list does not change what is built: adding a tool keeps the cache.
  sed '/^packages=(/,/)$/d' "$0"
  cat "$here/deps-lib.sh" "$here"/deps/*.cmake "$here"/../cmake/toolchain-*.cmake
  /usr/bin/x86_64-w64-mingw32-g++-posix --version | head -1
  /usr/bin/i686-w64-mingw32-g++-posix --version | head -1
  /usr/bin/x86_64-w64-mingw32-g++-posix -v 2>&1 | grep -i 'thread model'
  nasm -v
  dpkg-query -W -f='${Version}\n' googletest
}
key=$(key_input | sha256sum | cut -c1-16)
dest=$cache/$key
moved=
if [ ! -f "$dest/.complete" ] && [ -f "$cache/$key.moved" ]; then
  moved=$cache/$(cat "$cache/$key.moved")
  [ -f "$moved/.complete" ] || moved=
fi
if [ "${1:-}" = "--print" ]; then
  for d in "$dest" "$moved"; do
    [ -n "$d" ] && [ -f "$d/.complete" ] || continue
    "$here/deps-avif.sh" --check "$d" || { log "the AVIF libraries of $d are not built; run tools/deps.sh"; exit 1; }
    echo "$d"; exit 0
  done
  log "dependency cache $dest is not built; run tools/deps.sh"; exit 1
fi

# The AVIF stage (tools/deps-avif.sh) follows the base libraries, with a
# cache key of its own.
base_done() {  # folder
  "$here/deps-avif.sh" "$1"
  exit 0
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$dest/.complete" ]; then
  log "cache hit: $dest"
  base_done "$dest"
fi
if [ -n "$moved" ]; then
  log "WARNING: pinned sources were replaced in the archive; using the build of the current ones"
  log "  ($moved, new pin lines in $moved/pins)"
  base_done "$moved"
fi
pinned_key=$key
start=$(date +%s)

# ---------------------------------------------------------------- sources
src=$cache/sources
aptdir=$cache/apt
mkdir -p "$src" "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
cat > "$aptdir/sources.list.d/bookworm-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
aptopts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
         -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o APT::Sandbox::User=root)

fetch_sources
key=$(key_input | sha256sum | cut -c1-16)
dest=$cache/$key
if [ "$key" != "$pinned_key" ]; then
  if [ -f "$dest/.complete" ]; then
    echo "$key" > "$cache/$pinned_key.moved"
    log "cache hit: $dest"
    base_done "$dest"
  fi
fi
log "building dependencies into $dest (key $key)"

# ---------------------------------------------------------------- unpack
work=$(mktemp -d "$cache/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
u=$work/src
mkdir -p "$u"
unpack() {  # archive  folder-name
  mkdir -p "$u/$2"
  tar -xf "$src/$1" -C "$u/$2" --strip-components=1
}
unpack "$(pin_file zlib orig)" zlib
unpack "$(pin_file libjpeg-turbo orig)" jpeg
apply_series "$u/jpeg" libjpeg-turbo
unpack "$(pin_file libpng1.6 orig)" png
# Debian keeps the APNG patch but comments it out of its series; animation chunks need it.
apply_series "$u/png" libpng1.6 libpng-1.6.39-apng.patch
unpack "$(pin_file libimagequant orig)" imagequant
unpack "$(pin_file jxrlib orig)" jxrlib
unpack "$(pin_file 7zip orig)" 7zip
mkdir -p "$u/wx"
tar -xf "$src/$(pin_file wxwidgets3.2 orig)" -C "$u/wx" --strip-components=1 --wildcards '*/3rdparty/nanosvg/*'
# nanosvg: a colour index that is not a number (a gradient position or stop
# offset that is not finite) clamps to the first colour instead of becoming
# INT_MIN; the decoder also leaves such gradients out before rendering.
checked_edit wxwidgets3.2 "$u/wx/3rdparty/nanosvg/src/nanosvgrast.h" \
  's/static float nsvg__clampf(float a, float mn, float mx) { return a < mn ? mn : (a > mx ? mx : a); }/static float nsvg__clampf(float a, float mn, float mx) { return a >= mn ? (a > mx ? mx : a) : mn; }/' \
  'return a >= mn ? (a > mx ? mx : a) : mn;'

# imagequant's C sources sit in a sub-folder in some tarballs
iq=$u/imagequant; [ -f "$iq/CMakeLists.txt" ] || iq=$(dirname "$(find "$u/imagequant" -name CMakeLists.txt | head -1)")

# jxrlib: two source edits for mingw, each checked.
jx=$u/jxrlib
checked_edit jxrlib "$jx/image/sys/ansi.h" 's/^#if __LP64__/#if defined(__LP64__) || defined(_WIN64)/' 'defined(_WIN64)'
checked_edit jxrlib "$jx/image/sys/strcodec.c" \
  's/(defined(WIN32) \&\& !defined(UNDER_CE))/(defined(WIN32) \&\& !defined(UNDER_CE)) || defined(_WIN32)/' '|| defined(_WIN32)'
# jxrlib: the decoder frees neither the state of an alpha channel kept inside
# the image nor the first lookup tables of the image, which that state's own
# tables replace; every decode of such a file leaked both. Checked the same way.
checked_edit jxrlib "$jx/image/decode/strdec.c" \
  's/^    free(pSC);$/    if (pSC->m_pNextSC != NULL) free(pSC->m_pNextSC);\n    free(pSC);/' 'free(pSC->m_pNextSC);'
checked_edit jxrlib "$jx/image/decode/strdec.c" \
  's/^    pSC->m_Dparam->pOffsetX = (size_t \*)malloc(/    free(pSC->m_Dparam->pOffsetX);\n&/' 'free(pSC->m_Dparam->pOffsetX);'
checked_edit jxrlib "$jx/image/decode/strdec.c" \
  's/^    pSC->m_Dparam->pOffsetY = (size_t \*)malloc(/    free(pSC->m_Dparam->pOffsetY);\n&/' 'free(pSC->m_Dparam->pOffsetY);'
cp "$here/deps/jxrlib.cmake" "$jx/CMakeLists.txt"
cp "$here/deps/zlib.cmake" "$u/zlib/CMakeLists.txt"
cp "$here/deps/lzma.cmake" "$u/7zip/C/CMakeLists.txt"

# ---------------------------------------------------------------- build
build_arch() {  # arch
  local arch=$1 pfx=$work/out/$1 b=$work/build/$1
  local tc=$here/../cmake/toolchain-$arch-w64-mingw32.cmake
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX="$pfx" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -Wno-dev)
  local label=$arch
  mkdir -p "$b" "$pfx/lib" "$pfx/include"
  cmake_project zlib "$u/zlib"
  cmake_project jpeg "$u/jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
  rm -rf "$pfx/bin" "$pfx/share" "$pfx/doc"
  cmake_project png "$u/png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
     -DZLIB_LIBRARY="$pfx/lib/libz.a" -DZLIB_INCLUDE_DIR="$pfx/include"
  # libimagequant always defines its DLL target; build and install only the static one.
  cmake -S "$iq" -B "$b/iq" "${common[@]}" -DLIB_INSTALL_DIR=lib -DCMAKE_DISABLE_FIND_PACKAGE_OpenMP=ON \
        -DBUILD_WITH_SSE=OFF > "$b.iq.log" 2>&1 \
    && cmake --build "$b/iq" -j "$jobs" --target imagequant_a >> "$b.iq.log" 2>&1 \
    || { log "ERROR: imagequant ($arch) failed"; tail -40 "$b.iq.log" >&2; return 1; }
  cp "$b/iq/libimagequant_a.a" "$pfx/lib/libimagequant.a"
  cp "$iq/libimagequant.h" "$pfx/include/"
  cmake_project jxrlib "$jx"
  cmake_project lzma "$u/7zip/C"
  # Both: the setup program's tests run on its i686 build too.
  cmake_project gtest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
  rm -rf "$pfx/bin" "$pfx/share" "$pfx/doc" "$pfx/lib/pkgconfig"
  # jxrlib headers, without the SAL annotations that only MSVC understands.
  mkdir -p "$pfx/include/jxrlib"
  cp "$jx/jxrgluelib/JXRGlue.h" "$jx/common/include/"*.h "$jx/image/sys/"*.h "$pfx/include/jxrlib/" 2>/dev/null || true
  cp "$jx/image/sys/windowsmediaphoto.h" "$jx/image/x86/x86.h" "$pfx/include/jxrlib/" 2>/dev/null || true
  rm -f "$pfx/include/jxrlib/guiddef.h"
  sed -e '/wmspecstring.h/d' -e '/define __in_win/d' -e '/define __out_win/d' \
      -e 's/__in_ecount(1)//g; s/__out_ecount(1)//g; s/__in_win//g; s/__out_win//g' \
      "$jx/jxrgluelib/JXRMeta.h" > "$pfx/include/jxrlib/JXRMeta.h"
  if grep -nE '__in|__out|wmspecstring' "$pfx/include/jxrlib/JXRMeta.h" >&2; then
    log "ERROR: SAL annotations left in JXRMeta.h"; return 1
  fi
  for f in libz.a libjpeg.a libpng16.a libimagequant.a libjpegxr.a libjxrglue.a liblzma7z.a; do
    [ -f "$pfx/lib/$f" ] || { log "ERROR: $arch: $f missing"; return 1; }
  done
  # The animation chunks come from the APNG patch: make sure it took.
  # (no pipe into grep -q: with pipefail, nm's SIGPIPE would fail the test)
  /usr/bin/$arch-w64-mingw32-nm "$pfx/lib/libpng16.a" > "$b.png.syms"
  grep -q ' T _\{0,1\}png_get_acTL$' "$b.png.syms" \
    || { log "ERROR: libpng lacks the APNG functions"; return 1; }
}
build_arch x86_64 &
p1=$!
build_arch i686 &
p2=$!
fail=0
wait $p1 || fail=1
wait $p2 || fail=1
((fail == 0)) || exit 1

mkdir -p "$work/out/share/nanosvg"
cp "$u"/wx/3rdparty/nanosvg/src/nanosvg.h "$u"/wx/3rdparty/nanosvg/src/nanosvgrast.h \
   "$u"/wx/3rdparty/nanosvg/LICENSE.txt "$work/out/share/nanosvg/"
printf '"%s"\n' "${resolved[@]}" > "$work/out/pins"
rm -rf "$dest"
mv "$work/out" "$dest"
date -u > "$dest/.complete"
[ "$key" = "$pinned_key" ] || echo "$key" > "$cache/$pinned_key.moved"
log "done in $(( $(date +%s) - start )) s"
base_done "$dest"
