#!/usr/bin/env bash
# Builds the release artifacts of every platform in platforms.txt that has a
# release, from the checked-out tree, into OUTDIR, and SHA256SUMS:
#   static-musl, static-glibc  kelpwyn-VERSION-NAME-linux.tar.gz, one static
#                              executable built with the platform's toolchain
#   windows-zip                kelpwyn-VERSION-x86_64-windows.zip (MinGW-w64)
#   deb                        kelpwyn_VERSION_amd64.deb, the default dynamic
#                              build, as Debian packages it
#   npm                        kelpwyn-VERSION.tgz, the WebAssembly build's npm
#                              package (Emscripten, packaging/pack_npm.sh)
#   web                        kelpwyn-VERSION-web.html, the page, one file
# Each archive holds one folder (its name without the extension) with the
# program, README.md, LICENSE and the manual (kelpwyn.1, or kelpwyn.txt on
# Windows). The release is reproducible: every time and owner comes from the
# commit (SOURCE_DATE_EPOCH), entries are sorted, gzip stores no name or time.
#
# usage: packaging/release.sh [OUTDIR]   (default: dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
. "$src/packaging/platforms.sh"
. "$src/packaging/debian/build_flags.sh"
out=$(realpath -m "${1:-dist}")
version=$(kelpwyn_version)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/kelpwyn-"$version"-* "$out"/kelpwyn-"$version".tgz "$out"/kelpwyn_"$version"_*.deb \
  "$out/SHA256SUMS"

# build NAME CMAKE-ARGUMENT...: a release build of the program alone.
build() {
  local name=$1
  shift
  cmake -S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DKELPWYN_BUILD_TESTS=OFF -DKELPWYN_BUILD_BENCHMARKS=OFF "$@" >"$work/$name.log"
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

# stage FOLDER EXECUTABLE STRIP: the program, README.md, LICENSE, kelpwyn.1.
stage() {
  local folder=$work/stage/$1
  mkdir -p "$folder"
  "$3" -o "$folder/$(basename "$2")" "$2"
  cp "$src/README.md" "$src/LICENSE" "$manual" "$folder/"
}

tarball() {
  local name=$1
  normalise "$work/stage/$name"
  chmod 0755 "$work/stage/$name/kelpwyn"
  tar -C "$work/stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=gnu -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
}

echo "release: kelpwyn $version, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

# static NAME: a Linux archive with one static executable. musl is linked
# statically by its toolchain file; a glibc build is asked for -static (Debian
# has no musl for the other architectures). The converter uses nothing of
# glibc that needs loading at run time (no locale, no name service).
static() {
  local name=$1 folder toolchain
  folder=$(platform_artifact "$name" "$version")
  folder=${folder%.tar.gz}
  toolchain=$src/$(platform_field "$name" toolchain)
  case $(platform_field "$name" release) in
    static-musl) build "$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" ;;
    static-glibc)
      build "$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELPWYN_PLATFORM="$name" \
        -DCMAKE_EXE_LINKER_FLAGS=-static
      ;;
  esac
  stage "$folder" "$work/build-$name/kelpwyn" "$(platform_field "$name" strip)"
  tarball "$folder"
}
for name in $(platform_names release static-musl) $(platform_names release static-glibc); do
  static "$name"
done

# Windows: the manual as plain text, and CR LF in the text files.
windows=$(platform_names release windows-zip)
name=$(platform_artifact "$windows" "$version")
name=${name%.zip}
build "$windows" -DCMAKE_TOOLCHAIN_FILE="$src/$(platform_field "$windows" toolchain)"
folder=$work/stage/$name
mkdir -p "$folder"
"$(platform_field "$windows" strip)" -o "$folder/kelpwyn.exe" "$work/build-$windows/kelpwyn.exe"
# Plain text has no type faces to carry meaning and reads badly hyphenated:
# the page says everything in words, and HY=0 turns hyphenation off.
groff -t -man -Tascii -P -cbou -rHY=0 "$manual" >"$work/kelpwyn.txt"
for file in "$src/README.md" "$src/LICENSE" "$work/kelpwyn.txt"; do
  sed 's/$/\r/' "$file" >"$folder/$(basename "$file")"
done
normalise "$folder"
(cd "$work/stage" && find "$name" -type f | sort | zip -q -X -9 -D "$out/$name.zip" -@)

# Debian: the default dynamic build with Debian's build flags, installed as
# Debian lays out a package.
# The build folder's path is mapped away: with it, the debug information
# that -g leaves, and so the build ID that strip keeps, would differ from
# one run to the next.
build deb "${debian_cmake_args[@]}" "-DCMAKE_CXX_FLAGS=$debian_cxxflags -ffile-prefix-map=$work=."
deb_root=$work/deb
mkdir -p "$deb_root/DEBIAN" "$deb_root/usr/bin" "$deb_root/usr/share/man/man1" \
  "$deb_root/usr/share/doc/kelpwyn"
strip --remove-section=.comment --remove-section=.note -o "$deb_root/usr/bin/kelpwyn" \
  "$work/build-deb/kelpwyn"
gzip -9n <"$manual" >"$deb_root/usr/share/man/man1/kelpwyn.1.gz"
cp "$src/packaging/debian/copyright" "$deb_root/usr/share/doc/kelpwyn/copyright"
gzip -9n <"$src/packaging/debian/changelog" >"$deb_root/usr/share/doc/kelpwyn/changelog.gz"
# dpkg-shlibdeps reads the libraries' symbol files and wants a debian/ folder.
mkdir -p "$work/shlibdeps/debian"
printf 'Source: kelpwyn\n\nPackage: kelpwyn\nArchitecture: any\n' >"$work/shlibdeps/debian/control"
depends=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "$deb_root/usr/bin/kelpwyn" |
  sed -n 's/^shlibs:Depends=//p')
arch=$(dpkg --print-architecture)
normalise "$deb_root"
chmod 0755 "$deb_root/usr/bin/kelpwyn"
# Installed-Size as dpkg-gencontrol computes it, in KiB: each file rounded
# up to a whole KiB, and 1 for each folder.
installed_size=$(find "$deb_root" -path "$deb_root/DEBIAN" -prune -o \( -type f -printf '%s\n' \) \
  -o \( ! -type f -printf 'folder\n' \) | awk '$1 == "folder" { kib += 1; next }
  { kib += int(($1 + 1023) / 1024) } END { print kib }')
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
  -e "s/@INSTALLED_SIZE@/$installed_size/" \
  "$src/packaging/debian/control.in" >"$deb_root/DEBIAN/control"
(cd "$deb_root" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
chmod 0644 "$deb_root/DEBIAN/control" "$deb_root/DEBIAN/md5sums"
touch -d "@$SOURCE_DATE_EPOCH" "$deb_root/DEBIAN" "$deb_root/DEBIAN"/*
dpkg-deb --root-owner-group -Zxz --build "$deb_root" "$out/kelpwyn_${version}_$arch.deb" >/dev/null

# npm and web: the WebAssembly build's package and page, from one build.
wasm_build=$work/build-wasm
if [ -n "$(platform_names release npm)$(platform_names release web)" ]; then
  emcmake cmake -S "$src" -B "$wasm_build" -DCMAKE_BUILD_TYPE=Release \
    -DKELPWYN_BUILD_TESTS=OFF >"$work/wasm.log"
  cmake --build "$wasm_build" -j >>"$work/wasm.log"
fi
for name in $(platform_names release npm); do
  "$src/packaging/pack_npm.sh" "$wasm_build/wasm/package" "$out" >/dev/null
done
for name in $(platform_names release web); do
  cp "$wasm_build/web/kelpwyn-web.html" "$out/$(platform_artifact "$name" "$version")"
  chmod 0644 "$out/$(platform_artifact "$name" "$version")"
done

artifacts=()
for name in $(platform_names); do
  [ "$(platform_field "$name" release)" = none ] || artifacts+=("$(platform_artifact "$name" "$version")")
done
(cd "$out" && sha256sum "${artifacts[@]}" >SHA256SUMS)
echo "release: written to $out"
(cd "$out" && ls -l "${artifacts[@]}" SHA256SUMS | awk '{ print "  " $5 "\t" $9 }')
