#!/usr/bin/env bash
# Builds the shipped installer from the real program:
#   tools/package.sh [--out DIR]
# writes DIR/Ketterlin.exe (the 32-bit setup program with the product, the
# deliverable) and DIR/Ketterlin64.exe (the same product archive behind the
# x86_64 test build of the setup program). DIR defaults to build/package.
# The x86_64 tree (build/x86_64) builds the program folder and the product
# archive; the i686 tree (build/i686) is given the archive and puts the
# 32-bit setup program in front of it. tools/test.sh configures the trees
# through this script, so both use the same options. Both packages are made
# on every machine, whether or not it runs 32-bit programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/package
while (($#)); do
  case $1 in
    --out) out=${2:?--out DIR}; shift 2 ;;
    *) echo "usage: tools/package.sh [--out DIR]" >&2; exit 2 ;;
  esac
done
jobs=${JOBS:-$(nproc)}

"$root/tools/deps.sh"
deps=$("$root/tools/deps.sh" --print)

configure() {  # folder arch [cmake options]
  local dir=$1 arch=$2; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
    -DNF_DEPS_PREFIX="$deps/$arch" "$@" >/dev/null
}
x64=$root/build/x86_64
i686=$root/build/i686
configure "$x64" x86_64
cmake --build "$x64" -j "$jobs" --target ketterlin_package
mkdir -p "$out"
cp "$x64/package/Ketterlin64.exe" "$out/Ketterlin64.exe"
configure "$i686" i686 -DNF_SETUP_ONLY=ON -DNF_BUILD_BENCH=OFF -DNF_PRODUCT_ARCHIVE="$x64/package/product.7z"
cmake --build "$i686" -j "$jobs" --target ketterlin_package
cp "$i686/package/Ketterlin.exe" "$out/Ketterlin.exe"
ls -l "$out"/Ketterlin*.exe
