#!/usr/bin/env bash
# Draws the program's icon and logo bitmaps from resources/emblem.mvg with ImageMagick:
# nuvphone.ico (16, 32 and 48 pixels, 32-bit with alpha), the small logos on a red square
# (40, 50, 80 pixels) and the large logos, a red rounded tile on white (112, 140, 224 pixels),
# as 24-bit BMPs.   tools/make-resources.sh <output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$1
mkdir -p "$out"
emblem=$(grep -v '^#' "$here/resources/emblem.mvg")
red='#D32323'

# The MVG that draws a 100-unit design at size pixels.
at_size() {
  local size=$1 design=$2
  printf 'scale %s,%s\n%s' "$(awk "BEGIN { print $size / 100 }")" "$(awk "BEGIN { print $size / 100 }")" "$design"
}

tile_small=$emblem
tile_large="push graphic-context fill '$red' roundrectangle 2,2 97,97 22,22 pop graphic-context
translate 12,12 scale 0.76,0.76
$emblem"
tile_icon="push graphic-context fill '$red' roundrectangle 0,0 99,99 20,20 pop graphic-context
translate 8,8 scale 0.84,0.84
$emblem"

for size in 40 50 80; do
  convert -size "${size}x${size}" "xc:$red" -draw "$(at_size "$size" "$tile_small")" \
    -alpha off -type TrueColor "BMP3:$out/logo_small_$size.bmp"
done
for size in 112 140 224; do
  convert -size "${size}x${size}" xc:white -draw "$(at_size "$size" "$tile_large")" \
    -alpha off -type TrueColor "BMP3:$out/logo_large_$size.bmp"
done
icons=()
for size in 16 32 48; do
  icons+=('(' -size "${size}x${size}" xc:none -draw "$(at_size "$size" "$tile_icon")" ')')
done
convert "${icons[@]}" -type TrueColorAlpha "$out/nuvphone.ico"
