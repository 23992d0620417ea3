#!/usr/bin/env bash
# Checks what the tests rely on beyond the build: every reference program,
# the Python modules they load and the ImageMagick coders they are handed.
# The first thing missing stops the check with one line naming the Debian
# package of tools/packages.txt that provides it.
set -uo pipefail

fail() {
  echo "tools/check-capabilities.sh: $1 (Debian package $2)" >&2
  exit 1
}

# program | package
while IFS='|' read -r program package; do
  [[ -x "$program" ]] || fail "$program is missing" "$package"
done <<'LIST'
/usr/bin/clang++|clang
/usr/bin/python3|python3
/usr/bin/convert|imagemagick
/usr/bin/djpeg|libjpeg-turbo-progs
/usr/bin/bmptopnm|netpbm
/usr/bin/tifftopnm|netpbm
/usr/bin/tiffdump|libtiff-tools
/usr/bin/tiffcp|libtiff-tools
/usr/bin/pngcheck|pngcheck
/usr/bin/emf2svg-conv|emf2svg
/usr/bin/pdftoppm|poppler-utils
/usr/bin/pdfinfo|poppler-utils
/usr/bin/Xvfb|xvfb
/usr/bin/xdotool|xdotool
/usr/bin/import|imagemagick
LIST

/usr/bin/python3 -c 'from PIL import Image' 2>/dev/null ||
  fail "Python's PIL module cannot be imported by /usr/bin/python3" python3-pil

# ImageMagick coder | package that brings its reader
formats=$(/usr/bin/convert -list format 2>/dev/null)
while IFS='|' read -r coder package; do
  grep -Eq "^ *${coder}\*? +[A-Z0-9]+ +r" <<<"$formats" ||
    fail "ImageMagick cannot read ${coder}" "$package"
done <<'LIST'
BMP|imagemagick
DCX|imagemagick
ICO|imagemagick
JPEG|imagemagick
PCX|imagemagick
PNG|imagemagick
PPM|imagemagick
TGA|imagemagick
TIFF|imagemagick
SVG|libmagickcore-6.q16-6-extra
WMF|libmagickcore-6.q16-6-extra
LIST

ls /usr/lib/*/qt6/plugins/platforms/libqoffscreen.so >/dev/null 2>&1 ||
  fail "Qt's offscreen platform plugin is missing" libqt6gui6
exit 0
