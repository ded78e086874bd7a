#!/usr/bin/env bash
# The AVIF stage of the dependency set-up, run by tools/deps.sh: libaom and
# libavif cross-built for x86_64 as static libraries, for the AVIF library
# the program loads from its data folder (image/avif/). bookworm has no
# libavif 1.x, so these two come from Debian's newer suites: aom from trixie
# (its security updates included) and libavif from unstable.
#
#   tools/deps-avif.sh <base>          builds into $DEPS_CACHE/avif/<key>/x86_64
#                                      when needed, and links <base>/avif to it
#   tools/deps-avif.sh --check <base>  exit status 0 when <base>/avif is current
#
# <base> is the folder tools/deps.sh --print names; the build finds these
# libraries as NF_DEPS_PREFIX/../avif/x86_64. The stage has a cache key of its
# own, so a change here rebuilds only libaom and libavif.
# Pins and fallback work as in tools/deps.sh: unstable moves often, so there
# the fallback's warning with the new pin lines is the normal path.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${DEPS_CACHE:-$HOME/.cache/nimbrafocus-deps}
jobs=${DEPS_JOBS:-$(nproc)}
. "$here/deps-lib.sh"

check=
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
base=${1:?usage: deps-avif.sh [--check] <base folder>}

# package=version  file  sha256
pins=(
  "aom=3.12.1-1+deb13u1|aom_3.12.1.orig.tar.gz|40c929a41b2a59c24319a699c358351422829b3ae646de31b18cbabed0191962"
  "aom=3.12.1-1+deb13u1|aom_3.12.1-1+deb13u1.debian.tar.xz|e94efe3356d69b0056dd95746f3cf29551130766b3f3503365e40e9d1c8f8ee7"
  "libavif=1.4.2-1|libavif_1.4.2.orig.tar.gz|2b645287340ba5a631d268b551dc2d72bd73ac33335962dd36dcdb6d8366921d"
)
# aom's debian tarball carries its security fixes.
DEPS_WITH_DEBIAN="aom"

key_input() {
  printf '%s\n' "${pins[@]}"
  cat "$0" "$here/deps-lib.sh" "$here/../cmake/toolchain-x86_64-w64-mingw32.cmake"
  /usr/bin/x86_64-w64-mingw32-gcc-posix --version | head -1
  nasm -v
}
key=$(key_input | sha256sum | cut -c1-16)
dest=$cache/avif/$key

current() {
  [ -f "$dest/.complete" ] && [ "$(readlink "$base/avif" 2>/dev/null)" = "$dest" ]
}
if [ -n "$check" ]; then current; exit; fi

mkdir -p "$cache/avif"
exec 8>"$cache/avif/.lock"
flock 8
link() { ln -sfn "$dest" "$base/avif.new" && mv -T "$base/avif.new" "$base/avif"; }
if [ -f "$dest/.complete" ]; then
  link
  exit 0
fi
start=$(date +%s)
log "building libaom and libavif into $dest (key $key)"

# ---------------------------------------------------------------- sources
src=$cache/sources
aptdir=$cache/apt-avif
mkdir -p "$src" "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
cat > "$aptdir/sources.list.d/avif-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie unstable
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
aptopts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
         -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o APT::Sandbox::User=root)
fetch_sources

work=$(mktemp -d "$cache/avif/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
u=$work/src
mkdir -p "$u/aom" "$u/avif"
tar -xf "$src/$(pin_file aom orig)" -C "$u/aom" --strip-components=1
tar -xf "$src/$(pin_file libavif orig)" -C "$u/avif" --strip-components=1
# aom: Debian's fixes, without the patches that switch its build to Debian's
# own libyuv and libwebm or its documentation to a packaged MathJax.
tar -xf "$src/$(pin_file aom debian)" -C "$u/aom"
aom_label="aom $(pin_version aom)"
while read -r p; do
  p=${p%%#*}; p=$(echo "$p" | xargs)
  [ -n "$p" ] || continue
  case $p in *use-system-*|*doc-*) continue ;; esac
  apply_patch "$u/aom" "$u/aom/debian/patches/$p" "$aom_label"
done < "$u/aom/debian/patches/series"

# ---------------------------------------------------------------- build
pfx=$work/out/x86_64
b=$work/build
mkdir -p "$b" "$pfx"
tc=$here/../cmake/toolchain-x86_64-w64-mingw32.cmake
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$pfx" -DBUILD_SHARED_LIBS=OFF -Wno-dev)
# libaom: encoder and decoder, 10- and 12-bit (high bit depth), nasm for its
# assembly, nothing else.
t=$(date +%s)
cmake_project aom "$u/aom" -DENABLE_TESTS=0 -DENABLE_EXAMPLES=0 -DENABLE_TOOLS=0 -DENABLE_DOCS=0 \
   -DENABLE_TESTDATA=0 -DENABLE_NASM=1 -DCONFIG_AV1_HIGHBITDEPTH=1 -DCONFIG_AV1_ENCODER=1 \
   -DCONFIG_AV1_DECODER=1 -DCONFIG_TUNE_VMAF=0 -DCONFIG_TUNE_BUTTERAUGLI=0
log "libaom built in $(( $(date +%s) - t )) s"
# libavif: libaom as its only codec; no libyuv, sharpyuv, image libraries,
# apps or tests. Bit depths, colour properties and Exif are built in.
t=$(date +%s)
cmake_project avif "$u/avif" -DAVIF_CODEC_AOM=SYSTEM -DAVIF_CODEC_DAV1D=OFF -DAVIF_CODEC_LIBGAV1=OFF \
   -DAVIF_CODEC_RAV1E=OFF -DAVIF_CODEC_SVT=OFF -DAVIF_LIBYUV=OFF -DAVIF_LIBSHARPYUV=OFF \
   -DAVIF_ZLIBPNG=OFF -DAVIF_JPEG=OFF -DAVIF_LIBXML2=OFF -DAVIF_BUILD_APPS=OFF -DAVIF_BUILD_TESTS=OFF \
   -DAOM_INCLUDE_DIR="$pfx/include" -DAOM_LIBRARY="$pfx/lib/libaom.a" -DCMAKE_PREFIX_PATH="$pfx"
log "libavif built in $(( $(date +%s) - t )) s"
grep -q 'Codec enabled: aom (encode/decode)' "$b.avif.log" || { log "ERROR: libavif did not take libaom"; exit 1; }
for f in lib/libaom.a lib/libavif.a include/avif/avif.h; do
  [ -f "$pfx/$f" ] || { log "ERROR: $f missing"; exit 1; }
done
rm -rf "$pfx/bin" "$pfx/share" "$pfx/lib/pkgconfig" "$pfx/lib/cmake"
mkdir -p "$pfx/share/licenses"
cp "$u/aom/LICENSE" "$pfx/share/licenses/aom-LICENSE"
cp "$u/aom/PATENTS" "$pfx/share/licenses/aom-PATENTS"
cp "$u/avif/LICENSE" "$pfx/share/licenses/libavif-LICENSE"
printf '"%s"\n' "${resolved[@]}" > "$work/out/pins"
rm -rf "$dest"
mv "$work/out" "$dest"
date -u > "$dest/.complete"
link
log "libaom and libavif done in $(( $(date +%s) - start )) s"
