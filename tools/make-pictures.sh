#!/usr/bin/env bash
# Makes the README's pictures again from the real program: builds the phone and the whole-phone
# scenario (test_app_whole), runs it as tools/test.sh runs it (Wine and Xvfb at 96 DPI inside a
# loopback-only network namespace, the tests' kamailio, baresip callers, PulseAudio's null sink),
# and cuts the main window and the incoming-call pop-up out of three of its screenshots into
# docs/images/ as small palette PNGs without metadata.
#   tools/make-pictures.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
shots=$build/artifacts/whole/96dpi
out=$here/docs/images

bash "$here/tools/setup-host.sh"
bash "$here/tools/build.sh" "$build" test_app_whole session_dpi desktop_holder
npm --prefix "$here/tests/bridge" install --no-audit --no-fund --loglevel=error >/dev/null
(cd "$build" && WINEPREFIX=$build/wineprefix bash "$here/tools/wine-loopback.sh" \
  ctest --output-on-failure -R '^test_app_whole$')

# The scenario puts the main window at the screen's left edge plus 240 pixels (beside Wine's
# notification area, top left) and the pop-up stands at the bottom right of the 1280x1024
# screen; the rest of the screen is black. Each is cut from its own part of the screen by
# trimming the black around it (a black border first, so that trim takes black as the
# background whatever the part's corner shows).
cut() {
  local shot=$1 part=$2 name=$3
  [ -s "$shots/$shot.png" ] || { echo "make-pictures: no $shots/$shot.png" >&2; exit 1; }
  convert "$shots/$shot.png" -crop "$part" +repage -bordercolor black -border 1 -trim +repage \
    -strip -dither None -colors 256 "PNG8:$out/$name.png"
  echo "docs/images/$name.png: $(identify -format '%wx%h' "$out/$name.png"), $(stat -c %s "$out/$name.png") bytes"
}
main_part=640x1024+240+0
popup_part=400x400+880+624
mkdir -p "$out"
cut 02-signed-in "$main_part" dial
cut 03-ringing "$main_part" ringing
cut 03-ringing "$popup_part" ringing-popup
cut 06-contact-added "$main_part" contacts

# The main window has one size: a cut of another size took in something beside it.
sizes=$(for n in dial ringing contacts; do identify -format '%wx%h\n' "$out/$n.png"; done | sort -u)
if [ "$(echo "$sizes" | wc -l)" -ne 1 ]; then
  echo "make-pictures: the main window's cuts differ in size:" $sizes >&2
  exit 1
fi
# The pop-up is TOAST_WIDTH x TOAST_HEIGHT at 96 DPI (app/core/toast_rules.h).
popup=$(identify -format '%wx%h' "$out/ringing-popup.png")
if [ "$popup" != 300x118 ]; then
  echo "make-pictures: the pop-up's cut is $popup, not 300x118" >&2
  exit 1
fi
