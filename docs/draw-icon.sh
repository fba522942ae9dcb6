#!/usr/bin/env bash
# Draws the application icon into kairon/desktop/icons/ at the hicolor sizes
# (PNG with alpha): a dark tile with a clock face, its hands, and a green
# status light. The PNGs are committed, so building needs no image tools.
# Needs ImageMagick. Usage: docs/draw-icon.sh
set -euo pipefail
cd "$(dirname "$0")/../kairon/desktop/icons"
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Twelve hour ticks on a circle of radius 170 around (256,256).
ticks=$(awk 'BEGIN { for (i = 0; i < 12; i++) { a = i * 3.14159265 / 6;
  printf "line %.1f,%.1f %.1f,%.1f ", 256 + 150 * sin(a), 256 - 150 * cos(a), 256 + 175 * sin(a), 256 - 175 * cos(a) } }')
"$convert" -size 512x512 xc:none \
  -fill "rgb(34,40,49)" -stroke none -draw "roundrectangle 16,16 496,496 96,96" \
  -fill "rgb(238,240,243)" -draw "circle 256,256 256,46" \
  -fill none -stroke "rgb(34,40,49)" -strokewidth 14 -draw "$ticks" \
  -stroke "rgb(34,40,49)" -strokewidth 26 -draw "line 256,256 256,120" \
  -strokewidth 18 -draw "line 256,256 352,312" \
  -stroke none -fill "rgb(34,40,49)" -draw "circle 256,256 256,276" \
  -fill "rgb(12,90,10)" -draw "circle 404,404 404,474" \
  -fill "rgb(30,165,28)" -draw "circle 404,404 404,464" \
  -fill "rgba(255,255,255,0.45)" -draw "ellipse 404,384 30,16 0,360" \
  "$tmp/icon.png"
for size in 16 22 24 32 48 64 128 256; do
  "$convert" "$tmp/icon.png" -filter Lanczos -resize "${size}x$size" -strip PNG32:"kairon-$size.png"
done
