#!/usr/bin/env bash
# Builds the release artifacts of the platforms named, or of every platform in
# platforms.txt that has a release, from the checked-out tree, into OUTDIR,
# and SHA256SUMS for them. Each kind of release is one function, release_KIND,
# that reads its platform's fields:
#   static-musl, static-glibc  a .tar.gz with one static executable, built
#                              with the platform's toolchain
#   windows-zip                a .zip with the .exe (MinGW-w64)
#   deb                        a .deb of the default dynamic build, as Debian
#                              packages it, for the machine's architecture
#   npm                        the WebAssembly build's npm package
#                              (Emscripten, packaging/pack_npm.sh)
#   web                        the page, one HTML file
# The artifacts' names are the list's.
# Each archive holds one folder (its name without the extension) with the
# program, README.md, LICENSE, the manual (kelpwyn.1, or kelpwyn.txt on
# Windows) and the examples that the README names (examples/*.ins, sfx.mk).
# The release is reproducible: every time and owner comes from the commit
# (SOURCE_DATE_EPOCH), entries are sorted, gzip stores no name or time.
#
# The Debian packages it needs are the chosen platforms' `packages` lines
# (`bash .ci/run release` installs them all), and node with npm for npm and
# web.
#
# usage: packaging/release.sh [OUTDIR [PLATFORM...]]   (default: dist/, all)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
. "$src/packaging/platforms.sh"
. "$src/packaging/archive_contents.sh"
out=$(realpath -m "${1:-dist}")
[ $# -eq 0 ] || shift
version=$(kelpwyn_version)
# shellcheck disable=SC2207 # platform names hold no blanks
chosen=($(released_platforms "$@")) || exit 2
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
artifacts=()
for name in "${chosen[@]}"; do artifacts+=("$(platform_artifact "$name" "$version")"); done
(cd "$out" && rm -f "${artifacts[@]}" SHA256SUMS)

# build NAME PRESET CMAKE-ARGUMENT...: a build of the program alone, in a
# folder of its own.
build() {
  local name=$1 preset=$2
  shift 2
  cmake --preset "$preset" -B "$work/build-$name" "$@" >"$work/$name.log"
  cmake --build "$work/build-$name" -j >>"$work/$name.log"
}

# Every file of a staged tree gets the commit's time and plain modes.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The manual page, dated from the commit that the release is made from.
manual="$work/kelpwyn.1"
sed "1s/^\(\.TH KELPWYN 1\) [0-9-]*/\1 $(date -u -d "@$SOURCE_DATE_EPOCH" +%F)/" \
  "$src/doc/kelpwyn.1" >"$manual"

# examples FOLDER: the examples that the README converts, bytes unchanged
# (sfx.mk keeps its LF line ends on Windows too: make takes them there).
examples() {
  mkdir -p "$1/examples"
  archive_examples | while read -r file; do cp "$src/$file" "$1/$file"; done
}

# stage FOLDER EXECUTABLE STRIP: the program, README.md, LICENSE, kelpwyn.1
# and the examples.
stage() {
  local folder=$work/stage/$1
  mkdir -p "$folder"
  "$3" -o "$folder/$(basename "$2")" "$2"
  archive_readme >"$folder/README.md"
  cp "$src/LICENSE" "$manual" "$folder/"
  examples "$folder"
}

tarball() {
  local name=$1
  normalise "$work/stage/$name"
  chmod 0755 "$work/stage/$name/kelpwyn"
  tar -C "$work/stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=gnu -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
}

echo "release: kelpwyn $version, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

# static NAME CMAKE-ARGUMENT...: a Linux archive with one static executable.
static() {
  local name=$1 folder
  shift
  folder=$(platform_artifact "$name" "$version")
  folder=${folder%.tar.gz}
  build "$name" release -DCMAKE_TOOLCHAIN_FILE="$src/$(platform_field "$name" toolchain)" "$@"
  stage "$folder" "$work/build-$name/kelpwyn" "$(platform_field "$name" strip)"
  tarball "$folder"
}
# musl is linked statically by its toolchain file.
release_static_musl() { static "$1"; }
# A glibc build is asked for -static (Debian has no musl for the other
# architectures). The converter uses nothing of glibc that needs loading at
# run time (no locale, no name service).
release_static_glibc() { static "$1" -DKELPWYN_PLATFORM="$1" -DCMAKE_EXE_LINKER_FLAGS=-static; }

# Windows: the manual as plain text, and CR LF in the text files.
release_windows_zip() {
  local platform=$1 name folder file
  name=$(platform_artifact "$platform" "$version")
  name=${name%.zip}
  build "$platform" release -DCMAKE_TOOLCHAIN_FILE="$src/$(platform_field "$platform" toolchain)"
  folder=$work/stage/$name
  mkdir -p "$folder"
  "$(platform_field "$platform" strip)" -o "$folder/kelpwyn.exe" "$work/build-$platform/kelpwyn.exe"
  # Plain text has no type faces to carry meaning and reads badly hyphenated:
  # the page says everything in words, and HY=0 turns hyphenation off.
  groff -t -man -Tascii -P -cbou -rHY=0 "$manual" >"$work/kelpwyn.txt"
  archive_readme >"$work/README.md"
  for file in "$work/README.md" "$src/LICENSE" "$work/kelpwyn.txt"; do
    sed 's/$/\r/' "$file" >"$folder/$(basename "$file")"
  done
  examples "$folder"
  normalise "$folder"
  (cd "$work/stage" && find "$name" -type f | sort | zip -q -X -9 -D "$out/$name.zip" -@)
}

# Debian: the default dynamic build with Debian's build flags, installed as
# Debian lays out a package, for this machine's architecture. Each function
# below is one of its jobs, on the platform's staging folder.
deb_root() { echo "$work/stage-$1"; }

# The build folder's path is mapped away: with it, the debug information
# that -g leaves, and so the build ID that strip keeps, would differ from one
# run to the next. Only this kind of release needs dpkg-buildflags.
deb_build() {
  . "$src/packaging/debian/build_flags.sh"
  KELPWYN_DEBIAN_CXXFLAGS="$debian_cxxflags -ffile-prefix-map=$work=." build "$1" package
}

# The files that the package installs, laid out under the staging folder.
deb_stage_files() {
  local root
  root=$(deb_root "$1")
  mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/man/man1" "$root/usr/share/doc/kelpwyn"
  strip --remove-section=.comment --remove-section=.note -o "$root/usr/bin/kelpwyn" \
    "$work/build-$1/kelpwyn"
  gzip -9n <"$manual" >"$root/usr/share/man/man1/kelpwyn.1.gz"
  cp "$src/packaging/debian/copyright" "$root/usr/share/doc/kelpwyn/copyright"
  gzip -9n <"$src/packaging/debian/changelog" >"$root/usr/share/doc/kelpwyn/changelog.gz"
  normalise "$root"
  chmod 0755 "$root/usr/bin/kelpwyn"
}

# deb_depends NAME: the Depends field, from the libraries that the program
# needs; dpkg-shlibdeps reads their symbol files and wants a debian/ folder.
deb_depends() {
  mkdir -p "$work/shlibdeps-$1/debian"
  printf 'Source: kelpwyn\n\nPackage: kelpwyn\nArchitecture: any\n' >"$work/shlibdeps-$1/debian/control"
  (cd "$work/shlibdeps-$1" && dpkg-shlibdeps -O "$(deb_root "$1")/usr/bin/kelpwyn" |
    sed -n 's/^shlibs:Depends=//p')
}

# deb_installed_size NAME: Installed-Size as dpkg-gencontrol computes it, in
# KiB: each file rounded up to a whole KiB, and 1 for each folder.
deb_installed_size() {
  local root
  root=$(deb_root "$1")
  find "$root" -path "$root/DEBIAN" -prune -o \( -type f -printf '%s\n' \) \
    -o \( ! -type f -printf 'folder\n' \) | awk '$1 == "folder" { kib += 1; next }
    { kib += int(($1 + 1023) / 1024) } END { print kib }'
}

# The control file and the md5sums of what is installed.
deb_control() {
  local root depends size
  root=$(deb_root "$1")
  depends=$(deb_depends "$1")
  size=$(deb_installed_size "$1")
  sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$(dpkg --print-architecture)/" \
    -e "s/@DEPENDS@/$depends/" -e "s/@INSTALLED_SIZE@/$size/" \
    "$src/packaging/debian/control.in" >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  touch -d "@$SOURCE_DATE_EPOCH" "$root/DEBIAN" "$root/DEBIAN"/*
}

deb_pack() {
  dpkg-deb --root-owner-group -Zxz --build "$(deb_root "$1")" \
    "$out/$(platform_artifact "$1" "$version")" >/dev/null
}

release_deb() {
  deb_build "$1"
  deb_stage_files "$1"
  deb_control "$1"
  deb_pack "$1"
}

# npm and web: the WebAssembly build's package and page, from one build.
wasm_build=$work/build-wasm
build_wasm_once() {
  [ ! -e "$wasm_build/web/kelpwyn-web.html" ] || return 0
  # The page bundles fflate from web/'s lockfile.
  [ -d "$src/web/node_modules/fflate" ] || npm ci --prefix "$src/web" --no-audit --no-fund >"$work/npm-ci.log"
  emcmake cmake --preset wasm-release -B "$wasm_build" >"$work/wasm.log"
  cmake --build "$wasm_build" -j >>"$work/wasm.log"
}
release_npm() {
  build_wasm_once
  "$src/packaging/pack_npm.sh" "$wasm_build/wasm/package" "$work/npm" >/dev/null
  mv "$work/npm/kelpwyn-$version.tgz" "$out/$(platform_artifact "$1" "$version")"
}
release_web() {
  build_wasm_once
  cp "$wasm_build/web/kelpwyn-web.html" "$out/$(platform_artifact "$1" "$version")"
  chmod 0644 "$out/$(platform_artifact "$1" "$version")"
}

for name in "${chosen[@]}"; do
  kind=$(platform_field "$name" release)
  "release_${kind//-/_}" "$name"
done

(cd "$out" && sha256sum "${artifacts[@]}" >SHA256SUMS)
echo "release: written to $out"
(cd "$out" && ls -l "${artifacts[@]}" SHA256SUMS | awk '{ print "  " $5 "\t" $9 }')
