#!/usr/bin/env bash
# Checks the files that make the desktop know the program and its books: the desktop entry and
# the AppStream metainfo pass their validators, the book file type is understood by the MIME
# database, and the three agree with each other, the project's version and the icon sizes.
#   desktop_files_test.sh DATA_DIR APP_ID VERSION "ICON SIZES"
# Exits 77 (skipped) when none of the desktop's tools are installed.
set -euo pipefail
data="$1" app_id="$2" version="$3" sizes="$4"
desktop="$data/$app_id.desktop"
metainfo="$data/$app_id.metainfo.xml"
mime="$data/veltrax.mime.xml"
book_type="application/x-veltrax-book"
failures=0 checked=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Agreement between the files needs no tools.
grep -qx "MimeType=$book_type;" "$desktop" || fail "the desktop entry does not declare $book_type"
grep -q '^Exec=veltrax .*%f$' "$desktop" || fail "the desktop entry does not take a file (%f)"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<mediatype>$book_type</mediatype>" "$metainfo" || fail "the metainfo omits $book_type"
newest_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)
[[ "$newest_release" == "$version" ]] ||
  fail "the metainfo's newest release is $newest_release, the project is $version"
grep -q "<glob pattern=\"\*.vev\"/>" "$mime" || fail "the MIME type has no *.vev glob"
for size in $sizes; do
  icon="$data/icons/veltrax-$size.png"
  if command -v file >/dev/null 2>&1; then
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a ${size}px PNG"
  else
    [[ -s "$icon" ]] || fail "$icon is missing"
  fi
done

if command -v desktop-file-validate >/dev/null 2>&1; then
  checked=$((checked + 1))
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  checked=$((checked + 1))
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $metainfo"
fi
if command -v update-mime-database >/dev/null 2>&1; then
  checked=$((checked + 1))
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/mime/packages"
  cp "$mime" "$scratch/mime/packages/veltrax.xml"
  # It reports a file it cannot read on stderr yet exits 0, and skips elements it does not know.
  XDG_DATA_DIRS="$scratch" update-mime-database "$scratch/mime" 2>"$scratch/errors" || true
  if [[ -s "$scratch/errors" ]]; then
    cat "$scratch/errors" >&2
    fail "update-mime-database refused $mime"
  fi
  grep -qx "50:$book_type:\*.vev" "$scratch/mime/globs2" || fail "the MIME database lacks *.vev"
  grep -q "$book_type" "$scratch/mime/magic" || fail "the MIME database lacks the book's magic"
fi

((failures == 0)) || exit 1
if ((checked == 0)); then
  echo "no desktop-file-validate, appstreamcli or update-mime-database: skipped"
  exit 77
fi
