#!/usr/bin/env bash
# The dependency set-up's source handling against a local, file-based apt
# source holding a tiny made-up source package: pinned versions are used as
# they are; a version the archive replaced falls back to the current one with
# the new pin lines; a file that disagrees with the index is refused; a patch
# that no longer applies stops the set-up. No network, nothing outside a
# temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/../../tools/deps-lib.sh
T=$(mktemp -d /tmp/nf-deps-test.XXXXXX)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- the package: upstream 1.0; debian revision N patches the value to 40+N
mkdir -p "$T/work/nftiny-1.0" "$T/repo"
echo 'int tiny(void) { return 1; }' > "$T/work/nftiny-1.0/tiny.c"
tar -C "$T/work" -czf "$T/repo/nftiny_1.0.orig.tar.gz" nftiny-1.0
make_revision() {  # N
  local n=$1 d=$T/work/deb-$1
  mkdir -p "$d/debian/patches" "$d/debian/source"
  echo '3.0 (quilt)' > "$d/debian/source/format"
  cat > "$d/debian/patches/value.patch" <<PATCH
--- a/tiny.c
+++ b/tiny.c
@@ -1 +1 @@
-int tiny(void) { return 1; }
+int tiny(void) { return 4$n; }
PATCH
  echo value.patch > "$d/debian/patches/series"
  tar -C "$d" -cJf "$T/repo/nftiny_1.0-$n.debian.tar.xz" debian
  local dsc=$T/repo/nftiny_1.0-$n.dsc f
  {
    printf 'Format: 3.0 (quilt)\nSource: nftiny\nBinary: nftiny\nArchitecture: any\nVersion: 1.0-%s\n' "$n"
    printf 'Maintainer: Test <test@example.invalid>\nChecksums-Sha256:\n'
    for f in nftiny_1.0.orig.tar.gz "nftiny_1.0-$n.debian.tar.xz"; do
      printf ' %s %s %s\n' "$(sha256sum < "$T/repo/$f" | cut -d' ' -f1)" "$(stat -c %s "$T/repo/$f")" "$f"
    done
    printf 'Files:\n'
    for f in nftiny_1.0.orig.tar.gz "nftiny_1.0-$n.debian.tar.xz"; do
      printf ' %s %s %s\n' "$(md5sum < "$T/repo/$f" | cut -d' ' -f1)" "$(stat -c %s "$T/repo/$f")" "$f"
    done
  } > "$dsc"
}
# The archive offers exactly these revisions (as a suite keeps only its current one).
offer() {
  mkdir -p "$T/offer"
  rm -f "$T/offer"/*
  local n
  for n in "$@"; do
    ln -s "$T/repo/nftiny_1.0-$n.dsc" "$T/repo/nftiny_1.0-$n.debian.tar.xz" "$T/offer/"
  done
  ln -s "$T/repo/nftiny_1.0.orig.tar.gz" "$T/offer/"
  (cd "$T/offer" && dpkg-scansources . /dev/null > Sources 2>/dev/null)
}
make_revision 1
make_revision 2

# ---- a private apt set-up naming only the local source (trusted: made here)
apt=$T/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
echo "deb-src [trusted=yes] file:$T/offer ./" > "$apt/sources.list.d/local.list"
aptopts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root
         -o Dir::Etc::Parts=/dev/null -o Dir::Etc::Preferences=/dev/null)
export DEPS_WITH_DEBIAN=nftiny DEPS_RETRY_PAUSE=0
# shellcheck source=/dev/null
. "$lib"
sum() { sha256sum < "$T/repo/$1" | cut -d' ' -f1; }
pins=(
  "nftiny=1.0-1|nftiny_1.0.orig.tar.gz|$(sum nftiny_1.0.orig.tar.gz)"
  "nftiny=1.0-1|nftiny_1.0-1.debian.tar.xz|$(sum nftiny_1.0-1.debian.tar.xz)"
)

# Unpacks, patches and compiles the package (with the set-up's own cross
# compiler); prints the value its patched source returns.
build_tiny() {
  local u=$T/build
  rm -rf "$u"; mkdir -p "$u"
  tar -xf "$src/$(pin_file nftiny orig)" -C "$u" --strip-components=1
  apply_series "$u" nftiny
  x86_64-w64-mingw32-gcc-posix -c -o "$u/tiny.o" "$u/tiny.c"
  sed -n 's/.*return \([0-9]*\);.*/\1/p' "$u/tiny.c"
}

# 1. The pinned version is offered: the same files, no warning.
offer 1
src=$T/src1; mkdir -p "$src"
fetch_sources 2> "$T/log1"
grep -q WARNING "$T/log1" && fail "warning with the pinned version present: $(cat "$T/log1")"
[ "${resolved[*]}" = "${pins[*]}" ] || fail "pins changed: ${resolved[*]}"
[ "$(build_tiny)" = 41 ] || fail "pinned build"

# 2. The archive moved on to 1.0-2: fall back, warn with the new pin lines, build.
offer 2
src=$T/src2; mkdir -p "$src"
fetch_sources 2> "$T/log2"
grep -q "WARNING: the archive no longer offers nftiny=1.0-1; using nftiny=1.0-2" "$T/log2" || fail "no warning: $(cat "$T/log2")"
for f in nftiny_1.0.orig.tar.gz nftiny_1.0-2.debian.tar.xz; do
  grep -qxF "  \"nftiny=1.0-2|$f|$(sum "$f")\"" "$T/log2" || fail "no pin line for $f: $(cat "$T/log2")"
done
[ "$(grep -c WARNING "$T/log2")" = 1 ] || fail "more than one warning"
[ "$(pin_version nftiny)" = 1.0-2 ] || fail "resolved version"
[ "$(build_tiny)" = 42 ] || fail "fallback build"

# 3. A patch that no longer applies stops with package, version and patch named,
#    and leaves the sources unpatched.
sed -i 's/return 1;/return 7;/' "$T/build/tiny.c" 2>/dev/null || true
out=$( (apply_patch "$T/build" "$T/work/deb-2/debian/patches/value.patch" "nftiny 1.0-2") 2>&1) \
  && fail "a patch that does not apply was accepted"
grep -q "nftiny 1.0-2: patch value.patch no longer applies" <<<"$out" || fail "patch message: $out"
grep -q 'return 42;' "$T/build/tiny.c" || fail "sources changed by a failed patch"

# 4. A file that disagrees with the index is refused.
offer 2
rm "$T/offer/nftiny_1.0-2.debian.tar.xz"
cp "$T/repo/nftiny_1.0-2.debian.tar.xz" "$T/offer/"
printf 'x' >> "$T/offer/nftiny_1.0-2.debian.tar.xz"
src=$T/src3; mkdir -p "$src"
out=$( (fetch_sources) 2>&1) && fail "a corrupted download was accepted"
grep -q "cannot download nftiny=1.0-2" <<<"$out" || fail "refusal message: $out"
have_file nftiny_1.0-2.debian.tar.xz "$(sum nftiny_1.0-2.debian.tar.xz)" && fail "corrupted file kept"

echo "deps fallback test passed"
