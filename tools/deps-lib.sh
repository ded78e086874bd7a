# Source fetching and patching of the dependency set-up (sourced by
# tools/deps.sh and by its own test). Callers set:
#   pins     array of "package=version|file|sha256" (the pin list)
#   src      folder of the downloaded source files
#   aptopts  apt options naming a private source list, lists and cache
# and get:
#   resolved array of the same form: the pins, or for a package whose pinned
#            version the archive no longer offers, the version it offers now
#
# When a pinned version is gone, the version the archive offers now is
# downloaded with `apt-get source`, which checks every file against the
# archive's signed index; one warning then gives the new pin lines.

log() { printf '[deps] %s\n' "$*" >&2; }
die() { log "ERROR: $*"; exit 1; }

have_file() { [ -f "$src/$1" ] && echo "$2  $src/$1" | sha256sum -c --status; }

# The role of a source file: orig (upstream tarball), debian (packaging), or other.
file_kind() {
  case $1 in
    *.orig.tar.*) echo orig ;;
    *.debian.tar.*) echo debian ;;
    *) echo other ;;
  esac
}

# The file of a role in the resolved pins of a package: pin_file <name> <orig|debian>
pin_file() {
  local pin p f s
  for pin in "${resolved[@]}"; do
    IFS='|' read -r p f s <<<"$pin"
    [ "${p%%=*}" = "$1" ] && [ "$(file_kind "$f")" = "$2" ] && { echo "$f"; return 0; }
  done
  die "no $2 file pinned for $1"
}

# The resolved version of a package: pin_version <name>
pin_version() {
  local pin p f s
  for pin in "${resolved[@]}"; do
    IFS='|' read -r p f s <<<"$pin"
    [ "${p%%=*}" = "$1" ] && { echo "${p#*=}"; return 0; }
  done
  die "$1 is not pinned"
}

# Versions of a source package in the archive's index, newest first.
archive_versions() {
  apt-cache "${aptopts[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' \
    | sort -u | sort -r -V
}

# "sha256 file" lines of one version of a source package, from the index.
archive_files() {  # name version
  apt-cache "${aptopts[@]}" showsrc --only-source "$1" 2>/dev/null | awk -v v="$2" '
    /^Package: / { inpkg = 0 }
    /^Version: / { inpkg = ($2 == v) }
    /^[^ ]/ && !/^Checksums-Sha256:/ { sums = 0 }
    /^Checksums-Sha256:/ { sums = inpkg; next }
    sums && /^ / { print $1, $3 }'
}

newest_version() {  # name
  local best= v
  while read -r v; do
    [ -n "$v" ] || continue
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <(archive_versions "$1")
  echo "$best"
}

# apt-get source with retries; apt refuses files that disagree with the index.
download_source() {  # package=version [apt-get source options...]
  local spec=$1 try; shift
  for try in 1 2 3; do
    if (cd "$src" && apt-get "${aptopts[@]}" source --download-only -qq "$@" "$spec" >&2); then return 0; fi
    log "download of $spec failed (try $try)"
    [ "$try" = 3 ] || sleep "${DEPS_RETRY_PAUSE:-2}"
  done
  return 1
}

# Downloads one version of a source package: its upstream tarballs, and its
# debian tarball for the packages whose patches are used (DEPS_WITH_DEBIAN).
# The two are asked for separately, so a source package whose .dsc the
# archive no longer serves still gives its tarballs (each file is checked
# against the archive's signed index all the same).
download_package() {  # package=version
  local name=${1%%=*}
  download_source "$1" --tar-only || return 1
  case " ${DEPS_WITH_DEBIAN:-} " in
    *" $name "*) download_source "$1" --diff-only ;;
  esac
}

# Fetches every pinned file that is missing and fills `resolved`.
fetch_sources() {
  local pin pkg file sum name version need=() updated=
  resolved=("${pins[@]}")
  for pin in "${pins[@]}"; do
    IFS='|' read -r pkg file sum <<<"$pin"
    have_file "$file" "$sum" || need+=("$pkg")
  done
  ((${#need[@]})) || return 0
  mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
  for pkg in "${need[@]}"; do
    [ -n "$updated" ] || { apt-get "${aptopts[@]}" update -qq >&2 || die "apt-get update failed"; updated=1; }
    name=${pkg%%=*} version=${pkg#*=}
    if archive_versions "$name" | grep -qxF -- "$version"; then
      download_package "$pkg" || die "cannot download pinned source $pkg"
    else
      fall_back "$name" "$version"
    fi
  done
  for pin in "${resolved[@]}"; do
    IFS='|' read -r pkg file sum <<<"$pin"
    have_file "$file" "$sum" || die "$file does not match its pinned SHA-256 ($sum); a person must update the pin"
  done
}

# The pinned version is gone: take the archive's current one.
fall_back() {  # name pinned-version
  local name=$1 old=$2 new pin p f s kind newfile newsum lines=() i
  new=$(newest_version "$name")
  [ -n "$new" ] || die "the archive no longer offers source package $name (pinned $old)"
  download_package "$name=$new" \
    || die "cannot download $name=$new, the archive's replacement for the pinned $old (a file that does not match the archive's signed index is refused)"
  local files
  files=$(archive_files "$name" "$new")
  for i in "${!resolved[@]}"; do
    IFS='|' read -r p f s <<<"${resolved[$i]}"
    [ "${p%%=*}" = "$name" ] || continue
    kind=$(file_kind "$f")
    newfile=$(awk -v k="$kind" '
      (k == "orig" && $2 ~ /\.orig\.tar\./) || (k == "debian" && $2 ~ /\.debian\.tar\./) { print $2; exit }' <<<"$files")
    [ -n "$newfile" ] || die "$name=$new has no $kind file to replace $f"
    newsum=$(sha256sum "$src/$newfile" | cut -d' ' -f1)
    # apt checked the file against the signed index; compare once more with the index's sum.
    grep -qx "$newsum $newfile" <<<"$files" || die "$newfile does not match the archive's index"
    resolved[$i]="$name=$new|$newfile|$newsum"
    lines+=("  \"$name=$new|$newfile|$newsum\"")
  done
  {
    log "WARNING: the archive no longer offers $name=$old; using $name=$new instead"
    log "  (downloaded by apt-get source, every file checked against the archive's signed index)."
    log "  Replace the $name lines of the pin list in tools/deps.sh with:"
    printf '%s\n' "${lines[@]}"
  } >&2
}

# Applies one patch only when all of it applies: never half-patched sources.
apply_patch() {  # dir patch-file label
  local dir=$1 file=$2 label=$3
  [ -f "$file" ] || die "$label: patch $(basename "$file") is missing; the sources are not built"
  patch -p1 -s -f --dry-run -d "$dir" < "$file" > /dev/null 2>&1 \
    || die "$label: patch $(basename "$file") no longer applies; the sources are not built"
  patch -p1 -s -f -d "$dir" < "$file" > /dev/null || die "$label: patch $(basename "$file") failed"
}

# Unpacks the debian tarball into the source folder and applies its series,
# then any extra patches named (from the same debian/patches folder).
apply_series() {  # source-dir name [extra patch names...]
  local dir=$1 name=$2 p label; shift 2
  label="$name $(pin_version "$name")"
  tar -xf "$src/$(pin_file "$name" debian)" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    while read -r p; do
      p=${p%%#*}; p=$(echo "$p" | xargs)
      [ -n "$p" ] || continue
      apply_patch "$dir" "$dir/debian/patches/$p" "$label"
    done < "$dir/debian/patches/series"
  fi
  for p in "$@"; do apply_patch "$dir" "$dir/debian/patches/$p" "$label"; done
}

# A source edit made with sed, checked by a pattern that must then be present.
checked_edit() {  # name file sed-expression expected-pattern
  local name=$1 file=$2
  [ -f "$file" ] || die "$name $(pin_version "$name"): $(basename "$file") is missing; the sources are not built"
  sed -i "$3" "$file"
  grep -q -- "$4" "$file" \
    || die "$name $(pin_version "$name"): the edit of $(basename "$file") no longer applies; the sources are not built"
}

# Configures, builds and installs one CMake project; its output goes to a log
# that is shown when a step fails. Callers set `b` (the build folder),
# `common` (the cmake options every project gets), `jobs`, and optionally
# `label` (named in the error).
cmake_project() {  # name source-dir [options...]
  local name=$1 dir=$2; shift 2
  cmake -S "$dir" -B "$b/$name" "${common[@]}" "$@" > "$b.$name.log" 2>&1 \
    && cmake --build "$b/$name" -j "$jobs" >> "$b.$name.log" 2>&1 \
    && cmake --install "$b/$name" >> "$b.$name.log" 2>&1 \
    || { log "ERROR: $name${label:+ ($label)} failed; log follows"; tail -40 "$b.$name.log" >&2; return 1; }
}
