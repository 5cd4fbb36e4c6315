#!/usr/bin/env bash
# Makes the Debian package from a built tree, unpacks it into a scratch root with dpkg -x and runs
# the programs from there: the package holds what the desktop needs and works on its own.
#   package_test.sh BUILD_DIR VERSION APP_ID
# Exits 77 (skipped) when cpack or dpkg's tools are missing.
set -euo pipefail
build="$1" version="$2" app_id="$3"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/out/veltrax_"${version}"_*.deb)
[[ -f "${debs[0]}" ]] || { ls "$scratch/out" >&2; echo "FAIL: no veltrax_${version}_ARCH.deb" >&2; exit 1; }
deb="${debs[0]}"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libsodium libopencc qt6-qpa-plugins; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[[ -n "$(dpkg-deb -f "$deb" Maintainer)" ]] || fail "the package names no maintainer"

root="$scratch/root"
dpkg -x "$deb" "$root"
share="$root/usr/share"
for file in bin/veltrax bin/vev share/veltrax/使用说明.vev share/doc/veltrax/README.md \
    share/man/man1/vev.1 share/man/man1/veltrax.1 share/bash-completion/completions/vev \
    "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
    share/mime/packages/veltrax.xml share/icons/hicolor/scalable/apps/veltrax.svg \
    share/icons/hicolor/16x16/apps/veltrax.png share/icons/hicolor/256x256/apps/veltrax.png; do
  [[ -f "$root/usr/$file" ]] || fail "the package lacks /usr/$file"
done

[[ "$("$root/usr/bin/vev" --version)" == "vev $version" ]] || fail "vev --version is wrong"
[[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/veltrax" --version)" == "veltrax $version" ]] ||
  fail "veltrax --version is wrong"
# The installed tool reads the installed sample book, whose password is empty.
printf '\n' | "$root/usr/bin/vev" list "$share/veltrax/使用说明.vev" --password-stdin \
  >"$scratch/list" || fail "the installed vev cannot list the sample book"
[[ -s "$scratch/list" ]] || fail "the sample book lists no record"

((failures == 0))
